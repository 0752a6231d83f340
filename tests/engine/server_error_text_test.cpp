// What a user is told of a server's refusal, chosen by its SQLSTATE, and the
// connection texts as they may be shown: never with a password.
#include "core/Errors.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgErrors.h"
#include "db/pg/PgUri.h"

#include <gtest/gtest.h>

namespace {

std::string s(const QString& text) { return text.toStdString(); }

TEST(ServerErrorText, EachKindOfRefusalHasItsExplanation) {
    const struct {
        const char* state;
        const char* leads;
    } cases[] = {
        {"08006", "与数据库服务器的连接中断了"},
        {"08001", "与数据库服务器的连接中断了"},
        {"28P01", "数据库服务器拒绝登录：密码错误"},
        {"28000", "数据库服务器拒绝登录：用户不存在"},
        {"3D000", "数据库服务器上没有这个数据库"},
        {"42501", "数据库服务器不允许当前用户做这一步"},
        {"55P03", "要修改的数据正被另一台电脑（或本程序的另一个副本）锁定"},
        {"40P01", "这一步与另一台电脑的操作互相等待（死锁）"},
        {"40001", "另一台电脑同时改动了同样的数据"},
        {"40003", "数据库服务器撤销了这一步"},
        {"22P02", "数据库拒绝了这个值：它不符合该列的要求"},
        {"22008", "数据库拒绝了这个值：它不符合该列的要求"},
        {"23514", "数据库拒绝了这个值：它不符合该列的要求"},
        {"23502", "数据库拒绝了这个值：该列必须有值"},
        {"23505", "数据库拒绝了这个值：它违反了数据库的约束"},
        {"25006", "数据库处于只读状态"},
        {"53100", "数据库服务器的磁盘已满"},
        {"53300", "数据库服务器的连接数已满"},
        {"53200", "数据库服务器的资源（内存或磁盘）不足"},
        {"57P01", "数据库服务器正在关闭，或管理员断开了连接"},
        {"57P02", "数据库服务器正在关闭"},
        {"57P03", "数据库服务器正在启动或关闭，暂时不接受连接"},
        {"57014", "数据库服务器取消了这一步"},
        {"42P01", "数据库里没有本程序要用的表，它可能不是本程序的数据库；请用 jxcdb check 检查"},
        {"42703", "数据库里没有本程序要用的列，它可能不是本程序的数据库；请用 jxcdb check 检查"},
        {"42883", "数据库里没有本程序要用的函数"},
        {"42804", "标准表达式中数据类型不匹配"},
        {"42601", "SQL 语句有误"},
        {"XX000", "数据库服务器操作失败"},
        {"", "数据库服务器操作失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const QString text = pg::errorText(c.state, QStringLiteral("the server's words"));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.leads))) << s(text);
        EXPECT_TRUE(text.endsWith("（服务器：the server's words）")) << s(text);
    }
}

TEST(ServerErrorText, ContextLeadsAndNoServerTextLeavesNoBrackets) {
    EXPECT_EQ(pg::errorText("23514", {}, QStringLiteral("无法保存")),
              "无法保存：数据库拒绝了这个值：它不符合该列的要求，修改没有保存");
    EXPECT_EQ(pg::errorText("08006", QStringLiteral("  server closed\n\tthe connection  ")),
              "与数据库服务器的连接中断了，这一步没有完成，修改没有保存。请检查网络和服务器；下一步操作时程序会重新连接"
              "（服务器：server closed the connection）");
}

TEST(ServerErrorText, APasswordInTheServersTextIsLeftOut) {
    const QString uri = QStringLiteral("postgresql://clerk:hunter22@shop/books");
    const QString said[] = {
        "could not use postgresql://clerk:hunter22@shop/books",
        "invalid percent-encoded token: \"hunter22\"",
        "bad setting password=hunter22 host=shop",
        "bad setting password = 'hunter22' host=shop",
        "see postgres://other:pa55word@elsewhere/db",
        // Found by the fuzzer: a setting whose value looks like the next one.
        "could not connect to server: password= password = 'hunter22' host=shop",
        "bad setting password=hunter22=x host=shop",
        "bad setting password=r'q='ps='='x password = 'hunter22' host=shop",
    };
    for (const QString& server : said) {
        SCOPED_TRACE(s(server));
        const QString text = pg::errorText("08006", server, {}, uri);
        EXPECT_FALSE(text.contains("hunter22")) << s(text);
        EXPECT_FALSE(text.contains("pa55word")) << s(text);
    }
    EXPECT_TRUE(pg::errorText("08006", said[0], {}, uri).contains("postgresql://clerk@shop/books"));
}

TEST(ServerUri, ShownWithoutItsPassword) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://clerk:secret@shop:5432/books?sslmode=require",
         "postgresql://clerk@shop:5432/books?sslmode=require"},
        {"postgres://clerk:secret@shop/books", "postgres://clerk@shop/books"},
        {"postgresql://clerk:@shop/books", "postgresql://clerk@shop/books"},
        {"postgresql://clerk:se:cr%40et@shop/books", "postgresql://clerk@shop/books"},
        {"postgresql://shop/books?password=secret&sslmode=require", "postgresql://shop/books?sslmode=require"},
        {"postgresql://shop/books?sslmode=require&password=secret", "postgresql://shop/books?sslmode=require"},
        {"postgresql://shop/books?pass%77ord=secret", "postgresql://shop/books"},
        {"host=shop password=secret dbname=books", "host=shop dbname=books"},
        {"host=shop password = 'se cret\\'s' dbname=books", "host=shop dbname=books"},
        {"dbname=books password=secret", "dbname=books"},
        {"host=shop dbname=postgresql://clerk:secret@shop/books", "host=shop dbname=postgresql://clerk@shop/books"},
        // The key however it is spelt, the password however it is made.
        {"postgresql://shop/books?PASSWORD=secret", "postgresql://shop/books"},
        {"postgresql://shop/books?Password=secret&sslmode=require", "postgresql://shop/books?sslmode=require"},
        {"postgresql://shop/books?%70assword=secret", "postgresql://shop/books"},
        {"postgresql://shop/books?PASS%57ORD=secret", "postgresql://shop/books"},
        {"host=shop PASSWORD=secret dbname=books", "host=shop dbname=books"},
        {"host=shop Password = 'secret' dbname=books", "host=shop dbname=books"},
        {"postgresql://clerk:se/cret@shop/books", "postgresql://clerk@shop/books"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(s(pg::withoutPassword(QString::fromUtf8(c.uri))), c.shown);
        EXPECT_TRUE(pg::hasPassword(QString::fromUtf8(c.uri)));
    }
    // Without a password, nothing changes.
    for (const char* uri : {"postgresql://clerk@shop:5432/books?sslmode=require", "postgresql:///books?host=/run/pg",
                            "postgresql://[::1]:5432/books", "postgresql://shop/books?passfile=/etc/pgpass",
                            "host=shop dbname=books user=clerk", "postgresql://clerk@shop/pass:word"}) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(s(pg::withoutPassword(QString::fromUtf8(uri))), uri);
        EXPECT_FALSE(pg::hasPassword(QString::fromUtf8(uri)));
    }
}

// No box shows more than about 200 characters of an address, nor its password.
// A text that is not valid UTF-16 (cut inside a surrogate pair, a lone half
// from bytes that were no UTF-8) keeps no password either, and a text is
// never cut between the halves of a pair.
TEST(ServerErrorText, APasswordIsLeftOutOfATextWithAHalfCharacter) {
    const QString high(QChar(0xD83D)), low(QChar(0xDE00));
    const QString texts[] = {
        "cut " + high + " postgresql://till:secret@shop/books",
        "postgresql://till:secret@shop/books " + low,
        low + high + " password=secret host=shop",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(s(text));
        EXPECT_FALSE(pg::scrubPasswords(text).contains("secret")) << s(pg::scrubPasswords(text));
        EXPECT_FALSE(pg::errorText("08006", text).contains("secret"));
    }
    const QString pairs = QString(30, u'a') + QString(400, QChar(0x2603)).replace(QChar(0x2603), high + low);
    for (qsizetype most : {50, 51, 52, 199, 200, 201}) {
        const QString cut = pg::elided(pairs, most);
        for (qsizetype i = 0; i < cut.size(); ++i) {
            const bool lonely = (cut[i].isHighSurrogate() && (i + 1 == cut.size() || !cut[i + 1].isLowSurrogate())) ||
                                (cut[i].isLowSurrogate() && (i == 0 || !cut[i - 1].isHighSurrogate()));
            ASSERT_FALSE(lonely) << "cut inside a pair at " << i << " of " << most;
        }
    }
}

TEST(ServerUri, ALongOneIsShownShortInItsMiddle) {
    const QString uri =
        "postgresql://clerk:secret@shop/books?application_name=" + QString(5000, u'a') + "&sslmode=require";
    const QString shown = pg::shownUri(uri);
    EXPECT_LE(shown.size(), 200);
    EXPECT_TRUE(shown.startsWith("postgresql://clerk@shop/books?application_name=aaa")) << s(shown);
    EXPECT_TRUE(shown.endsWith("aaa&sslmode=require")) << s(shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(pg::shownUri(QStringLiteral("postgresql://clerk:secret@shop/books")), "postgresql://clerk@shop/books");

    // In a server's or libpq's sentence, only the long word is cut.
    const QString said = "invalid value \"" + QString(3000, u'x') + "\" for application_name.";
    const QString told = pg::errorText("08006", said);
    EXPECT_TRUE(told.contains("（服务器：invalid value \"xxx")) << s(told);
    EXPECT_TRUE(told.endsWith("xx\" for application_name.）")) << s(told);
    EXPECT_LT(told.size(), 400);

    // Nor when libpq cannot read the address and quotes the part it cannot.
    const QString refused = [&] {
        try {
            pg::Connection c("postgresql://clerk:secret@shop/books?" + QString(3000, u'k') + "=1");
        } catch (const EJxcError& e) {
            return e.message();
        }
        return QString();
    }();
    EXPECT_TRUE(refused.contains("不是有效的 PostgreSQL 连接地址（")) << s(refused);
    EXPECT_LT(refused.size(), 600) << s(refused);
    EXPECT_FALSE(refused.contains("secret")) << s(refused);
}

// libpq's texts run over several lines; a message keeps its sentences whole
// and leaves out what is only for a developer.
TEST(ServerErrorText, LibpqsTextIsOneLineWithItsSentencesWhole) {
    const struct {
        const char* name;
        const char* libpq;
        const char* shown;
    } cases[] = {
        {"hints indented with tabs",
         "server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n"
         "\tbefore or while processing the request.\n",
         "server closed the connection unexpectedly This probably means the server terminated abnormally before or "
         "while processing the request."},
        {"a translation that indents only its first hint line",
         "服务器意外地关闭了联接\n\t这种现象通常意味着服务器在处理请求之前\n或者正在处理请求的时候意外中止\n",
         "服务器意外地关闭了联接 这种现象通常意味着服务器在处理请求之前 或者正在处理请求的时候意外中止"},
        {"two attempts: the first one told",
         "connection to server at \"localhost\" (::1), port 5432 failed: Connection refused\n"
         "\tIs the server running on that host and accepting TCP/IP connections?\n"
         "connection to server at \"localhost\" (127.0.0.1), port 5432 failed: Connection refused\n"
         "\tIs the server running on that host and accepting TCP/IP connections?\n",
         "connection to server at \"localhost\" (::1), port 5432 failed: Connection refused Is the server running on "
         "that host and accepting TCP/IP connections?"},
        {"a verbose refusal: no code, no place in the server's source",
         "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: FATAL:  3D000: database \"books\" does "
         "not exist\nLOCATION:  InitPostgres, postinit.c:941\n",
         "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: FATAL:  database \"books\" does not exist"},
        {"details after the message", "ERROR:  new row violates check constraint\nDETAIL:  Failing row contains (1).\n",
         "ERROR:  new row violates check constraint"},
        {"a translated field label", "错误:  重复键违反唯一约束\n详细信息:  键值已经存在\n",
         "错误:  重复键违反唯一约束"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s(pg::libpqText(c.libpq)), c.shown);
    }
}

TEST(ServerUri, ConnectionTextsAreToldFromFileNames) {
    for (const char* text : {"postgresql://shop/books", "postgres://shop/books", "postgresql:///books", "dbname=books",
                             "host=shop dbname=books"})
        EXPECT_TRUE(pg::isConnectionText(QString::fromUtf8(text))) << text;
    for (const char* text : {"data.mdb", "", "/home/shop/data.mdb", "POSTGRESQL://shop/books", "mysql://shop/books",
                             "=books", "dbname='books", "dbname books"})
        EXPECT_FALSE(pg::isConnectionText(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(pg::isServerUri(QStringLiteral("postgres://x")));
    EXPECT_FALSE(pg::isServerUri(QStringLiteral("dbname=books")));
}

}  // namespace
