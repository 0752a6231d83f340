// What a till meets on a server that a file never does, through the
// program's own queries on a data.mdb that links to the server: a role that
// may only read, a connection cut off under it, a row another till keeps
// locked. Each command fails with its clear text, writes nothing, and the
// next one works.
#include "ServerDatabase.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/access/ConnectionString.h"
#include "db/store/LockWait.h"
#include "db/store/Store.h"
#include "db/pg/StoreLink.h"
#include "db/pg/PgStore.h"
#include "db/stores/Stores.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <libpq-fe.h>
#include <sys/socket.h>

namespace servertest {
namespace {

class ServerProgram : public ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        makeStore();
        db->execScript("INSERT INTO jxc (商品编号, 商品名称, 单位, 进货单价) VALUES ('P1', '铅笔', '支', 1.5)");
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        QDir::setCurrent(previous_);
        lockwait::setTimeoutMs(lockwait::kDefaultTimeoutMs);
        ServerDatabase::TearDown();
    }

    // The till: data.mdb links to the test's database as `user` (empty: the
    // cluster's own), and a query holds the products.
    struct Till {
        TADOConnection conn;
        TADOQuery q{&conn};
        explicit Till() {
            conn.setConnectionString(connstr::shortForm());
            q.SQL.Add(QStringLiteral("select * from jxc"));
            q.Open();
        }
    };
    void link(const QString& user = {}) {
        writeStoreLink(file("data.mdb"), user.isEmpty() ? uri() : "postgresql://" + user + "@/" + name);
    }

    QString unitOnServer() { return db->exec("SELECT 单位 FROM jxc").text(0, 0); }

    // Changes the unit of the till's product; the error text, empty on success.
    static QString changeUnit(Till& till, const QString& unit) {
        return refusal([&] {
            till.q.Edit();
            till.q.FieldByName(QStringLiteral("单位")).SetAsString(unit);
            till.q.Post();
        });
    }

    struct TestLines {
        TADOConnection conn;
        TADOQuery q{&conn};
        TestLines() {
            conn.setConnectionString(connstr::shortForm());
            q.SQL.Add(QStringLiteral("select * from xsmx"));
            q.Open();
        }
    };

private:
    QString previous_;
};

TEST_F(ServerProgram, ARoleThatMayOnlyReadIsToldSoAndNothingChanges) {
    const QString clerk = makeRole();
    db->execScript("GRANT SELECT ON jxc, xsmx, kcbj, xp, xpmx TO " + clerk.toUtf8());
    link(clerk);
    Till till;
    ASSERT_EQ(till.q.RecordCount(), 1);
    const QString why = changeUnit(till, QStringLiteral("盒"));
    EXPECT_TRUE(why.startsWith(QStringLiteral("数据库服务器不允许当前用户做这一步"))) << s(why);
    EXPECT_EQ(unitOnServer(), QStringLiteral("支"));
    EXPECT_EQ(till.q.FieldByName(QStringLiteral("单位")).AsString(), QStringLiteral("支"));
}

// A till whose role lacks rights on the tables is told once at the start,
// what it lacks and the GRANT that gives it, asked in the exchange that
// checks the store anyway: no window opens to fail on it.
TEST_F(ServerProgram, ARoleWithoutItsRightsIsToldOnceAtTheStart) {
    const struct {
        const char* name;
        const char* grant;  // %1: the role
        QString says;       // empty: it may start
    } cases[] = {
        {"all its rights", "GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, xsmx, kcbj, xp, xpmx TO %1", {}},
        {"none", "",
         "：表 jxc 缺少 SELECT、INSERT、UPDATE、DELETE 权限；表 xsmx 缺少 SELECT、INSERT、UPDATE、DELETE 权限；"
         "表 kcbj 缺少 SELECT、INSERT、UPDATE、DELETE 权限；表 xp 缺少 SELECT、INSERT、UPDATE、DELETE 权限；"
         "表 xpmx 缺少 SELECT、INSERT、UPDATE、DELETE 权限。"},
        {"reading only", "GRANT SELECT ON jxc, xsmx, kcbj, xp, xpmx TO %1",
         "：表 jxc 缺少 INSERT、UPDATE、DELETE 权限；表 xsmx 缺少 INSERT、UPDATE、DELETE 权限；"
         "表 kcbj 缺少 INSERT、UPDATE、DELETE 权限；表 xp 缺少 INSERT、UPDATE、DELETE 权限；"
         "表 xpmx 缺少 INSERT、UPDATE、DELETE 权限。"},
        {"all but deleting sales lines",
         "GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, kcbj, xp, xpmx TO %1; GRANT SELECT, INSERT, UPDATE ON xsmx TO %1",
         "：表 xsmx 缺少 DELETE 权限。"},
        // A server store made before receipts, given the tables by jxcdb
        // init: the till needs its rights on them too, and is told so.
        {"the rights granted before receipts", "GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, xsmx, kcbj TO %1",
         "：表 xp 缺少 SELECT、INSERT、UPDATE、DELETE 权限；表 xpmx 缺少 SELECT、INSERT、UPDATE、DELETE 权限。"},
    };
    quint64 exchanges = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString role = makeRole();
        if (*c.grant) db->execScript(QString::fromUtf8(c.grant).arg(role).toUtf8());
        QFile::remove(file("data.mdb"));
        link(role);
        std::shared_ptr<Store> opened;
        const stores::StartVerdict verdict = stores::checkAtStart(file("data.mdb"), opened);
        ASSERT_TRUE(opened);
        // Asked with the store's own check: no exchange more than a till
        // with every right makes.
        if (!exchanges) exchanges = opened->roundTrips();
        EXPECT_EQ(opened->roundTrips(), exchanges);
        if (c.says.isEmpty()) {
            EXPECT_EQ(verdict.fault, stores::StartVerdict::None) << s(verdict.message);
            continue;
        }
        EXPECT_EQ(verdict.fault, stores::StartVerdict::RightsMissing);
        EXPECT_TRUE(verdict.message.startsWith("数据库服务器没有给用户 " + role + " 本程序需要的权限" + c.says))
            << s(verdict.message);
        EXPECT_TRUE(verdict.message.endsWith(
            "su - postgres -c \"psql -d " + name +
            " -c 'GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, xsmx, kcbj, xp, xpmx TO " + role + "'\""))
            << s(verdict.message);
    }
}

TEST_F(ServerProgram, AConnectionCutOffMidCommandWritesNothingAndTheNextCommandReconnects) {
    link();
    Till till;
    // The server ends every session of the database but the test's own,
    // and they are gone (their last word sent) before the test goes on.
    const auto cutOff = [&] {
        const pg::Params others{name.toUtf8(), QByteArray::number(db->backendPid())};
        admin->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 AND pid <> $2", others);
        const auto left = [&] {
            return admin->exec("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND pid <> $2", others)
                .text(0, 0);
        };
        for (int tries = 0; tries < 2000 && left() != QLatin1String("0"); ++tries) QThread::msleep(5);
        ASSERT_EQ(left(), QStringLiteral("0"));
    };
    QString why;
    {
        StoreTransaction command(till.conn.handle());
        ASSERT_EQ(changeUnit(till, QStringLiteral("盒")), QString());
        cutOff();
        why = changeUnit(till, QStringLiteral("箱"));
        if (why.isEmpty()) why = refusal([&] { command.commit(); });
    }
    EXPECT_TRUE(why.contains(QStringLiteral("这一步没有完成，修改没有保存"))) << s(why);
    EXPECT_EQ(unitOnServer(), QStringLiteral("支"));
    EXPECT_EQ(till.q.FieldByName(QStringLiteral("单位")).AsString(), QStringLiteral("支"));

    // Between commands a lost connection is simply made again, for a write
    // and for a window that opens its rows again.
    cutOff();
    EXPECT_EQ(changeUnit(till, QStringLiteral("盒")), QString());
    EXPECT_EQ(unitOnServer(), QStringLiteral("盒"));
    cutOff();
    till.q.Close();
    till.q.Open();
    EXPECT_EQ(till.q.FieldByName(QStringLiteral("单位")).AsString(), QStringLiteral("盒"));
}

// The network gone under a command, with no word from the server: the rest
// of the command fails on the same connection, never on a new one that
// would commit its second half alone.
TEST_F(ServerProgram, ANetworkDropMidCommandNeverCommitsItsSecondHalfAlone) {
    link();
    Till till;
    TestLines lines;
    QString why;
    {
        StoreTransaction command(till.conn.handle());
        lines.q.Append();
        lines.q.FieldByName(QStringLiteral("商品编号")).SetAsString(QStringLiteral("P1"));
        lines.q.Post();
        auto* server = dynamic_cast<PgStore*>(till.conn.handle().get());
        ASSERT_NE(server, nullptr);
        ::shutdown(PQsocket(server->connection().get()), SHUT_RDWR);
        why = changeUnit(till, QStringLiteral("盒"));
        if (why.isEmpty()) why = refusal([&] { command.commit(); });
    }
    EXPECT_TRUE(why.startsWith(QStringLiteral("与数据库服务器的连接中断了"))) << s(why);
    EXPECT_EQ(unitOnServer(), QStringLiteral("支"));
    EXPECT_EQ(db->exec("SELECT count(*) FROM xsmx").text(0, 0), QStringLiteral("0"));
    // The next command reaches the server again.
    EXPECT_EQ(changeUnit(till, QStringLiteral("盒")), QString());
    EXPECT_EQ(unitOnServer(), QStringLiteral("盒"));
}

// Two statements whose results overlap, as SQLite allows: the first one's
// rows are all still there after the second ran.
TEST_F(ServerProgram, AStatementStartedWhileAnotherIsReadLeavesTheOthersRowsWhole) {
    db->execScript("INSERT INTO jxc (商品编号) SELECT 'Q' || g FROM generate_series(1, 50) g");
    link();
    Till till;
    const std::shared_ptr<Store> store = till.conn.handle();
    auto first = store->prepare(QStringLiteral("select rowid, * from jxc"));
    ASSERT_TRUE(first->step());
    int rows = 1;
    auto second = store->prepare(QStringLiteral("select rowid, * from kcbj"));
    EXPECT_TRUE(second->step());
    EXPECT_FALSE(second->step());
    while (first->step()) ++rows;
    EXPECT_EQ(rows, 51);
}

TEST_F(ServerProgram, ARowAnotherTillKeepsLockedIsWaitedForOnceInACommand) {
    lockwait::setTimeoutMs(200);
    link();
    Till till;
    auto other = connect();
    other->execScript("BEGIN; SELECT * FROM jxc FOR UPDATE");
    const int before = lockwait::timeoutsRunOut();
    {
        lockwait::Scope command;
        const QString why = changeUnit(till, QStringLiteral("盒"));
        EXPECT_TRUE(why.contains(QStringLiteral("锁定"))) << s(why);
        EXPECT_TRUE(lockwait::spent());
        // The rest of the command does not wait again.
        EXPECT_TRUE(changeUnit(till, QStringLiteral("箱")).contains(QStringLiteral("锁定")));
    }
    EXPECT_EQ(lockwait::timeoutsRunOut() - before, 2);
    other->execScript("ROLLBACK");
    EXPECT_EQ(unitOnServer(), QStringLiteral("支"));
    EXPECT_EQ(changeUnit(till, QStringLiteral("盒")), QString());
    EXPECT_EQ(unitOnServer(), QStringLiteral("盒"));
}

}  // namespace
}  // namespace servertest
