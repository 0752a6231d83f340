#pragma once
// The books on a PostgreSQL server. One store per server address and
// process, shared by every window's connection like a file's handle, so one
// transaction can span the windows.
//
// A connection the server or the network dropped is made again at the next
// statement outside a transaction; inside one, every later statement fails,
// so the transaction rolls back whole and nothing of it is written.
#include "db/Store.h"

#include <QByteArray>
#include <QStringList>

#include <map>
#include <memory>

namespace pg {
class Connection;
}
struct pg_conn;

class PgCursor;

class PgStore : public Store, public std::enable_shared_from_this<PgStore> {
public:
    // Connects to the server `uri` names; throws EDatabaseError with a text
    // that shows no password.
    static std::shared_ptr<PgStore> open(const QString& uri);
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
    PgStore(std::unique_ptr<pg::Connection> conn, QString uri, const QString& shownUri);
    static std::unique_ptr<pg::Connection> connect(const QString& uri);
    void reconnectIfLost();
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
    std::map<QString, Prepared> prepared_;
    quint64 generation_ = 1;  // moves when the server forgets every prepared statement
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
