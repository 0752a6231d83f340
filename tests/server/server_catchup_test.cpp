// A till catching up with another till's commits through the program's own
// queries: a reopen takes in just the rows the change log names, brought by
// the log's read itself up to a bound, and reads the whole table only
// where the log cannot tell (a new connection, a log pruned past what the
// till saw). The rows read are counted with the queries' read hook.
#include "ServerDatabase.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/access/mylib.h"
#include "db/store/Store.h"
#include "db/pg/StoreLink.h"
#include "db/pg/PgStore.h"

#include <QDir>
#include <QFile>
#include <libpq-fe.h>
#include <functional>

namespace servertest {
namespace {

class ServerCatchUp : public ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        makeStore();
        db->execScript("INSERT INTO xsmx (商品编号, 销售数量) SELECT 'P' || g, g FROM generate_series(1, 20) g");
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir.path());
        writeStoreLink(file("data.mdb"), uri());
        // Another address of the same database: a connection of its own, as
        // another till has.
        writeStoreLink(file("other.mdb"), uri() + "?application_name=other_till");
    }
    void TearDown() override {
        TADOQuery::setReadHook({});
        QDir::setCurrent(previous_);
        ServerDatabase::TearDown();
    }

    // A window's query on the books `link` names.
    struct Window {
        TADOConnection conn;
        TADOQuery q{&conn};
        Window(const QString& link, const QString& sql, bool open = true) {
            conn.setConnectionString("Data Source=" + link);
            q.SQL.Add(sql);
            if (open) q.Open();
        }
    };
    Window thisTill(const QString& sql = QStringLiteral("select * from xsmx")) { return {file("data.mdb"), sql}; }

    // Another till adds a product: a change, but none of the sales lines.
    void anotherTillAddsAProduct() {
        Window other(file("other.mdb"), QStringLiteral("select * from jxc"));
        other.q.Append();
        other.q.FieldByName(QStringLiteral("商品编号")).SetAsString(QStringLiteral("X"));
        other.q.Post();
    }

    // The sales lines' rows read while `step` runs; -1 when no read ran at all.
    static int linesReadBy(const std::function<void()>& step) {
        int rows = -1;
        TADOQuery::setReadHook([&](const QString& sql, int n) {
            if (sql.contains(QStringLiteral("xsmx"))) rows = std::max(rows, 0) + n;
        });
        step();
        TADOQuery::setReadHook({});
        return rows;
    }
    static void reopen(TADOQuery& q) {
        q.Close();
        q.Open();
    }

    // Each line as code and quantity, in row key order: the query's and the server's.
    static QStringList lines(TADOQuery& q) {
        QStringList out;
        for (int i = 0; i < q.RecordCount(); ++i)
            out << q.cellText(i, q.fieldIndex(QStringLiteral("商品编号"))) + ':' +
                       q.cellText(i, q.fieldIndex(QStringLiteral("销售数量")));
        return out;
    }
    QStringList serverLines() {
        const pg::Result r = db->exec("SELECT 商品编号, 销售数量 FROM xsmx ORDER BY rowid");
        QStringList out;
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0) + ':' + r.text(i, 1);
        return out;
    }
    int serverCount() { return db->exec("SELECT count(*) FROM xsmx").text(0, 0).toInt(); }

    // Every cell of `mine` as `fresh`, a read of the same rows, holds it.
    static void expectSameCells(TADOQuery& mine, TADOQuery& fresh) {
        ASSERT_EQ(mine.RecordCount(), fresh.RecordCount());
        for (int row = 0; row < fresh.RecordCount(); ++row)
            for (int col = 0; col < fresh.fieldCount(); ++col) {
                SCOPED_TRACE(fresh.cellText(row, col).toStdString());
                EXPECT_EQ(mine.cellIsNull(row, col), fresh.cellIsNull(row, col));
                EXPECT_EQ(mine.cellText(row, col), fresh.cellText(row, col));
                bool mineOk = false, freshOk = false;
                EXPECT_EQ(mine.cellNumber(row, col, &mineOk), fresh.cellNumber(row, col, &freshOk));
                EXPECT_EQ(mineOk, freshOk);
            }
    }

    // The server ends this till's session; its next statement connects again.
    void cutOff(TADOQuery& q) {
        auto* server = dynamic_cast<PgStore*>(q.connection()->handle().get());
        ASSERT_NE(server, nullptr);
        admin->exec("SELECT pg_terminate_backend($1)",
                    pg::Params{QByteArray::number(PQbackendPID(server->connection().get()))});
    }

private:
    QString previous_;
};

// Another till's sale, correction and deletion, each written through the
// program's own query on a connection of its own.
void sell(TADOQuery& q) {
    q.Append();
    q.FieldByName(QStringLiteral("商品编号")).SetAsString(QStringLiteral("P99"));
    q.FieldByName(QStringLiteral("销售数量")).SetAsString(QStringLiteral("7"));
    q.Post();
}
void correct(TADOQuery& q) {
    q.SetRecNo(5);
    q.Edit();
    q.FieldByName(QStringLiteral("销售数量")).SetAsString(QStringLiteral("50"));
    q.Post();
}
void removeLine(TADOQuery& q) {
    q.SetRecNo(3);
    q.Delete();
}

constexpr int kNothingRead = -1;  // as linesReadBy tells it
constexpr int kWholeTable = -2;

TEST_F(ServerCatchUp, AReopenReadsJustTheRowsAnotherTillChangedAndTheWholeTableOnlyWhereTheLogCannotTell) {
    const struct {
        const char* name;
        std::function<void(TADOQuery& other)> otherTill;
        std::function<void(TADOQuery& mine)> between;  // may be empty
        int read;
    } cases[] = {
        // The rows came with the log's read; a row gone is named and did not.
        {"a sale", sell, {}, kNothingRead},
        {"a correction", correct, {}, kNothingRead},
        {"a deletion", removeLine, {}, kNothingRead},
        {"three commits",
         [](TADOQuery& o) {
             sell(o);
             correct(o);
             removeLine(o);
         },
         {},
         kNothingRead},
        {"twenty sales",
         [](TADOQuery& o) {
             for (int i = 0; i < 20; ++i) sell(o);
         },
         {},
         kNothingRead},
        // More entries than the log's read brings rows for (one line sold
        // and then corrected is two): the rows are read by their keys.
        {"10,000 sales, one corrected after",
         [this](TADOQuery&) {
             db->execScript(
                 "INSERT INTO xsmx (商品编号, 销售数量) SELECT 'S' || g, g FROM generate_series(1, 10000) g");
             db->execScript("UPDATE xsmx SET 销售数量 = 3 WHERE rowid = (SELECT max(rowid) FROM xsmx)");
         },
         {},
         10000},
        {"a reconnect in between", sell, [this](TADOQuery& mine) { cutOff(mine); }, kWholeTable},
        {"a log pruned past what this till saw", sell,
         [this](TADOQuery&) { db->execScript("UPDATE jxc_change_pruned SET horizon = pg_current_xact_id()"); },
         kWholeTable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window mine = thisTill();
        Window other(file("other.mdb"), QStringLiteral("select * from xsmx"));
        ASSERT_NE(mine.conn.handle(), other.conn.handle()) << "two tills, two connections";
        // This till has looked since it read its rows.
        reopen(mine.q);
        c.otherTill(other.q);
        if (c.between) c.between(mine.q);
        const int read = linesReadBy([&] { reopen(mine.q); });
        EXPECT_EQ(read, c.read == kWholeTable ? serverCount() : c.read);
        EXPECT_EQ(lines(mine.q), serverLines());
    }
}

// The rows that come with the log's read hold every cell as a read of them
// would: texts with quotes, backslashes, commas, braces, blanks, the word
// NULL and nothing at all, no value, a number past six digits, a date.
TEST_F(ServerCatchUp, RowsThatComeWithTheLogHoldEveryCellAsARead) {
    Window mine = thisTill();
    db->execScript(
        "UPDATE xsmx SET 客户姓名 = 'a \"q\" \\ b,{c} d', 联系电话 = 'NULL', 详细地址 = '', "
        "备注 = NULL, 销售单价 = 0.1234567890123, 销售金额 = -1e21, 销售日期 = '2015-06-30 00:00:00' "
        "WHERE rowid = 4; "
        "INSERT INTO xsmx (商品编号, 商品名称) VALUES ('新', ' 前后有空格 ')");
    EXPECT_EQ(linesReadBy([&] { reopen(mine.q); }), kNothingRead);
    Window fresh(file("other.mdb"), QStringLiteral("select * from xsmx"));
    expectSameCells(mine.q, fresh.q);
}

// A few rows of another table come with the log's read too, each as an
// array of texts; a window on that table takes them without a read, every
// cell as a read of it would hold it.
TEST_F(ServerCatchUp, RowsOfAnotherTableThatComeWithTheLogHoldEveryCellAsARead) {
    Window lines = thisTill();
    Window products = thisTill(QStringLiteral("select * from jxc"));
    db->execScript(
        "INSERT INTO jxc (商品编号, 商品名称, 供货厂商, 供货电话, 备注, 进货单价, 库存金额, 进货日期) VALUES "
        "('a \"q\" \\ b,{c} d', ' 前后有空格 ', 'NULL', '', NULL, 0.1234567890123, -1e21, '2015-06-30 00:00:00')");
    EXPECT_EQ(linesReadBy([&] { reopen(lines.q); }), kNothingRead);
    int productsRead = 0;
    TADOQuery::setReadHook([&](const QString& sql, int) { productsRead += sql.contains(QStringLiteral("jxc")); });
    reopen(products.q);
    TADOQuery::setReadHook({});
    EXPECT_EQ(productsRead, 0);
    Window fresh(file("other.mdb"), QStringLiteral("select * from jxc"));
    expectSameCells(products.q, fresh.q);
}

// Tills that may only read and write the three tables, as the README has
// them set up: the log is written and read for them by its owner's functions.
TEST_F(ServerCatchUp, TillsWithTheRightsOfATillFollowTheLog) {
    const QString till = makeRole();
    db->execScript("GRANT SELECT, INSERT, UPDATE, DELETE ON jxc, xsmx, kcbj, xp, xpmx TO " + till.toUtf8());
    QFile::remove(file("data.mdb"));
    QFile::remove(file("other.mdb"));
    writeStoreLink(file("data.mdb"), "postgresql://" + till + "@/" + name);
    writeStoreLink(file("other.mdb"), "postgresql://" + till + "@/" + name + "?application_name=other_till");
    Window mine = thisTill();
    Window other(file("other.mdb"), QStringLiteral("select * from xsmx"));
    sell(other.q);
    correct(other.q);
    // Both rows came with the log's read: no whole read, nor one by keys.
    EXPECT_EQ(linesReadBy([&] { reopen(mine.q); }), kNothingRead);
    EXPECT_EQ(lines(mine.q), serverLines());
}

TEST_F(ServerCatchUp, NothingChangedElsewhereNothingIsRead) {
    Window mine = thisTill();
    anotherTillAddsAProduct();
    EXPECT_EQ(linesReadBy([&] { reopen(mine.q); }), -1);
    EXPECT_EQ(lines(mine.q), serverLines());
}

// The program's windows share one connection: what one of them writes is
// known row by row, as it wrote it, so no other window reads it again; and
// its entry in the log is never taken for another till's when another
// till's notice makes this one read the log.
TEST_F(ServerCatchUp, ThisProgramsOwnWritesAreKnownWithoutAReadAndNeverTakenForAnotherTills) {
    Window lines1 = thisTill();
    Window sale = thisTill(QStringLiteral("select * from xsmx where 商品编号 = 'none'"));
    ASSERT_EQ(lines1.conn.handle(), sale.conn.handle()) << "one connection per server and process";
    sell(sale.q);
    EXPECT_EQ(linesReadBy([&] { reopen(lines1.q); }), -1);
    EXPECT_EQ(lines(lines1.q), serverLines());
    anotherTillAddsAProduct();
    EXPECT_EQ(linesReadBy([&] { reopen(lines1.q); }), -1);
    EXPECT_EQ(lines(lines1.q), serverLines());
}

// A window that writes some columns of a line it read before another till
// changed other columns: this till's other windows take the line as stored,
// never the writer's older copy of the rest of it.
TEST_F(ServerCatchUp, AWriteOfSomeColumnsLeavesTheOtherWindowsTheRowAsStored) {
    Window writer = thisTill();
    Window viewer = thisTill();
    Window other(file("other.mdb"), QStringLiteral("select * from xsmx"));
    other.q.SetRecNo(3);
    other.q.Edit();
    other.q.FieldByName(QStringLiteral("客户姓名")).SetAsString(QStringLiteral("另一台"));
    other.q.Post();
    writer.q.SetRecNo(3);
    writer.q.Edit();
    writer.q.FieldByName(QStringLiteral("销售数量")).SetAsString(QStringLiteral("33"));
    writer.q.Post();
    viewer.q.CatchUp();
    viewer.q.SetRecNo(3);
    EXPECT_EQ(viewer.q.FieldByName(QStringLiteral("客户姓名")).AsString(), QStringLiteral("另一台"));
    EXPECT_EQ(viewer.q.FieldByName(QStringLiteral("销售数量")).AsString(), QStringLiteral("33"));
}

// The sales detail window's lines, opened deferred at start-up, are not read
// by this till's sale, which goes through them: their first read shows every
// till's lines, this till's own current, and later reads take in only what
// other tills sold since.
TEST_F(ServerCatchUp, ASaleReadsNoDeferredLinesAndTheirFirstReadShowsEveryTillsLines) {
    Window mine(file("data.mdb"), QStringLiteral("select * from xsmx"), false);
    mine.q.OpenDeferred();
    EXPECT_EQ(linesReadBy([&] { sell(mine.q); }), -1);
    Window other(file("other.mdb"), QStringLiteral("select * from xsmx where 商品编号 = 'none'"));
    sell(other.q);
    // Once this till has heard of that sale: its first read is then exact.
    mine.conn.handle()->catchUp();
    int count = 0;
    EXPECT_EQ(linesReadBy([&] { count = mine.q.RecordCount(); }), 22);
    EXPECT_EQ(count, 22);
    EXPECT_EQ(lines(mine.q), serverLines());
    EXPECT_EQ(mine.q.RecNo(), 21);  // this till's own line, as after a sale on rows held
    sell(other.q);
    EXPECT_EQ(linesReadBy([&] { mine.q.CatchUp(); }), kNothingRead) << "the line came with the log's read";
    EXPECT_EQ(mine.q.RecordCount(), 23);
}

// Before a correction: other tills' lines are taken in and the current line
// stays current; when another till changed the current line itself,
// nothing is taken in, so the correction's guard still sees the change.
TEST_F(ServerCatchUp, ACatchUpAroundTheCurrentRowLeavesAChangedCurrentRowAsItWasRead) {
    const struct {
        const char* name;
        std::function<void(TADOQuery& other)> otherTill;
        int read;
        bool sameAsServer;  // the rows equal the server's afterwards
    } cases[] = {
        // The lines came with the log's read.
        {"another line sold", sell, kNothingRead, true},
        {"another line corrected", [](TADOQuery& o) { correct(o); }, kNothingRead, true},
        {"the current line corrected",
         [](TADOQuery& o) {
             o.SetRecNo(10);
             o.Edit();
             o.FieldByName(QStringLiteral("销售数量")).SetAsString(QStringLiteral("70"));
             o.Post();
         },
         kNothingRead, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window mine = thisTill();
        Window other(file("other.mdb"), QStringLiteral("select * from xsmx"));
        mine.q.SetRecNo(10);
        const QString current = lines(mine.q)[9];
        c.otherTill(other.q);
        EXPECT_EQ(linesReadBy([&] { mine.q.CatchUp(true); }), c.read);
        EXPECT_EQ(mine.q.RecNo(), 10);
        EXPECT_EQ(lines(mine.q)[9], current);
        EXPECT_EQ(lines(mine.q) == serverLines(), c.sameAsServer);
    }
}

// The same after a reconnect, where the log cannot tell: the whole table.
TEST_F(ServerCatchUp, DeferredLinesAfterAReconnectAreReadWholeAtCatchUp) {
    Window mine(file("data.mdb"), QStringLiteral("select * from xsmx"), false);
    mine.q.OpenDeferred();
    sell(mine.q);
    ASSERT_EQ(mine.q.RecordCount(), 21);
    Window other(file("other.mdb"), QStringLiteral("select * from xsmx where 商品编号 = 'none'"));
    sell(other.q);
    cutOff(mine.q);
    EXPECT_EQ(linesReadBy([&] { mine.q.CatchUp(); }), 22);
    EXPECT_EQ(lines(mine.q), serverLines());
}

// The log keeps the last 100,000 entries or so: older transactions' entries
// go, and a till that saw the books before them reads whole tables.
// 刷新 after another till's busy hour: the rows the log names come with its
// read, not one statement each, so the wait does not grow with them; and
// the rows shown stay until the new ones are there, never none in between.
TEST_F(ServerCatchUp, ShowingAllAfterManyOtherTillsSalesTakesAFewRoundTripsAndNeverShowsNoRows) {
    for (const int n : {100, 1000}) {
        SCOPED_TRACE(n);
        // A table of n lines, this till's window showing all of them.
        db->exec("INSERT INTO xsmx (商品编号, 销售数量) SELECT 'P' || g, g FROM generate_series(1, $1::int) g",
                 {QByteArray::number(n - serverCount())});
        ASSERT_EQ(serverCount(), n);
        Window mine = thisTill();
        ASSERT_EQ(mine.q.RecordCount(), n);
        // Another till sells n lines, corrects one and deletes one.
        db->exec("INSERT INTO xsmx (商品编号, 销售数量) SELECT 'S' || g, g FROM generate_series(1, $1::int) g",
                 {QByteArray::number(n)});
        db->execScript("UPDATE xsmx SET 销售数量 = 500 WHERE rowid = (SELECT min(rowid) + 4 FROM xsmx)");
        db->execScript("DELETE FROM xsmx WHERE rowid = (SELECT rowid FROM xsmx ORDER BY rowid OFFSET 2 LIMIT 1)");

        std::vector<std::pair<DataSetEvent, int>> told;
        const int listening = mine.q.subscribe([&](DataSetEvent e) { told.emplace_back(e, mine.q.recordCount()); });
        Store& till = *mine.conn.handle();
        const quint64 before = till.roundTrips();
        const int read = linesReadBy([&] { OpenSql(mine.q, QStringLiteral("select * from xsmx")); });
        const quint64 trips = till.roundTrips() - before;
        mine.q.unsubscribe(listening);

        // Reading the log, which brings the rows it names.
        EXPECT_EQ(trips, 1u);
        EXPECT_EQ(read, kNothingRead) << "the lines sold and the one corrected came with the log";
        ASSERT_FALSE(told.empty());
        for (const auto& [event, rows] : told) {
            EXPECT_NE(event, DataSetEvent::Closed);
            EXPECT_EQ(rows, 2 * n - 1);
        }
        EXPECT_EQ(mine.q.RecordCount(), serverCount());
        EXPECT_EQ(lines(mine.q), serverLines());
    }
}

// A read that goes to the server anyway takes the change log's news in its
// own exchange, after a read whose rows came one by one.
TEST_F(ServerCatchUp, AReadSentAnywayReadsTheLogInTheSameExchange) {
    Window mine = thisTill();
    Window other(file("other.mdb"), QStringLiteral("select * from xsmx"));
    sell(other.q);
    Store& till = *mine.conn.handle();
    // An answer after the commit brings its notice with it; the statement
    // is left before its last row, as a look at one row leaves it.
    {
        const std::unique_ptr<Cursor> some = till.prepare(QStringLiteral("SELECT generate_series(1, 3)"));
        ASSERT_TRUE(some->step());
    }
    const quint64 before = till.roundTrips();
    Window look(file("data.mdb"), QStringLiteral("select * from xsmx where 商品编号 = 'P99'"));
    ASSERT_EQ(look.conn.handle().get(), &till) << "one store for the address";
    EXPECT_EQ(look.q.RecordCount(), 1);
    EXPECT_EQ(till.roundTrips() - before, 1u);
    // The log was read: the whole lines catch up with just the line sold,
    // which came with it.
    EXPECT_EQ(linesReadBy([&] { reopen(mine.q); }), kNothingRead);
    EXPECT_EQ(lines(mine.q), serverLines());
}

TEST_F(ServerCatchUp, TheLogIsPrunedAndATillThatFellBehindReadsTheWholeTable) {
    Window mine = thisTill();
    db->execScript("UPDATE xsmx SET 备注 = 'a' WHERE rowid = 1");
    db->execScript("INSERT INTO xsmx (商品编号) SELECT 'Q' FROM generate_series(1, 101000)");
    // Every entry of the last transaction stays; those of the two before it go.
    const pg::Result log = db->exec("SELECT count(*), (SELECT horizon FROM jxc_change_pruned) > '0' FROM jxc_change");
    EXPECT_EQ(log.text(0, 0), QStringLiteral("101000"));
    EXPECT_EQ(log.text(0, 1), QStringLiteral("t"));
    EXPECT_EQ(linesReadBy([&] { reopen(mine.q); }), serverCount());
    EXPECT_EQ(mine.q.RecordCount(), serverCount());
}

}  // namespace
}  // namespace servertest
