// Products brought in from a sheet's rows: which rows become products and
// with what figures, which are refused and why, and the write that takes
// all of them or none, on the file and (in the server run) on a server.
#include "TestStore.h"
#include "core/NumberText.h"
#include "db/import/ProductWrite.h"
#include "db/store/Store.h"
#include "db/stores/Stores.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using sheet::Cell;
using productimport::Products;

Cell text(const QString& t) {
    Cell c;
    c.kind = t.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
    c.text = t;
    return c;
}
Cell number(const char* t) {
    Cell c;
    c.kind = Cell::Kind::Number;
    c.text = QString::fromLatin1(t);
    return c;
}
Cell day(QDate d, QTime t = QTime(0, 0)) {
    Cell c;
    c.kind = Cell::Kind::Date;
    c.day = d;
    c.time = t;
    return c;
}

// A sheet given as rows; row numbers count from 1 as a sheet's do.
class RowsSheet : public sheet::SheetReader {
public:
    explicit RowsSheet(std::vector<std::vector<Cell>> rows) {
        int n = 0;
        for (auto& cells : rows) rows_.push_back({++n, std::move(cells)});
        total_ = rows_.size();
    }
    bool next(sheet::Row& row) override {
        if (rows_.empty()) return false;
        row = std::move(rows_.front());
        rows_.pop_front();
        return true;
    }
    double progress() const override { return total_ ? 1.0 - double(rows_.size()) / double(total_) : 1; }

private:
    std::deque<sheet::Row> rows_;
    size_t total_ = 0;
};

const QDate kToday(2026, 12, 13);

std::vector<Cell> header(const QStringList& names) {
    std::vector<Cell> h;
    for (const QString& n : names) h.push_back(text(n));
    return h;
}

Products read(std::vector<std::vector<Cell>> rows) {
    RowsSheet sheet(std::move(rows));
    return productimport::readProducts(sheet, kToday);
}

QString cellOf(const Products& p, int row, const char* column) {
    for (int c = 0; c < productimport::kProductColumns; ++c) {
        if (productimport::columnName(c) != QString::fromUtf8(column)) continue;
        const CellRef v = p.rows.cell(row, c);
        if (v.isNull()) return QStringLiteral("<null>");
        if (v.type == CellType::Real) return FloatToStr(v.real);
        return QString::fromUtf8(v.text, qsizetype(v.length));
    }
    return QStringLiteral("<no column>");
}

const QStringList kHeader = {QStringLiteral("商品编号"), QStringLiteral("进货单价"), QStringLiteral("进货数量"),
                             QStringLiteral("进货日期"), QStringLiteral("销售数量")};

struct RowCase {
    const char* name;
    std::vector<Cell> cells;  // under kHeader
    // Either the reason's expected part, or the figures stored.
    const char* refusedFor;
    const char* price;
    const char* quantity;
    const char* amount;
    const char* date;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class ImportRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(ImportRow, BecomesAProductOrIsRefusedWithItsReason) {
    const RowCase& c = GetParam();
    const Products p = read({header(kHeader), c.cells});
    if (c.refusedFor) {
        ASSERT_EQ(p.count(), 0);
        ASSERT_EQ(p.refused.size(), 1u);
        EXPECT_EQ(p.refused[0].row, 2);
        EXPECT_TRUE(p.refused[0].reason.contains(QString::fromUtf8(c.refusedFor))) << p.refused[0].reason.toStdString();
        EXPECT_TRUE(p.refused[0].text().startsWith(QStringLiteral("第 2 行："))) << p.refused[0].text().toStdString();
        return;
    }
    ASSERT_EQ(p.count(), 1) << (p.refused.empty() ? "" : p.refused[0].reason.toStdString());
    EXPECT_EQ(cellOf(p, 0, "进货单价"), c.price);
    EXPECT_EQ(cellOf(p, 0, "进货数量"), c.quantity);
    EXPECT_EQ(cellOf(p, 0, "进货金额"), c.amount);
    // The stock is the purchase; no sales, no profit, as 新增商品 stores it.
    EXPECT_EQ(cellOf(p, 0, "库存数量"), c.quantity);
    EXPECT_EQ(cellOf(p, 0, "库存金额"), c.amount);
    EXPECT_EQ(cellOf(p, 0, "销售数量"), "0");
    EXPECT_EQ(cellOf(p, 0, "销售金额"), "0");
    EXPECT_EQ(cellOf(p, 0, "销售利润"), "<null>");
    EXPECT_EQ(cellOf(p, 0, "进货日期"), QString::fromLatin1(c.date) + " 00:00:00");
}

const QString A1 = QStringLiteral("A1");
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRow,
    ::testing::Values(
        RowCase{"texts", {text(A1), text("5"), text("4"), text("2024-03-05"), {}}, nullptr, "5", "4", "20", "2024-03-05"},
        RowCase{"numberCells", {text(A1), number("0.1"), number("3"), {}, {}}, nullptr, "0.1", "3", "0.3", "2026-12-13"},
        // Binary noise of a spreadsheet's number is written back by the number rule.
        RowCase{"noise", {text(A1), number("12.499999999999998"), number("1"), {}, {}}, nullptr, "12.5", "1", "12.5",
                "2026-12-13"},
        RowCase{"spaces", {text(A1), text(" 2.5 "), text("2"), {}, {}}, nullptr, "2.5", "2", "5", "2026-12-13"},
        RowCase{"emptyNumbers", {text(A1), {}, {}, {}, {}}, nullptr, "0", "0", "0", "2026-12-13"},
        RowCase{"serialDay", {text(A1), text("1"), text("1"), number("45356"), {}}, nullptr, "1", "1", "1", "2024-03-05"},
        RowCase{"dateCell", {text(A1), text("1"), text("1"), day({2023, 1, 31}, {10, 5}), {}}, nullptr, "1", "1", "1",
                "2023-01-31"},
        RowCase{"chineseDate", {text(A1), text("1"), text("1"), text("2024年3月5日"), {}}, nullptr, "1", "1", "1",
                "2024-03-05"},
        RowCase{"slashDate", {text(A1), text("1"), text("1"), text("2024/3/5"), {}}, nullptr, "1", "1", "1", "2024-03-05"},
        RowCase{"zeroSales", {text(A1), text("1"), text("1"), {}, number("0")}, nullptr, "1", "1", "1", "2026-12-13"},
        RowCase{"commaDecimal", {text(A1), text("2,5"), text("1"), {}, {}}, "小数点请用“.”", nullptr, nullptr, nullptr,
                nullptr},
        RowCase{"notANumber", {text(A1), text("五元"), text("1"), {}, {}}, "进货单价“五元”不是数字", nullptr, nullptr,
                nullptr, nullptr},
        RowCase{"tooLarge", {text(A1), text("1e5000"), text("1"), {}, {}}, "不是数字", nullptr, nullptr, nullptr, nullptr},
        RowCase{"negativeQuantity", {text(A1), text("1"), text("-3"), {}, {}}, "进货数量“-3”是负数", nullptr, nullptr,
                nullptr, nullptr},
        RowCase{"dateAsPrice", {text(A1), day({2024, 1, 1}), text("1"), {}, {}}, "是日期", nullptr, nullptr, nullptr,
                nullptr},
        RowCase{"notADate", {text(A1), text("1"), text("1"), text("下周一"), {}}, "进货日期“下周一”不是日期", nullptr,
                nullptr, nullptr, nullptr},
        RowCase{"noSuchDay", {text(A1), text("1"), text("1"), text("2024-02-30"), {}}, "不是日期", nullptr, nullptr,
                nullptr, nullptr},
        RowCase{"serialOutOfRange", {text(A1), text("1"), text("1"), number("-5"), {}}, "不是日期", nullptr, nullptr,
                nullptr, nullptr},
        RowCase{"noCode", {text("  "), text("1"), text("1"), {}, {}}, "没有商品编号", nullptr, nullptr, nullptr, nullptr},
        RowCase{"sold", {text(A1), text("1"), text("1"), {}, number("5")}, "销售数量是“5”", nullptr, nullptr, nullptr,
                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImportRows, TextsAreTrimmedAndNumbersInTextColumnsReadAsTheyShow) {
    const Products p = read({header({QStringLiteral("商品编号"), QStringLiteral("供货电话"), QStringLiteral("备注")}),
                             {number("1001"), number("13800138000"), text("  红色  ")}});
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(cellOf(p, 0, "商品编号"), "1001");
    EXPECT_EQ(cellOf(p, 0, "供货电话"), "13800138000");
    EXPECT_EQ(cellOf(p, 0, "备注"), "红色");
    EXPECT_EQ(cellOf(p, 0, "商品名称"), "");
}

TEST(ImportRows, ACodeTwiceRefusesTheLaterRowsNamingTheFirst) {
    const Products p = read({header({QStringLiteral("商品编号")}), {text("A")}, {text("B")}, {text("A")}, {text("A")}});
    ASSERT_EQ(p.count(), 2);
    EXPECT_EQ(p.rows.key(0), 2);
    EXPECT_EQ(p.rows.key(1), 3);
    ASSERT_EQ(p.refused.size(), 2u);
    EXPECT_EQ(p.refused[0].text(), QStringLiteral("第 4 行：商品编号“A”与第 2 行重复"));
    EXPECT_EQ(p.refused[1].row, 5);
}

TEST(ImportRows, ComputedColumnsOfAnExportAreNotTakenOver) {
    // An export of the product table has every column; the amounts and the
    // stock are worked out again from the purchase.
    QStringList all;
    for (int c = 0; c < productimport::kProductColumns; ++c) all << productimport::columnName(c);
    std::vector<Cell> row(size_t(productimport::kProductColumns));
    row[0] = text("X1");
    row[6] = number("2");    // 进货单价
    row[7] = number("3");    // 进货数量
    row[8] = number("999");  // 进货金额
    row[9] = number("0");    // 销售数量
    row[12] = number("7");   // 库存数量
    row[13] = number("14");  // 库存金额
    const Products p = read({header(all), row});
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(cellOf(p, 0, "进货金额"), "6");
    EXPECT_EQ(cellOf(p, 0, "库存数量"), "3");
    EXPECT_EQ(cellOf(p, 0, "库存金额"), "6");
    EXPECT_EQ(p.header.computed,
              QStringList({QStringLiteral("进货金额"), QStringLiteral("库存数量"), QStringLiteral("库存金额")}));
    EXPECT_TRUE(p.header.absent.isEmpty());
}

TEST(ImportHeader, ColumnsMatchByTheirTextInAnyOrder) {
    const Products p = read({header({QStringLiteral(" 单位 "), QStringLiteral("条码"), QStringLiteral("商品|编号"),
                                     QStringLiteral("商品\n名称")}),
                             {text("个"), text("690123"), text("B7"), text("尺")}});
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(cellOf(p, 0, "商品编号"), "B7");
    EXPECT_EQ(cellOf(p, 0, "商品名称"), "尺");
    EXPECT_EQ(cellOf(p, 0, "单位"), "个");
    EXPECT_EQ(cellOf(p, 0, "进货日期"), "2026-12-13 00:00:00");  // no column: today
    EXPECT_EQ(p.header.unused, QStringList{QStringLiteral("条码")});
    EXPECT_TRUE(p.header.absent.contains(QStringLiteral("进货日期")));
}

struct HeaderCase {
    const char* name;
    std::vector<std::vector<Cell>> rows;
    const char* message;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class BadHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BadHeader, IsRefusedWithAMessage) {
    try {
        read(GetParam().rows);
        FAIL() << "no refusal";
    } catch (const sheet::EBadSheet& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().message))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadHeader,
    ::testing::Values(HeaderCase{"nothing", {}, "什么也没有"},
                      HeaderCase{"unknownColumns", {header({"条码", "品名"}), {text("1"), text("2")}}, "没有认得的列"},
                      HeaderCase{"noCode", {header({"商品名称", "进货单价"}), {text("x"), text("1")}}, "没有“商品编号”列"},
                      HeaderCase{"twice", {header({"商品编号", "备注", "商品编号"}), {text("x")}},
                                 "第 1 列和第 3 列都是“商品编号”"},
                      HeaderCase{"headerOnly", {header({"商品编号"})}, "只有表头"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::vector<Cell>> manyRows(int n) {
    std::vector<std::vector<Cell>> rows{header({QStringLiteral("商品编号"), QStringLiteral("进货单价"),
                                                QStringLiteral("进货数量")})};
    for (int i = 0; i < n; ++i) rows.push_back({text("P" + QString::number(i)), text("1.5"), text("2")});
    return rows;
}

QString countOf(const TestStore& store) { return store.scalar(QStringLiteral("SELECT count(*) FROM jxc")); }

TEST(ImportWrite, EveryRowGoesInInSheetOrderAcrossStatements) {
    TestStore store;
    Products p = read(manyRows(1234));
    const std::shared_ptr<Store> books = stores::open(store.path());
    productimport::markCodesInStore(p, *books);
    EXPECT_TRUE(p.inStore.empty());
    std::vector<double> steps;
    EXPECT_EQ(productimport::writeProducts(books, p, [&](double f) {
                  steps.push_back(f);
                  return true;
              }),
              1234);
    ASSERT_EQ(steps.size(), 4u);  // 400, 400, 400 and the last 34
    EXPECT_DOUBLE_EQ(steps.back(), 1.0);
    EXPECT_EQ(countOf(store), "1234");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 商品编号 FROM jxc ORDER BY rowid LIMIT 1")), "P0");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 商品编号 FROM jxc ORDER BY rowid DESC LIMIT 1")), "P1233");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 库存金额 FROM jxc WHERE 商品编号 = 'P7'")), "3.0");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 销售利润 FROM jxc WHERE 商品编号 = 'P7'")), "<null>");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 进货日期 FROM jxc WHERE 商品编号 = 'P7'")), "2026-12-13 00:00:00");
}

TEST(ImportWrite, ACodeTheBooksHaveIsMarkedAndStillImported) {
    TestStore store;
    store.exec(QStringLiteral("INSERT INTO jxc (商品编号) VALUES ('P1')"));
    Products p = read(manyRows(3));
    const std::shared_ptr<Store> books = stores::open(store.path());
    productimport::markCodesInStore(p, *books);
    EXPECT_EQ(p.inStore, std::vector<int>{1});
    productimport::writeProducts(books, p);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT count(*) FROM jxc WHERE 商品编号 = 'P1'")), "2");
}

TEST(ImportWrite, AStopOrAFailureHalfWayWritesNothing) {
    TestStore store;
    const Products p = read(manyRows(1200));
    const std::shared_ptr<Store> books = stores::open(store.path());
    EXPECT_THROW(productimport::writeProducts(books, p, [](double f) { return f < 0.5; }),
                 productimport::EImportStopped);
    EXPECT_EQ(countOf(store), "0");

    int statements = 0;
    Store::setWriteHook([&] {
        if (++statements == 2) throw EDatabaseError(QStringLiteral("磁盘已满"));
    });
    EXPECT_THROW(productimport::writeProducts(books, p), EDatabaseError);
    Store::setWriteHook(nullptr);
    EXPECT_EQ(statements, 2);
    EXPECT_EQ(countOf(store), "0");
    // The books take the same rows afterwards.
    EXPECT_EQ(productimport::writeProducts(books, p), 1200);
    EXPECT_EQ(countOf(store), "1200");
}

}  // namespace
