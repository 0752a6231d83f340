/*
 * Exercises the query layer against a SQLite file prepared by the store fixture: opening, walking
 * rows, reading numbers and dates as text, editing, appending, deleting and writing back. Each
 * test builds windows that pair a query with its connection, and SetUp fills jxc with five rows,
 * two of them with an empty or null code. Results are checked both in the query and in the store
 * itself through scalar SQL. Tests with two windows on the same rows show a post from stale rows
 * being refused or limited to untouched columns. Later tests cover the statement dialect,
 * parameters, reconnection, connection string parsing and the index a store gets when opened.
 */
#include "TestStore.h"
#include "TestWindow.h"
#include "ShortDateText.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/access/ConnectionString.h"
#include "core/Errors.h"
#include "db/access/Reconnect.h"
#include "db/sqlite/Sqlite.h"
#include "db/access/mylib.h"

#include <QFile>

namespace {

using Window = TestWindow;

class QueryTest : public ::testing::Test {
protected:
    // Three codes contain a 1 for the like tests, one code is empty and one is null, so filters on
    // 商品编号<>'' have rows to leave out; the dates fall on either side of the end of January for the
    // date range case.
    void SetUp() override {
        store.exec(
            QStringLiteral("INSERT INTO jxc (商品编号,商品名称,进货单价,进货数量,进货日期) VALUES "
                           "('1','螺丝',6,10,'2014-01-01 00:00:00'),('10','Pen',1.5,20,'2014-01-31 00:00:00'),"
                           "('21','胶水',2,5,'2014-02-01 00:00:00'),('','空编号',1,1,NULL),(NULL,'无编号',1,1,NULL)"));
    }
    TestStore store;
};

TEST_F(QueryTest, OpensWholeTableInStoreOrderWithHiddenKey) {
    Window w;
    w.q.Open();
    // All five rows count, including the ones with an empty or null code, and the query lands on
    // the first.
    EXPECT_EQ(w.q.RecordCount(), 5);
    EXPECT_EQ(w.q.RecNo(), 1);
    EXPECT_EQ(w.get("商品编号"), "1");
    QStringList expected;
    for (const auto& c : schema::kJxcColumns) expected << QString::fromUtf8(c.name);
    EXPECT_EQ(w.q.GetFieldNames(), expected);  // no row key among them
    // Field indexes follow the kJxcColumns order used just above.
    EXPECT_EQ(w.q.fieldKind(5), FieldKind::DateTime);
    EXPECT_EQ(w.q.fieldKind(6), FieldKind::Number);
}

TEST_F(QueryTest, WalksRowsWithEndTests) {
    Window w;
    w.q.Open();
    QStringList codes;
    // First, then Next until Eof, visits each row once in store order; Eof turns true after Next
    // from the last row without moving off it, as the check after the loop shows.
    for (w.q.First(); !w.q.Eof(); w.q.Next()) codes << w.get("商品名称");
    EXPECT_EQ(codes, (QStringList{"螺丝", "Pen", "胶水", "空编号", "无编号"}));
    EXPECT_EQ(w.q.RecNo(), 5);  // stays on the last row
    w.q.Prior();
    EXPECT_EQ(w.q.RecNo(), 4);
    w.q.SetRecNo(2);
    EXPECT_EQ(w.get("商品名称"), "Pen");
    // Last sets Eof at once, and First sets Bof, so each end test is true on arrival and not only
    // after trying to move past that end.
    w.q.Last();
    EXPECT_TRUE(w.q.Eof());
    w.q.First();
    EXPECT_TRUE(w.q.Bof());
}

TEST_F(QueryTest, EmptyTableOpensWithoutError) {
    store.exec(QStringLiteral("DELETE FROM jxc"));
    Window w;
    w.q.Open();
    // An empty result reports RecNo 0, the same value an unread query gives.
    EXPECT_EQ(w.q.RecordCount(), 0);
    EXPECT_TRUE(w.q.Eof());
    EXPECT_EQ(w.q.RecNo(), 0);
}

TEST_F(QueryTest, NumbersReadBackAsGeneralNumberText) {
    // 0.1 + 0.2 is stored as a double just above 0.3, yet reads back as "0.3"; 1.5e-6 reads back
    // with an upper-case exponent.
    store.exec(QStringLiteral("UPDATE jxc SET 进货金额 = 0.1 + 0.2, 销售利润 = 1.5e-6 WHERE 商品编号='1'"));
    Window w;
    w.q.Open();
    EXPECT_EQ(w.get("进货单价"), "6");
    EXPECT_EQ(w.get("进货金额"), "0.3");
    EXPECT_EQ(w.get("销售利润"), "1.5E-6");
    // A null column reads as empty text, not as "0".
    EXPECT_EQ(w.get("销售数量"), "");  // no value
}

TEST_F(QueryTest, DateTimeReadsAsShortDate) {
    Window w;
    w.q.Open();
    // The expected text comes from the same short-date helper the other date tests use, so it
    // follows the form that helper yields.
    EXPECT_EQ(w.get("进货日期"), shortDate(days::k2014_01_01));
    EXPECT_EQ(w.q.FieldByName("进货日期").AsDateTime(), QDateTime(QDate(2014, 1, 1), QTime(0, 0)));
}

TEST_F(QueryTest, EditAndPostWritesAtOnceAndKeepsValues) {
    Window w;
    w.q.Open();
    // Row 2 holds code '10', which the store checks below use to find it.
    w.q.SetRecNo(2);
    w.q.Edit();
    w.set("商品名称", "钢笔");
    w.set("进货单价", "12.345");
    w.q.Post();
    EXPECT_EQ(w.q.state(), TADOQuery::State::Browse);
    EXPECT_EQ(w.get("商品名称"), "钢笔");
    EXPECT_EQ(w.get("进货单价"), "12.345");
    EXPECT_EQ(store.scalar("SELECT 商品名称 FROM jxc WHERE 商品编号='10'"), "钢笔");
    // typeof reports real, so the typed text "12.345" was stored as a number and not as text.
    EXPECT_EQ(store.scalar("SELECT typeof(进货单价) FROM jxc WHERE 商品编号='10'"), "real");
}

TEST_F(QueryTest, AppendAddsRowAtEndAndMakesItCurrent) {
    Window w;
    w.q.Open();
    w.q.Last();
    // Append puts the new row at the end; after Post it is row 6 and current.
    w.q.Append();
    w.set("商品编号", "99");
    w.q.FieldByName("进货日期").SetAsDateTime(QDateTime(QDate(2020, 5, 6), QTime(0, 0)));
    // Empty text sets the column to null, which quote() reports as NULL below.
    w.set("进货单价", "");
    w.q.Post();
    EXPECT_EQ(w.q.RecordCount(), 6);
    EXPECT_EQ(w.q.RecNo(), 6);
    EXPECT_EQ(w.get("商品编号"), "99");
    // The date reaches the store as 'YYYY-MM-DD hh:mm:ss' text, the same form SetUp uses.
    EXPECT_EQ(store.scalar("SELECT 进货日期 FROM jxc WHERE 商品编号='99'"), "2020-05-06 00:00:00");
    EXPECT_EQ(store.scalar("SELECT quote(进货单价) FROM jxc WHERE 商品编号='99'"), "NULL");
}

TEST_F(QueryTest, EditOnEmptyQueryAppends) {
    // kcbj is emptied so the query opens with no rows; Edit then has no row to change and starts
    // an insert instead.
    store.exec(QStringLiteral("DELETE FROM kcbj"));
    Window w(QStringLiteral("select * from kcbj"));
    w.q.Open();
    w.q.Edit();
    EXPECT_EQ(w.q.state(), TADOQuery::State::Insert);
    w.set("库存报警数", "5");
    w.q.Post();
    // The alarm count is stored as a real, so joined to text in SQLite it shows as "5.0".
    EXPECT_EQ(store.scalar("SELECT count(*) || ':' || 库存报警数 FROM kcbj"), "1:5.0");
}

TEST_F(QueryTest, MovingPostsAChangedRowAndDropsAnUnchangedEdit) {
    Window w;
    w.q.Open();
    w.q.Edit();
    w.set("备注", "改过");
    // Next posts the pending change to the store before moving. The second Edit changes nothing,
    // so the Next after it just returns the query to Browse.
    w.q.Next();
    EXPECT_EQ(store.scalar("SELECT 备注 FROM jxc WHERE 商品编号='1'"), "改过");
    w.q.Edit();
    w.q.Next();
    EXPECT_EQ(w.q.state(), TADOQuery::State::Browse);
    // An appended row with nothing set is discarded by the move, so neither the query nor the
    // store gains a row.
    w.q.Append();
    w.q.Last();  // an untouched appended row is dropped
    EXPECT_EQ(w.q.RecordCount(), 5);
    EXPECT_EQ(store.scalar("SELECT count(*) FROM jxc"), "5");
}

TEST_F(QueryTest, NonNumberIsRefusedAndTheRowIsNeverStoredHalfFilled) {
    Window w;
    w.q.Open();
    w.q.Last();
    w.q.Append();
    w.set("商品编号", "X");
    try {
        // The conversion fails, and the query cancels the whole append and returns to Browse, so
        // the code 'X' already set is dropped as well.
        w.set("进货单价", "12abc");
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "'12abc' is not a valid floating point value for field '进货单价'");
    }
    EXPECT_EQ(w.q.state(), TADOQuery::State::Browse);
    w.q.First();
    // Post in Browse has nothing to write; the counts show that no half-filled row reached the
    // store.
    w.q.Post();
    EXPECT_EQ(store.scalar("SELECT count(*) FROM jxc"), "5");
    EXPECT_EQ(w.q.RecordCount(), 5);
}

TEST_F(QueryTest, CancelAllPendingDropsEveryEdit) {
    // The two queries read different tables and each holds an edit; one static CancelAllPending
    // call must reach both.
    Window a, b(QStringLiteral("select * from kcbj"));
    a.q.Open();
    b.q.Open();
    a.q.Edit();
    a.set("商品名称", "半截");
    b.q.Edit();
    TADOQuery::CancelAllPending();
    EXPECT_EQ(a.q.state(), TADOQuery::State::Browse);
    EXPECT_EQ(b.q.state(), TADOQuery::State::Browse);
    // After the cancel, the row shows its value as read instead of the text that was set.
    EXPECT_EQ(a.get("商品名称"), "螺丝");
}

TEST_F(QueryTest, DeleteRemovesCurrentRowFromStore) {
    Window w;
    w.q.Open();
    w.q.SetRecNo(2);
    // Deleting row 2 ('10') makes the following row '21' current; deleting the last row then moves
    // back, so RecNo is 3 of the 3 rows left.
    w.q.Delete();
    EXPECT_EQ(w.q.RecordCount(), 4);
    EXPECT_EQ(w.get("商品编号"), "21");  // the next row becomes current
    EXPECT_EQ(store.scalar("SELECT count(*) FROM jxc WHERE 商品编号='10'"), "0");
    w.q.Last();
    w.q.Delete();
    EXPECT_EQ(w.q.RecNo(), 3);
}

TEST_F(QueryTest, SnapshotIsolationBetweenConnections) {
    Window writer, reader;
    writer.q.Open();
    reader.q.Open();
    // The reader's rows were read at its own Open and stay as they were until Close and Open read
    // them again.
    writer.q.Edit();
    writer.set("商品名称", "新名");
    writer.q.Post();
    EXPECT_EQ(writer.get("商品名称"), "新名");
    EXPECT_EQ(reader.get("商品名称"), "螺丝");  // until it re-opens
    reader.q.Close();
    reader.q.Open();
    EXPECT_EQ(reader.get("商品名称"), "新名");
}

TEST_F(QueryTest, LostUpdateIsRefusedAndWritesNothing) {
    Window a, b;
    a.q.Open();
    b.q.Open();
    // b changes 商品名称 after a has read the row, so a still holds the old name.
    b.q.Edit();
    b.set("商品名称", "B改");
    b.q.Post();

    a.q.Edit();
    a.set("商品名称", "A改");
    a.set("备注", "A");
    // a's post is refused as a whole because 商品名称 changed in the store since a read it; 备注 is not
    // written either, as the check below shows.
    EXPECT_THROW(a.q.Post(), EDatabaseError);
    EXPECT_EQ(a.q.state(), TADOQuery::State::Browse);
    EXPECT_EQ(store.scalar("SELECT 商品名称 || '/' || ifnull(备注,'') FROM jxc WHERE 商品编号='1'"), "B改/");

    // A column the other connection did not touch can still be written.
    a.q.Edit();
    a.set("备注", "A");
    // Only 备注 is written now, and no other connection changed it, so the post goes through beside
    // b's name.
    a.q.Post();
    EXPECT_EQ(store.scalar("SELECT 商品名称 || '/' || 备注 FROM jxc WHERE 商品编号='1'"), "B改/A");
}

TEST_F(QueryTest, PostOnRowDeletedElsewhereFails) {
    Window a;
    a.q.Open();
    // The row is deleted directly in the store after a has read it, so a still shows it.
    store.exec(QStringLiteral("DELETE FROM jxc WHERE 商品编号='1'"));
    a.q.Edit();
    a.set("商品名称", "x");
    try {
        a.q.Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        // The error names the deletion, and the count below shows nothing was written back.
        EXPECT_TRUE(e.message().contains("删除"));
    }
    EXPECT_EQ(store.scalar("SELECT count(*) FROM jxc"), "4");
}

TEST_F(QueryTest, ListenersHearOpenMovePostDeleteClose) {
    Window w;
    std::vector<DataSetEvent> seen;
    // The listener runs for each event; the test checks only that each kind was heard at least
    // once, not their order or count.
    w.q.subscribe([&](DataSetEvent e) { seen.push_back(e); });
    w.q.Open();
    w.q.Next();
    w.q.Edit();
    w.set("备注", "r");
    w.q.Post();
    w.q.Delete();
    w.q.Close();
    auto has = [&](DataSetEvent e) { return std::find(seen.begin(), seen.end(), e) != seen.end(); };
    for (auto e :
         {DataSetEvent::Opened, DataSetEvent::Moved, DataSetEvent::Posted, DataSetEvent::Deleted, DataSetEvent::Closed})
        EXPECT_TRUE(has(e));
}

TEST_F(QueryTest, TransactionRollbackUndoesStoreAndSnapshots) {
    Window products, lines(QStringLiteral("select * from xsmx"));
    products.q.Open();
    lines.q.Open();
    ASSERT_EQ(products.conn.handle(), lines.conn.handle());  // one handle per file
    {
        // tx is destroyed at the end of the block without a commit, so the work rolls back. The
        // queries' held rows must follow: lines shows 0 rows, products 5, and 销售数量 is empty again.
        StoreTransaction tx(products.conn.handle());
        lines.q.Append();
        lines.set("商品编号", "1");
        lines.q.Post();
        products.q.Edit();
        products.set("销售数量", "3");
        products.q.Post();
        products.q.Next();
        products.q.Delete();
    }  // not committed
    EXPECT_EQ(lines.q.RecordCount(), 0);
    EXPECT_EQ(products.q.RecordCount(), 5);
    products.q.First();
    EXPECT_EQ(products.get("销售数量"), "");
    EXPECT_EQ(store.scalar("SELECT count(*) FROM xsmx"), "0");
    EXPECT_EQ(store.scalar("SELECT count(*) FROM jxc"), "5");
}

TEST_F(QueryTest, TransactionCommitKeepsBoth) {
    Window products, lines(QStringLiteral("select * from xsmx"));
    products.q.Open();
    lines.q.Open();
    StoreTransaction tx(products.conn.handle());
    lines.q.Append();
    lines.set("商品编号", "1");
    lines.q.Post();
    products.q.Edit();
    products.set("销售数量", "3");
    products.q.Post();
    // The commit comes before tx leaves scope, so both writes stay; 销售数量 reads "3.0" because it is
    // stored as a real.
    tx.commit();
    EXPECT_EQ(store.scalar("SELECT count(*) FROM xsmx"), "1");
    EXPECT_EQ(store.scalar("SELECT 销售数量 FROM jxc WHERE 商品编号='1'"), "3.0");
}

// Reading the current row again: what another program did to it since the
// query read it shows, listeners hear it with the row's previous figures (a
// grid's sums follow), the rows are no longer taken for the store's exact
// contents, and a rollback afterwards keeps the row as it was read again.
struct ResyncCase {
    const char* name;
    const char* other;  // another program, after the query read the row
    // What Resync must return: false once the row is gone from the store.
    bool found;
    const char* figures;  // 进货数量 of the current row, and the rows held
    DataSetEvent heard;   // what listeners hear (Moved: nothing)
};
// Lets gtest name a failing case by its name.
void PrintTo(const ResyncCase& c, std::ostream* os) { *os << c.name; }

class Resync : public QueryTest, public ::testing::WithParamInterface<ResyncCase> {};

TEST_P(Resync, TheCurrentRowAsItIsStoredNow) {
    const ResyncCase& c = GetParam();
    Window w;
    w.q.Open();
    w.q.Next();  // 'Pen', 20 bought
    // The content key is non-empty only while the held rows count as the store's exact contents; a
    // changed or deleted row must empty it.
    const QString exactKey = w.q.contentKey();
    ASSERT_FALSE(exactKey.isEmpty());
    // An empty statement means no outside change.
    if (*c.other) store.exec(QString::fromUtf8(c.other));
    std::vector<DataSetEvent> heard;
    double previous = -1;
    // previousNumber is read inside the listener, while the event is being heard, and must still
    // give the row's figure from before the re-read (20).
    w.q.subscribe([&](DataSetEvent e) {
        heard.push_back(e);
        if (e == DataSetEvent::Posted || e == DataSetEvent::Deleted)
            previous = w.q.previousNumber(w.q.fieldIndex(QStringLiteral("进货数量")));
    });
    {
        // The transaction rolls back at the end of the block, and the re-read must survive it.
        StoreTransaction tx(w.conn.handle());
        EXPECT_EQ(w.q.Resync(), c.found);
    }  // rolled back: nothing of the re-read is undone
    // Worked: Unchanged gives "20/5", ChangedElsewhere "25/5"; DeletedElsewhere drops Pen, so 胶水
    // with 5 bought becomes current among 4 rows: "5/4".
    EXPECT_EQ(w.get("进货数量") + '/' + QString::number(w.q.RecordCount()), c.figures);
    if (c.heard == DataSetEvent::Moved) {
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(w.q.contentKey(), exactKey) << "an unchanged row leaves the rows exact";
    } else {
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0], c.heard);
        EXPECT_EQ(previous, 20);
        EXPECT_TRUE(w.q.contentKey().isEmpty());
    }
    EXPECT_EQ(w.q.state(), TADOQuery::State::Browse);
}

INSTANTIATE_TEST_SUITE_P(Rows, Resync,
                         ::testing::Values(ResyncCase{"Unchanged", "", true, "20/5", DataSetEvent::Moved},
                                           ResyncCase{"ChangedElsewhere",
                                                      "UPDATE jxc SET 进货数量 = 25 WHERE 商品名称 = 'Pen'", true,
                                                      "25/5", DataSetEvent::Posted},
                                           ResyncCase{"DeletedElsewhere", "DELETE FROM jxc WHERE 商品名称 = 'Pen'",
                                                      false, "5/4", DataSetEvent::Deleted}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryTest, ResyncIsRefusedWhileARowIsInEditing) {
    Window w;
    w.q.Open();
    w.q.Edit();
    w.set("备注", "r");
    // Resync is refused while a row is being edited, and the edited value is kept.
    EXPECT_THROW(w.q.Resync(), EDatabaseError);
    EXPECT_EQ(w.get("备注"), "r");
}

// ---- statements ----

struct StatementCase {
    const char* name;
    QString sql;
    QStringList names;  // 商品名称 of the rows found, in order
};

TEST_F(QueryTest, DialectStatementsSelectTheExpectedRows) {
    const QString d1 = shortDate(days::k2014_01_01);
    const QString d31 = shortDate(days::k2014_01_31);
    // Like ignores ASCII case ('%pEN%' finds Pen), _ matches one character ('_0' matches only
    // '10'), double quotes quote strings, and #date# literals parse with a line break inside
    // between. The range 1 to 31 January takes 螺丝 and Pen, leaving out 胶水 on 1 February; order by
    // price gives 1.5, 2, 6.
    const StatementCase cases[] = {
        {"substring", "select * from jxc where 商品编号<>'' and 商品编号 like '%1%'", {"螺丝", "Pen", "胶水"}},
        {"not empty", "select * from jxc where 商品编号<>''", {"螺丝", "Pen", "胶水"}},
        {"ascii case", "select * from jxc where 商品编号<>'' and 商品名称 like '%pEN%'", {"Pen"}},
        {"underscore", "select * from jxc where 商品编号 like '_0'", {"Pen"}},
        {"double quotes", "select * from jxc where 商品编号 like \"%2%\"", {"胶水"}},
        {"date range", "select * from jxc where [进货日期] between #" + d1 + "# \nand #" + d31 + "#", {"螺丝", "Pen"}},
        {"order by", "select * from jxc where 商品编号<>'' order by 进货单价", {"Pen", "胶水", "螺丝"}},
    };
    for (const auto& c : cases) {
        Window w(c.sql);
        w.q.Open();
        QStringList got;
        for (w.q.First(); !w.q.Eof(); w.q.Next()) got << w.get("商品名称");
        EXPECT_EQ(got, c.names) << c.name;
    }
}

TEST_F(QueryTest, GroupingByDayMonthYear) {
    store.exec(
        QStringLiteral("INSERT INTO xsmx (商品编号,销售日期,销售金额) VALUES ('1','2014-01-08 00:00:00',10),"
                       "('1','2014-01-08 00:00:00',2.5),('1','2014-01-09 00:00:00',1),('1','2014-03-01 00:00:00',4),"
                       "('1','2015-03-01 00:00:00',100)"));
    // Worked: the 2014 rows group by month into January 10 + 2.5 + 1 = 13.5 and March 4, and the
    // 2015 row is left out, so there are 2 rows and the first month is 1.
    Window w(QStringLiteral(
        "select month([销售日期]) as 销售日期,sum(销售金额) as 销售金额 from xsmx where year([销售日期])=2014 "
        "group by month([销售日期]) order by month([销售日期])"));
    w.q.Open();
    ASSERT_EQ(w.q.RecordCount(), 2);
    EXPECT_EQ(w.get("销售日期"), "1");
    EXPECT_EQ(w.get("销售金额"), "13.5");
    EXPECT_EQ(w.q.fieldKind(0), FieldKind::Number);
    EXPECT_THROW(w.q.Edit(), EDatabaseError);  // a computed result is read-only

    Window d(
        QStringLiteral("select day([销售日期]) as 日 from xsmx where month([销售日期])=3 and year([销售日期])=2015"));
    d.q.Open();
    EXPECT_EQ(d.get("日"), "1");
}

TEST_F(QueryTest, ParametersAreBoundNeverPasted) {
    // The code holds a single quote, and the bound pattern '%'%' matches it as data and is never
    // read as SQL.
    store.exec(QStringLiteral("INSERT INTO jxc (商品编号,商品名称) VALUES ('O''Brien','引号')"));
    Window w(QStringLiteral("select * from jxc where 商品编号 like :code"));
    w.q.setParameter(QStringLiteral("code"), QStringLiteral("%'%"));
    w.q.Open();
    ASSERT_EQ(w.q.RecordCount(), 1);
    EXPECT_EQ(w.get("商品名称"), "引号");
    Window missing(QStringLiteral("select * from jxc where 商品编号 = :nothing"));
    // A named parameter with no value set makes Open fail.
    EXPECT_THROW(missing.q.Open(), EDatabaseError);
}

TEST_F(QueryTest, OpenSqlReplacesStatementAndFailureLeavesQueryClosed) {
    Window w;
    w.q.Open();
    // OpenSql replaces the statement rather than adding to it, so SQL holds one line.
    OpenSql(w.q, QStringLiteral("select * from jxc where 商品编号='21'"));
    EXPECT_EQ(w.q.RecordCount(), 1);
    EXPECT_EQ(w.q.SQL.Count(), 1);
    // The unbalanced quote makes the statement fail; the query is left closed with no rows and
    // does not keep its earlier result.
    EXPECT_THROW(OpenSql(w.q, QStringLiteral("select * from jxc where 商品编号 like '%'%'")), EDatabaseError);
    EXPECT_FALSE(w.q.Active());
    EXPECT_EQ(w.q.RecordCount(), 0);
}

TEST_F(QueryTest, ReconnectPutsWholeTablesBackFromTheCurrentDirectory) {
    TADOConnection conn;
    conn.setConnectionString(connstr::shortForm());
    TADOQuery q1(&conn), q2(&conn);
    q1.SQL.Add(QStringLiteral("select * from jxc where 商品编号='21'"));
    q1.Open();
    // Reconnect reopens the shared connection and gives each query the statement passed with it,
    // so q1 goes back to all five rows at row 1 and q2 finds kcbj's one row.
    Reconnect(conn, q1, QStringLiteral("select * from jxc"), q2, QStringLiteral("select * from kcbj"));
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(q1.RecordCount(), 5);
    EXPECT_EQ(q1.RecNo(), 1);
    EXPECT_EQ(q2.RecordCount(), 1);
    // The short form's data source is resolved against the current directory, which is the test
    // store's folder.
    EXPECT_TRUE(conn.connectionString().endsWith("\\data.mdb;Persist Security Info=True"));
    EXPECT_EQ(conn.fileName(), store.path());
}

TEST_F(QueryTest, ClosingTheConnectionClosesItsQueries) {
    Window w;
    w.q.Open();
    // Closing the connection closes its queries, and opening a query later opens the connection
    // again.
    w.conn.Close();
    EXPECT_FALSE(w.q.Active());
    w.q.Open();  // opening a query opens its connection
    EXPECT_TRUE(w.conn.Connected());
}

// ---- connections ----

TEST(ConnectionTest, ParsesTheThreeFormsAndResolvesDataSource) {
    // Each of the three forms parses to the same provider and password; the long form also carries
    // a Share Deny None mode and an extended properties key that reads as empty.
    for (const QString& cs : {connstr::shortForm(), connstr::longForm(), connstr::runtimeForm("/shop")}) {
        const auto props = connstr::parse(cs);
        EXPECT_EQ(props.value("provider"), "Microsoft.Jet.OLEDB.4.0") << cs.toStdString();
        EXPECT_EQ(props.value("jet oledb:database password"), "360418527093");
    }
    EXPECT_EQ(connstr::parse(connstr::longForm()).value("mode"), "Share Deny None");
    EXPECT_EQ(connstr::parse(connstr::longForm()).value("extended properties"), "");
    // The short form resolves against the directory passed; the runtime form keeps its own folder
    // and ignores the one passed.
    EXPECT_EQ(connstr::dataSourcePath(connstr::shortForm(), "/shop"), "/shop/data.mdb");
    EXPECT_EQ(connstr::dataSourcePath(connstr::runtimeForm("/shop/a"), "/elsewhere"), "/shop/a/data.mdb");
}

TEST(ConnectionTest, BadFilesFailWithTheFileNamedAndNothingCreated) {
    TestStore folder(false);
    TADOConnection conn;
    conn.setConnectionString(connstr::shortForm());
    struct Case {
        const char* name;
        QByteArray content;  // empty name: no file at all
        bool create;
    } cases[] = {{"missing", "", false},
                 {"empty", "", true},
                 {"text", "这不是数据库\n hello world, not SQLite at all...", true}};
    // Worked: "missing" leaves no file, and Open must not create one; "empty" writes an empty
    // file, "text" writes its text 100 times over. Open refuses each with an error that names the
    // path, and created files stay.
    for (const auto& c : cases) {
        QFile::remove(folder.path());
        if (c.create) {
            QFile f(folder.path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content.repeated(100));
        }
        try {
            conn.Open();
            FAIL() << c.name;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(folder.path())) << c.name << ": " << e.what();
        }
        EXPECT_EQ(QFile::exists(folder.path()), c.create) << c.name;
        EXPECT_FALSE(conn.Connected());
    }
}

}  // namespace

namespace {

TEST(StoreOpen, AStoreWithTheOlderDateIndexOrNoneGetsTheDateAndAmountIndexWhenOpened) {
    // Whether the store had the older single-column date index or none, opening a query on xsmx
    // must leave only xsmx_date_amount among the names starting xsmx_date.
    for (const bool older : {true, false}) {
        TestStore store;
        store.exec(QStringLiteral("DROP INDEX xsmx_date_amount"));
        if (older) store.exec(QStringLiteral("CREATE INDEX xsmx_date ON xsmx(\"销售日期\")"));
        {
            Window w(QStringLiteral("select * from xsmx"));
            w.q.Open();
        }
        EXPECT_EQ(store.scalar("SELECT group_concat(name) FROM sqlite_master WHERE type='index' AND tbl_name='xsmx' "
                               "AND name LIKE 'xsmx_date%'"),
                  "xsmx_date_amount")
            << older;
    }
}

}  // namespace
