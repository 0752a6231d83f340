#pragma once
// Where the store's transaction stands on the server, as the one place that
// decides what a statement, a COMMIT or a ROLLBACK does with it.
//
//   Idle          no transaction.
//   BeginPending  begun by the program; its BEGIN goes with its first
//                 statement, nothing of it sent yet.
//   Open          BEGIN ran on connection `on()` and gave the id `xid()`
//                 (empty when the statement it went with failed).
//   Failed        the server rolled it back at a refused write, or writes of
//                 it may never have reached the server: it takes nothing
//                 more and commits nothing, only its rollback.
//   Committing    its COMMIT is on its way, or failed and the rollback
//                 is still to come.
//
// A connection made again while one is open (or committing) took it with it:
// the server rolled it back or settled it there, and nothing of it is left
// to roll back on the new one.
#include <QByteArray>
#include <QtGlobal>

namespace pg {

class TransactionState {
public:
    enum class State { Idle, BeginPending, Open, Failed, Committing };

    State state() const { return state_; }
    // The connection serial the transaction's BEGIN went out on; 0: none,
    // or none where anything of it is left to undo.
    quint64 on() const { return on_; }
    const QByteArray& xid() const { return xid_; }
    // Whether it wrote anything so far.
    bool wrote() const { return wrote_; }

    // The transitions.
    void begin();                                   // any state → BeginPending, afresh
    void begun(const QByteArray& xid, quint64 on);  // BeginPending → Open
    void refused();                                 // the server rolled it back: → Failed, nothing left to undo
    void lost();                                    // its writes may not have reached the server: → Failed
    void commitStarted();                           // Open → Committing
    void committed();                               // → Idle
    void rolledBack();                              // → Idle
    void connectionMadeAgain();                     // what was on the old connection is gone with it
    void noteWrite() { wrote_ = true; }

    // The questions.
    // A command begins (a lost connection made again) at the statement,
    // not inside a transaction whose BEGIN went out.
    bool commandBeginsAtStatement() const { return state_ == State::Idle || state_ == State::BeginPending; }
    // BEGIN goes with the next statement.
    bool beginGoesWithStatement() const { return state_ == State::BeginPending; }
    // A write may wait to go with what follows it: inside a transaction
    // whose BEGIN went out on the connection as it is now (serial `serial`),
    // and that has not failed.
    bool maySendLater(quint64 serial, bool connectionOk) const;
    // Every statement and the COMMIT are refused.
    bool refusesStatements() const { return state_ == State::Failed; }
    // A rollback has a ROLLBACK to send on the connection as it is now.
    bool mustSendRollback(quint64 serial, bool connectionOk) const;

private:
    State state_ = State::Idle;
    quint64 on_ = 0;
    QByteArray xid_;
    bool wrote_ = false;
};

const char* stateName(TransactionState::State s);

}  // namespace pg
