#include "db/pg/PgConnection.h"

#include "db/Errors.h"

#include <QRegularExpression>
#include <libpq-fe.h>

namespace pg {

void Result::Clear::operator()(PGresult* r) const { PQclear(r); }
Result::Result(PGresult* r) : r_(r) {}
int Result::rows() const { return PQntuples(r_.get()); }
int Result::columns() const { return PQnfields(r_.get()); }
bool Result::isNull(int row, int col) const { return PQgetisnull(r_.get(), row, col); }
const char* Result::value(int row, int col) const { return PQgetvalue(r_.get(), row, col); }
int Result::length(int row, int col) const { return PQgetlength(r_.get(), row, col); }
QString Result::text(int row, int col) const {
    return QString::fromUtf8(value(row, col), length(row, col));
}
QString Result::columnName(int col) const { return QString::fromUtf8(PQfname(r_.get(), col)); }
unsigned Result::columnType(int col) const { return PQftype(r_.get(), col); }
qint64 Result::rowsAffected() const { return QByteArray(PQcmdTuples(r_.get())).toLongLong(); }

QString withoutPassword(const QString& uri) {
    QString s = uri;
    static const QRegularExpression userInfo(QStringLiteral(R"(^(postgres(?:ql)?://[^:@/?]*):[^@/?]*@)"));
    static const QRegularExpression param(QStringLiteral(R"((^|[?&\s])password=[^&\s]*)"));
    s.replace(userInfo, QStringLiteral("\\1@"));
    s.replace(param, QStringLiteral("\\1"));
    return s;
}

Connection::Connection(const QString& uri) : shownUri_(withoutPassword(uri)) {
    conn_ = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString why = withoutPassword(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        PQfinish(conn_);
        conn_ = nullptr;
        throw EDatabaseError("无法连接数据库服务器“" + shownUri_ + "”（服务器：" + why + "）");
    }
    PQsetClientEncoding(conn_, "UTF8");
    execScript("SET DateStyle = ISO, YMD; SET extra_float_digits = 1; SET TimeZone = 'UTC'");
}

Connection::~Connection() {
    if (conn_) PQfinish(conn_);
}

bool Connection::ok() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
int Connection::backendPid() const { return PQbackendPID(conn_); }

Result Connection::exec(const QByteArray& sql, const Params& params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
        values.push_back(p ? p->constData() : nullptr);
        lengths.push_back(p ? int(p->size()) : 0);
    }
    Result r(PQexecParams(conn_, sql.constData(), int(values.size()), nullptr, values.data(), lengths.data(),
                          nullptr, 0));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) fail(r.get());
    return r;
}

void Connection::execScript(const QByteArray& sql) {
    Result r(PQexec(conn_, sql.constData()));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) fail(r.get());
}

void Connection::fail(const PGresult* failed, const QString& context) const {
    QString server = failed ? QString::fromUtf8(PQresultErrorField(failed, PG_DIAG_MESSAGE_PRIMARY))
                            : QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    if (server.isEmpty()) server = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    QString text = !ok() ? QStringLiteral("与数据库服务器的连接已断开") : QStringLiteral("数据库服务器拒绝了这个操作");
    if (!context.isEmpty()) text = context + "：" + text;
    throw EDatabaseError(text + "（服务器：" + withoutPassword(server) + "）");
}

}  // namespace pg
