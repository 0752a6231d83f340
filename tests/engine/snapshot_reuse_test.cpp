// A window that opens a statement again (the reconnect sequence, 刷新) gets
// the rows already in memory when nothing but this program's own writes
// changed the table since: those rows are read again one by one, and the
// result equals a whole fresh read. Anything another connection wrote makes
// the whole table be read again.
#include "TestStore.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/access/ConnectionString.h"
#include "core/Errors.h"
#include "db/sqlite/Sqlite.h"

#include <functional>
#include <memory>
#include <new>
#include <optional>

namespace {

const QString kWhole = QStringLiteral("select * from jxc");

struct Window {
    TADOConnection conn;
    TADOQuery q{&conn};
    explicit Window(const QString& sql = kWhole) {
        conn.setConnectionString(connstr::shortForm());
        q.SQL.Add(sql);
    }
    void append(const QString& code, const QString& name = {}) {
        q.Append();
        q.FieldByName(QStringLiteral("商品编号")).SetAsString(code);
        if (!name.isEmpty()) q.FieldByName(QStringLiteral("商品名称")).SetAsString(name);
        q.Post();
    }
    void rename(int recNo, const QString& name) {
        q.SetRecNo(recNo);
        q.Edit();
        q.FieldByName(QStringLiteral("商品名称")).SetAsString(name);
        q.Post();
    }
    // As the windows reconnect: the connection and its queries closed, then opened.
    void reopen() {
        conn.Close();
        q.Open();
    }
};

// Every cell of every row, nulls told apart from empty texts.
QStringList dump(TADOQuery& q) {
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << (q.cellIsNull(r, c) ? QStringLiteral("<null>") : q.cellText(r, c));
        out << cells.join('|');
    }
    return out;
}

// The statements read while it lives, with their row counts.
struct ReadLog {
    std::vector<std::pair<QString, int>> reads;
    ReadLog() {
        TADOQuery::setReadHook([this](const QString& sql, int rows) { reads.emplace_back(sql, rows); });
    }
    ~ReadLog() { TADOQuery::setReadHook({}); }
    int wholeReads() const {
        int n = 0;
        for (const auto& r : reads)
            if (r.first == kWhole) ++n;
        return n;
    }
    // Rows read again by their keys: one by one, or many keys to a statement.
    int rowsReadByKey() const {
        int n = 0;
        for (const auto& r : reads)
            if (r.first.contains(QStringLiteral("rowid=?1")) || r.first.contains(QStringLiteral("WHERE rowid IN (")) ||
                r.first.contains(QStringLiteral("WHERE rowid = ANY(")))
                n += r.second;
        return n;
    }
};

// What a read that shares nothing shows: a statement of its own.
QStringList freshRead() {
    ReadLog log;
    Window fresh(QStringLiteral("select * from jxc where 1 = 1"));
    fresh.q.Open();
    EXPECT_EQ(log.reads.size(), 1u);
    return dump(fresh.q);
}

class SnapshotReuse : public ::testing::Test {
protected:
    void SetUp() override {
        store.exec(
            QStringLiteral("INSERT INTO jxc (商品编号, 商品名称, 进货数量) VALUES "
                           "('1','甲',5),('2','乙',6),('3','丙',7),('4','丁',8)"));
        // The program's other windows, whose connections stay open while one reconnects.
        others.setConnectionString(connstr::shortForm());
        others.Open();
    }
    TestStore store;
    TADOConnection others;
};

struct OwnWriteCase {
    const char* name;
    std::function<void(Window& a)> write;
    int rowsWritten;  // what the reopen takes in again, row by row
    bool sameRows;    // the rows before the reopen are named as those after it
    // Rows named otherwise tell what changed since the rows named before, so
    // that a grid's sums follow; without a name before, nothing can be told.
    bool changesTold = false;
    // Of those, the rows read from the store: a row this program added, or
    // wrote whole or while it held the row as read again, is known as it
    // wrote it, unless its write was rolled back.
    int rowsRead = 0;
    // On a server, when that differs: a write inside a transaction waits to
    // go with the commit, and one rolled back before was never sent.
    int rowsReadOnServer = -1;
};

TEST_F(SnapshotReuse, AReopenAfterThisProgramsWritesEqualsAFreshReadWithoutReadingTheTable) {
    const OwnWriteCase cases[] = {
        {"nothing", [](Window&) {}, 0, true},
        {"append", [](Window& a) { a.append("5", "戊"); }, 1, true},
        {"edit", [](Window& a) { a.rename(2, "乙乙"); }, 1, true, false, 1},
        {"edit of a row read again and held",
         [](Window& a) {
             StoreTransaction tx(a.conn.handle());
             a.q.SetRecNo(2);
             ASSERT_TRUE(a.q.Resync());
             a.rename(2, "乙乙");
             tx.commit();
         },
         1, true},
        {"delete",
         [](Window& a) {
             a.q.SetRecNo(3);
             a.q.Delete();
         },
         0, true},
        {"edit, append, delete the appended row",
         [](Window& a) {
             a.rename(1, "甲甲");
             a.append("5");
             a.q.Last();
             a.q.Delete();
         },
         1, true, false, 1},
        {"a value the column turns into another",
         [](Window& a) {
             a.q.SetRecNo(1);
             a.q.Edit();
             a.q.FieldByName(QStringLiteral("进货数量")).SetAsString(QStringLiteral("2.50"));
             a.q.Post();
         },
         1, true, false, 1},
        {"rolled back append and edit",
         [](Window& a) {
             StoreTransaction tx(a.conn.handle());
             a.append("5");
             a.rename(4, "丁丁");
         },
         1, false, false, 1, 0},  // a rollback leaves no rows named to tell changes from
        {"write refused as stale",
         [](Window& a) {
             Window b;
             b.q.Open();
             b.rename(2, "别的窗口");
             EXPECT_THROW(a.rename(2, "乙乙"), EDatabaseError);
         },
         1, false, true, 1},
        {"another window's write to a product it selected",
         [](Window&) {
             Window one(QStringLiteral("select * from jxc where 商品编号 = :code"));
             one.q.setParameter(QStringLiteral("code"), QStringLiteral("3"));
             one.q.Open();
             one.rename(1, "丙丙");
             one.q.Edit();
             one.q.FieldByName(QStringLiteral("进货数量")).SetAsString(QStringLiteral("17"));
             one.q.Post();
         },
         1, false, true, 1},
        {"a committed sale over two tables",
         [](Window& a) {
             Window lines(QStringLiteral("select * from xsmx"));
             lines.q.Open();
             StoreTransaction tx(a.conn.handle());
             lines.append("1");
             a.rename(1, "卖出");
             tx.commit();
         },
         1, true, false, 1},
    };
    for (const OwnWriteCase& c : cases) {
        store.exec(
            QStringLiteral("DELETE FROM xsmx; DELETE FROM jxc; INSERT INTO jxc (商品编号, 商品名称, 进货数量) "
                           "VALUES ('1','甲',5),('2','乙',6),('3','丙',7),('4','丁',8)"));
        Window a;
        // Once this program has heard of the rows just put there.
        a.conn.handle()->catchUp();
        a.q.Open();
        c.write(a);
        const QString rowsBefore = a.q.contentKey();
        const int quantity = a.q.fieldIndex(QStringLiteral("进货数量"));
        const auto total = [&] {
            double sum = 0;
            for (int r = 0; r < a.q.RecordCount(); ++r) sum += a.q.cellNumber(r, quantity);
            return sum;
        };
        const double totalBefore = total();
        ReadLog log;
        a.reopen();
        EXPECT_FALSE(a.q.contentKey().isEmpty()) << c.name;
        EXPECT_EQ(a.q.contentKey() == rowsBefore, c.sameRows) << c.name;
        EXPECT_EQ(rowsBefore.isEmpty(), !c.sameRows && !c.changesTold) << c.name;
        if (!c.sameRows && !c.changesTold) EXPECT_EQ(a.q.changesSince(rowsBefore), nullptr) << c.name;
        if (c.changesTold) {
            ASSERT_FALSE(c.sameRows) << c.name;
            const std::vector<ChangedRow>* changes = a.q.changesSince(rowsBefore);
            ASSERT_NE(changes, nullptr) << c.name;
            EXPECT_EQ(changes->size(), size_t(c.rowsWritten)) << c.name;
            double followed = totalBefore;
            for (const ChangedRow& row : *changes) {
                if (!row.before.empty()) followed -= row.before[size_t(quantity)].value_or(0);
                if (!row.after.empty()) followed += row.after[size_t(quantity)].value_or(0);
            }
            EXPECT_EQ(followed, total()) << c.name;
            EXPECT_EQ(a.q.changesSince(QStringLiteral("other rows")), nullptr) << c.name;
        }
        EXPECT_EQ(log.wholeReads(), 0) << c.name;
        EXPECT_EQ(log.rowsReadByKey(),
                  testserver::active() && c.rowsReadOnServer >= 0 ? c.rowsReadOnServer : c.rowsRead)
            << c.name;
        EXPECT_EQ(dump(a.q), freshRead()) << c.name;
        // And again with nothing between: nothing is read at all.
        ReadLog again;
        a.reopen();
        EXPECT_TRUE(again.reads.empty()) << c.name;
        EXPECT_EQ(dump(a.q), freshRead()) << c.name;
    }
}

// On a file another program's write is not known row by row: the whole
// table is read again. A server's change log names the rows another till
// wrote, and its read brings a few of them along: only the rest (and this
// program's own) are read again.
TEST_F(SnapshotReuse, AWriteByAnotherConnectionMakesTheNextReopenReadTheWholeTableOrOnAServerTheRowsItWrote) {
    const struct {
        const char* name;
        const char* sql;
        int readOnServer;  // row by row: the rows found of those read again
    } writes[] = {
        // The other's row came with the log's read.
        {"update", "UPDATE jxc SET 商品名称='外面' WHERE 商品编号='2'", 1},
        {"insert", "INSERT INTO jxc (商品编号) VALUES ('9')", 1},
        {"delete", "DELETE FROM jxc WHERE 商品编号='1'", 0},
        {"a table the query does not read", "INSERT INTO xsmx (商品编号) VALUES ('x')", 1},
    };
    for (const auto& w : writes) {
        Window a;
        a.q.Open();
        a.rename(1, "自己");  // own writes first: the other write still counts
        store.exec(QString::fromUtf8(w.sql));
        ReadLog log;
        a.reopen();
        if (testserver::active()) {
            EXPECT_EQ(log.wholeReads(), 0) << w.name;
            EXPECT_EQ(log.rowsReadByKey(), w.readOnServer) << w.name;
        } else {
            EXPECT_EQ(log.wholeReads(), 1) << w.name;
        }
        EXPECT_EQ(dump(a.q), freshRead()) << w.name;
    }
}

// A query that looked up one product and is then set to the whole table
// (the sales detail window's lookup, before its reconnect) still holds the
// value of its lookup: the statement names no such value, so it takes the
// rows another window holds instead of reading the table again.
TEST_F(SnapshotReuse, AValueLeftFromAnEarlierStatementKeepsNoRowsFromBeingShared) {
    Window a;
    a.q.Open();
    Window b(QStringLiteral("select * from jxc where 商品编号 = :code"));
    b.q.setParameter(QStringLiteral(":code"), QStringLiteral("2"));
    b.q.Open();
    ASSERT_EQ(b.q.RecordCount(), 1);
    b.q.Close();
    b.q.SQL.Clear();
    b.q.SQL.Add(kWhole);
    ReadLog log;
    b.q.Open();
    EXPECT_TRUE(log.reads.empty());
    EXPECT_EQ(dump(b.q), dump(a.q));
    // A statement that names the value is still told apart by it.
    Window c(QStringLiteral("select * from jxc where 商品编号 = :code"));
    c.q.setParameter(QStringLiteral(":code"), QStringLiteral("3"));
    c.q.Open();
    ASSERT_EQ(c.q.RecordCount(), 1);
    EXPECT_EQ(c.q.FieldByName(QStringLiteral("商品编号")).AsString(), QStringLiteral("3"));
}

TEST_F(SnapshotReuse, OtherWindowsKeepTheirSnapshotUntilTheyReadAgain) {
    Window a, b;
    a.q.Open();
    b.q.Open();
    const QStringList before = dump(b.q);
    a.rename(1, "新名");
    a.append("5");
    EXPECT_EQ(dump(b.q), before);
    ReadLog log;
    b.reopen();
    EXPECT_EQ(log.wholeReads(), 0);
    EXPECT_EQ(dump(b.q), freshRead());
    EXPECT_EQ(dump(b.q), dump(a.q));
}

TEST_F(SnapshotReuse, ASnapshotReadWithAWhereIsNotReusedAfterAWrite) {
    Window a(QStringLiteral("select * from jxc where 商品名称 <> '乙'"));
    a.q.Open();
    ASSERT_EQ(a.q.RecordCount(), 3);
    a.rename(1, "乙");  // no longer passes the statement's condition
    ReadLog log;
    a.reopen();
    EXPECT_EQ(log.reads.size(), 1u);
    EXPECT_EQ(a.q.RecordCount(), 2);
}

// An undo step of a query that is gone leaves alone a new query that took
// its place in memory.
TEST_F(SnapshotReuse, AnUndoStepDoesNotReachANewQueryAtTheOldOnesAddress) {
    alignas(Window) unsigned char place[sizeof(Window)];
    Window keeper;
    keeper.q.Open();
    std::optional<StoreTransaction> tx(std::in_place, keeper.conn.handle());
    auto* first = new (place) Window;
    first->q.Open();
    first->append("5");
    first->~Window();
    auto* second = new (place) Window;
    second->q.Open();
    ASSERT_EQ(second->q.RecordCount(), 5);  // read inside the transaction
    tx.reset();                             // rolled back
    // Its snapshot is the one it read; the rollback did not edit it.
    EXPECT_EQ(second->q.RecordCount(), 5);
    second->~Window();
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM jxc")), "4");
}

}  // namespace
