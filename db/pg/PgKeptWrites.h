#pragma once
// The writes of one row each that an open transaction keeps to go with the
// next exchange (the COMMIT's, at the latest), so that each one's outcome
// costs no round trip of its own; see Cursor::writeOne.
#include "db/pg/PgSession.h"

#include <functional>
#include <vector>

class TableVersions;

namespace pg {

class TransactionState;

class KeptWrites {
public:
    KeptWrites(Session& session, TransactionState& transaction) : session_(session), transaction_(transaction) {}

    bool empty() const { return writes_.empty(); }
    // Telling the windows of the writes the server took: nothing may be
    // kept meanwhile.
    bool callingBack() const { return callingBack_; }

    // Keeps `statement` with `values`. An INSERT writes its row or fails;
    // an UPDATE or DELETE by key that finds its row changed writes none,
    // which the server is made to take as a failure, and which `refused` is
    // told of. An INSERT may write many rows (Cursor::insertRows).
    void keep(const QString& statement, const Params& values, std::function<void(qint64 key)> written,
              const std::function<void()>& refused);
    // Sends them, with COMMIT after them when `commit`, in one exchange, and
    // returns COMMIT's answer; the rows written go to `versions`. A write
    // the server refused ends the transaction there: it is rolled back, and
    // the refusal thrown. A send that failed leaves the transaction lost.
    Result send(bool commit, TableVersions& versions);
    // Never sent: the transaction rolled back.
    void drop() { writes_.clear(); }

private:
    struct Write {
        Prepared p;
        Params values;
        std::function<void(qint64 key)> written;
        std::function<void()> refused;
    };
    // Queues them all, with the empty lead request and COMMIT, and returns
    // every answer.
    std::vector<Result> exchange(std::vector<Write>& writes, bool commit);
    // The write `w`, answered `run`, was refused: the transaction is
    // rolled back and the refusal thrown.
    [[noreturn]] void refusedAt(const Write& w, const Result& run);

    Session& session_;
    TransactionState& transaction_;
    std::vector<Write> writes_;
    bool callingBack_ = false;
};

}  // namespace pg
