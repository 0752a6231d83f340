// The round trips a till pays: each time it sent something to the server
// and then waited for the answer, counted, so that what a distant server
// costs every command can be checked without a clock.
#include "ExchangeProxy.h"
#include "ServerDatabase.h"

#include "core/Errors.h"
#include "db/access/RowWriter.h"
#include "db/pg/PgStore.h"
#include "db/store/LockWait.h"

#include <functional>
#include <libpq-fe.h>

namespace servertest {
namespace {

class RoundTrips : public ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        if (HasFatalFailure()) return;
        makeStore();
    }
    static void run(Store& till, const QString& sql) {
        const std::unique_ptr<Cursor> c = till.prepare(sql);
        while (c->step()) {}
    }
};

CellValue textValue(const char* utf8) {
    CellValue v;
    v.type = CellType::LongText;
    v.text = QByteArray(utf8);
    return v;
}

struct ExchangeCase {
    const char* what;
    std::function<void(pg::Connection&)> work;
    quint64 expected;
};

std::vector<ExchangeCase> exchangeCases() {
    return {
        {"one statement", [](pg::Connection& c) { c.exec("SELECT 1"); }, 1},
        {"a statement with parameters", [](pg::Connection& c) { c.exec("SELECT $1::int + 1", {QByteArray("2")}); }, 1},
        {"three statements in one script", [](pg::Connection& c) { c.execScript("SELECT 1; SELECT 2; SELECT 3"); }, 1},
        {"two statements one after the other",
         [](pg::Connection& c) {
             c.exec("SELECT 1");
             c.exec("SELECT 2");
         },
         2},
        {"a statement the server refuses",
         [](pg::Connection& c) { EXPECT_THROW(c.exec("SELECT 1/0"), EDatabaseError); }, 1},
        {"rows of a copy, however many",
         [](pg::Connection& c) {
             c.aboutToSend();
             ASSERT_EQ(PQsendQuery(c.get(), "COPY (SELECT generate_series(1, 5000)) TO STDOUT"), 1);
             pg::Result started(c.nextResult());
             int rows = 0;
             for (char* row = nullptr; c.copyRow(&row) >= 0; row = nullptr) {
                 PQfreemem(row);
                 ++rows;
             }
             EXPECT_EQ(rows, 5000);
             while (PGresult* r = c.nextResult()) PQclear(r);
         },
         1},
        {"looking whether the connection is still there", [](pg::Connection& c) { EXPECT_TRUE(c.stillThere()); }, 0},
    };
}

TEST_F(RoundTrips, EachSendAndWaitOnAConnectionIsOne) {
    for (const auto& c : exchangeCases()) {
        SCOPED_TRACE(c.what);
        const quint64 before = db->roundTrips();
        c.work(*db);
        EXPECT_EQ(db->roundTrips() - before, c.expected);
    }
}

// The network between them sees what the connection counts: a proxy that
// counts exchanges from the protocol's messages, however the bytes are cut
// into pieces and delayed on their way, agrees with it for each kind of work,
// and with a store's writes sent together with their COMMIT.
TEST_F(RoundTrips, TheNetworkSeesTheExchangesTheConnectionCounts) {
    for (const int delayMs : {0, 5}) {
        SCOPED_TRACE(delayMs);
        ExchangeProxy proxy(dir.path(), {ExchangeProxy::Millis(delayMs), ExchangeProxy::Millis(delayMs)});
        ASSERT_TRUE(proxy.listening());
        pg::Connection c(proxy.uri(name));
        EXPECT_EQ(proxy.exchanges(), c.roundTrips()) << "making the connection";
        for (const auto& work : exchangeCases()) {
            SCOPED_TRACE(work.what);
            const quint64 before = proxy.exchanges(), counted = c.roundTrips();
            work.work(c);
            EXPECT_EQ(proxy.exchanges() - before, work.expected) << proxy.trace().join('\n').toStdString();
            EXPECT_EQ(c.roundTrips() - counted, work.expected);
        }

        // A store on it: a sale's writes wait for its COMMIT.
        db->execScript("DELETE FROM jxc; INSERT INTO jxc (商品编号, 商品名称) VALUES ('P2', '橡皮')");
        std::shared_ptr<PgStore> till = PgStore::open(proxy.uri(name));
        EXPECT_EQ(proxy.exchanges() - c.roundTrips(), till->roundTrips());
        const quint64 before = proxy.exchanges(), counted = till->roundTrips();
        {
            StoreTransaction tx(till);
            run(*till, QStringLiteral("SELECT 1"));
            for (int i = 0; i < 3; ++i)
                RowWriter(*till, QStringLiteral("xsmx"), {QStringLiteral("商品编号")})
                    .insert({0}, {textValue("P2")}, {});
            tx.commit();
        }
        EXPECT_EQ(till->roundTrips() - counted, 2u) << "BEGIN with the first statement; the writes with COMMIT";
        EXPECT_EQ(proxy.exchanges() - before, 2u) << proxy.trace().join('\n').toStdString();
    }
}

TEST_F(RoundTrips, MakingAConnectionCountsItsExchanges) {
    // The greeting, and the settings every connection of the program has.
    const quint64 made = connect()->roundTrips();
    EXPECT_GE(made, 1u);
    EXPECT_LE(made, 2u);
}

TEST_F(RoundTrips, AStoreCountsEveryConnectionItHad) {
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    run(*till, QStringLiteral("SELECT 1"));
    const quint64 first = till->roundTrips();
    EXPECT_EQ(first, till->connection().roundTrips());
    // A statement run again is sent as it was prepared: one round trip.
    run(*till, QStringLiteral("SELECT 1"));
    EXPECT_EQ(till->roundTrips() - first, 1u);

    // A connection the server ended is made again; the count goes on.
    db->exec("SELECT pg_terminate_backend($1, 10000)", {QByteArray::number(till->connection().backendPid())});
    run(*till, QStringLiteral("SELECT 1"));
    EXPECT_GT(till->roundTrips(), first + 1);
    EXPECT_LT(till->connection().roundTrips(), till->roundTrips());
}

TEST_F(RoundTrips, ACatchUpAsksTheServerOncePerStretchOfACommand) {
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    const QString lines = QStringLiteral("xsmx");
    const auto sellOne = [this] {
        return db->exec("INSERT INTO xsmx (\"商品编号\") VALUES ('P0001') RETURNING rowid").text(0, 0).toLongLong();
    };
    // Outside a command every catch-up asks.
    for (int i = 0; i < 2; ++i) {
        const quint64 before = till->roundTrips();
        till->catchUp();
        EXPECT_EQ(till->roundTrips() - before, 1u);
    }
    qint64 soldDuring = 0;
    {
        lockwait::Scope command;
        const quint64 before = till->roundTrips();
        till->catchUp();
        EXPECT_EQ(till->roundTrips() - before, 1u) << "the stretch's first catch-up asks";
        run(*till, QStringLiteral("SELECT 1"));
        const quint64 asked = till->roundTrips();
        // The answers of this stretch brought every notice it needs.
        till->catchUp();
        till->catchUp();
        EXPECT_EQ(till->roundTrips(), asked);
        soldDuring = sellOne();
    }
    // The next command hears of a sale made before it began: its catch-up
    // asks by reading the change log, which names it, in one exchange.
    const qint64 soldBefore = sellOne();
    {
        lockwait::Scope command;
        const quint64 version = till->versions().table(lines);
        const quint64 before = till->roundTrips();
        std::vector<qint64> written;
        EXPECT_TRUE(till->catchUp().rowsWrittenSince(lines, version, written));
        EXPECT_EQ(written, (std::vector<qint64>{soldDuring, soldBefore}));
        EXPECT_EQ(till->roundTrips() - before, 1u);
    }
    // An inner command's end gives the outer one back after a wait for the
    // user: the outer one asks again.
    {
        lockwait::Scope outer;
        till->catchUp();
        {
            lockwait::Scope inner;
            till->catchUp();
        }
        const qint64 soldMeanwhile = sellOne();
        const quint64 version = till->versions().table(lines);
        std::vector<qint64> written;
        EXPECT_TRUE(till->catchUp().rowsWrittenSince(lines, version, written));
        EXPECT_EQ(written, std::vector<qint64>{soldMeanwhile});
    }
}

TEST_F(RoundTrips, AConnectionMadeInACommandNeedsNoCatchUpExchangeOfItsOwn) {
    lockwait::Scope command;
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    // The greeting, then the settings, the change log's start and the
    // store check in one exchange.
    EXPECT_EQ(till->roundTrips(), 2u);
    till->catchUp();
    EXPECT_EQ(till->roundTrips(), 2u);
    // A statement's first run prepares it in the same exchange: one more.
    run(*till, QStringLiteral("SELECT 1"));
    EXPECT_EQ(till->roundTrips(), 3u);
}

TEST_F(RoundTrips, AStatementIsPreparedWithItsFirstRunUnlessItsColumnsAreWantedBefore) {
    db->execScript("INSERT INTO jxc (商品编号, 商品名称) VALUES ('P1', '铅笔'), ('P2', '橡皮')");
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    run(*till, QStringLiteral("SELECT 1"));
    const struct {
        const char* what;
        const char* statement;
        bool columnsFirst;
        quint64 expected;
    } cases[] = {
        {"run first, its columns read after", "select 商品名称 from jxc where 商品编号 = ?1", false, 1},
        {"its columns wanted before it runs", "select 商品编号 from jxc where 商品名称 = ?1", true, 2},
        {"run again, prepared already", "select 商品名称 from jxc where 商品编号 = ?1", false, 1},
        {"run again after its columns were wanted", "select 商品编号 from jxc where 商品名称 = ?1", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const quint64 before = till->roundTrips();
        const std::unique_ptr<Cursor> cursor = till->prepare(QString::fromUtf8(c.statement));
        ASSERT_EQ(cursor->parameterCount(), 1);
        const bool byName = QByteArray(c.statement).contains("商品名称 =");
        cursor->bindText(1, byName ? QByteArray("橡皮") : QByteArray("P1"));
        if (c.columnsFirst) {
            ASSERT_EQ(cursor->columnCount(), 1);
            EXPECT_EQ(cursor->columnName(0), QStringLiteral("商品编号"));
        }
        ASSERT_TRUE(cursor->step());
        EXPECT_EQ(cursor->columnCount(), 1);
        EXPECT_EQ(cursor->declaredKind(0), FieldKind::Text);
        const CellRef v = cursor->cell(0);
        EXPECT_EQ(QString::fromUtf8(v.text, qsizetype(v.length)),
                  byName ? QStringLiteral("P2") : QStringLiteral("铅笔"));
        EXPECT_FALSE(cursor->step());
        EXPECT_EQ(till->roundTrips() - before, c.expected);
    }
    // A statement the server refuses says so when it runs, and the
    // connection goes on.
    EXPECT_THROW(run(*till, QStringLiteral("select nothing_here from jxc")), EDatabaseError);
    run(*till, QStringLiteral("SELECT 1"));
}

// A sale's writes inside its transaction wait for its COMMIT and go with
// it: one round trip for all of them. A write the server then finds
// resting on a row that changed or went is refused as ever, and nothing of
// the transaction is written.
TEST_F(RoundTrips, WritesInATransactionGoWithItsCommitAndARefusedOneWritesNothing) {
    const struct {
        const char* what;
        const char* otherTill;  // between this till's read and its commit
        const char* refusal;    // empty: committed
        bool gone;
    } cases[] = {
        {"nothing in between", nullptr, "", false},
        {"the product renamed", "UPDATE jxc SET 商品名称 = '别的' WHERE 商品编号 = 'P2'", "已被其他窗口或程序修改",
         false},
        {"the product deleted", "DELETE FROM jxc WHERE 商品编号 = 'P2'", "已被其他窗口或程序删除", true},
    };
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->execScript("DELETE FROM xsmx; DELETE FROM jxc; INSERT INTO jxc (商品编号, 商品名称) VALUES ('P2', '橡皮')");
        const qint64 product = db->exec("SELECT rowid FROM jxc").text(0, 0).toLongLong();
        RowStore read;
        read.reset(1);
        read.appendRow(product, {textValue("橡皮")});
        if (c.otherTill) db->execScript(c.otherTill);

        std::vector<qint64> inserted;
        bool renamed = false;
        QString why;
        quint64 writing = 0;
        try {
            StoreTransaction tx(till);
            // The transaction's first statement goes with its BEGIN.
            run(*till, QStringLiteral("SELECT 1"));
            writing = till->roundTrips();
            RowWriter(*till, QStringLiteral("xsmx"), {QStringLiteral("商品编号")})
                .insert({0}, {textValue("P2")}, [&](qint64 key) { inserted.push_back(key); });
            RowWriter(*till, QStringLiteral("jxc"), {QStringLiteral("商品名称")})
                .update(product, {0}, {textValue("铅笔")}, {0}, read, 0, QStringLiteral("没有保存"),
                        [&] { renamed = true; });
            EXPECT_EQ(till->roundTrips(), writing) << "a write waits for what follows it";
            tx.commit();
        } catch (const ERecordChanged& e) {
            why = e.message();
            EXPECT_EQ(e.gone(), c.gone);
        }
        const QString lines = db->exec("SELECT count(*) FROM xsmx").text(0, 0);
        if (*c.refusal == 0) {
            EXPECT_EQ(why, QString());
            EXPECT_EQ(till->roundTrips() - writing, 1u) << "both writes and COMMIT in one exchange";
            ASSERT_EQ(inserted.size(), 1u);
            EXPECT_EQ(QString::number(inserted[0]), db->exec("SELECT rowid FROM xsmx").text(0, 0));
            EXPECT_TRUE(renamed);
            EXPECT_EQ(lines, QStringLiteral("1"));
            EXPECT_EQ(db->exec("SELECT 商品名称 FROM jxc").text(0, 0), QStringLiteral("铅笔"));
        } else {
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.refusal))) << why.toStdString();
            EXPECT_TRUE(inserted.empty());
            EXPECT_FALSE(renamed);
            EXPECT_EQ(lines, QStringLiteral("0")) << "the line written before the refused write is not kept";
        }
        // The till goes on with its next command.
        run(*till, QStringLiteral("SELECT 1"));
    }
}

// A statement sent while writes wait for the commit sends them first: it
// may rest on them. A refusal then ends the transaction at that statement.
TEST_F(RoundTrips, AStatementAfterWritesThatWaitSendsThemFirst) {
    db->execScript("INSERT INTO jxc (商品编号, 商品名称) VALUES ('P2', '橡皮')");
    const qint64 product = db->exec("SELECT rowid FROM jxc").text(0, 0).toLongLong();
    std::shared_ptr<PgStore> till = PgStore::open(uri());
    const auto count = [&] {
        const std::unique_ptr<Cursor> c = till->prepare(QStringLiteral("SELECT count(*) FROM xsmx"));
        EXPECT_TRUE(c->step());
        return c->cell(0).integer;
    };
    {
        StoreTransaction tx(till);
        run(*till, QStringLiteral("SELECT 1"));
        qint64 key = 0;
        RowWriter(*till, QStringLiteral("xsmx"), {QStringLiteral("商品编号")})
            .insert({0}, {textValue("P2")}, [&](qint64 k) { key = k; });
        EXPECT_EQ(key, 0) << "not yet sent";
        EXPECT_EQ(count(), 1);
        EXPECT_GT(key, 0);
        tx.commit();
    }
    EXPECT_EQ(db->exec("SELECT count(*) FROM xsmx").text(0, 0), QStringLiteral("1"));

    RowStore read;
    read.reset(1);
    read.appendRow(product, {textValue("别的名字")});
    StoreTransaction tx(till);
    run(*till, QStringLiteral("SELECT 1"));
    RowWriter(*till, QStringLiteral("xsmx"), {QStringLiteral("商品编号")}).insert({0}, {textValue("P2")}, {});
    RowWriter(*till, QStringLiteral("jxc"), {QStringLiteral("商品名称")})
        .update(product, {0}, {textValue("铅笔")}, {0}, read, 0, QStringLiteral("没有保存"));
    EXPECT_THROW(count(), ERecordChanged);
    // Nothing more of it goes to the server, nor is committed.
    EXPECT_THROW(count(), EDatabaseError);
    EXPECT_THROW(tx.commit(), EDatabaseError);
    EXPECT_EQ(db->exec("SELECT count(*) FROM xsmx").text(0, 0), QStringLiteral("1"));
}

}  // namespace
}  // namespace servertest
