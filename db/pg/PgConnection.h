#pragma once
// One connection to a PostgreSQL server through libpq, and the results it
// returns. Every failure becomes an EDatabaseError with a Chinese text and
// the server's own text after it; no message ever shows a password.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;
using PGconn = pg_conn;
using PGresult = pg_result;

namespace pg {

// A result of one statement; owns the PGresult.
class Result {
public:
    Result() = default;
    explicit Result(PGresult* r);
    PGresult* get() const { return r_.get(); }
    int rows() const;
    int columns() const;
    bool isNull(int row, int col) const;
    const char* value(int row, int col) const;  // text format, NUL-terminated
    int length(int row, int col) const;
    QString text(int row, int col) const;  // UTF-8 text of the cell; empty for NULL
    QString columnName(int col) const;
    unsigned columnType(int col) const;  // the type's Oid
    qint64 rowsAffected() const;         // of an INSERT, UPDATE or DELETE

private:
    struct Clear {
        void operator()(PGresult* r) const;
    };
    std::unique_ptr<PGresult, Clear> r_;
};

using Params = std::vector<std::optional<QByteArray>>;  // text values; nullopt is NULL

class Connection {
public:
    // Connects to `uri` (a postgresql:// URI or key=value settings) with
    // client_encoding UTF8, DateStyle ISO and the server's time zone as UTC
    // never mattering (the date-time columns hold no zone). Throws on failure.
    explicit Connection(const QString& uri);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    PGconn* get() const { return conn_; }
    // Whether the connection still works (false once the server went away).
    bool ok() const;
    int backendPid() const;
    // The URI as it may be shown: any password is left out.
    const QString& shownUri() const { return shownUri_; }

    // Runs one statement with text parameters ($1, $2, ...). Throws on failure.
    Result exec(const QByteArray& sql, const Params& params = {});
    // Runs several statements separated by semicolons, without parameters.
    void execScript(const QByteArray& sql);

    // Throws the error of `failed` (or of the connection when null), with
    // `context` leading the text when given.
    [[noreturn]] void fail(const PGresult* failed, const QString& context = {}) const;

private:
    PGconn* conn_ = nullptr;
    QString shownUri_;
};

// `uri` with any password taken out ("postgresql://user@host/db", "password=…" dropped).
QString withoutPassword(const QString& uri);

}  // namespace pg
