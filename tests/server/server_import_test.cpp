// Products imported from a sheet into a server's books: a few exchanges
// however many rows, the rows a store file gets, and every row or none.
#include "ServerDatabase.h"

#include "core/Errors.h"
#include "db/import/ProductRows.h"
#include "db/import/ProductWrite.h"
#include "db/import/SheetFile.h"
#include "db/pg/PgStore.h"
#include "db/sqlite/StoreFile.h"
#include "db/stores/Stores.h"

#include <QDate>

#include <functional>
#include <utility>

namespace servertest {
namespace {

using productimport::Products;

// A sheet of `n` products with the cells that are easy to get wrong on the
// way: quotes, a backslash, a tab and a line break in texts, empty cells,
// sums with no short decimal (0.1 × 3), dates.
QByteArray sheetOf(int n) {
    QByteArray csv = "商品编号,商品名称,商品规格,进货日期,进货单价,进货数量,供货厂商,备注\n";
    for (int i = 0; i < n; ++i) {
        csv += 'P' + QByteArray::number(i).rightJustified(6, '0') + ',';
        csv += i % 7 == 0 ? QByteArray("\"引号\"\"和\\反斜杠\"") : "商品" + QByteArray::number(i % 997);
        csv += ',' + (i % 5 == 0 ? QByteArray() : QByteArray::number(i % 50) + "ml");
        csv += ",2024-" + QByteArray::number(i % 12 + 1) + '-' + QByteArray::number(i % 28 + 1);
        csv += ',' + QByteArray::number(double(i % 9000 + 1) / 100) + ',' + QByteArray::number(double(i % 40 + 1) / 2);
        csv += i % 11 == 0 ? ",\"厂商\t甲\r\n第二行\"" : ",厂商乙";
        csv += i % 3 == 0 ? ",\n" : ",备注\n";
    }
    return csv;
}

Products productsOf(const QByteArray& sheet) {
    const std::unique_ptr<sheet::SheetReader> reader = sheet::openSheetBytes(sheet);
    Products p = productimport::readProducts(*reader, QDate(2026, 12, 13));
    EXPECT_TRUE(p.refused.empty()) << s(p.refused.front().text());
    return p;
}

class ServerImport : public ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        if (HasFatalFailure()) return;
        makeStore();
        till = PgStore::open(uri());
    }
    void TearDown() override {
        till.reset();
        ServerDatabase::TearDown();
    }
    QString jxcCount() { return db->exec("SELECT count(*) FROM jxc").text(0, 0); }

    std::shared_ptr<PgStore> till;
};

TEST_F(ServerImport, AFewExchangesHoweverManyRowsAndTheRowsAFileGets) {
    // Enough statements of 400 rows for several exchanges, and the bound
    // is the same for more.
    for (const int n : {2'001, 25'000}) {
        SCOPED_TRACE(n);
        const QByteArray sheet = sheetOf(n);
        Products p = productsOf(sheet);
        ASSERT_EQ(p.count(), n);
        db->execScript("TRUNCATE jxc; SELECT setval(pg_get_serial_sequence('jxc', 'rowid'), 1, false)");
        quint64 before = till->roundTrips();
        productimport::markCodesInStore(p, *till);
        EXPECT_EQ(till->roundTrips() - before, 1u);
        EXPECT_TRUE(p.inStore.empty());

        const quint64 version = till->versions().table(QStringLiteral("jxc"));
        int steps = 0;
        before = till->roundTrips();
        EXPECT_EQ(productimport::writeProducts(till, p, [&](double) { return ++steps > 0; }), n);
        // The first statement with BEGIN, then at most six exchanges, the
        // last the COMMIT's: not one per statement.
        EXPECT_LE(till->roundTrips() - before, 7u);
        EXPECT_EQ(steps, (n + 399) / 400);

        // Every row written is known as this till's own, by its key.
        std::vector<qint64> keys;
        ASSERT_TRUE(till->versions().rowsWrittenSince(QStringLiteral("jxc"), version, keys));
        ASSERT_EQ(keys.size(), size_t(n));
        EXPECT_EQ(keys.front(), 1);
        EXPECT_EQ(keys.back(), n);

        const QString path = file("import.mdb");
        QFile::remove(path);
        createEmptyStore(path);
        {
            const std::shared_ptr<Store> books = stores::open(path);
            Products again = productsOf(sheet);
            EXPECT_EQ(productimport::writeProducts(books, again), n);
        }
        EXPECT_EQ(serverBooks(*db).at(0), File(path).books().at(0));
    }
}

TEST_F(ServerImport, AFailureHalfWayWritesNothingAndSaysSo) {
    // Statements of 400 rows in several exchanges; each case strikes after
    // the first of them.
    const int n = 10'000;
    const Products p = productsOf(sheetOf(n));
    const auto cutOff = [this] {
        const QByteArray pid = QByteArray::number(till->connection().backendPid());
        admin->exec("SELECT pg_terminate_backend($1)", {pid});
        while (admin->exec("SELECT count(*) FROM pg_stat_activity WHERE pid = $1", {pid}).text(0, 0) != "0")
            ::usleep(10'000);
    };
    const struct {
        const char* name;
        const char *change, *undo;  // of the server, for the case
        std::function<bool(double)> progress;
        const char* says;  // as the message begins, the same as when each statement went on its own
    } cases[] = {
        // The server takes the first exchanges, then refuses a row.
        {"a row the server refuses",
         "ALTER TABLE jxc ADD CONSTRAINT not_this_one CHECK (商品编号 <> 'P006123')",
         "ALTER TABLE jxc DROP CONSTRAINT not_this_one",
         {},
         "数据库拒绝了这个值：它不符合该列的要求，修改没有保存"},
        {"取消 half-way", nullptr, nullptr, [](double f) { return f < 0.5; }, "已取消导入，什么也没有写入"},
        {"the connection cut off half-way", nullptr, nullptr,
         [&, cut = false](double f) mutable {
             if (f > 0.5 && !std::exchange(cut, true)) cutOff();
             return true;
         },
         // The server's own words, though the send that found it gone was long.
         "数据库服务器正在关闭，或管理员断开了连接，这一步没有完成，修改没有保存"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change) db->execScript(c.change);
        const QString text = refusal([&] { productimport::writeProducts(till, p, c.progress); });
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.says))) << s(text);
        EXPECT_FALSE(till->inTransaction());
        EXPECT_EQ(jxcCount(), "0");
        if (c.undo) db->execScript(c.undo);
        // The till goes on: the same rows go in afterwards.
        EXPECT_EQ(productimport::writeProducts(till, p), n);
        EXPECT_EQ(jxcCount(), QString::number(n));
        db->execScript("TRUNCATE jxc");
    }
}

}  // namespace
}  // namespace servertest
