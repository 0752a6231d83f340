#include "db/pg/PgErrors.h"

#include "db/pg/PgConnection.h"
#include "db/pg/PgUri.h"

#include <QRegularExpression>
#include <libpq-fe.h>

namespace pg {

namespace {

// A code of five characters is one error; of two, its whole class.
struct Case {
    const char* state;
    const char* text;
};

constexpr Case kCases[] = {
    {"08", "与数据库服务器的连接中断了，这一步没有完成，修改没有保存。请检查网络和服务器；下一步操作时程序会重新连接"},
    {"28P01", "数据库服务器拒绝登录：密码错误。密码应写在 ~/.pgpass 文件里，或由环境变量 PGPASSWORD 提供"},
    {"28", "数据库服务器拒绝登录：用户不存在、没有登录权限，或服务器不允许从这台电脑登录"},
    {"3D000", "数据库服务器上没有这个数据库，请检查连接地址里的数据库名"},
    {"42501", "数据库服务器不允许当前用户做这一步，修改没有保存。请让管理员授予权限"},
    {"55P03", "要修改的数据正被另一台电脑（或本程序的另一个副本）锁定，等待后仍无法修改，这一步没有完成，修改没有保存。"
              "请稍后再试"},
    {"40P01", "这一步与另一台电脑的操作互相等待（死锁），数据库服务器取消了它，修改没有保存。请再试一次"},
    {"40001", "另一台电脑同时改动了同样的数据，数据库服务器取消了这一步，修改没有保存。请再试一次"},
    {"40", "数据库服务器撤销了这一步，修改没有保存。请再试一次"},
    {"23502", "数据库拒绝了这个值：该列必须有值，修改没有保存"},
    {"23514", "数据库拒绝了这个值：它不符合该列的要求，修改没有保存"},
    {"23", "数据库拒绝了这个值：它违反了数据库的约束，修改没有保存"},
    {"22", "数据库拒绝了这个值：它不符合该列的要求，修改没有保存"},
    {"25006", "数据库处于只读状态（只读的事务或只读的备用服务器），修改没有保存"},
    {"53100", "数据库服务器的磁盘已满，修改没有保存。请让管理员腾出磁盘空间后再试"},
    {"53300", "数据库服务器的连接数已满。请关闭其他连接，或稍后再试"},
    {"53", "数据库服务器的资源（内存或磁盘）不足，这一步没有完成，修改没有保存"},
    {"57P01", "数据库服务器正在关闭，或管理员断开了连接，这一步没有完成，修改没有保存。请稍后再试"},
    {"57P02", "数据库服务器正在关闭，这一步没有完成，修改没有保存。请稍后再试"},
    {"57P03", "数据库服务器正在启动或关闭，暂时不接受连接。请稍后再试"},
    {"57014", "数据库服务器取消了这一步（超时或被取消），修改没有保存"},
    {"42P01", "数据库里没有本程序要用的表，它可能不是本程序的数据库；请用 jxcdb check 检查"},
    {"42703", "数据库里没有本程序要用的列，它可能不是本程序的数据库；请用 jxcdb check 检查"},
    {"42883", "数据库里没有本程序要用的函数，它可能不是本程序的数据库；请用 jxcdb check 检查"},
    {"42804", "标准表达式中数据类型不匹配：要与数字比较的值不是数字"},
    {"42", "SQL 语句有误，或数据库缺少它用到的表或列，数据库服务器无法执行"},
};

constexpr char kGeneral[] = "数据库服务器操作失败";
// Before the server answered: no SQLSTATE to go by.
constexpr char kUnreachable[] = "无法连接数据库服务器：服务器没有运行、地址或端口有误，或网络不通。请检查连接地址、网络和服务器";
constexpr char kNoPassword[] = "数据库服务器要求密码，但没有提供。请把密码写在 ~/.pgpass 文件里，或由环境变量 PGPASSWORD 提供";

// A SQLSTATE in a verbose message: five letters and digits, at least one a
// digit, which tells it from the severity before it ("FATAL:  3D000: ...").
const QString kStatePattern = QStringLiteral("(?=[0-9A-Z]{0,4}[0-9])[0-9A-Z]{5}");

// libpq's text of a message, one line, its SQLSTATE (of a verbose message) left out.
QString oneLine(const char* message) {
    QString text = QString::fromUtf8(message).trimmed();
    if (const qsizetype end = text.indexOf('\n'); end >= 0) {
        // The lines after the first are hints and, in a verbose message,
        // where in the server's source the error arose.
        const QString rest = text.mid(end + 1);
        text.truncate(end);
        if (rest.startsWith('\t')) text += ' ' + rest.section('\n', 0, 0).trimmed();
    }
    static const QRegularExpression code(QStringLiteral("(:\\s+)") + kStatePattern + QStringLiteral(":\\s"));
    return text.replace(code, QStringLiteral("\\1"));
}

}  // namespace

QString explanation(const QByteArray& state) {
    for (const Case& c : kCases)
        if (state == c.state) return QString::fromUtf8(c.text);
    for (const Case& c : kCases)
        if (qstrlen(c.state) == 2 && state.startsWith(c.state)) return QString::fromUtf8(c.text);
    return QString::fromUtf8(kGeneral);
}

QString errorText(const QByteArray& state, const QString& serverText, const QString& context, const QString& uri) {
    QString text = explanation(state);
    if (!context.isEmpty()) text = context + "：" + text;
    if (const QString server = scrubPasswords(serverText.simplified(), uri); !server.isEmpty())
        text += "（服务器：" + server + "）";
    return text;
}

QString statementErrorText(const pg_conn* conn, const pg_result* failed, const QString& context) {
    const char* state = failed ? PQresultErrorField(failed, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = failed ? PQresultErrorField(failed, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (state && primary) return errorText(state, QString::fromUtf8(primary), context);
    // libpq's own failures carry no code; a broken connection is the usual one.
    const char* message = failed ? PQresultErrorMessage(failed) : "";
    if (!*message) message = PQerrorMessage(conn);
    const bool lost = PQstatus(conn) != CONNECTION_OK || !failed;
    return errorText(state ? state : lost ? "08006" : "", oneLine(message), context);
}

QString connectionErrorText(const pg_conn* conn, const QString& uri) {
    const char* message = conn ? PQerrorMessage(conn) : "out of memory";
    const QString context = "无法连接数据库“" + withoutPassword(uri) + "”";
    static const QRegularExpression code(QStringLiteral(":\\s+(") + kStatePattern + QStringLiteral("):\\s"));
    const QRegularExpressionMatch m = code.match(QString::fromUtf8(message));
    if (m.hasMatch()) return errorText(m.captured(1).toLatin1(), oneLine(message), context, uri);
    // The text is libpq's own: the server never answered.
    QString text = context + "：" + QString::fromUtf8(conn && PQconnectionNeedsPassword(conn) ? kNoPassword : kUnreachable);
    if (const QString libpq = scrubPasswords(oneLine(message), uri); !libpq.isEmpty()) text += "（libpq：" + libpq + "）";
    return text;
}

}  // namespace pg
