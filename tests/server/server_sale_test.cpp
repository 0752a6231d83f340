// Two tills selling one product on one server, each with a connection of its
// own, through the program's own queries: a sale, a correction or a deletion
// that another till's sale came before goes through and counts it; only a
// stock the other till took below the quantity refuses a sale; and a sale
// holds its product row until it commits, so another till's write to it
// waits and then counts it too.
#include "ServerDatabase.h"

#include "db/access/ADOConnection.h"
#include "db/access/ADOQuery.h"
#include "db/access/ConnectionString.h"
#include "core/Errors.h"
#include "db/rules/ReceiptBook.h"
#include "db/rules/SalePosting.h"
#include "db/store/Store.h"
#include "db/pg/StoreLink.h"

#include <QDir>
#include <QThread>
#include <libpq-fe.h>

namespace servertest {
namespace {

SalesLineTexts saleOf(const char* quantity) {
    SalesLineTexts line;
    line.code = QStringLiteral("A1");
    line.name = QStringLiteral("螺丝");
    line.date = QDate(2014, 3, 2);
    line.price = QStringLiteral("10");
    line.quantity = QString::fromUtf8(quantity);
    line.amount = QString::number(10 * line.quantity.toInt());
    return line;
}

// One till: the main window's products, the sales detail window's lines and
// product lookup, on a data.mdb of its own that links to the test's database.
struct Till {
    TADOConnection main, detail;
    TADOQuery products{&main}, lines{&detail}, lookup{&detail};
    explicit Till(const QString& folder) {
        for (TADOConnection* c : {&main, &detail}) c->setConnectionString(connstr::runtimeForm(folder));
        products.SQL.Add(QStringLiteral("select * from jxc"));
        lines.SQL.Add(QStringLiteral("select * from xsmx"));
        lookup.SQL.Add(QStringLiteral("select * from jxc"));
        products.Open();
        lines.Open();
        lookup.Open();
    }
    void sell(const char* quantity) { PostSale(lines, saleOf(quantity), products); }
    // The first line, 5 sold for 50, corrected to `quantity`.
    void correct(const char* quantity) {
        lines.First();
        // As the correction window holds it: the line's own product and day.
        SalesLineTexts line = saleOf(quantity);
        line.date = QDate(2014, 3, 1);
        PostCorrection(lines, line, lookup);
    }
    QString product(const char* field) { return products.FieldByName(QString::fromUtf8(field)).AsString(); }
};

class TwoTills : public ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        makeStore();
        db->execScript(
            "INSERT INTO jxc (商品编号,商品名称,进货单价,进货数量,进货金额,销售数量,销售金额,销售利润,库存数量,库存金额) "
            "VALUES ('A1','螺丝',6,10,60,5,50,20,5,30);"
            "INSERT INTO xsmx (商品编号,商品名称,销售日期,销售单价,销售数量,销售金额,销售利润) "
            "VALUES ('A1','螺丝','2014-03-01',10,5,50,20)");
        // Each till has a connection of its own: the store shares one per
        // address in a process, so the second names itself apart.
        for (const char* till : {"a", "b"}) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8(till)));
            writeStoreLink(folder(till) + "/data.mdb",
                           *till == 'a' ? uri() : uri() + QStringLiteral("?application_name=till_b"));
        }
        a = std::make_unique<Till>(folder("a"));
        b = std::make_unique<Till>(folder("b"));
        ASSERT_NE(a->main.handle(), b->main.handle());
    }
    void TearDown() override {
        Store::setWriteHook(nullptr);
        a.reset();
        b.reset();
        ServerDatabase::TearDown();
    }
    QString folder(const char* till) const { return dir.filePath(QString::fromUtf8(till)); }
    // 销售数量,销售金额,销售利润,库存数量,库存金额 of A1 on the server.
    QString totals() {
        return db->exec("SELECT concat_ws(',', 销售数量, 销售金额, 销售利润, 库存数量, 库存金额) FROM jxc").text(0, 0);
    }
    QString lineCount() { return db->exec("SELECT count(*) FROM xsmx").text(0, 0); }

    std::unique_ptr<Till> a, b;
};

struct OrderCase {
    const char* name;
    bool aFirst;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class BothOrders : public TwoTills, public ::testing::WithParamInterface<OrderCase> {};

// Both tills read A1 before either sold: both sales are written, and the
// totals count both.
TEST_P(BothOrders, BothSalesAreWrittenAndCounted) {
    Till& first = GetParam().aFirst ? *a : *b;
    Till& second = GetParam().aFirst ? *b : *a;
    EXPECT_EQ(refusal([&] { first.sell("2"); }), QString());
    EXPECT_EQ(refusal([&] { second.sell("1"); }), QString());
    // 5 + 2 + 1 sold for 80, at 6: a profit of 32; 2 on hand worth 12.
    EXPECT_EQ(totals(), QStringLiteral("8,80,32,2,12"));
    EXPECT_EQ(lineCount(), QStringLiteral("3"));
    // The till that sold last shows what it wrote.
    EXPECT_EQ(second.product("销售数量"), QStringLiteral("8"));
    EXPECT_EQ(second.product("库存数量"), QStringLiteral("2"));
    EXPECT_EQ(second.product("销售利润"), QStringLiteral("32"));
}

INSTANTIATE_TEST_SUITE_P(Tills, BothOrders, ::testing::Values(OrderCase{"AThenB", true}, OrderCase{"BThenA", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoTills, AStockTheOtherTillSoldBelowTheQuantityRefusesTheSaleWithTheStockAsItIsNow) {
    b->sell("4");
    try {
        a->sell("2");
        ADD_FAILURE() << "the sale went through";
    } catch (const EStockShort& e) {
        EXPECT_EQ(s(e.message()), "库存不足，请重新输入！");
        EXPECT_EQ(s(e.stock()), "1");
    }
    EXPECT_EQ(totals(), QStringLiteral("9,90,36,1,6"));
    EXPECT_EQ(lineCount(), QStringLiteral("2"));
    EXPECT_EQ(a->product("库存数量"), QStringLiteral("1"));
    EXPECT_FALSE(a->main.handle()->inTransaction());
    // What is left still sells.
    a->sell("1");
    EXPECT_EQ(totals(), QStringLiteral("10,100,40,0,0"));
}

TEST_F(TwoTills, ACorrectionThatTheOtherTillsSaleCameBeforeCountsThatSale) {
    b->sell("1");
    EXPECT_EQ(refusal([&] { a->correct("3"); }), QString());
    // 6 − 5 + 3 sold for 60 − 50 + 30; 4 on hand + 5 back − 3.
    EXPECT_EQ(totals(), QStringLiteral("4,40,16,6,36"));
    EXPECT_EQ(db->exec("SELECT 销售数量 FROM xsmx ORDER BY rowid LIMIT 1").text(0, 0), QStringLiteral("3"));
}

TEST_F(TwoTills, ACorrectionOfALineTheOtherTillCorrectedIsRefusedUntilReadAgain) {
    b->correct("4");
    const QString afterOther = totals();
    const QString why = refusal([&] { a->correct("3"); });
    EXPECT_TRUE(why.contains(QStringLiteral("已被其他窗口或程序修改"))) << s(why);
    EXPECT_EQ(totals(), afterOther);
    ASSERT_TRUE(a->lines.Resync());
    EXPECT_EQ(refusal([&] { a->correct("3"); }), QString());
    EXPECT_EQ(totals(), QStringLiteral("3,30,12,7,42"));
}

TEST_F(TwoTills, ADeletionOfALineWhileTheOtherTillSellsLeavesBoth) {
    b->sell("1");
    a->lines.First();
    EXPECT_EQ(refusal([&] { a->lines.Delete(); }), QString());
    EXPECT_EQ(lineCount(), QStringLiteral("1"));
    // A deletion gives nothing back to the product.
    EXPECT_EQ(totals(), QStringLiteral("6,60,24,4,24"));
}

// Whether the connection `pid` waits for a lock (true) or has finished its
// UPDATE (false), once it has come to one or the other. Until the server has
// the UPDATE the connection may still show its earlier statement as idle.
bool waitsForALock(pg::Connection& watcher, int pid) {
    for (;;) {
        const pg::Result r = watcher.exec(
            "SELECT query LIKE 'UPDATE jxc%', cardinality(pg_blocking_pids(pid)) > 0, "
            "state = 'idle' FROM pg_stat_activity WHERE pid = $1",
            {QByteArray::number(pid)});
        if (r.rows() == 1 && r.text(0, 0) == QLatin1String("t")) {
            if (r.text(0, 1) == QLatin1String("t")) return true;
            if (r.text(0, 2) == QLatin1String("t")) return false;
        }
        QThread::msleep(5);
    }
}

// Another till's write to A1 while this till's sale is between its two
// writes waits until the sale commits, and then counts it: the sale holds
// the row it worked its totals out from.
TEST_F(TwoTills, AnotherTillsWriteDuringASaleWaitsForItAndBothCount) {
    auto other = connect();
    auto watcher = connect();
    int writes = 0;
    bool waited = false;
    Store::setWriteHook([&] {
        if (++writes != 1) return;  // after the line, before the product row
        ASSERT_EQ(PQsendQuery(other->get(),
                              "UPDATE jxc SET 销售数量 = 销售数量 + 1, 销售金额 = 销售金额 + 10, "
                              "库存数量 = 库存数量 - 1"),
                  1);
        waited = waitsForALock(*watcher, PQbackendPID(other->get()));
    });
    EXPECT_EQ(refusal([&] { a->sell("2"); }), QString());
    Store::setWriteHook(nullptr);
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(waited) << "the other till's write did not wait for the sale";
    while (PGresult* r = PQgetResult(other->get())) {
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
        PQclear(r);
    }
    // The sale's 7 and 70, then the other's one more for 10.
    EXPECT_EQ(db->exec("SELECT concat_ws(',', 销售数量, 销售金额, 库存数量) FROM jxc").text(0, 0),
              QStringLiteral("8,80,2"));
}

// Receipts of two tills, one made while the other's is still in its
// transaction: no two share a number, and each number is above the last
// one its till had.
TEST_F(TwoTills, ReceiptsOfTwoTillsNeverShareANumber) {
    a->sell("1");
    b->sell("1");
    const QDateTime now(QDate(2014, 3, 2), QTime(10, 0));
    const auto lineOf = [&](Till& t) {
        t.lines.Last();
        return receiptbook::SoldLine{t.lines.CurrentKey(), QStringLiteral("A1"), QDate(2014, 3, 2)};
    };
    const receiptbook::SoldLine soldByA = lineOf(*a), soldByB = lineOf(*b);
    std::vector<qint64> numbers;
    for (int round = 0; round < 3; ++round) {
        qint64 inOpenTransaction = 0;
        {
            StoreTransaction open(b->detail.handle());
            inOpenTransaction = receiptbook::makeReceipt(b->detail.handle(), "b", now, {soldByB});
            numbers.push_back(receiptbook::makeReceipt(a->detail.handle(), "a", now, {soldByA}));
            open.commit();
        }
        numbers.push_back(inOpenTransaction);
    }
    std::vector<qint64> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a number given twice";
    EXPECT_EQ(db->exec("SELECT count(DISTINCT rowid) FROM xp").text(0, 0), "6");
    EXPECT_EQ(db->exec("SELECT count(*) FROM xpmx").text(0, 0), "6");
    // Each till's own receipts rise.
    EXPECT_EQ(receiptbook::unprintedReceipts(*a->detail.handle(), "a"),
              (std::vector<qint64>{numbers[0], numbers[2], numbers[4]}));
    EXPECT_LT(numbers[0], numbers[2]);
    EXPECT_LT(numbers[1], numbers[3]);
}

}  // namespace
}  // namespace servertest
