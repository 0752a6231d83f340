#include "db/pg/PgTransactionState.h"

namespace pg {

void TransactionState::begin() {
    state_ = State::BeginPending;
    on_ = 0;
    xid_.clear();
    wrote_ = false;
}

void TransactionState::begun(const QByteArray& xid, quint64 on) {
    if (state_ != State::BeginPending) return;
    state_ = State::Open;
    xid_ = xid;
    on_ = on;
}

void TransactionState::refused() {
    if (state_ != State::Open && state_ != State::Committing && state_ != State::Failed) return;
    state_ = State::Failed;
    on_ = 0;  // the server rolled it back itself
}

void TransactionState::lost() {
    // Nothing of it went out yet, or nothing is left of it to lose.
    if (state_ != State::Open && state_ != State::Committing) return;
    state_ = State::Failed;
}

void TransactionState::commitStarted() {
    if (state_ == State::Open) state_ = State::Committing;
}

// An ended transaction is on no connection, and has no id.
void TransactionState::committed() { *this = TransactionState(); }

void TransactionState::rolledBack() { *this = TransactionState(); }

void TransactionState::connectionMadeAgain() {
    if (state_ == State::Idle || state_ == State::BeginPending) return;
    on_ = 0;
    // One open takes nothing more; a COMMIT's fate is asked next.
    if (state_ == State::Open) state_ = State::Failed;
}

bool TransactionState::maySendLater(quint64 serial, bool connectionOk) const {
    // A COMMIT that failed leaves it committing till its rollback, which
    // drops whatever was kept meanwhile.
    const bool open = state_ == State::Open || state_ == State::Committing;
    return open && on_ != 0 && on_ == serial && connectionOk;
}

bool TransactionState::mustSendRollback(quint64 serial, bool connectionOk) const {
    const bool sent = state_ == State::Open || state_ == State::Failed || state_ == State::Committing;
    return sent && on_ != 0 && on_ == serial && connectionOk;
}

const char* stateName(TransactionState::State s) {
    switch (s) {
        case TransactionState::State::Idle:
            return "Idle";
        case TransactionState::State::BeginPending:
            return "BeginPending";
        case TransactionState::State::Open:
            return "Open";
        case TransactionState::State::Failed:
            return "Failed";
        case TransactionState::State::Committing:
            return "Committing";
    }
    return "?";
}

}  // namespace pg
