#pragma once
// The books on a PostgreSQL server. One store per server address and
// process, shared by every window's connection like a file's handle, so one
// transaction can span the windows.
//
// A connection the server or the network dropped is made again before a
// command's first statement (BEGIN included); inside a transaction every
// later statement fails, so the transaction rolls back whole and nothing of
// it is written. A connection lost during COMMIT is made again to ask the
// server whether the transaction committed.
#include "db/store/Store.h"

#include <QByteArray>
#include <QStringList>

#include <map>
#include <memory>

#include "db/pg/PgConnection.h"

struct pg_conn;

class PgCursor;

class PgStore : public Store, public std::enable_shared_from_this<PgStore> {
public:
    // Connects to the server `uri` names; throws EDatabaseError with a text
    // that shows no password.
    // `waitLimit`: how long a wait for the server may last.
    static std::shared_ptr<PgStore> open(const QString& uri,
                                         serverwait::Millis waitLimit = pg::Connection::kDefaultWaitLimit);
    ~PgStore() override;

    bool sharedByTills() const override { return true; }
    std::unique_ptr<Cursor> prepare(const QString& statement) override;
    void exec(const char* sql) override;

    // A statement the server has prepared, with what it returns.
    struct Prepared {
        QByteArray name;
        QStringList parameters;
        QString writtenTable;
        std::shared_ptr<void> description;  // the PGresult of its description
        quint64 generation = 0;             // of the prepared statements it belongs to
    };
    // The prepared statement of `statement` on the connection as it is now.
    const Prepared& prepared(const QString& statement);
    quint64 generation() const { return generation_; }
    quint64 session() const { return session_; }
    pg::Connection& connection() { return *conn_; }

    // Before any statement: the cursor still reading has its rows put
    // aside, the server is reached again if the connection was lost outside
    // a transaction, and the lock wait this command has left is set.
    void beforeStatement();
    // The cursor whose result is coming now, until it has all of it.
    void reading(PgCursor* cursor) { reading_ = cursor; }
    void finished(PgCursor* cursor);
    // The keys a write returned are this program's own changes.
    void rowWritten(const QString& table, qint64 key);
    void noteWrite();

private:
    PgStore(std::unique_ptr<pg::Connection> conn, QString uri, const QString& shownUri, serverwait::Millis waitLimit);
    static std::unique_ptr<pg::Connection> connect(const QString& uri, serverwait::Millis waitLimit);
    void reconnect();
    void ensureConnected();
    void putReadingAside();
    enum class CommitOutcome { Committed, Aborted, Unknown };
    // What became of transaction `xid`, whose COMMIT was sent on a
    // connection (to `backend`) that broke before the answer came.
    CommitOutcome commitOutcome(const QByteArray& xid, int backend);
    void applyLockWait();
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    void syncVersions() override;
    // The change log: where this connection starts following it, and the
    // rows other connections' commits wrote since it last looked.
    void followChangeLog();
    void catchUpFromChangeLog();

    std::unique_ptr<pg::Connection> conn_;
    QString uri_;
    serverwait::Millis waitLimit_;
    std::map<QString, Prepared> prepared_;
    quint64 generation_ = 1;  // moves when the server forgets every prepared statement
    quint64 session_ = 1;     // moves with every new connection
    quint64 names_ = 0;
    PgCursor* reading_ = nullptr;  // the cursor whose result is still coming
    int lockTimeout_ = -1;         // as last set on the server
    bool wroteInTransaction_ = false;
    struct ChangeLog {
        pg_conn* connection = nullptr;  // the connection it is followed on
        int pid = 0;                   // of that connection's server process
        QByteArray seen;               // the snapshot read last; empty: the store has no log
        bool followed = false;         // on any connection before
    } changeLog_;
};
