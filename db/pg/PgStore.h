#pragma once
// The books on a PostgreSQL server. One connection per server address and
// process, shared by every window's connection like a file's handle, so one
// transaction can span the windows.
#include "db/Store.h"

#include <QByteArray>
#include <QStringList>

#include <map>
#include <memory>

namespace pg {
class Connection;
}

class PgStore : public Store {
public:
    // Connects to the server `uri` names; throws EDatabaseError with a text
    // that shows no password.
    static std::shared_ptr<PgStore> open(const QString& uri);
    ~PgStore() override;

    bool usable() const override;
    std::unique_ptr<Cursor> prepare(const QString& statement) override;
    void exec(const char* sql) override;

    // A statement the server has prepared, with what it returns.
    struct Prepared {
        QByteArray name;
        QStringList parameters;
        QString writtenTable;
        std::shared_ptr<void> description;  // the PGresult of its description
    };
    pg::Connection& connection() { return *conn_; }
    // Before each statement: the lock wait this command has left.
    void applyLockWait();
    // The keys a write returned are this program's own changes.
    void rowWritten(const QString& table, qint64 key);
    void noteWrite();

private:
    explicit PgStore(std::unique_ptr<pg::Connection> conn, const QString& shownUri);
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    void syncVersions() override;

    std::unique_ptr<pg::Connection> conn_;
    std::map<QString, Prepared> prepared_;
    int lockTimeout_ = -1;  // as last set on the server
    bool wroteInTransaction_ = false;
};
