// Receipts kept in the books: a receipt keeps its lines as printed, a key
// taken again never joins an old receipt, numbers rise, and a store made
// before receipts gets their tables when opened.
#include "TestStore.h"

#include "core/Errors.h"
#include "db/access/ADOConnection.h"
#include "db/access/ConnectionString.h"
#include "db/rules/ReceiptBook.h"
#include "db/sqlite/FileCheck.h"
#include "db/sqlite/Sqlite.h"
#include "db/store/Store.h"

using receiptbook::SoldLine;

namespace {

const QDate kDay(2026, 12, 14);
const QDateTime kTime(kDay, QTime(9, 30, 5));

class ReceiptBook : public ::testing::Test {
protected:
    void SetUp() override {
        store.exec(
            QStringLiteral("INSERT INTO xsmx (rowid,商品编号,商品名称,销售日期,销售单价,销售数量,销售金额) VALUES "
                           "(1,'P1','可口可乐 330ml','2026-12-14 00:00:00',3.5,2,7),"
                           "(2,'P2','农夫山泉','2026-12-14 00:00:00',2,1,1.8),"
                           "(3,'P3','面包','2026-12-13 00:00:00',6,1,6)"));
        conn.setConnectionString(connstr::shortForm());
    }
    std::shared_ptr<Store> handle() { return conn.handle(); }

    TestStore store;
    TADOConnection conn;
};

std::vector<QString> names(const receiptbook::KeptReceipt& r) {
    std::vector<QString> out;
    for (const auto& l : r.lines)
        out.push_back(l.name + " " + QString::number(l.quantity.value_or(-1)) + "×" +
                      QString::number(l.price.value_or(-1)) + "=" + QString::number(l.amount.value_or(-1)));
    return out;
}

TEST_F(ReceiptBook, AReceiptKeepsItsLinesAsPrintedAfterACorrectionAndADeletion) {
    const qint64 n = receiptbook::makeReceipt(handle(), "一号台", kTime, {{1, "P1", kDay}, {2, "P2", kDay}});
    ASSERT_GT(n, 0);
    const std::vector<QString> printed{"可口可乐 330ml 2×3.5=7", "农夫山泉 1×2=1.8"};
    auto first = receiptbook::readReceipt(*handle(), n);
    ASSERT_TRUE(first);
    EXPECT_EQ(names(*first), printed);
    EXPECT_EQ(first->till, "一号台");
    EXPECT_EQ(first->time, kTime);
    EXPECT_EQ(first->printed, 0);

    store.exec(QStringLiteral(
        "UPDATE xsmx SET 销售数量 = 5, 销售金额 = 17.5 WHERE rowid = 1; DELETE FROM xsmx WHERE rowid = 2"));
    const auto again = receiptbook::readReceipt(*handle(), n);
    ASSERT_TRUE(again);
    EXPECT_EQ(names(*again), printed);
    EXPECT_EQ(receiptbook::receiptOf(*handle(), {1, "P1", kDay}), n);
}

// A key another sale took later (another product, or the same one on
// another day) names a line that never was on the receipt.
TEST_F(ReceiptBook, AKeyTakenAgainNeverJoinsAnOldReceipt) {
    const qint64 n = receiptbook::makeReceipt(handle(), "一号台", kTime, {{1, "P1", kDay}, {2, "P2", kDay}});
    ASSERT_GT(n, 0);
    store.exec(QStringLiteral("DELETE FROM xsmx WHERE rowid IN (1, 2)"));
    store.exec(
        QStringLiteral("INSERT INTO xsmx (rowid,商品编号,商品名称,销售日期,销售数量,销售金额) VALUES "
                       "(1,'P9','别的','2026-12-14 00:00:00',1,1), (2,'P2','农夫山泉','2026-12-15 00:00:00',1,2)"));
    EXPECT_EQ(receiptbook::receiptOf(*handle(), {1, "P9", kDay}), 0);
    EXPECT_EQ(receiptbook::receiptOf(*handle(), {2, "P2", kDay.addDays(1)}), 0);
    const auto shown =
        receiptbook::receiptsOf(*handle(), {{1, "P9", kDay}, {2, "P2", kDay.addDays(1)}, {3, "P3", kDay}});
    EXPECT_TRUE(shown.empty());
    // A new receipt of the new lines is their own.
    const qint64 next = receiptbook::makeReceipt(handle(), "一号台", kTime, {{1, "P9", kDay}});
    EXPECT_GT(next, n);
    EXPECT_EQ(receiptbook::receiptOf(*handle(), {1, "P9", kDay}), next);
    EXPECT_EQ(names(*receiptbook::readReceipt(*handle(), n)).size(), 2u);
}

// The same product sold again the same day under a deleted line's key (a
// file gives the last key again): once the sale says the key was taken, the
// old receipt no longer claims it, and still prints the line it had.
TEST_F(ReceiptBook, TheSameProductSoldAgainUnderADeletedLinesKeyIsOnNoOldReceipt) {
    if (testserver::active()) GTEST_SKIP() << "a server never gives a key again";
    const qint64 n = receiptbook::makeReceipt(handle(), "一号台", kTime, {{1, "P1", kDay}, {2, "P2", kDay}});
    ASSERT_GT(n, 0);
    store.exec(
        QStringLiteral("DELETE FROM xsmx WHERE rowid = 1; INSERT INTO xsmx (rowid,商品编号,商品名称,销售日期,销售数量) "
                       "VALUES (1,'P1','可口可乐 330ml','2026-12-14 00:00:00',9)"));
    EXPECT_EQ(receiptbook::keyTaken(handle(), 1), 1);
    EXPECT_EQ(receiptbook::receiptOf(*handle(), {1, "P1", kDay}), 0);
    EXPECT_EQ(receiptbook::receiptOf(*handle(), {2, "P2", kDay}), n);
    EXPECT_EQ(names(*receiptbook::readReceipt(*handle(), n)),
              (std::vector<QString>{"可口可乐 330ml 2×3.5=7", "农夫山泉 1×2=1.8"}));
    EXPECT_EQ(receiptbook::keyTaken(handle(), 7), 0);
}

// Lines that went, or whose key another sale took, between the sale and
// 打印小票 are left out; with none left nothing is written.
TEST_F(ReceiptBook, LinesGoneBeforeTheReceiptIsMadeAreLeftOut) {
    store.exec(QStringLiteral("DELETE FROM xsmx WHERE rowid = 2"));
    const qint64 n = receiptbook::makeReceipt(
        handle(), "一号台", kTime, {{1, "P1", kDay}, {2, "P2", kDay}, {3, "P3", kDay} /* sold on the 13th */});
    ASSERT_GT(n, 0);
    EXPECT_EQ(names(*receiptbook::readReceipt(*handle(), n)), std::vector<QString>{"可口可乐 330ml 2×3.5=7"});

    store.exec(QStringLiteral("DELETE FROM xsmx"));
    EXPECT_EQ(receiptbook::makeReceipt(handle(), "一号台", kTime, {{1, "P1", kDay}}), 0);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM xp")), "1");
}

// A line sold, deleted and sold again (a wrong quantity put right) may
// take the same key on a file: the till has it twice, the receipt once.
TEST_F(ReceiptBook, AKeySoldTwiceSinceTheLastReceiptIsOneLine) {
    store.exec(QStringLiteral("DELETE FROM xsmx WHERE rowid = 3"));
    store.exec(
        QStringLiteral("INSERT INTO xsmx (rowid,商品编号,商品名称,销售日期,销售单价,销售数量,销售金额) VALUES "
                       "(3,'P1','可口可乐 330ml','2026-12-14 00:00:00',3.5,1,3.5)"));
    const qint64 n = receiptbook::makeReceipt(
        handle(), "一号台", kTime, {{3, "P3", kDay.addDays(-1)}, {1, "P1", kDay}, {3, "P1", kDay}, {3, "P1", kDay}});
    ASSERT_GT(n, 0);
    EXPECT_EQ(names(*receiptbook::readReceipt(*handle(), n)),
              (std::vector<QString>{"可口可乐 330ml 2×3.5=7", "可口可乐 330ml 1×3.5=3.5"}));
}

TEST_F(ReceiptBook, NumbersRiseAndEachTillPrintsItsOwnUnprintedReceipts) {
    const qint64 a = receiptbook::makeReceipt(handle(), "一号台", kTime, {{1, "P1", kDay}});
    const qint64 b = receiptbook::makeReceipt(handle(), "二号台", kTime, {{2, "P2", kDay}});
    const qint64 c = receiptbook::makeReceipt(handle(), "一号台", kTime, {{1, "P1", kDay}});
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(receiptbook::unprintedReceipts(*handle(), "一号台"), (std::vector<qint64>{a, c}));
    receiptbook::markPrinted(handle(), a);
    EXPECT_EQ(receiptbook::unprintedReceipts(*handle(), "一号台"), std::vector<qint64>{c});
    EXPECT_EQ(receiptbook::unprintedReceipts(*handle(), "二号台"), std::vector<qint64>{b});
    EXPECT_EQ(receiptbook::readReceipt(*handle(), a)->printed, 1);
    // A line on two receipts (printed, then on a receipt of its own) shows the newest.
    EXPECT_EQ(receiptbook::receiptOf(*handle(), {1, "P1", kDay}), c);
    EXPECT_FALSE(receiptbook::readReceipt(*handle(), c + 100));
}

// Many lines on one receipt: the keys go in more than one statement.
TEST_F(ReceiptBook, AReceiptOfManyLinesKeepsThemAllInOrder) {
    QStringList values;
    std::vector<SoldLine> sold;
    for (int i = 0; i < 1000; ++i) {
        values << QStringLiteral("(%1,'Q%1','品%1','2026-12-14 00:00:00',1,%1,%1)").arg(100 + i);
        sold.push_back({100 + i, QStringLiteral("Q%1").arg(100 + i), kDay});
    }
    store.exec("INSERT INTO xsmx (rowid,商品编号,商品名称,销售日期,销售单价,销售数量,销售金额) VALUES " +
               values.join(','));
    const qint64 n = receiptbook::makeReceipt(handle(), "一号台", kTime, sold);
    const auto r = receiptbook::readReceipt(*handle(), n);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->lines.size(), 1000u);
    EXPECT_EQ(r->lines.front().name, "品100");
    EXPECT_EQ(r->lines.back().name, "品1099");
    EXPECT_EQ(receiptbook::receiptsOf(*handle(), sold).size(), 1000u);
}

// A file made before receipts: opened, it gets their tables and keeps its
// books; checked before, it passes.
TEST(ReceiptTables, AFileMadeBeforeReceiptsGetsThemWhenOpened) {
    if (testserver::active()) GTEST_SKIP() << "a file's own upgrade";
    TestStore store;
    store.exec(
        QStringLiteral("DROP TABLE xpmx; DROP TABLE xp; INSERT INTO xsmx (商品编号,销售日期,销售数量) "
                       "VALUES ('P1','2026-12-14 00:00:00',1)"));
    EXPECT_TRUE(checkStore(store.path()).ok) << checkStore(store.path()).message.toStdString();
    TADOConnection conn;
    conn.setConnectionString(connstr::shortForm());
    const qint64 n = receiptbook::makeReceipt(conn.handle(), "一号台", kTime, {{1, "P1", kDay}});
    EXPECT_GT(n, 0);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM xpmx")), "1");
    EXPECT_TRUE(checkStore(store.path()).ok);
}

// One that cannot take them (read-only) has no receipts: it reads as
// having none, never as a fault of the books.
TEST(ReceiptTables, AReadOnlyFileMadeBeforeReceiptsReadsAsHavingNone) {
    if (testserver::active()) GTEST_SKIP() << "a file's own upgrade";
    TestStore store;
    store.exec(
        QStringLiteral("DROP TABLE xpmx; DROP TABLE xp; INSERT INTO xsmx (商品编号,销售日期,销售数量) "
                       "VALUES ('P1','2026-12-14 00:00:00',1)"));
    SqliteStore::readOnlyForTest() = true;
    TADOConnection conn;
    conn.setConnectionString(connstr::shortForm());
    const std::shared_ptr<Store> handle = conn.handle();
    SqliteStore::readOnlyForTest() = false;
    EXPECT_TRUE(receiptbook::unprintedReceipts(*handle, "一号台").empty());
    EXPECT_TRUE(receiptbook::receiptsOf(*handle, {{1, "P1", kDay}}).empty());
    EXPECT_FALSE(receiptbook::readReceipt(*handle, 1));
    // A receipt is refused, not kept for the run alone: its sales stay waiting.
    EXPECT_THROW(receiptbook::makeReceipt(handle, "一号台", kTime, {{1, "P1", kDay}}), EDatabaseError);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'xp'")), "0");
}

}  // namespace
