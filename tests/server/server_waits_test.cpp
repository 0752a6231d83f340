// A till on a server that stalls, restarts or loses a connection at the
// worst moment: no wait without end, no saved step called unsaved, and the
// first command after a restart goes through.
#include "ServerDatabase.h"
#include "SocketProxy.h"

#include "db/store/ServerWait.h"
#include "db/stores/ServerBooks.h"
#include "db/pg/PgStore.h"

#include <QDir>
#include <QThread>
#include <functional>
#include <utility>
#include <QFileInfo>
#include <csignal>
#include <sys/types.h>

namespace servertest {
namespace {

using serverwait::Millis;

// Stands in for the windows: counts the slices of every wait, and gives up
// at the slice `giveUpAt` (never when 0), once, as a box's 取消 does: the
// waits of later steps go on, however slow the machine.
struct Watching : serverwait::Watcher {
    Watching() { serverwait::setWatcher(this); }
    ~Watching() override { serverwait::setWatcher(nullptr); }
    bool goOn(Millis) override {
        if (duringWait) std::exchange(duringWait, nullptr)();
        return ++ticks != giveUpAt || giveUpAt == 0;
    }
    void ended() override { ++ends; }
    int giveUpAt = 0;
    int ticks = 0;
    std::function<void()> duringWait;  // once, as a window's timer would
    int ends = 0;
};

class ServerWaits : public ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        if (HasFatalFailure()) return;
        makeStore();
    }

    // One sale's line, written in a transaction of its own.
    static void sell(Store& till) {
        StoreTransaction t(std::shared_ptr<Store>(&till, [](Store*) {}));
        const std::unique_ptr<Cursor> insert =
            till.prepare(QStringLiteral("INSERT INTO xsmx (\"商品编号\") VALUES (?1)"));
        insert->bindText(1, "P0001");
        while (insert->step()) {}
        t.commit();
    }
    static QString first(Store& till, const char* sql) {
        const std::unique_ptr<Cursor> c = till.prepare(QString::fromUtf8(sql));
        if (!c->step()) return {};
        const CellRef v = c->cell(0);
        return v.type == CellType::Int ? QString::number(v.integer) : QString::fromUtf8(v.text, qsizetype(v.length));
    }
    QString lines() { return db->exec("SELECT count(*) FROM xsmx").text(0, 0); }
    QString folder(const char* name) {
        QDir(dir.path()).mkdir(QString::fromUtf8(name));
        return file(name);
    }
};

TEST_F(ServerWaits, AWaitGivenUpEndsTheStepAndTheTillGoesOn) {
    const struct {
        const char* name;
        int giveUpAt;
        Millis limit;
        serverwait::GaveUp why;
        bool inTransaction;
    } cases[] = {
        {"the user gives up a read", 5, Millis(60000), serverwait::GaveUp::ByUser, false},
        {"the user gives up a sale", 5, Millis(60000), serverwait::GaveUp::ByUser, true},
        {"a read reaches the limit", 0, Millis(1000), serverwait::GaveUp::AtLimit, false},
        {"a sale reaches the limit", 0, Millis(1000), serverwait::GaveUp::AtLimit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watching watching;
        watching.giveUpAt = c.giveUpAt;
        std::shared_ptr<PgStore> till = PgStore::open(uri(), c.limit);
        const QString said = refusal([&] {
            std::optional<StoreTransaction> t;
            if (c.inTransaction) {
                t.emplace(till);
                sell(*till);
            }
            first(*till, "SELECT pg_sleep(20)");
            if (t) t->commit();
        });
        EXPECT_EQ(said, pg::gaveUpText(c.why, c.limit));
        // The windows were kept alive all along, and told when it ended.
        EXPECT_GT(watching.ticks, 0);
        EXPECT_GE(watching.ends, 1);
        EXPECT_EQ(lines(), "0");
        // The server cancelled the statement: the same till works on.
        fprintf(stderr, "DBGC select1\n");
        EXPECT_EQ(first(*till, "SELECT 1"), "1");
        fprintf(stderr, "DBGC sell\n");
        sell(*till);
        fprintf(stderr, "DBGC sold\n");
        EXPECT_EQ(lines(), "1");
        db->exec("DELETE FROM xsmx");
    }
}

// The clock of the waits for the server, moving only when it is read, one
// step each time: how long a step lasted is counted in the program's own
// readings, the same on a busy machine as on an idle one.
struct SteppingClock {
    static constexpr Millis kStep{25};
    SteppingClock() {
        serverwait::setClock([this] { return now += kStep; });
    }
    ~SteppingClock() { serverwait::setClock({}); }
    serverwait::TimePoint now{};
};

// A server process stopped as a hung machine is, and let go on at the end
// whatever happened.
struct Stopped {
    explicit Stopped(int pid) : pid(pid) { stopped = ::kill(pid, SIGSTOP) == 0; }
    ~Stopped() { ::kill(pid, SIGCONT); }
    int pid;
    bool stopped;
};

// The limit is the whole step's: the cancel that goes unanswered, and the
// question what became of a COMMIT, come out of it, not after it.
TEST_F(ServerWaits, AStepOnAStoppedServerEndsByItsLimitWithItsTrueMessage) {
    const Millis limit(3000);
    const struct {
        const char* name;
        bool commit;  // else a read
        QString says;
    } cases[] = {
        {"a read", false, pg::gaveUpText(serverwait::GaveUp::AtLimit, limit)},
        {"the COMMIT already on the server", true,
         QStringLiteral("提交这一步时与数据库服务器的连接中断了，无法确定修改是否已经保存。请先按“刷新”查看，"
                        "确认没有保存后再做一次，以免重复")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watching watching;
        SteppingClock clock;
        std::shared_ptr<PgStore> till = PgStore::open(uri(), limit);
        serverwait::TimePoint start;
        QString said;
        {
            std::optional<Stopped> stopped;
            said = refusal([&] {
                std::optional<StoreTransaction> t;
                if (c.commit) {
                    t.emplace(till);
                    const std::unique_ptr<Cursor> insert =
                        till->prepare(QStringLiteral("INSERT INTO xsmx (\"商品编号\") VALUES (?1)"));
                    insert->bindText(1, "P0001");
                    while (insert->step()) {}
                }
                stopped.emplace(till->connection().backendPid());
                ASSERT_TRUE(stopped->stopped);
                start = clock.now;
                if (t) t->commit();
                else first(*till, "SELECT 1");
            });
            const serverwait::TimePoint end = clock.now;
            EXPECT_EQ(said, c.says);
            // Past the limit by no more than the few readings that found
            // it over; a cancel's grace or a question after it would be
            // hundreds of steps.
            EXPECT_LE(end - start, limit + 12 * SteppingClock::kStep)
                << std::chrono::duration_cast<Millis>(end - start).count() << " ms";
            EXPECT_GT(watching.ticks, 0);
        }
        // Let go on, the server serves the till again.
        EXPECT_EQ(refusal([&] { sell(*till); }), QString());
        db->exec("DELETE FROM xsmx");
    }
}

// An answer that keeps coming, piece by piece, never leaves the windows
// without a repaint for longer than silence would.
TEST_F(ServerWaits, AnAnswerComingInPiecesKeepsTheWindowsAlive) {
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    Watching watching;
    // Each row fills the server's send buffer, so it goes out on its own,
    // one every 20 ms: never a 40 ms slice of silence.
    const std::unique_ptr<Cursor> rows =
        till->prepare(QStringLiteral("SELECT repeat('x', 10000), pg_sleep(0.02) FROM generate_series(1, 60)"));
    int count = 0;
    while (rows->step()) ++count;
    EXPECT_EQ(count, 60);
    // 60 rows, 1.2 s at the least: a repaint at the most every 40 ms of it
    // would be 30; with a row's reading between them, no fewer than 10.
    EXPECT_GE(watching.ticks, 10);
}

TEST_F(ServerWaits, WhatRunsWhileAWaitKeepsTheWindowsAliveCannotUseItsConnection) {
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    Watching watching;
    QString nested = QStringLiteral("<not run>");
    watching.duringWait = [&] { nested = refusal([&] { first(*till, "SELECT count(*) FROM jxc"); }); };
    const QString outer = refusal([&] { EXPECT_EQ(first(*till, "SELECT 7 FROM pg_sleep(0.5)"), "7"); });
    EXPECT_EQ(outer, QString());
    EXPECT_EQ(nested, QStringLiteral("正在等待数据库服务器的应答，请等它结束后再做这一步"));
    // Once the wait is over the connection is free again.
    EXPECT_EQ(first(*till, "SELECT count(*) FROM xsmx"), "0");
}

TEST_F(ServerWaits, AServerThatNeverAnswersIsGivenUpAtTheLimitEachTime) {
    SilentServer silent(folder("silent"));
    ASSERT_TRUE(silent.listening());
    Watching watching;
    const QString uri = silent.uri(name, "&connect_timeout=2");
    const QString said = refusal([&] { pg::Connection c(uri); });
    EXPECT_TRUE(said.contains("服务器在 2 秒内没有应答")) << s(said);
    EXPECT_GT(watching.ticks, 0);
    // The next attempt is not refused on the strength of the last one: it
    // waits for the server again, and says the same when it is still silent.
    const int ticks = watching.ticks;
    EXPECT_EQ(refusal([&] { PgStore::open(uri); }), said);
    EXPECT_GT(watching.ticks, ticks);

    // The user may give up sooner.
    watching.giveUpAt = watching.ticks + 3;
    const QString cancelled = refusal([&] { pg::Connection c(silent.uri(name, "&connect_timeout=60")); });
    EXPECT_TRUE(cancelled.startsWith("已取消连接数据库")) << s(cancelled);
}

// A connection that timed out, at the start or in a command, is never a
// reason to refuse the next command: once the network is back, the very
// next one connects afresh and goes through.
TEST_F(ServerWaits, TheCommandAfterAConnectTimeoutConnectsAfresh) {
    SocketProxy proxy(folder("proxy-silent"));
    ASSERT_TRUE(proxy.listening());
    Watching watching;
    const QString through = proxy.uri(name, "&connect_timeout=2");
    const auto timedOut = [](const QString& said) { return said.contains("服务器在 2 秒内没有应答"); };

    proxy.setSilent(true);
    const QString atStart = refusal([&] { PgStore::open(through); });
    EXPECT_TRUE(timedOut(atStart)) << s(atStart);
    proxy.setSilent(false);
    int attempts = proxy.accepted();
    std::shared_ptr<PgStore> till;
    EXPECT_EQ(refusal([&] { till = PgStore::open(through); }), QString());
    ASSERT_TRUE(till);
    EXPECT_EQ(proxy.accepted(), attempts + 1);

    // The server drops the till's connection while the network is silent:
    // the next command connects, and times out.
    const QString backend = first(*till, "SELECT pg_backend_pid()");
    proxy.setSilent(true);
    admin->exec("SELECT pg_terminate_backend($1, 10000)", {backend.toUtf8()});
    for (int tries = 0; tries < 2000 && till->connection().stillThere(); ++tries) QThread::msleep(5);
    ASSERT_FALSE(till->connection().stillThere());
    const QString inCommand = refusal([&] { first(*till, "SELECT count(*) FROM xsmx"); });
    EXPECT_TRUE(timedOut(inCommand)) << s(inCommand);
    proxy.setSilent(false);
    attempts = proxy.accepted();
    EXPECT_EQ(refusal([&] { EXPECT_EQ(first(*till, "SELECT count(*) FROM xsmx"), "0"); }), QString());
    EXPECT_EQ(proxy.accepted(), attempts + 1);
    EXPECT_NE(first(*till, "SELECT pg_backend_pid()"), backend);
    sell(*till);
    EXPECT_EQ(lines(), "1");
}

TEST_F(ServerWaits, TheFirstCommandAfterTheServerDroppedTheConnectionGoesThrough) {
    for (const bool transaction : {false, true}) {
        SCOPED_TRACE(transaction ? "a sale first" : "a read first");
        std::shared_ptr<PgStore> till = PgStore::open(uri());
        const QString backend = first(*till, "SELECT pg_backend_pid()");
        // As a restart of the server does to every connection.
        admin->exec("SELECT pg_terminate_backend($1, 10000)", {backend.toUtf8()});
        if (transaction) {
            sell(*till);
            EXPECT_EQ(lines(), "1");
        } else {
            EXPECT_EQ(first(*till, "SELECT count(*) FROM xsmx"), "0");
        }
        EXPECT_NE(first(*till, "SELECT pg_backend_pid()"), backend);
        db->exec("DELETE FROM xsmx");
    }
}

TEST_F(ServerWaits, ACommitCutOffSaysWhatBecameOfIt) {
    const struct {
        const char* name;
        SocketProxy::Cut cut;
        bool serverGone;
        const char* says;  // empty: the step succeeded
        const char* lines;
    } cases[] = {
        {"the answer to COMMIT lost", SocketProxy::Cut::AfterCommit, false, "", "1"},
        {"COMMIT never sent", SocketProxy::Cut::BeforeCommit, false, "修改没有保存", "0"},
        {"the server still in the transaction", SocketProxy::Cut::TillSideAtCommit, false, "修改没有保存", "0"},
        {"the server out of reach after the COMMIT", SocketProxy::Cut::AfterCommit, true, "无法确定修改是否已经保存",
         "1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketProxy proxy(folder(("proxy" + std::to_string(++n)).c_str()));
        ASSERT_TRUE(proxy.listening());
        std::shared_ptr<PgStore> till = PgStore::open(proxy.uri(name));
        const quint64 before = Store::committedWrites();
        proxy.cutAtNextCommit(c.cut, c.serverGone);
        const QString said = refusal([&] { sell(*till); });
        EXPECT_TRUE(proxy.cutDone());
        if (*c.says) EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << s(said);
        else EXPECT_EQ(said, QString());
        // Never "not saved" for a line the server has.
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(Store::committedWrites() - before, *c.says ? 0u : 1u);
        db->exec("DELETE FROM xsmx");
    }
}

// BEGIN goes with the transaction's first statement: a connection found
// broken there has done nothing of the transaction, which is made good on a
// connection made again, once.
TEST_F(ServerWaits, ABreakAtATransactionsBeginIsMadeGoodOnANewConnection) {
    SocketProxy proxy(folder("proxy-begin"));
    ASSERT_TRUE(proxy.listening());
    std::shared_ptr<PgStore> till = PgStore::open(proxy.uri(name));
    const int backend = till->connection().backendPid();
    const quint64 before = Store::committedWrites();
    proxy.cutAtNextBegin();
    EXPECT_EQ(refusal([&] { sell(*till); }), QString());
    EXPECT_TRUE(proxy.cutDone());
    EXPECT_NE(till->connection().backendPid(), backend);
    EXPECT_EQ(lines(), "1");
    EXPECT_EQ(Store::committedWrites() - before, 1u);
}

// When the statement sent again there is refused, the transaction the server
// began with it is rolled back with the command: the next read goes through.
TEST_F(ServerWaits, AStatementThatFailsOnTheNewConnectionLeavesNoTransactionBehind) {
    SocketProxy proxy(folder("proxy-begin-fails"));
    ASSERT_TRUE(proxy.listening());
    std::shared_ptr<PgStore> till = PgStore::open(proxy.uri(name));
    const int backend = till->connection().backendPid();
    proxy.cutAtNextBegin();
    const QString said = refusal([&] {
        StoreTransaction t(till);
        // Refused as it is prepared, with the transaction's BEGIN.
        till->prepare(QStringLiteral("SELECT no_such_column FROM jxc"))->step();
    });
    EXPECT_FALSE(said.isEmpty());
    EXPECT_TRUE(proxy.cutDone());
    EXPECT_NE(till->connection().backendPid(), backend);
    EXPECT_EQ(refusal([&] { till->prepare(QStringLiteral("SELECT count(*) FROM jxc"))->step(); }), QString());
    EXPECT_FALSE(till->connection().transactionOpen());
}

TEST_F(ServerWaits, ABackupOfAServerThatStallsIsGivenUpToo) {
    // Another session holds the table, so the copy's statement waits.
    auto other = connect();
    other->execScript("BEGIN; LOCK TABLE jxc IN ACCESS EXCLUSIVE MODE");
    Watching watching;
    pg::Connection till(uri(), Millis(1000));
    const QString backup = file("backup.mdb");
    const QString said = refusal([&] { stores::backUpServer(till, backup); });
    EXPECT_TRUE(said.contains(pg::gaveUpText(serverwait::GaveUp::AtLimit, Millis(1000)))) << s(said);
    EXPECT_GT(watching.ticks, 0);
    EXPECT_FALSE(QFileInfo::exists(backup));
    other->execScript("ROLLBACK");
}

TEST_F(ServerWaits, ATillNeverWorksOnADatabaseTheCheckRefuses) {
    db->execScript("ALTER TABLE xsmx DROP CONSTRAINT \"xsmx_销售数量_kind\", ALTER COLUMN \"销售数量\" TYPE text");
    const StoreCheckResult check = pg::checkServerStore(*db);
    ASSERT_FALSE(check.ok);
    EXPECT_EQ(refusal([&] { PgStore::open(uri()); }), check.message);
}

}  // namespace
}  // namespace servertest
