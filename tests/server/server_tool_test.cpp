// jxcdb on a server, run as a shop's administrator runs it: init, check,
// sample, load and link. The build hands the tool's path over in JXC_JXCDB.
#include "ServerDatabase.h"
#include "SocketProxy.h"

#include "db/pg/PgSchema.h"
#include "tests/ToolRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace servertest {
namespace {

const QStringList kSample = {"--products", "12", "--lines", "300", "--seed", "4", "--until", "2021-06-30"};

class ServerTool : public ServerDatabase {
protected:
    ToolRun run(const QStringList& args) const { return runTool(QStringLiteral(JXC_JXCDB), args, dir.path()); }

    void succeeds(const QStringList& args) const {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, 0) << s(args.join(' ')) << ": " << s(r.err);
    }
};

TEST_F(ServerTool, InitMakesAStoreThatCheckAcceptsAndInitRefusesAgain) {
    const ToolRun made = run({"init", uri()});
    EXPECT_EQ(made.code, 0) << s(made.err);
    EXPECT_EQ(made.out, "已在数据库“" + uri() + "”中创建本程序的表。\n");

    const ToolRun checked = run({"check", uri()});
    EXPECT_EQ(checked.code, 0) << s(checked.err);
    EXPECT_EQ(checked.out, "“" + uri() + "”是本程序的数据库。\n");

    const ToolRun again = run({"init", uri()});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("里已有本程序的表或函数")) << s(again.err);
    EXPECT_TRUE(pg::checkServerStore(*db).ok);
}

// A store made before there was a change log: check says what is missing
// and how to add it; init adds it and changes nothing else; load refuses it.
TEST_F(ServerTool, InitAddsTheChangeLogToAStoreMadeWithoutItAndNothingElse) {
    ASSERT_EQ(run({"init", uri()}).code, 0);
    db->execScript(
        "DROP TABLE jxc_change, jxc_change_pruned; DROP FUNCTION jxc_change_row(), "
        "jxc_changes_since(pg_snapshot) CASCADE; INSERT INTO jxc (商品编号) VALUES ('P1')");
    const Books before = serverBooks(*db);
    const ToolRun refused = run({"check", uri()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("缺少记录改动的表 jxc_change")) << s(refused.err);
    EXPECT_TRUE(refused.err.contains("用 jxcdb init 加上它")) << s(refused.err);
    succeeds({"sample", file("s.mdb"), "--products", "2", "--lines", "3"});
    const ToolRun loaded = run({"load", uri(), file("s.mdb")});
    EXPECT_EQ(loaded.code, 1);
    EXPECT_TRUE(loaded.err.contains("不会改动它")) << s(loaded.err);

    const ToolRun added = run({"init", uri()});
    EXPECT_EQ(added.code, 0) << s(added.err);
    EXPECT_EQ(added.out, "已在数据库“" + uri() + "”中加上本程序较新版本的表和触发器，其他数据没有改动。\n");
    EXPECT_EQ(run({"check", uri()}).code, 0);
    EXPECT_EQ(serverBooks(*db), before);
    // From now on the rows written are in the log.
    db->execScript("UPDATE jxc SET 单位 = '支'");
    EXPECT_EQ(db->exec("SELECT tbl, row_key FROM jxc_change").text(0, 0), "jxc");
}

// A store made before receipts, and one made before both the change log
// and receipts: check names what is missing and how to add it; init adds
// it and changes nothing else.
TEST_F(ServerTool, InitAddsTheReceiptsTablesToAStoreMadeBeforeThem) {
    const struct {
        const char* name;
        const char* drop;
    } cases[] = {
        {"without receipts", "DROP TABLE xpmx, xp"},
        {"without receipts or change log",
         "DROP TABLE xpmx, xp, jxc_change, jxc_change_pruned; DROP FUNCTION jxc_change_row(), "
         "jxc_changes_since(pg_snapshot) CASCADE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->execScript("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
        ASSERT_EQ(run({"init", uri()}).code, 0);
        db->execScript(QByteArray(c.drop) + "; INSERT INTO jxc (商品编号) VALUES ('P1')");
        const ToolRun refused = run({"check", uri()});
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains("要先更新才能使用")) << s(refused.err);
        EXPECT_TRUE(refused.err.contains("用 jxcdb init 加上它")) << s(refused.err);
        // Its books can be backed up before the update: no receipts in them.
        QFile::remove(file("data.mdb"));
        QDir(file("backups")).removeRecursively();
        succeeds({"link", "data.mdb", uri()});
        const ToolRun backedUp = run({"backup", "data.mdb"});
        EXPECT_EQ(backedUp.code, 0) << s(backedUp.err);
        const QStringList copies = QDir(file("backups")).entryList({QStringLiteral("data-*.mdb")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        succeeds({"check", QDir(file("backups")).filePath(copies[0])});
        const ToolRun added = run({"init", uri()});
        EXPECT_EQ(added.code, 0) << s(added.err);
        EXPECT_EQ(added.out, "已在数据库“" + uri() + "”中加上本程序较新版本的表和触发器，其他数据没有改动。\n");
        EXPECT_EQ(run({"check", uri()}).code, 0);
        EXPECT_EQ(db->exec("SELECT string_agg(商品编号, ',') FROM jxc").text(0, 0), "P1");
        // A receipt's rows are in the log from the start.
        db->execScript("INSERT INTO xp (收银台) VALUES ('a')");
        EXPECT_EQ(db->exec("SELECT count(*) FROM jxc_change WHERE tbl = 'xp'").text(0, 0), "1");
    }
}

TEST_F(ServerTool, SampleAndLoadGiveTheBooksOfTheSampleFile) {
    succeeds(QStringList{"sample", file("sample.mdb")} + kSample);
    const Books books = File(file("sample.mdb")).books();
    ASSERT_EQ(books[1].size(), 300u);

    const ToolRun sampled = run(QStringList{"sample", uri()} + kSample);
    EXPECT_EQ(sampled.code, 0) << s(sampled.err);
    EXPECT_EQ(sampled.out, "已在数据库“" + uri() + "”中填入示例数据：12 种商品，300 条销售明细。\n");
    EXPECT_EQ(serverBooks(*db), books);

    const QString other = otherDatabase();
    const ToolRun loaded = run({"load", other, file("sample.mdb")});
    EXPECT_EQ(loaded.code, 0) << s(loaded.err);
    EXPECT_EQ(loaded.out,
              "已把“" + file("sample.mdb") + "”的数据载入数据库“" + other + "”：12 种商品，300 条销售明细。\n");
    pg::Connection loadedDb(other);
    EXPECT_EQ(serverBooks(loadedDb), books);
    succeeds({"check", other});
}

TEST_F(ServerTool, LinkFileSendsCheckToTheServer) {
    succeeds({"init", uri()});
    const ToolRun linked = run({"link", "data.mdb", uri()});
    EXPECT_EQ(linked.code, 0) << s(linked.err);
    QFile link(file("data.mdb"));
    ASSERT_TRUE(link.open(QIODevice::ReadOnly));
    EXPECT_EQ(link.readAll(), "JXC-SERVER\n" + uri().toUtf8() + "\n");

    const ToolRun checked = run({"check", "data.mdb"});
    EXPECT_EQ(checked.code, 0) << s(checked.err);
    EXPECT_EQ(checked.out, "“" + uri() + "”是本程序的数据库。\n");

    db->execScript("DROP TABLE xsmx");
    const ToolRun broken = run({"check", "data.mdb"});
    EXPECT_EQ(broken.code, 1);
    EXPECT_TRUE(broken.err.contains("“" + uri() + "”不是本程序的数据库：缺少表 xsmx")) << s(broken.err);
}

// The automatic backup of a till whose data.mdb links to the server: a store
// file in backups/ beside the link, with the server's books.
TEST_F(ServerTool, BackupThroughALinkWritesTheServersBooksBesideIt) {
    succeeds(QStringList{"sample", uri()} + kSample);
    succeeds({"link", "data.mdb", uri()});
    const ToolRun backedUp = run({"backup", "data.mdb"});
    EXPECT_EQ(backedUp.code, 0) << s(backedUp.err);
    const QStringList copies = QDir(file("backups")).entryList({QStringLiteral("data-*.mdb")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << s(copies.join(' '));
    const QString copy = QDir(file("backups")).filePath(copies[0]);
    succeeds({"check", copy});
    EXPECT_EQ(File(copy).books(), serverBooks(*db));
    EXPECT_FALSE(QFileInfo::exists(file("backup-failure.txt")));
}

TEST_F(ServerTool, FailuresSayWhyWithoutThePassword) {
    QTemporaryDir noServer;
    ASSERT_TRUE(noServer.isValid());
    succeeds(QStringList{"sample", file("sample.mdb")} + kSample);
    const struct {
        const char* name;
        QStringList args;
        int code;
        QString says;
    } cases[] = {
        {"check of an empty database", {"check", uri()}, 1, "“" + uri() + "”不是本程序的数据库：缺少表 jxc"},
        {"check with no server",
         {"check", "postgresql://clerk:secret@/books?host=" + noServer.path()},
         1,
         "无法连接数据库“postgresql://clerk@/books?host=" + noServer.path() + "”：无法连接数据库服务器"},
        {"init with no server",
         {"init", "postgresql://clerk:secret@/books?host=" + noServer.path()},
         1,
         "服务器没有运行"},
        {"load of no store", {"load", uri(), file("no-such.mdb")}, 1, "找不到数据库文件"},
        {"link with a password", {"link", "data.mdb", "postgresql://clerk:secret@shop/books"}, 1, "~/.pgpass"},
        {"load without a file", {"load", uri()}, 2, "load 需要连接地址和文件名"},
        {"load the wrong way round", {"load", file("sample.mdb"), uri()}, 2, "不是以 postgresql:// 开头的连接地址"},
        {"link to a file", {"link", "data.mdb", file("sample.mdb")}, 2, "不是以 postgresql:// 开头的连接地址"},
        {"link without a URI", {"link", "data.mdb"}, 2, "link 需要文件名和连接地址"},
        {"backup of a server", {"backup", uri()}, 2, "backup 只用于数据库文件"},
        {"init with two", {"init", uri(), uri()}, 2, "init 只接受一个文件名"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(c.says)) << s(r.err);
        EXPECT_FALSE(r.err.contains("secret")) << s(r.err);
        EXPECT_TRUE(r.out.isEmpty()) << s(r.out);
    }
    EXPECT_FALSE(QFileInfo::exists(file("data.mdb")));
    EXPECT_FALSE(has("jxc"));
}

// No message of any command shows a password given in its connection text,
// a URI or libpq's key=value settings, wherever it stands and however quoted.
TEST_F(ServerTool, NoMessageShowsThePasswordOfAConnectionText) {
    QTemporaryDir noServer;
    ASSERT_TRUE(noServer.isValid());
    const QString none = noServer.path();
    succeeds({"init", uri()});
    succeeds({"sample", file("s.mdb"), "--products", "1", "--lines", "1"});
    const QString texts[] = {
        "host=" + none + " dbname=books password=S3cretPw",
        "password=S3cretPw host=" + none + " dbname=books",
        "host=" + none + " password='S3cret Pw\\'s' dbname=books",
        "host=" + none + " password = S3cretPw",
        "host=" + none + " PASSWORD=S3cretPw",  // not libpq's word: taken for a file name
        "postgresql://clerk:S3cretPw@/books?host=" + none,
        "postgresql:///books?host=" + none + "&password=S3cretPw",
        "postgresql:///books?pass%77ord=S3cretPw&host=" + none,
        "dbname=" + name + " password=S3cretPw",  // the test's store itself
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(s(text));
        for (const QStringList& args :
             {QStringList{"check", text}, QStringList{"init", text},
              QStringList{"sample", text, "--products", "1", "--lines", "1"},
              QStringList{"import", text, file("none.csv")}, QStringList{"load", text, file("s.mdb")},
              QStringList{"backup", text}, QStringList{"link", "data.mdb", text}}) {
            SCOPED_TRACE(s(args[0]));
            const ToolRun r = run(args);
            EXPECT_NE(r.code, -1);
            EXPECT_FALSE((r.out + r.err).isEmpty());
            EXPECT_FALSE((r.out + r.err).contains("S3cret")) << s(r.out + r.err);
        }
    }
    // Nor is a file named with it made.
    for (const QString& made : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(made.contains("S3cret")) << s(made);
    // key=value settings name a server as a URI does.
    const ToolRun checked = run({"check", "dbname=" + name + " password=S3cretPw"});
    EXPECT_EQ(checked.code, 0) << s(checked.err);
    EXPECT_EQ(checked.out, "“dbname=" + name + "”是本程序的数据库。\n");
}

// A till checks its link as the README says, with its own role: the check
// passes with the rights the README grants, and names what is missing and
// the GRANT without them.
TEST_F(ServerTool, ATillChecksItsLinkWithItsOwnRole) {
    succeeds({"init", uri()});
    const QString till = makeRole();
    const QString asTill = "postgresql://" + till + "@/" + name;
    const ToolRun without = run({"check", asTill});
    EXPECT_EQ(without.code, 1);
    EXPECT_EQ(without.err,
              "“" + asTill + "”：数据库服务器没有给用户 " + till +
                  " 本程序需要的权限：表 jxc 缺少 SELECT、INSERT、UPDATE、DELETE 权限；"
                  "表 xsmx 缺少 SELECT、INSERT、UPDATE、DELETE 权限；表 kcbj 缺少 SELECT、INSERT、UPDATE、DELETE 权限；"
                  "表 xp 缺少 SELECT、INSERT、UPDATE、DELETE 权限；表 xpmx 缺少 SELECT、INSERT、UPDATE、DELETE 权限。"
                  "请让管理员在服务器上以 root 身份运行：\nsu - postgres -c \"psql -d " +
                  name + " -c 'GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, xsmx, kcbj, xp, xpmx TO " + till + "'\"\n")
        << s(without.err);
    db->execScript("GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, xsmx, kcbj, xp, xpmx TO " + till.toUtf8());
    const ToolRun with = run({"check", asTill});
    EXPECT_EQ(with.code, 0) << s(with.err);
    EXPECT_EQ(with.out, "“" + asTill + "”是本程序的数据库。\n");
}

// A connection cut under jxcdb is told as the program tells it, libpq's
// own words in the user's language too.
TEST_F(ServerTool, ACutConnectionIsToldInTheProgramsWords) {
    succeeds({"init", uri()});
    QDir(dir.path()).mkdir("proxy");
    SocketProxy proxy(file("proxy"));
    ASSERT_TRUE(proxy.listening());
    proxy.cutAtNextBegin();  // the check's read-only transaction
    QProcess p;
    QProcessEnvironment chinese = QProcessEnvironment::systemEnvironment();
    chinese.insert("LC_ALL", "zh_CN.UTF-8");
    chinese.insert("LANGUAGE", "zh_CN");
    p.setProcessEnvironment(chinese);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(JXC_JXCDB), {"check", proxy.uri(name)});
    ASSERT_TRUE(p.waitForFinished(60'000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(proxy.cutDone());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains("：与数据库服务器的连接中断了")) << s(err);
    EXPECT_FALSE(err.contains("server closed the connection")) << s(err);
    EXPECT_FALSE(err.contains("This probably means")) << s(err);
}

}  // namespace
}  // namespace servertest
