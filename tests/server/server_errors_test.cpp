// What a user is told when the server cannot be reached or refuses a
// statement, and the functions the program's statements call there.
#include "ServerDatabase.h"

#include "core/Errors.h"
#include "db/pg/PgSchema.h"
#include "core/NumberText.h"

#include <QDir>
#include <QRegularExpression>
#include <cmath>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>

namespace servertest {
namespace {

using ServerErrors = ServerDatabase;

// Each address is built from the environment's PGHOST, PGPORT and PGUSER, so the cases that name a
// known server reach the test server. Every case's text must start with its lead, and in no case
// may it hold "secret" or "sec%zzret".
TEST_F(ServerErrors, AFailedConnectionIsExplainedWithoutThePassword) {
    const QString host = QString::fromLocal8Bit(qgetenv("PGHOST"));
    const QString port = QString::fromLocal8Bit(qgetenv("PGPORT"));
    const QString user = QString::fromLocal8Bit(qgetenv("PGUSER"));
    // This is an empty directory given as the host. libpq takes a host that starts with a slash as
    // a socket directory, and no socket is in this one, so the "no server there" case finds no
    // server.
    QTemporaryDir noServer;
    ASSERT_TRUE(noServer.isValid());
    // `at` follows the database in every address, so the expected text can repeat it exactly. In
    // "a password in the query" the quoted address keeps host and port but loses the password
    // parameter.
    const QString at = "?host=" + host + "&port=" + port;
    const struct {
        const char* name;
        QString uri;
        QString leads;
    } cases[] = {
        {"an unknown database", "postgresql://" + user + ":secret@/no_such_books" + at,
         "无法连接数据库“postgresql://" + user + "@/no_such_books" + at + "”：数据库服务器上没有这个数据库"},
        {"an unknown role", "postgresql://no_such_clerk:secret@/" + name + at,
         "无法连接数据库“postgresql://no_such_clerk@/" + name + at + "”：数据库服务器拒绝登录：用户不存在"},
        {"a password in the query", "postgresql:///no_such_books" + at + "&password=secret",
         "无法连接数据库“postgresql:///no_such_books" + at + "”：数据库服务器上没有这个数据库"},
        {"settings with a password", "dbname=no_such_books password=secret",
         "无法连接数据库“dbname=no_such_books”：数据库服务器上没有这个数据库"},
        {"no server there", "postgresql://" + user + ":secret@/" + name + "?host=" + noServer.path(),
         "无法连接数据库“postgresql://" + user + "@/" + name + "?host=" + noServer.path() +
             "”：无法连接数据库服务器：服务器没有运行"},
        {"a password libpq cannot read", "postgresql://" + user + ":sec%zzret@/" + name + at,
         "“postgresql://" + user + "@/" + name + at + "”不是有效的 PostgreSQL 连接地址（"},
        {"a file name", "data.mdb", "“data.mdb”不是 PostgreSQL 的连接地址"},
    };
    // Only a prefix is checked. Each lead ends where the server's or libpq's own wording may
    // follow, as at the opening parenthesis of the unreadable-address case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Building the connection is the whole step. The object is never used; the construction
        // itself is what must fail.
        const QString text = refusal([&] { pg::Connection failed(c.uri); });
        EXPECT_TRUE(text.startsWith(c.leads)) << s(text);
        EXPECT_FALSE(text.contains("secret")) << s(text);
        EXPECT_FALSE(text.contains("sec%zzret")) << s(text);
    }
}

// The server hangs up, without a word, on startup settings longer than it
// takes; that is what the user is told, not that there is no server.
TEST_F(ServerErrors, SettingsTooLongForTheServerAreToldAsThat) {
    const QString text = refusal([&] { pg::Connection failed(uri() + "?application_name=" + QString(12000, u'n')); });
    // The message gives the value's length, 12000 here, and not the value.
    EXPECT_TRUE(text.contains("：连接地址里的参数太长，服务器不接受（application_name 有 12000 个字符；")) << s(text);
    EXPECT_FALSE(text.contains("服务器没有运行")) << s(text);
    // A bound of 600 characters, below the 12000 of the value, shows the long value is not echoed
    // back into the message.
    EXPECT_LT(text.size(), 600) << s(text);
}

TEST_F(ServerErrors, ARefusedStatementIsExplainedWithTheServersText) {
    makeStore();
    // This role is granted only SELECT on jxc. The "no right to write" case connects as it and
    // tries an UPDATE.
    const QString reader = makeRole();
    db->execScript("GRANT SELECT ON jxc TO " + reader.toUtf8());
    const struct {
        const char* name;
        std::function<void()> step;
        const char* leads;
        // This is matched only as a substring, since the server may word its part in any language.
        // The NaN case expects the name jxc_进货单价_kind rather than the value.
        const char* server;  // part of the server's own text, in any of its languages
    } cases[] = {
        {"a number that is none", [&] { db->exec("INSERT INTO jxc (进货单价) VALUES ('NaN')"); },
         "数据库拒绝了这个值：它不符合该列的要求，修改没有保存（服务器：", "jxc_进货单价_kind"},
        {"a text for a number", [&] { db->exec("INSERT INTO jxc (进货单价) VALUES ($1)", {QByteArray("12,5")}); },
         "数据库拒绝了这个值：它不符合该列的要求", "12,5"},
        {"a day no calendar has", [&] { db->exec("INSERT INTO xsmx (销售日期) VALUES ('2014-02-30')"); },
         "数据库拒绝了这个值", "2014-02-30"},
        {"a table that is not there", [&] { db->exec("SELECT * FROM jxc2"); },
         "数据库里没有本程序要用的表，它可能不是本程序的数据库；请用 jxcdb check 检查", "jxc2"},
        {"a column that is not there", [&] { db->exec("SELECT 折扣 FROM jxc"); }, "数据库里没有本程序要用的列", "折扣"},
        {"a year compared with no number",
         [&] {
             // compared_number and number_check get the same text, as in the program's statements.
             // number_check refuses a non-number even where no row reaches the comparison;
             // DatePartsAndTheirComparisons shows this on an empty table.
             db->exec(
                 "SELECT count(*) FROM xsmx WHERE (year(销售日期) = compared_number('abc') AND number_check('abc'))");
         },
         "标准表达式中数据类型不匹配", "“abc”不是数字"},
        {"a bound year that is no number",
         [&] {
             // This is the same pairing, with the text bound as $1 instead of written into the
             // statement.
             db->exec("SELECT count(*) FROM xsmx WHERE (compared_number($1) = year(销售日期) AND number_check($1))",
                      {QByteArray("2014x")});
         },
         "标准表达式中数据类型不匹配", "“2014x”不是数字"},
        {"no right to write",
         [&] {
             // This is a separate connection as the select-only role. The address has no host, so
             // it reaches the server through the environment's defaults.
             pg::Connection c("postgresql://" + reader + "@/" + name);
             c.exec("UPDATE jxc SET 备注 = '改'");
         },
         "数据库服务器不允许当前用户做这一步，修改没有保存", "jxc"},
        {"a read-only transaction",
         [&] {
             pg::Transaction t(*db, "BEGIN READ ONLY");
             // The DELETE runs inside a transaction opened READ ONLY, so the server refuses it.
             db->exec("DELETE FROM jxc");
         },
         "数据库处于只读状态", "DELETE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = refusal(c.step);
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.leads))) << s(text);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.server))) << s(text);
        // Each text ends with the full-width parenthesis that closes the server's part.
        EXPECT_TRUE(text.endsWith("）")) << s(text);
        // db must still be usable after each refusal, because the next case runs on the same
        // connection.
        EXPECT_TRUE(db->ok());
    }
}

TEST_F(ServerErrors, ALockHeldPastTheWaitAndADeadlockAreExplained) {
    makeStore();
    db->execScript("INSERT INTO jxc (rowid, 商品编号) VALUES (10, 'A'), (20, 'B')");
    // `other` plays the other till. Its BEGIN stays open and holds row 10's lock until its COMMIT
    // at the end.
    auto other = connect();
    // A row another till holds.
    other->execScript("BEGIN; UPDATE jxc SET 备注 = '别处' WHERE rowid = 10");
    const QString locked = refusal([&] {
        pg::Transaction t(*db);
        // lock_timeout is local to this transaction, so the update on row 10 gives up after 50ms
        // instead of waiting on other's open transaction.
        db->execScript("SET LOCAL lock_timeout = '50ms'");
        db->exec("UPDATE jxc SET 备注 = '这里' WHERE rowid = 10");
    });
    EXPECT_TRUE(locked.startsWith("要修改的数据正被另一台电脑（或本程序的另一个副本）锁定")) << s(locked);

    // Each waits for the row the other holds; this one is found out first.
    db->execScript("BEGIN; SET LOCAL deadlock_timeout = '10ms'; UPDATE jxc SET 备注 = '这里' WHERE rowid = 20");
    // This session's deadlock_timeout is 10ms and other's is 10s. The server therefore checks for
    // the deadlock in this session first, refuses this update, and lets other's go on.
    other->execScript("SET deadlock_timeout = '10s'");
    // PQsendQuery returns without waiting, because this update blocks on row 20, which db holds.
    ASSERT_EQ(PQsendQuery(other->get(), "UPDATE jxc SET 备注 = '别处' WHERE rowid = 20"), 1);
    // The other's update waits for this one's row lock before this one asks for its.
    for (int i = 0; i < 1000; ++i) {
        // This polls pg_locks up to 1000 times, 10ms apart, until other has a lock not granted.
        // Only then does db's request for row 10 surely close the cycle.
        const pg::Result waiting = admin->exec("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = $1",
                                               {QByteArray::number(other->backendPid())});
        if (waiting.text(0, 0) != QLatin1String("0")) break;
        ::usleep(10'000);
    }
    const QString deadlock = refusal([&] { db->exec("UPDATE jxc SET 备注 = '这里' WHERE rowid = 10"); });
    EXPECT_TRUE(deadlock.startsWith("这一步与另一台电脑的操作互相等待（死锁）")) << s(deadlock);
    // Rolling back releases row 20, so other's pending update finishes. Its results are drained
    // until PQgetResult gives null, and each must be command-ok.
    db->execScript("ROLLBACK");
    while (PGresult* r = PQgetResult(other->get())) {
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
        PQclear(r);
    }
    other->execScript("COMMIT");
    // Rows in rowid order are 10 and 20, so row index 1 is rowid 20, which other set to 别处.
    EXPECT_EQ(db->exec("SELECT 备注 FROM jxc ORDER BY rowid").text(1, 0), "别处");
}

TEST_F(ServerErrors, AConnectionCutOffIsExplainedAndItsTransactionWritesNothing) {
    makeStore();
    // This transaction's insert into jxc is never committed; the admin session then ends the
    // backend that holds it.
    db->execScript("BEGIN; INSERT INTO jxc (商品编号) VALUES ('半途')");
    const QByteArray pid = QByteArray::number(db->backendPid());
    admin->exec("SELECT pg_terminate_backend($1)", {pid});
    // Gone, not only asked to go.
    while (admin->exec("SELECT count(*) FROM pg_stat_activity WHERE pid = $1", {pid}).text(0, 0) != QLatin1String("0"))
        ::usleep(10'000);
    // The next statement on the cut session must be refused, in either of the two wordings.
    const QString text = refusal([&] { db->exec("INSERT INTO xsmx (商品编号) VALUES ('半途')"); });
    // Told by the server as it ends the session, or found by libpq afterwards.
    EXPECT_TRUE(text.startsWith("数据库服务器正在关闭，或管理员断开了连接") ||
                text.startsWith("与数据库服务器的连接中断了"))
        << s(text);
    EXPECT_FALSE(db->ok());
    db = connect();
    // A new connection replaces the broken one. A total of 0 over both tables shows that neither
    // the uncommitted jxc insert nor the xsmx insert was kept.
    EXPECT_EQ(db->exec("SELECT (SELECT count(*) FROM jxc) + (SELECT count(*) FROM xsmx)").text(0, 0), "0");
}

// The number a comparison reads from a text, on the server as in the program.
TEST_F(ServerErrors, ComparedNumberReadsATextAsTheProgramDoes) {
    makeStore();
    const char* texts[] = {"2014",
                           " 2014 ",
                           "+5",
                           "-5",
                           "5.",
                           ".5",
                           ".",
                           "-.",
                           "1e5",
                           "1E+5",
                           "1e-7",
                           "0.1",
                           "-0",
                           "007",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "1.7976931348623157e308",
                           "1.7976931348623159e308",
                           "4.9e-324",
                           "2e-324",
                           "3e-324",
                           "1e4931",
                           "1e4933",
                           "0.00000000000000000001e320",
                           "abc",
                           "",
                           " ",
                           "２０１４",
                           "2014x",
                           "1,5",
                           "1e",
                           "e5",
                           "--5",
                           "5 5",
                           "- 5",
                           "\t5"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        long double expected = 0;
        // The program's TryTextToFloat gives either the expected value or "no number". The
        // server's compared_number and number_check must agree case by case.
        const bool number = TryTextToFloat(QString::fromUtf8(text), expected);
        std::optional<double> read;
        const QString refused = refusal([&] {
            const pg::Result r = db->exec("SELECT compared_number($1)::text, number_check($1)", {QByteArray(text)});
            double v = 0;
            const QByteArray t = r.value(0, 0);
            v = t == "Infinity" ? HUGE_VAL : t == "-Infinity" ? -HUGE_VAL : std::strtod(t.constData(), nullptr);
            // `read` is set only when the statement ran, so a refused text leaves it empty.
            read = v;
            EXPECT_EQ(r.text(0, 1), "t");
        });
        if (number) {
            ASSERT_TRUE(read.has_value()) << s(refused);
            // The program's long double is narrowed to double before both sides go through exact.
            EXPECT_EQ(exact(*read), exact(double(expected)));
        } else {
            EXPECT_FALSE(read.has_value());
            EXPECT_TRUE(refused.contains("标准表达式中数据类型不匹配")) << s(refused);
            // The server's text comes on one line, as every text in the error box.
            const QString quoted = "“" + QString::fromUtf8(text).replace('\t', ' ') + "”不是数字";
            EXPECT_TRUE(refused.contains(quoted)) << s(refused);
        }
    }
    // Nothing to read is nothing to compare, and no fault.
    const pg::Result none = db->exec(
        "SELECT compared_number(NULL::text) IS NULL, number_check(NULL::text), "
        "compared_number(7) = 7, number_check(7.5::float8)");
    // A NULL text yields NULL and passes number_check. The numeric arguments 7 and 7.5 are taken
    // as they are, so all four columns read "t".
    for (int col = 0; col < 4; ++col) EXPECT_EQ(none.text(0, col), "t") << col;
}

TEST_F(ServerErrors, DatePartsAndTheirComparisons) {
    makeStore();
    // The three sales are 2014-01-31 (1), 2014-02-01 (2) and 2013-12-31 (4). Year 2014 with day at
    // least ' 1' keeps the first two, and grouping by month gives 1:1 and 2:2.
    db->execScript(
        "INSERT INTO xsmx (销售日期, 销售金额) VALUES ('2014-01-31', 1), ('2014-02-01', 2), ('2013-12-31', 4)");
    // As the program's statements are sent: the text side read as a number.
    const pg::Result r = db->exec(
        "SELECT month(销售日期), sum(销售金额) FROM xsmx WHERE (year(销售日期) = compared_number($1) AND number_check($1)) "
        "AND (day(销售日期) >= compared_number(' 1') AND number_check(' 1')) GROUP BY month(销售日期) ORDER BY 1",
        {QByteArray("2014")});
    ASSERT_EQ(r.rows(), 2);
    EXPECT_EQ(r.text(0, 0) + ":" + r.text(0, 1), "1:1");
    EXPECT_EQ(r.text(1, 0) + ":" + r.text(1, 1), "2:2");
    // A text that is no number is refused on an empty table too.
    db->execScript("DELETE FROM xsmx");
    // With the table empty, no row reaches the comparison, yet number_check still refuses 一月.
    EXPECT_TRUE(refusal([&] {
                    db->exec(
                        "SELECT count(*) FROM xsmx WHERE (month(销售日期) = compared_number('一月') AND "
                        "number_check('一月'))");
                }).contains("“一月”不是数字"));
}

TEST_F(ServerErrors, EveryWriteTellsTheOtherTills) {
    makeStore();
    auto listener = connect();
    // The listener waits on jxc_changed. Each notice's payload, n->extra below, is read as a table
    // name.
    listener->execScript("LISTEN jxc_changed");
    db->execScript("INSERT INTO jxc (商品编号) VALUES ('P1'); UPDATE kcbj SET 库存报警数 = 3; DELETE FROM xsmx");
    // The notices come when the listener's server process next has time; a
    // wait on its socket bounds a hang, not a time.
    QStringList tables;
    // The loop makes up to 1000 waits of at most 10ms on the listener's socket. PQconsumeInput
    // takes in what arrived and PQnotifies drains the queued notices, and the loop stops once
    // three names are in.
    for (int waits = 0; tables.size() < 3 && waits < 1000; ++waits) {
        pollfd fd{PQsocket(listener->get()), POLLIN, 0};
        ::poll(&fd, 1, 10);
        ASSERT_EQ(PQconsumeInput(listener->get()), 1);
        while (PGnotify* n = PQnotifies(listener->get())) {
            tables << QString::fromUtf8(n->extra);
            PQfreemem(n);
        }
    }
    // Equality with exactly these three, in this order, follows the order of the statements in the
    // script: an insert into jxc, an update of kcbj and a delete from xsmx.
    EXPECT_EQ(tables, (QStringList{"jxc", "kcbj", "xsmx"}));
}

}  // namespace
}  // namespace servertest
