#pragma once
// The books on a PostgreSQL server. One store per server address and
// process, shared by every window's connection like a file's handle, so one
// transaction can span the windows.
//
// A connection the server or the network dropped is made again where a
// command begins, before its first statement (BEGIN included); inside a
// transaction every later statement fails, so the transaction rolls back
// whole and nothing of it is written. A connection lost during COMMIT is
// made again to ask the server whether the transaction committed.
//
// Where the transaction stands on the server is pg::TransactionState's to
// say; the writes kept to go with a later exchange are pg::KeptWrites'.
#include "db/pg/PgChangeLog.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgKeptWrites.h"
#include "db/pg/PgSession.h"
#include "db/pg/PgTransactionState.h"
#include "db/store/Store.h"

#include <memory>

class PgStore : public Store, public std::enable_shared_from_this<PgStore> {
public:
    // Connects to the server `uri` names; throws EDatabaseError with a text
    // that shows no password.
    // `waitLimit`: how long a wait for the server may last.
    static std::shared_ptr<PgStore> open(const QString& uri,
                                         serverwait::Millis waitLimit = pg::Connection::kDefaultWaitLimit);
    ~PgStore() override;

    bool sharedByTills() const override { return true; }
    quint64 roundTrips() const override { return session_.roundTrips(); }
    std::unique_ptr<Cursor> prepare(const QString& statement) override;
    void exec(const char* sql) override;
    KeysRead readOfKeys(const QString& table, const std::vector<qint64>& keys) const override;
    // Kept by the server as every till writes (PgKeptSums.h; defined there).
    std::optional<KeptSums> keptSums(const QString& table) override;
    void sendKeptWrites() override;

    // What the role lacks of the rights a till needs on the tables, as the
    // server said when the connection was made (pg::missingRights); empty
    // when it has them all.
    const QString& missingRights() const { return missingRights_; }

    // For the cursors.
    pg::Session& session() { return session_; }
    pg::Connection& connection() { return session_.connection(); }
    // `statement` as prepared on the connection as it is now, or as it will
    // be by its first send (no round trip either way).
    pg::Prepared statementFor(const QString& statement);
    // Prepares `p` now, when its description is wanted before its first send.
    void describe(pg::Prepared& p);
    // Before each of the program's statements: the result still coming is
    // put aside, a command begins unless a transaction is open, and the lock
    // wait this command has left is set.
    void beforeStatement();
    // Sends the cursor's statement `statement`, prepared as `p` (prepared
    // again, should the connection be made again), with a transaction's
    // BEGIN before it when it is the transaction's first.
    std::shared_ptr<pg::ResultStream> send(const QString& statement, pg::Prepared& p, const pg::Params& values,
                                           const std::function<void(qint64)>& written);
    // The keys a write returned are this program's own changes.
    void rowWritten(const QString& table, qint64 key);
    void noteWrite();
    // Whether a write of one row may wait to go with what follows it: inside
    // a transaction whose BEGIN went out on the connection as it is now.
    bool maySendLater() const;
    void refuseWhenRolledBack() const;
    // Keeps such a write, `statement` with `values`, to go with the next
    // exchange (the COMMIT's, at the latest); see pg::KeptWrites. An INSERT
    // may write many rows (Cursor::insertRows); it has no `refused`.
    void sendLater(const QString& statement, const pg::Params& values, std::function<void(qint64 key)> written,
                   const std::function<void()>& refused);

private:
    PgStore(std::unique_ptr<pg::Connection> conn, QString uri, serverwait::Millis waitLimit);
    // A connection as made: with `lockTimeout` set on it, listening for
    // other tills' commits since before `snapshot`, and checked.
    struct Connected {
        std::unique_ptr<pg::Connection> conn;
        int lockTimeout = -1;
        QByteArray snapshot;
        QString missingRights;
    };
    static Connected connect(const QString& uri, serverwait::Millis waitLimit);
    // The session has just taken the connection `made`.
    void madeNow(const Connected& made);
    // The server's lock_timeout for this moment of the command.
    static int lockWaitNow();
    // Where every command begins: a connection lost since the last command
    // is made again, and the change notices received meanwhile taken in.
    void beginCommand();
    // After a command's first statement failed: when the connection broke
    // just then, with nothing of the command sent before, it is made again
    // (true). A wait the user or the limit gave up is no break: it ends the
    // command.
    bool reconnectedAfterBreak();
    void reconnect();
    void applyLockWait();
    enum class CommitOutcome { Committed, Aborted, Unknown };
    // The most of a COMMIT's wait limit kept for asking, after a break, what
    // became of it.
    static constexpr serverwait::Millis kOutcomeReserve{5000};
    // What became of transaction `xid`, whose COMMIT was sent on a
    // connection (to `backend`) that broke before the answer came.
    CommitOutcome commitOutcome(const QByteArray& xid, int backend);
    void beginTransaction() override;
    // What a transaction's BEGIN sends: the lock wait, BEGIN, and the
    // question of the transaction's id, answered last.
    std::vector<QByteArray> beginStatements() const;
    // They ran; `xid` answered the last.
    void begun(const pg::Result& xid);
    // Sends them in an exchange of their own.
    void sendBegin();
    void commitTransaction() override;
    void rollbackTransaction() override;
    void syncVersions() override;
    void syncHeardVersions() override;
    void syncVersionsWithNextRead(bool unannounced) override;
    // The change log's read kept to go ahead of the next read (see
    // Store::catchUpWithNextRead) made now, in an exchange of its own.
    void readLogNow();
    // Notes where the current stretch of a command began, before its first
    // exchange or its first catch-up; false when it begins just now (or
    // there is none: outside a command).
    bool stretchSeen();
    // Whether an answer since the current stretch of a command began has
    // brought every change notice a catch-up needs.
    bool heardSinceStretchBegan();

    pg::Session session_;
    QString uri_;
    serverwait::Millis waitLimit_;
    QString missingRights_;  // of the connection made last
    pg::TransactionState transaction_;
    pg::KeptWrites kept_{session_, transaction_};
    // The stretch of a command last caught up in, on which connection, and
    // the exchanges that connection had begun when it was first seen.
    struct Stretch {
        unsigned long long stretch = 0;
        quint64 connection = 0, exchanges = 0;
    } stretch_;
    pg::ChangeLog changeLog_;
    QByteArray logAhead_;  // the change log's read to go with the next read; empty: none
};
