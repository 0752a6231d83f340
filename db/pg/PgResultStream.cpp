#include "db/pg/PgResultStream.h"

#include "db/store/LockWait.h"
#include "core/VectorState.h"
#include "db/pg/PgSession.h"

#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>

namespace pg {

ResultStream::ResultStream(Session& session, std::function<void(qint64)> written)
    : session_(session), sentOn_(session.serial()), onWritten_(std::move(written)) {}

ResultStream::~ResultStream() {
    // A connection made since has none of these rows to read off.
    if (done_ || sentOn_ != session_.serial()) return;
    done_ = true;
    while (PGresult* r = session_.connection().nextResultQuietly()) PQclear(r);
}

std::optional<Result> ResultStream::next() {
    if (!aside_.empty()) {
        Result row = std::move(aside_.front());
        aside_.pop_front();
        return row;
    }
    if (done_) return end();
    if (sentOn_ != session_.serial()) {
        // The connection it was sent on is gone, and its rows with it.
        done_ = true;
        session_.connection().fail(nullptr);
    }
    const lockwait::WaitEnd waited;
    vectorstate::clear();
    while (PGresult* r = session_.connection().nextResult()) {
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) return take(r);
        keepFailure(r);
    }
    done_ = true;
    return end();
}

void ResultStream::putAside() {
    while (PGresult* r = session_.connection().nextResult()) {
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) aside_.push_back(take(r));
        else keepFailure(r);
    }
    done_ = true;
}

Result ResultStream::take(PGresult* r) {
    Result row(r);
    if (onWritten_) {
        lastKey_ = std::atoll(row.value(0, 0));
        ++written_;
        onWritten_(lastKey_);
    }
    return row;
}

// A result that ends the statement: its first failure is thrown at the end,
// once the connection is free again.
void ResultStream::keepFailure(PGresult* r) {
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || failed_.get()) PQclear(r);
    else failed_ = Result(r);
}

std::optional<Result> ResultStream::end() {
    if (failed_.get()) {
        const Result failed = std::move(failed_);
        const char* state = PQresultErrorField(failed.get(), PG_DIAG_SQLSTATE);
        if (state && std::strcmp(state, "55P03") == 0) lockwait::ranOut();
        session_.connection().fail(failed.get());
    }
    return std::nullopt;
}

}  // namespace pg
