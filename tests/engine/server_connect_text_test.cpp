// What a user is told when a connection to a server fails before the server
// says why in words of its own: encryption refused, a password file libpq
// will not use, settings too long for the server. The words are the
// program's, in Chinese, in whatever language libpq wrote its own.
#include "core/Errors.h"
#include "db/pg/PgConnection.h"
#include "tests/engine/FakePgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

std::string s(const QString& text) { return text.toStdString(); }

// The text of the refused connection; empty when it was made.
QString refusal(const QString& uri) {
    try {
        pg::Connection c(uri);
    } catch (const EJxcError& e) {
        return e.message();
    }
    return {};
}

// libpq writes its texts in the language of LC_MESSAGES; the program runs
// in the user's.
class MessagesIn {
public:
    explicit MessagesIn(const char* locale) : before_(std::setlocale(LC_ALL, nullptr)) {
        EXPECT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    }
    ~MessagesIn() { std::setlocale(LC_ALL, before_.c_str()); }

private:
    std::string before_;
};

QString at(const FakePgServer& server, const QString& options) {
    return "postgresql://clerk@127.0.0.1:" + QString::number(server.port()) + "/books?gssencmode=disable&" + options;
}

TEST(ServerConnectText, AServerThatRefusesEncryptionIsToldAsThat) {
    FakePgServer server(FakePgServer::Then::HangUp);
    ASSERT_NE(server.port(), 0);
    for (const char* locale : {"C", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(locale);
        const MessagesIn language(locale);
        const QString text = refusal(at(server, QStringLiteral("sslmode=require")));
        EXPECT_TRUE(text.contains("：数据库服务器不接受加密连接（SSL），而连接地址要求加密（sslmode）")) << s(text);
        EXPECT_FALSE(text.contains("服务器没有运行")) << s(text);
    }
    EXPECT_EQ(server.connections(), 2);
}

TEST(ServerConnectText, APasswordFileLibpqWillNotUseIsNamedWithWhatToDo) {
    FakePgServer server(FakePgServer::Then::AskForAPassword);
    ASSERT_NE(server.port(), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString passfile = dir.filePath(QStringLiteral("pgpass"));
    const auto writePassfile = [&](const QByteArray& line, mode_t mode) {
        QFile f(passfile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(line);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(passfile).constData(), mode), 0);
    };
    const struct {
        const char* name;
        std::function<void()> make;
        QString says;
    } cases[] = {
        {"readable by others", [&] { writePassfile("127.0.0.1:*:books:clerk:secret\n", 0644); },
         "数据库服务器要求密码，但密码文件“" + passfile +
             "”的权限是 0644，别人也能读写它，所以 libpq 不用它。"
             "请用命令“chmod 600 " +
             passfile + "”把它改为只有自己能读写"},
        {"writable by the group", [&] { writePassfile("127.0.0.1:*:books:clerk:secret\n", 0620); },
         "的权限是 0620，别人也能读写它"},
        {"no line for this server", [&] { writePassfile("elsewhere:*:*:*:secret\n", 0600); },
         "数据库服务器要求密码，但密码文件“" + passfile + "”里没有这台服务器、这个数据库和用户的一行"},
        {"a folder",
         [&] {
             ASSERT_TRUE(QFile::remove(passfile));
             ASSERT_TRUE(QDir().mkpath(passfile));
         },
         "”不是普通文件，libpq 不读它"},
        {"none at all", [&] { ASSERT_TRUE(QDir(passfile).removeRecursively()); },
         "数据库服务器要求密码，但没有提供。请把密码写在 ~/.pgpass 文件里"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        for (const char* locale : {"C", "zh_CN.UTF-8"}) {
            SCOPED_TRACE(locale);
            const MessagesIn language(locale);
            const QString text = refusal(at(server, "sslmode=disable&passfile=" + passfile));
            EXPECT_TRUE(text.contains(c.says)) << s(text);
            EXPECT_FALSE(text.contains("secret")) << s(text);
        }
    }
}

// The server takes no startup settings longer than 10000 bytes and hangs up
// without a word; nor may a box show the whole of such an address.
TEST(ServerConnectText, SettingsTooLongForTheServerAreToldAsThatAndShownShort) {
    QTemporaryDir noServer;
    ASSERT_TRUE(noServer.isValid());
    const QString name(20000, u'n');
    const QString uri = "postgresql://clerk:secret@/books?host=" + noServer.path() + "&application_name=" + name;
    const QString text = refusal(uri);
    EXPECT_TRUE(text.contains("：连接地址里的参数太长，服务器不接受（application_name 有 20000 个字符；")) << s(text);
    EXPECT_TRUE(text.startsWith("无法连接数据库“postgresql://clerk@/books?host=")) << s(text);
    EXPECT_FALSE(text.contains("secret")) << s(text);
    EXPECT_LT(text.size(), 600) << s(text);
    EXPECT_FALSE(text.contains(QString(201, u'n'))) << s(text);
}

// jxcdb gives the program's reasons, and libpq's own words after them in
// the user's language, never a password.
TEST(ServerConnectText, TheToolSaysWhatTheProgramSays) {
    const QString tool = QString::fromLocal8Bit(qgetenv("JXCDB"));
    ASSERT_FALSE(tool.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakePgServer noTls(FakePgServer::Then::HangUp), wrongPassword(FakePgServer::Then::RefuseThePassword);
    ASSERT_NE(noTls.port(), 0);
    ASSERT_NE(wrongPassword.port(), 0);
    const auto keyValue = [](const FakePgServer& server, const QString& more) {
        return "host=127.0.0.1 port=" + QString::number(server.port()) + " user=clerk dbname=books " + more;
    };
    const struct {
        const char* name;
        QString text;
        QString says;
    } cases[] = {
        {"TLS refused", at(noTls, QStringLiteral("sslmode=require&password=S3cretPw")),
         QStringLiteral("：数据库服务器不接受加密连接（SSL），而连接地址要求加密（sslmode）")},
        {"TLS refused, key=value", keyValue(noTls, QStringLiteral("sslmode=require password='S3cretPw'")),
         QStringLiteral("：数据库服务器不接受加密连接（SSL），而连接地址要求加密（sslmode）")},
        {"a wrong password", at(wrongPassword, QStringLiteral("sslmode=disable&password=S3cretPw")),
         QStringLiteral("：数据库服务器拒绝登录：密码错误。")},
        {"a wrong password, key=value", keyValue(wrongPassword, QStringLiteral("password=S3cretPw sslmode=disable")),
         QStringLiteral("：数据库服务器拒绝登录：密码错误。")},
    };
    QProcessEnvironment chinese = QProcessEnvironment::systemEnvironment();
    chinese.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
    chinese.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
    chinese.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.setProcessEnvironment(chinese);
        p.setWorkingDirectory(dir.path());
        p.start(tool, {QStringLiteral("check"), c.text});
        ASSERT_TRUE(p.waitForFinished(60'000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(err.startsWith(QStringLiteral("jxcdb：无法连接数据库“"))) << s(err);
        EXPECT_TRUE(err.contains(c.says)) << s(err);
        // libpq's own words follow in Chinese too (the server's are its own).
        for (const char* english : {"connection to server", "server does not support SSL", "failed:"})
            EXPECT_FALSE(err.contains(QLatin1String(english))) << english << ": " << s(err);
        EXPECT_FALSE((out + err).contains(QStringLiteral("S3cretPw"))) << s(out + err);
    }
    EXPECT_GE(noTls.connections(), 2);
    EXPECT_GE(wrongPassword.connections(), 2);
}

}  // namespace
