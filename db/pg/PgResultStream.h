#pragma once
// The result of one statement sent on a session, taken row by row as it
// comes. The cursor that sent the statement holds it; the session knows it
// only as the result still coming on its connection, which it has read off
// and put aside here before it sends anything else, and which a new
// connection leaves without its rows.
#include "db/pg/PgConnection.h"

#include <deque>
#include <functional>
#include <optional>

namespace pg {

class Session;

class ResultStream {
public:
    // `written`, when given, is told the key of each row: the statement is
    // a write whose rows are the keys of the rows it wrote.
    ResultStream(Session& session, std::function<void(qint64)> written);
    // The rest is read off and dropped, so the connection is free again.
    ~ResultStream();
    ResultStream(const ResultStream&) = delete;
    ResultStream& operator=(const ResultStream&) = delete;

    // The next row (a result of one row), or null at the end, where the
    // statement's failure, if any, is thrown once.
    std::optional<Result> next();
    // Another statement is about to be sent: the rest is read now and kept
    // for the calls of next() still to come.
    void putAside();
    // Whether rows may still come on the connection.
    bool coming() const { return !done_; }

    // Of a write: the rows it wrote, and the key of the last of them.
    qint64 rowsWritten() const { return written_; }
    qint64 lastKey() const { return lastKey_; }

private:
    Result take(Result row);
    void keepFailure(Result r);
    std::optional<Result> end();

    Session& session_;
    quint64 sentOn_;  // the session's connection it was sent on
    std::function<void(qint64)> onWritten_;
    std::deque<Result> aside_;
    Result failed_;
    bool done_ = false;
    qint64 written_ = 0, lastKey_ = 0;
};

}  // namespace pg
