#include "db/pg/PgErrors.h"

#include "db/pg/PgConnection.h"
#include "db/pg/PgUri.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <libintl.h>
#include <libpq-fe.h>
#include <sys/stat.h>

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
    {"55P03",
     "要修改的数据正被另一台电脑（或本程序的另一个副本）锁定，等待后仍无法修改，这一步没有完成，修改没有保存。"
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
constexpr char kUnreachable[] =
    "无法连接数据库服务器：服务器没有运行、地址或端口有误，或网络不通。请检查连接地址、网络和服务器";
constexpr char kNoPassword[] =
    "数据库服务器要求密码，但没有提供。请把密码写在 ~/.pgpass 文件里，或由环境变量 PGPASSWORD 提供";

// A SQLSTATE in a verbose message: five letters and digits, at least one a
// digit, which tells it from the severity before it ("FATAL:  3D000: ...").
const QString kStatePattern = QStringLiteral("(?=[0-9A-Z]{0,4}[0-9])[0-9A-Z]{5}");

// A line that starts a part of its own in libpq's text: a labelled field of a
// verbose message ("DETAIL:  ", "LOCATION:  ", in any language), or the
// report of another attempt, which begins as the first line does.
bool startsAPart(const QString& line, const QString& first) {
    static const QRegularExpression label(QStringLiteral("^[^\\s:：]{1,16}[:：]\\s"));
    return label.match(line).hasMatch() || (first.size() >= 16 && line.startsWith(first.left(16)));
}

}  // namespace

QString libpqText(const char* message) {
    const QStringList lines = QString::fromUtf8(message).trimmed().split('\n');
    // The first line and those that go on with its sentences: libpq indents
    // them with a tab, though not every translation does.
    QString text = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty() || startsAPart(lines[i], lines[0])) break;
        text += ' ' + lines[i].trimmed();
    }
    static const QRegularExpression code(QStringLiteral("(:\\s+)") + kStatePattern + QStringLiteral(":\\s"));
    return text.replace(code, QStringLiteral("\\1"));
}

namespace {

// Whether libpq's `message` is its text `msgid`, in English or in the
// language libpq wrote it in.
bool libpqSaid(const QString& message, const char* msgid) {
    const QString english = QString::fromUtf8(msgid).trimmed();
    if (message.contains(english)) return true;
    // libpq's messages are in its own gettext domain, named after its major version.
    const QByteArray domain = "libpq5-" + QByteArray::number(PQlibVersion() / 10000);
    const QString translated = QString::fromUtf8(dgettext(domain.constData(), msgid)).trimmed();
    return !translated.isEmpty() && message.contains(translated);
}

// The startup packet the attempt sent: the server takes none longer than
// 10000 bytes and closes the connection without a word. Its longest setting
// is named.
struct Startup {
    qsizetype bytes = 8 + 1;  // length, protocol version, final NUL
    QString longestKey;
    qsizetype longest = 0;
};

Startup startupOf(const pg_conn* conn) {
    Startup packet;
    PQconninfoOption* options = PQconninfo(const_cast<pg_conn*>(conn));
    bool named = false;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        const QByteArray key = o->keyword;
        if (key == "application_name" && o->val && *o->val) named = true;
    }
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        const QByteArray key = o->keyword;
        const bool sent = key == "user" || key == "dbname" || key == "options" || key == "replication" ||
                          key == "client_encoding" || key == "application_name" ||
                          (key == "fallback_application_name" && !named);
        if (!sent || !o->val || !*o->val) continue;
        const qsizetype length = qsizetype(qstrlen(o->val));
        packet.bytes += key.size() + 1 + length + 1;
        if (length > packet.longest) {
            packet.longest = length;
            packet.longestKey = QString::fromLatin1(key);
        }
    }
    PQconninfoFree(options);
    return packet;
}

constexpr qsizetype kMostStartupBytes = 10000;

// The password file libpq looked in: the passfile setting, else PGPASSFILE,
// else ~/.pgpass.
QString passwordFile(const pg_conn* conn) {
    QString file;
    PQconninfoOption* options = PQconninfo(const_cast<pg_conn*>(conn));
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "passfile") == 0 && o->val) file = QFile::decodeName(o->val);
    PQconninfoFree(options);
    if (file.isEmpty()) file = qEnvironmentVariable("PGPASSFILE");
    if (file.isEmpty()) file = QDir::homePath() + QStringLiteral("/.pgpass");
    return file;
}

// Why no password was given: the password file is there but libpq would not
// use it, or it holds no line for this server; else the general advice.
QString noPasswordText(const pg_conn* conn) {
    const QString file = passwordFile(conn);
    const QString shown = file.startsWith(QDir::homePath() + u'/') ? "~" + file.mid(QDir::homePath().size()) : file;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return "数据库服务器要求密码，但密码文件“" + shown + "”不是普通文件，libpq 不读它。请把密码写在普通文件 " +
                   shown + " 里（每行：主机:端口:数据库:用户:密码）";
        if (st.st_mode & (S_IRWXG | S_IRWXO))
            return "数据库服务器要求密码，但密码文件“" + shown + "”的权限是 " +
                   QString::number(st.st_mode & 0777, 8).rightJustified(4, u'0') +
                   "，别人也能读写它，所以 libpq 不用它。请用命令“chmod 600 " + shown + "”把它改为只有自己能读写";
        return "数据库服务器要求密码，但密码文件“" + shown +
               "”里没有这台服务器、这个数据库和用户的一行。请在里面加一行：主机:端口:数据库:用户:密码";
    }
    return QString::fromUtf8(kNoPassword);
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
    if (const QString server = elideLongWords(scrubPasswords(serverText.simplified(), uri)); !server.isEmpty())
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
    return errorText(state ? state : lost ? "08006" : "", libpqText(message), context);
}

QString connectionErrorText(const pg_conn* conn, const QString& uri) {
    const char* message = conn ? PQerrorMessage(conn) : "out of memory";
    const QString context = "无法连接数据库“" + shownUri(uri) + "”";
    static const QRegularExpression code(QStringLiteral(":\\s+(") + kStatePattern + QStringLiteral("):\\s"));
    const QRegularExpressionMatch m = code.match(QString::fromUtf8(message));
    if (m.hasMatch()) return errorText(m.captured(1).toLatin1(), libpqText(message), context, uri);
    // The text is libpq's own: the server never answered, or not in words.
    const QString said = QString::fromUtf8(message);
    QString why = QString::fromUtf8(kUnreachable);
    if (conn && PQconnectionNeedsPassword(conn)) {
        why = noPasswordText(conn);
    } else if (const Startup packet = conn ? startupOf(conn) : Startup{}; packet.bytes > kMostStartupBytes) {
        why = "连接地址里的参数太长，服务器不接受（" + packet.longestKey + " 有 " + QString::number(packet.longest) +
              " 个字符；连接时送给服务器的参数共 " + QString::number(packet.bytes) + " 字节，服务器最多接受 " +
              QString::number(kMostStartupBytes) + " 字节）。请检查连接地址";
    } else if (libpqSaid(said, "server does not support SSL, but SSL was required\n")) {
        why = QStringLiteral(
            "数据库服务器不接受加密连接（SSL），而连接地址要求加密（sslmode）。"
            "请让管理员在服务器上打开 SSL，或改连接地址里的 sslmode");
    } else if (said.contains(QLatin1String("SSL"))) {
        why = QStringLiteral(
            "无法与数据库服务器建立加密连接（SSL）：证书或服务器的 SSL 设置有误。"
            "请检查连接地址里的 sslmode 和证书，或问管理员");
    }
    QString text = context + "：" + why;
    if (const QString libpq = elideLongWords(scrubPasswords(libpqText(message), uri)); !libpq.isEmpty())
        text += "（libpq：" + libpq + "）";
    return text;
}

}  // namespace pg
