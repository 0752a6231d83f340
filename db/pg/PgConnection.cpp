#include "db/pg/PgConnection.h"

#include "db/Errors.h"
#include "db/pg/PgErrors.h"
#include "db/pg/PgUri.h"

#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>

namespace pg {

Result::Result(PGresult* r) : r_(r) {}

void Result::Clear::operator()(PGresult* r) const { PQclear(r); }

int Result::rows() const { return PQntuples(r_.get()); }
int Result::columns() const { return PQnfields(r_.get()); }
bool Result::isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col) != 0; }
const char* Result::value(int row, int col) const { return PQgetvalue(r_.get(), row, col); }
int Result::length(int row, int col) const { return PQgetlength(r_.get(), row, col); }
QString Result::text(int row, int col) const { return QString::fromUtf8(value(row, col), length(row, col)); }
QString Result::columnName(int col) const { return QString::fromUtf8(PQfname(r_.get(), col)); }
unsigned Result::columnType(int col) const { return PQftype(r_.get(), col); }
qint64 Result::rowsAffected() const { return QByteArray(PQcmdTuples(r_.get())).toLongLong(); }

namespace {

// The connect_timeout of the settings, in milliseconds; -1 for none. As
// libpq does, less than two seconds counts as two.
int connectTimeout(PGconn* conn) {
    int ms = -1;
    PQconninfoOption* options = PQconninfo(conn);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (qstrcmp(o->keyword, "connect_timeout") != 0 || !o->val) continue;
        bool ok = false;
        const int seconds = QByteArray(o->val).trimmed().toInt(&ok);
        if (ok && seconds > 0) ms = qMax(seconds, 2) * 1000;
    }
    PQconninfoFree(options);
    return ms;
}

// Drives a connection started with PQconnectStartParams to its end. A wait
// longer than the timeout with nothing from the server ends it too.
bool finishConnecting(PGconn* conn, bool& timedOut) {
    const int timeout = connectTimeout(conn);
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        pollfd fd{PQsocket(conn), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (fd.fd >= 0) {
            const int ready = ::poll(&fd, 1, timeout);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                timedOut = true;
                return false;
            }
        }
        status = PQconnectPoll(conn);
    }
    return status == PGRES_POLLING_OK;
}

}  // namespace

Connection::Connection(const QString& uri) : shownUri_(pg::shownUri(uri)) {
    const QString shown = "“" + shownUri_ + "”";
    if (!isConnectionText(uri))
        throw EDatabaseError(shown + "不是 PostgreSQL 的连接地址：它应以 postgresql:// 开头");
    if (const QString why = uriFault(uri); !why.isEmpty())
        throw EDatabaseError(shown + "不是有效的 PostgreSQL 连接地址（" + why + "）");
    const QByteArray text = uri.toUtf8();

    // Settings after the connection text override its own.
    const char* keys[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char* values[] = {text.constData(), "UTF8", "jxc", nullptr};
    conn_ = PQconnectStartParams(keys, values, 1);
    bool timedOut = false;
    if (conn_ && PQstatus(conn_) != CONNECTION_BAD) {
        // libpq keeps no SQLSTATE of a refused login; a verbose message shows it.
        PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);
        finishConnecting(conn_, timedOut);
    }
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        QString why = connectionErrorText(conn_, uri);
        if (timedOut) why = "无法连接数据库" + shown + "：等待服务器应答超时。请检查连接地址、网络和服务器";
        PQfinish(conn_);
        conn_ = nullptr;
        throw EDatabaseError(why);
    }
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
    try {
        // Date-times as 'YYYY-MM-DD HH:MM:SS', every float text the shortest
        // that reads back exactly, and no zone ever shifting a time.
        execScript("SET DateStyle = ISO, YMD; SET extra_float_digits = 1; SET TimeZone = 'UTC'");
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

Connection::~Connection() { PQfinish(conn_); }

bool Connection::ok() const { return PQstatus(conn_) == CONNECTION_OK; }

int Connection::backendPid() const { return PQbackendPID(conn_); }

namespace {

bool succeeded(const PGresult* r) {
    switch (PQresultStatus(r)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT: return r != nullptr;
    default: return false;
    }
}

}  // namespace

Result Connection::exec(const QByteArray& sql, const Params& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::optional<QByteArray>& p : params) values.push_back(p ? p->constData() : nullptr);
    // No types: the server infers each parameter's from the statement.
    Result r(PQexecParams(conn_, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    if (!succeeded(r.get())) fail(r.get());
    return r;
}

void Connection::execScript(const QByteArray& sql) {
    Result r(PQexec(conn_, sql.constData()));
    if (!succeeded(r.get())) fail(r.get());
}

void Connection::fail(const PGresult* failed, const QString& context) const {
    throw EDatabaseError(statementErrorText(conn_, failed, context));
}

}  // namespace pg
