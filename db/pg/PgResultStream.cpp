#include "db/pg/PgResultStream.h"

#include "db/store/LockWait.h"
#include "core/VectorState.h"
#include "db/pg/PgSession.h"

#include <cstdlib>

namespace pg {

ResultStream::ResultStream(Session& session, std::function<void(qint64)> written)
    : session_(session), sentOn_(session.serial()), onWritten_(std::move(written)) {}

ResultStream::~ResultStream() {
    // A connection made since has none of these rows to read off.
    if (done_ || sentOn_ != session_.serial()) return;
    done_ = true;
    Connection& c = session_.connection();
    for (Result r(c.nextResultQuietly()); r.get(); r = Result(c.nextResultQuietly())) {}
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
    Connection& c = session_.connection();
    for (Result r(c.nextResult()); r.get(); r = Result(c.nextResult())) {
        if (r.singleRow()) return take(std::move(r));
        keepFailure(std::move(r));
    }
    done_ = true;
    return end();
}

void ResultStream::putAside() {
    Connection& c = session_.connection();
    for (Result r(c.nextResult()); r.get(); r = Result(c.nextResult())) {
        if (r.singleRow()) aside_.push_back(take(std::move(r)));
        else keepFailure(std::move(r));
    }
    done_ = true;
}

Result ResultStream::take(Result row) {
    if (onWritten_) {
        lastKey_ = std::atoll(row.value(0, 0));
        ++written_;
        onWritten_(lastKey_);
    }
    return row;
}

// A result that ends the statement: its first failure is thrown at the end,
// once the connection is free again.
void ResultStream::keepFailure(Result r) {
    if (!r.ok() && !failed_.get()) failed_ = std::move(r);
}

std::optional<Result> ResultStream::end() {
    if (failed_.get()) {
        const Result failed = std::move(failed_);
        if (failed.sqlState() == "55P03") lockwait::ranOut();
        session_.connection().fail(failed.get());
    }
    return std::nullopt;
}

}  // namespace pg
