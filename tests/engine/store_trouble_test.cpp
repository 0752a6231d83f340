// The store in trouble: what the user is told for each error of the engine,
// a store locked by another program (waited for once per command), and two
// copies of the program writing the same rows.
#include "TestStore.h"
#include "TestWindow.h"

#include "core/Errors.h"
#include "db/store/LockWait.h"
#include "db/rules/SalePosting.h"
#include "db/sqlite/Sqlite.h"
#include "db/sqlite/StoreErrors.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>
#include <future>
#include <thread>
#include <sqlite3.h>

namespace {

// Turns a QString into a std::string so that gtest failure messages show the text itself.
std::string s(const QString& t) { return t.toStdString(); }

// --- the texts ----------------------------------------------------------------

TEST(StoreErrorText, EveryErrorAUserCanMeetIsExplainedInChineseWithTheEnginesTextAfterIt) {
    // Each case pairs an engine result code with the engine's own text and a fragment that the
    // user's text must contain. The loop checks the opening, the fragment and the ending
    // separately.
    const struct {
        int code;
        const char* engine;
        const char* says;
    } cases[] = {
        {SQLITE_BUSY, "database is locked", "正被另一个程序（或本程序的另一个副本）锁定"},
        {SQLITE_LOCKED, "database table is locked", "锁定"},
        {SQLITE_READONLY, "attempt to write a readonly database", "数据库文件是只读的，修改没有保存"},
        {SQLITE_FULL, "database or disk is full", "磁盘已满，修改没有保存"},
        {SQLITE_CORRUPT, "database disk image is malformed", "数据库文件不完整或已损坏"},
        {SQLITE_NOTADB, "file is not a database", "不是有效的数据库文件"},
        {SQLITE_CANTOPEN, "unable to open database file", "无法打开数据库文件"},
        {SQLITE_IOERR, "disk I/O error", "磁盘错误"},
        {SQLITE_PERM, "access permission denied", "没有访问数据库文件的权限"},
        {SQLITE_CONSTRAINT, "CHECK constraint failed: 进货单价", "数据库拒绝了这个值"},
        {SQLITE_TOOBIG, "string or blob too big", "数据太长"},
        {SQLITE_ERROR, "no such table: jxc", "SQL 语句有误，或数据库缺少它用到的表或列"},
        {SQLITE_IOERR | (3 << 8), "disk I/O error", "磁盘错误"},  // an extended code counts as its kind
    };
    // For every case, the text must start with the caller's context and a full-width colon,
    // contain the explanation, and end with a newline, a fixed label and the engine text
    // unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        const QString text = storeErrorText(c.code, QString::fromUtf8(c.engine), QStringLiteral("无法打开“x”"));
        EXPECT_TRUE(text.startsWith("无法打开“x”：")) << s(text);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << s(text);
        EXPECT_TRUE(text.endsWith("\n数据库引擎报告：" + QString::fromUtf8(c.engine))) << s(text);
    }
}

// --- each trouble, met through a window's query -------------------------------

class Trouble : public ::testing::Test {
public:
    // A 200 ms lock timeout keeps the tests that wait on a held lock short. The one product row
    // gives reads something to return and gives the row-count check its baseline of 1.
    void SetUp() override {
        lockwait::setTimeoutMs(200);
        store.exec(QStringLiteral("INSERT INTO jxc (商品编号,商品名称,进货单价) VALUES ('1','螺丝',6)"));
    }
    // Puts back the default timeout and the read-only switch so that later tests start clean.
    // sqlite3_close_v2 on a null handle does nothing, so tests that never opened `other` pass
    // through here unharmed.
    void TearDown() override {
        lockwait::setTimeoutMs(lockwait::kDefaultTimeoutMs);
        SqliteStore::readOnlyForTest() = false;
        sqlite3_close_v2(other);
        keep.reset();
    }
    // Another program's handle on the store, in a write transaction.
    void otherHolds(const char* begin) {
        // A second, raw sqlite connection to the same file, outside the program's own connection,
        // so the lock is held the way another process would hold it.
        sqlite3_open_v2(QFile::encodeName(store.path()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        // `begin` picks the lock. The cases expect BEGIN EXCLUSIVE to stop this program even from
        // opening a query, and BEGIN IMMEDIATE to stop only its writes. The UPDATE below is left
        // uncommitted, so the lock stays held.
        ASSERT_EQ(sqlite3_exec(other, begin, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "UPDATE jxc SET 备注='别的程序'", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // The message of what `action` throws; empty when it throws nothing.
    static QString failure(const std::function<void()>& action) {
        // Only EJxcError is caught. Any other exception propagates and fails the test, and an
        // action that finishes normally yields an empty string.
        try {
            action();
        } catch (const EJxcError& e) {
            return e.message();
        }
        return {};
    }

    TestStore store;
    sqlite3* other = nullptr;
    std::unique_ptr<TestWindow> keep;  // holds the shared handle open
};

// Opens ReadWrite without Truncate, so only the bytes at `at` change and the rest of the file
// stays as it was.
inline void writeBytesAt(const QString& file, qint64 at, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(at);
    f.write(bytes);
}

// One kind of store trouble. `make` sets it up on the fixture before the test's window exists, and
// `engine` is the text the message must end with.
struct TroubleCase {
    const char* name;
    std::function<void(Trouble&)> make;
    bool writes;  // met by a write; else by opening the query
    const char* says;
    const char* engine;
};
// Lets gtest name a failing parameter by its `name` instead of printing the struct's raw bytes.
void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

class StoreTrouble : public Trouble, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(StoreTrouble, ReachesTheUserAsAClearChineseTextWithTheEnginesOwnAfterIt) {
    const TroubleCase& c = GetParam();
    // The trouble is made before the window is constructed, so the window meets it on its first
    // Open.
    c.make(*this);
    TestWindow w;
    const QString text = failure([&] {
        w.q.Open();
        // Reading cases stop after Open. Writing cases append a row whose remark is 20000
        // characters, long enough to need more pages than the DiskFull case allows.
        if (!c.writes) return;
        w.q.Append();
        w.set("备注", QString(20000, u'满'));
        w.q.Post();
    });
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << s(text);
    EXPECT_TRUE(text.endsWith("数据库引擎报告：" + QString::fromUtf8(c.engine))) << s(text);
    // For writes, the count staying at the single row from SetUp shows that the failed Post left
    // nothing behind.
    if (c.writes) {
        EXPECT_EQ(store.scalar("SELECT count(*) FROM jxc"), "1") << "nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StoreTrouble,
    ::testing::Values(TroubleCase{"LockedByAnotherProgramsWrite", [](Trouble& t) { t.otherHolds("BEGIN EXCLUSIVE"); },
                                  false, "锁定", "database is locked"},
                      TroubleCase{"WriteWhileAnotherProgramWrites", [](Trouble& t) { t.otherHolds("BEGIN IMMEDIATE"); },
                                  true, "锁定", "database is locked"},
                      TroubleCase{"ReadOnly", [](Trouble&) { SqliteStore::readOnlyForTest() = true; }, true, "只读",
                                  "attempt to write a readonly database"},
                      TroubleCase{"DiskFull",
                                  [](Trouble& t) {
                                      // The kept window stays open for the whole test and holds
                                      // the shared handle. The page limit set through that handle
                                      // therefore still applies when the test body's window posts,
                                      // and 4 pages leave no room for the long remark.
                                      t.keep = std::make_unique<TestWindow>();
                                      t.keep->conn.Open();
                                      t.keep->conn.handle()->exec("PRAGMA max_page_count = 4");
                                  },
                                  true, "磁盘已满", "database or disk is full"},
                      TroubleCase{
                          "DamagedPages",
                          [](Trouble& t) {
                              // Fills the file with 200 rows of 500-character remarks so it spans
                              // many pages. It then overwrites one page in the middle. With
                              // 4096-byte pages, the integer division lands on a page boundary;
                              // for example, a 163840-byte file (40 pages) gives 20 × 4096 =
                              // 81920.
                              t.store.exec(
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                  "INSERT INTO jxc (备注) SELECT printf('%0500d', i) FROM n");
                              const qint64 size = QFileInfo(t.store.path()).size();
                              writeBytesAt(t.store.path(), size / 4096 / 2 * 4096, QByteArray(4096, '\x5a'));
                          },
                          false, "已损坏", "database disk image is malformed"},
                      TroubleCase{"NotADatabase",
                                  [](Trouble& t) {
                                      // Replaces the whole file with 8192 bytes of 'x'. It is
                                      // still the size of a small database but has no database
                                      // header, so opening reports that it is not a database.
                                      QFile f(t.store.path());
                                      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                      f.write(QByteArray(8192, 'x'));
                                  },
                                  false, "不是有效的数据库文件", "file is not a database"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a locked store ------------------------------------------------------------

TEST_F(Trouble, ALockedStoreIsWaitedForOnceInACommandAndEveryLaterStepFailsAtOnce) {
    otherHolds("BEGIN EXCLUSIVE");
    std::vector<bool> told;
    // The hook records each change of the waiting state, true when a wait begins and false when it
    // ends.
    lockwait::setWaitHook([&](bool waiting) { told.push_back(waiting); });
    // timeoutsRunOut is a running count across tests, so only differences from `before` are
    // checked.
    const int before = lockwait::timeoutsRunOut();
    {
        // One command scope. The test expects the first Open to wait out the 200 ms timeout and
        // the other nine to fail at once with the same locked text.
        const lockwait::Scope command;
        for (int i = 0; i < 10; ++i) {
            TestWindow w;
            EXPECT_TRUE(failure([&] { w.q.Open(); }).contains("锁定"));
        }
        EXPECT_TRUE(lockwait::spent());
    }
    // One wait ran out, not ten.
    EXPECT_EQ(lockwait::timeoutsRunOut() - before, 1);
    EXPECT_EQ(told, (std::vector<bool>{true, false})) << "the wait cursor comes and goes once";

    // The next command waits again; outside every command each step waits.
    EXPECT_FALSE(lockwait::spent());
    {
        // A new scope gets a fresh wait, which makes two run-outs so far. The two Opens below,
        // outside any scope, each wait on their own, which brings the total to four.
        const lockwait::Scope next;
        TestWindow w;
        EXPECT_FALSE(failure([&] { w.q.Open(); }).isEmpty());
    }
    for (int i = 0; i < 2; ++i) {
        TestWindow w;
        EXPECT_FALSE(failure([&] { w.q.Open(); }).isEmpty());
    }
    EXPECT_EQ(lockwait::timeoutsRunOut() - before, 4);
    lockwait::setWaitHook(nullptr);
}

TEST_F(Trouble, ALockReleasedWhileWaitingLetsTheCommandGoOn) {
    // Five seconds is far longer than the release thread needs, so the commit arrives while the
    // wait is still running and the Open can succeed.
    lockwait::setTimeoutMs(5000);
    otherHolds("BEGIN EXCLUSIVE");
    std::vector<bool> told;
    // The other program lets go once the command has begun to wait.
    std::promise<void> waiting;
    bool waitBegun = false;
    // A promise may be set only once, so `waitBegun` makes just the first start of a wait release
    // the other connection.
    lockwait::setWaitHook([&](bool isWaiting) {
        told.push_back(isWaiting);
        if (isWaiting && !waitBegun) {
            waitBegun = true;
            waiting.set_value();
        }
    });
    // The thread owns the future. It blocks until the command starts waiting, then commits the
    // other connection's update and so frees the lock.
    std::thread release([this, begun = waiting.get_future()] {
        begun.wait();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    const lockwait::Scope command;
    TestWindow w;
    EXPECT_EQ(s(failure([&] { w.q.Open(); })), "");
    // A command that never waited fails on `told`; the other program still ends.
    if (!waitBegun) waiting.set_value();
    release.join();
    // The window sees the remark the other connection committed, which shows it read after that
    // commit.
    EXPECT_EQ(w.get("备注"), "别的程序");
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // A wait that ended because the lock was released does not use up the command's one wait.
    EXPECT_FALSE(lockwait::spent());
    lockwait::setWaitHook(nullptr);
}

// --- two copies on one store ---------------------------------------------------

// Each copy has its own windows with their own snapshots; copy B writes after
// copy A has read, then A writes from what it read. A must be refused, with a
// message saying so, and write nothing.
struct CopiesCase {
    const char* name;
    std::function<void(TestStore&)> otherCopy;  // what B does meanwhile (as another program would)
    std::function<void(TestWindow& products, TestWindow& lines, TestWindow& threshold)> write;
    const char* says;
};
void PrintTo(const CopiesCase& c, std::ostream* os) { *os << c.name; }

// The product of the worked example, sold once, on a store both copies use.
class OneProductSold : public ::testing::Test {
protected:
    // Product A1: 10 bought at 6 for 60, 5 sold for 50 with profit 50 − 5×6 = 20, and 5 left in
    // stock worth 5×6 = 30. It has one matching sales line, and the threshold is set to 3.
    void SetUp() override {
        store.exec(QStringLiteral(
            "INSERT INTO jxc (商品编号,商品名称,进货单价,进货数量,进货金额,销售数量,销售金额,销售利润,库存数量,库存金额) "
            "VALUES ('A1','螺丝',6,10,60,5,50,20,5,30);"
            "INSERT INTO xsmx (商品编号,商品名称,销售日期,销售单价,销售数量,销售金额,销售利润) "
            "VALUES ('A1','螺丝','2014-03-01 00:00:00',10,5,50,20);"
            "UPDATE kcbj SET 库存报警数 = 3;"));
    }
    // One string holding each product's name, stock, sold count and remark, then the line count
    // and total sold, then the threshold. quote() keeps NULL apart from empty text.
    QString dump() const {
        return store.scalar(
            "SELECT group_concat(x, '|') FROM (SELECT quote(商品名称)||库存数量||quote(销售数量)||"
            "quote(备注) AS x FROM jxc UNION ALL SELECT count(*)||'/'||total(销售数量) FROM xsmx "
            "UNION ALL SELECT quote(库存报警数) FROM kcbj)");
    }
    TestStore store;
};

class TwoCopies : public OneProductSold, public ::testing::WithParamInterface<CopiesCase> {};

TEST_P(TwoCopies, AWriteFromARowTheOtherCopyChangedOrDeletedIsRefusedAndWritesNothing) {
    const CopiesCase& c = GetParam();
    // Each window takes its own snapshot at Open, before the other copy writes anything.
    TestWindow products, lines(QStringLiteral("select * from xsmx")), threshold(QStringLiteral("select * from kcbj"));
    products.q.Open();
    lines.q.Open();
    threshold.q.Open();
    c.otherCopy(store);
    // `after` already includes B's change, so the refused write must leave the store exactly like
    // this.
    const QString after = dump();
    try {
        c.write(products, lines, threshold);
        ADD_FAILURE() << "the write went through";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << s(e.message());
    }
    EXPECT_EQ(s(dump()), s(after)) << "nothing of the refused write is stored";
    // A refused write must not leave any window in an editing state.
    for (TestWindow* w : {&products, &lines, &threshold}) EXPECT_EQ(w->q.state(), TADOQuery::State::Browse);
}

// A sales line for A1 at 10 each, with the amount set to ten times the quantity, so "3" gives
// "30". A quantity that is not a number counts as 0 through toInt.
SalesLineTexts saleOf(const char* quantity) {
    SalesLineTexts line;
    line.code = QStringLiteral("A1");
    line.date = QDate(2014, 3, 2);
    line.price = QStringLiteral("10");
    line.quantity = QString::fromUtf8(quantity);
    line.amount = QString::number(10 * QString::fromUtf8(quantity).toInt());
    return line;
}

// B sells one more: 6 sold for 60 and 4 left, plus a new line for 1. The profit and stock value
// columns are not touched.
const auto sold = [](TestStore& b) {
    b.exec(
        "UPDATE jxc SET 销售数量=6, 销售金额=60, 库存数量=4; INSERT INTO xsmx (商品编号, 销售数量) VALUES ('A1', 1)");
};
// A price corrected by the other copy changes nothing a sale writes, only
// what it reckons the profit and the stock's worth with.
const auto repriced = [](TestStore& b) { b.exec("UPDATE jxc SET 进货单价=7, 进货金额=70"); };
// B removes every product row, so A's snapshot row no longer exists.
const auto productGone = [](TestStore& b) { b.exec("DELETE FROM jxc"); };
const auto renamed = [](TestStore& b) { b.exec("UPDATE jxc SET 商品名称='六角螺丝'"); };
// B changes the single sales line from 5 to 4, so A's line snapshot no longer matches the store.
const auto lineCorrected = [](TestStore& b) { b.exec("UPDATE xsmx SET 销售数量=4, 销售金额=40"); };
const auto lineGone = [](TestStore& b) { b.exec("DELETE FROM xsmx"); };

INSTANTIATE_TEST_SUITE_P(
    Writes, TwoCopies,
    ::testing::Values(
        CopiesCase{"ProductSavedAfterTheOtherSoldIt", sold,
                   [](TestWindow& p, TestWindow&, TestWindow&) {
                       // A writes from the row it read before B's sale changed it, so the Post
                       // must be refused.
                       p.q.Edit();
                       p.set("库存数量", QStringLiteral("8"));
                       p.set("备注", QStringLiteral("A"));
                       p.q.Post();
                   },
                   "该记录已被其他窗口或程序修改，本次修改没有保存"},
        CopiesCase{"ProductSavedAfterTheOtherDeletedIt", productGone,
                   [](TestWindow& p, TestWindow&, TestWindow&) {
                       p.q.Edit();
                       p.set("商品名称", QStringLiteral("A"));
                       p.q.Post();
                   },
                   "该记录已被其他窗口或程序删除"},
        CopiesCase{"ProductDeletedAfterTheOtherChangedIt", renamed,
                   [](TestWindow& p, TestWindow&, TestWindow&) { p.q.Delete(); }, "已被其他窗口或程序修改，没有删除"},
        CopiesCase{"ProductDeletedAfterTheOtherDeletedIt", productGone,
                   [](TestWindow& p, TestWindow&, TestWindow&) { p.q.Delete(); }, "已被其他窗口或程序删除，没有删除"},
        CopiesCase{"CorrectionOfALineTheOtherCorrected", lineCorrected,
                   [](TestWindow& p, TestWindow& l, TestWindow&) { PostCorrection(l.q, saleOf("3"), p.q); },
                   "已被其他窗口或程序修改"},
        CopiesCase{"CorrectionOfALineTheOtherDeleted", lineGone,
                   [](TestWindow& p, TestWindow& l, TestWindow&) { PostCorrection(l.q, saleOf("3"), p.q); },
                   "已被其他窗口或程序删除"},
        CopiesCase{"LineDeletedAfterTheOtherCorrectedIt", lineCorrected,
                   [](TestWindow&, TestWindow& l, TestWindow&) { l.q.Delete(); }, "没有删除"},
        CopiesCase{"ThresholdSetAfterTheOtherSetIt", [](TestStore& b) { b.exec("UPDATE kcbj SET 库存报警数 = 7"); },
                   [](TestWindow&, TestWindow&, TestWindow& t) {
                       t.q.Edit();
                       t.set("库存报警数", QStringLiteral("5"));
                       t.q.Post();
                   },
                   "已被其他窗口或程序修改"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sale or a correction the other copy's sale or new purchase price came
// before: it goes through, with the product's totals and the line's profit
// worked out from the product as it is stored then, and the snapshot shows
// what was written. A stock the other copy's sale took below the quantity
// refuses it with the stock as it is now.
struct CountedCase {
    // A sale or correction that is allowed to go through or is refused for short stock, depending
    // on what the other copy did first.
    const char* name;
    std::function<void(TestStore&)> otherCopy;
    bool correction;      // else a sale of 2 for 20
    const char* product;  // 销售数量,销售金额,销售利润,库存数量,库存金额 once written; empty: refused
    const char* lineProfit;
};
void PrintTo(const CountedCase& c, std::ostream* os) { *os << c.name; }

class TwoCopiesCounted : public OneProductSold, public ::testing::WithParamInterface<CountedCase> {};

TEST_P(TwoCopiesCounted, TheProductAsItIsStoredThen) {
    const CountedCase& c = GetParam();
    TestWindow products, lines(QStringLiteral("select * from xsmx"));
    products.q.Open();
    lines.q.Open();
    c.otherCopy(store);
    // The five totals of A1 joined by commas, in the same order as the `product` field.
    const QString totals =
        "SELECT 销售数量||','||销售金额||','||销售利润||','||库存数量||','||库存金额 FROM jxc WHERE 商品编号='A1'";
    const QString before = store.scalar(totals);
    const auto write = [&] {
        if (c.correction) PostCorrection(lines.q, saleOf("3"), products.q);
        else PostSale(lines.q, saleOf("2"), products.q);
    };
    // An empty `product` string marks a case that must be refused for short stock.
    if (!*c.product) {
        try {
            write();
            ADD_FAILURE() << "the sale went through";
        } catch (const EStockShort& e) {
            EXPECT_EQ(s(e.message()), "库存不足，请重新输入！");
            // The exception carries the stock as it is stored now: B left 1, so selling 2 is
            // short.
            EXPECT_EQ(s(e.stock()), "1");
        }
        EXPECT_EQ(s(store.scalar(totals)), s(before));
        EXPECT_EQ(products.get("库存数量"), "1") << "the snapshot holds the stock as it is now";
    } else {
        write();
        EXPECT_EQ(s(store.scalar(totals)), c.product);
        // The corrected line is the first; a sale's is the last.
        EXPECT_EQ(s(store.scalar(c.correction ? "SELECT 销售利润 FROM xsmx WHERE rowid=1"
                                              : "SELECT 销售利润 FROM xsmx ORDER BY rowid DESC LIMIT 1")),
                  c.lineProfit);
        // The snapshot shows the figures written.
        const QStringList figures = QString::fromUtf8(c.product).split(',');
        const char* names[] = {"销售数量", "销售金额", "销售利润", "库存数量", "库存金额"};
        // Compared as numbers so that "8.0" in the case and "8" in the snapshot match.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(products.get(names[i]).toDouble(), figures[i].toDouble()) << names[i];
    }
    for (TestWindow* w : {&products, &lines}) EXPECT_EQ(w->q.state(), TADOQuery::State::Browse);
    // Whether the write succeeded or was refused, no transaction is left open on the shared
    // handle.
    EXPECT_FALSE(products.conn.handle()->inTransaction());
}

// The expected profit is always the amount minus the sold count times the stored unit price. For
// example, after B's sale and this sale of 2: 80 − 8×6 = 32. At the price of 7: 70 − 7×7 = 21, and
// the line earns 20 − 2×7 = 6.
INSTANTIATE_TEST_SUITE_P(
    Writes, TwoCopiesCounted,
    ::testing::Values(
        // 5 + 1 + 2 sold for 50 + 10 + 20; 4 − 2 on hand.
        CountedCase{"SaleOfAProductTheOtherSold", sold, false, "8.0,80.0,32.0,2.0,12.0", "8.0"},
        CountedCase{"SaleOfAProductTheOtherRepriced", repriced, false, "7.0,70.0,21.0,3.0,21.0", "6.0"},
        CountedCase{"SaleOfMoreThanTheOtherLeft",
                    [](TestStore& b) { b.exec("UPDATE jxc SET 销售数量=9, 销售金额=90, 库存数量=1"); }, false, "", ""},
        // The line's 5 → 3: 6 − 5 + 3 sold for 60 − 50 + 30; 4 + 5 − 3 on hand.
        CountedCase{"CorrectionWhoseProductTheOtherSold", sold, true, "4.0,40.0,16.0,6.0,36.0", "12.0"},
        CountedCase{"CorrectionWhoseProductTheOtherRepriced", repriced, true, "3.0,30.0,9.0,7.0,49.0", "9.0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
