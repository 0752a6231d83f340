// Products brought in from a sheet's rows: which rows become products and
// with what figures, which are refused and why, and the write that takes
// all of them or none, on the file and (in the server run) on a server.
#include "SheetFixtures.h"
#include "TestStore.h"
#include "core/NumberText.h"
#include "db/import/ProductWrite.h"
#include "db/store/Store.h"
#include "db/stores/Stores.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

namespace {

using productimport::Products;
using sheet::Cell;

// An empty string makes an Empty cell rather than a Text cell, the way a reader gives blank cells;
// whitespace-only text such as "  " stays Text, so the noCode case still has a Text cell whose
// trimmed value is empty.
Cell text(const QString& t) {
    Cell c;
    c.kind = t.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
    c.text = t;
    return c;
}
// The digits are kept exactly as given, so a value like "12.499999999999998" reaches the import
// with its binary noise, and the import's number rule is what must turn it into "12.5".
Cell number(const char* t) {
    Cell c;
    c.kind = Cell::Kind::Number;
    c.text = QString::fromLatin1(t);
    return c;
}
// A number cell as the reader gives it under the number format `code`.
Cell formatted(const char* t, const char* code) {
    // The reader owns its formats; here they live as long as the tests.
    static std::deque<sheet::NumberFormat> formats;
    // A deque never moves its elements on push_back, so the pointer stored in c.format stays valid
    // for every earlier cell; a vector could reallocate and leave earlier cells pointing at freed
    // formats.
    formats.push_back(sheet::NumberFormat::ofCode(QString::fromUtf8(code)));
    Cell c = number(t);
    c.format = &formats.back();
    return c;
}
// A formula cell with no text, as a file gives one saved without its value; the import refuses it
// only in a column it actually reads.
Cell formula() {
    Cell c;
    c.kind = Cell::Kind::Formula;
    return c;
}
// The time defaults to midnight; the dateCell case passes 10:05 and still expects "2023-01-31
// 00:00:00" stored, so only the day is kept.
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
    // Each row takes the next number, empty rows included, so a blank first row pushes the header
    // to row 2. total_ is taken before any row is handed out so that progress() has a fixed
    // denominator.
    explicit RowsSheet(std::vector<std::vector<Cell>> rows, QString name = {}) : name_(std::move(name)) {
        int n = 0;
        for (auto& cells : rows) rows_.push_back({++n, std::move(cells)});
        total_ = rows_.size();
    }
    // Each row is moved out once from the front, so the sheet can be read only one time; false
    // once it is drained.
    bool next(sheet::Row& row) override {
        if (rows_.empty()) return false;
        row = std::move(rows_.front());
        rows_.pop_front();
        return true;
    }
    // Fraction of rows already handed out: with 4 rows, after one next() it is 1 - 3/4 = 0.25. An
    // empty sheet reports 1 instead of dividing by zero.
    double progress() const override { return total_ ? 1.0 - double(rows_.size()) / double(total_) : 1; }
    QString sheetName() const override { return name_; }

private:
    QString name_;
    std::deque<sheet::Row> rows_;
    size_t total_ = 0;
};

// readProducts gets this day, and every row without a 进货日期 value is stored with it, which is why
// the cases expect "2026-12-13".
const QDate kToday(2026, 12, 13);

// Each name becomes a text cell, so an empty name would arrive as an Empty cell.
std::vector<Cell> header(const QStringList& names) {
    std::vector<Cell> h;
    for (const QString& n : names) h.push_back(text(n));
    return h;
}

// The sheet lives only for this call; header problems come out of readProducts as
// sheet::EBadSheet, which the header tests catch.
Products read(std::vector<std::vector<Cell>> rows, const QString& sheetName = {}) {
    RowsSheet sheet(std::move(rows), sheetName);
    return productimport::readProducts(sheet, kToday);
}

// Finds the column's index by comparing each product column's name, then renders the cell: null as
// "<null>", reals through FloatToStr, text from its UTF-8 bytes and length. A name that matches no
// column yields "<no column>", so a misspelt name fails the comparison instead of reading a wrong
// column.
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

// The five columns that every RowCase's cells line up with, in this order.
const QStringList kHeader = {QStringLiteral("商品编号"), QStringLiteral("进货单价"), QStringLiteral("进货数量"),
                             QStringLiteral("进货日期"), QStringLiteral("销售数量")};

// A non-null refusedFor means the row must be refused with a reason containing that text, and the
// figures are then unused. Otherwise price, quantity and amount are the stored texts, and date is
// compared with " 00:00:00" appended.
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

// Lets gtest show the case name when a parameter is printed.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class ImportRow : public ::testing::TestWithParam<RowCase> {};

// One header row plus one data row, so the data row is sheet row 2; that is why the refusal must
// name row 2 and its text must begin with "第 2 行：".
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
    // On an unexpected refusal the reason is streamed, so the failure shows why the row was
    // refused.
    ASSERT_EQ(p.count(), 1) << (p.refused.empty() ? "" : p.refused[0].reason.toStdString());
    EXPECT_EQ(cellOf(p, 0, "进货单价"), c.price);
    EXPECT_EQ(cellOf(p, 0, "进货数量"), c.quantity);
    EXPECT_EQ(cellOf(p, 0, "进货金额"), c.amount);
    // The stock is the purchase; no sales, no profit, as 新增商品 stores it.
    EXPECT_EQ(cellOf(p, 0, "库存数量"), c.quantity);
    EXPECT_EQ(cellOf(p, 0, "库存金额"), c.amount);
    EXPECT_EQ(cellOf(p, 0, "销售数量"), "0");
    EXPECT_EQ(cellOf(p, 0, "销售金额"), "0");
    // The profit stays null because nothing has been sold.
    EXPECT_EQ(cellOf(p, 0, "销售利润"), "<null>");
    EXPECT_EQ(cellOf(p, 0, "进货日期"), QString::fromLatin1(c.date) + " 00:00:00");
}

// Code shared by every case below; no case is refused for its code except the ones that replace
// it.
const QString A1 = QStringLiteral("A1");
// Worked figures: "texts" 5 × 4 = 20; "numberCells" 0.1 × 3 stores "0.3", not binary noise;
// "serialDay" reads the serial 45356 as 2024-03-05; "emptyNumbers" stores zeros and today's date.
// "fifteenDigits" keeps all 15 significant digits, while sixteen typed digits are refused, and
// 100000000 × 10000000 is refused because the amount passes the limit although both inputs are
// within it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRow,
    ::testing::Values(
        RowCase{
            "texts", {text(A1), text("5"), text("4"), text("2024-03-05"), {}}, nullptr, "5", "4", "20", "2024-03-05"},
        RowCase{
            "numberCells", {text(A1), number("0.1"), number("3"), {}, {}}, nullptr, "0.1", "3", "0.3", "2026-12-13"},
        // Binary noise of a spreadsheet's number is written back by the number rule.
        RowCase{"noise",
                {text(A1), number("12.499999999999998"), number("1"), {}, {}},
                nullptr,
                "12.5",
                "1",
                "12.5",
                "2026-12-13"},
        RowCase{"spaces", {text(A1), text(" 2.5 "), text("2"), {}, {}}, nullptr, "2.5", "2", "5", "2026-12-13"},
        RowCase{"emptyNumbers", {text(A1), {}, {}, {}, {}}, nullptr, "0", "0", "0", "2026-12-13"},
        RowCase{
            "serialDay", {text(A1), text("1"), text("1"), number("45356"), {}}, nullptr, "1", "1", "1", "2024-03-05"},
        RowCase{"dateCell",
                {text(A1), text("1"), text("1"), day({2023, 1, 31}, {10, 5}), {}},
                nullptr,
                "1",
                "1",
                "1",
                "2023-01-31"},
        RowCase{"chineseDate",
                {text(A1), text("1"), text("1"), text("2024年3月5日"), {}},
                nullptr,
                "1",
                "1",
                "1",
                "2024-03-05"},
        RowCase{
            "slashDate", {text(A1), text("1"), text("1"), text("2024/3/5"), {}}, nullptr, "1", "1", "1", "2024-03-05"},
        RowCase{"zeroSales", {text(A1), text("1"), text("1"), {}, number("0")}, nullptr, "1", "1", "1", "2026-12-13"},
        RowCase{"commaDecimal",
                {text(A1), text("2,5"), text("1"), {}, {}},
                "小数点请用“.”",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"notANumber",
                {text(A1), text("五元"), text("1"), {}, {}},
                "进货单价“五元”不是数字",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{
            "tooLarge", {text(A1), text("1e5000"), text("1"), {}, {}}, "不是数字", nullptr, nullptr, nullptr, nullptr},
        RowCase{"negativeQuantity",
                {text(A1), text("1"), text("-3"), {}, {}},
                "进货数量“-3”是负数",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"dateAsPrice",
                {text(A1), day({2024, 1, 1}), text("1"), {}, {}},
                "是日期",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"notADate",
                {text(A1), text("1"), text("1"), text("下周一"), {}},
                "进货日期“下周一”不是日期",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"noSuchDay",
                {text(A1), text("1"), text("1"), text("2024-02-30"), {}},
                "不是日期",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"serialOutOfRange",
                {text(A1), text("1"), text("1"), number("-5"), {}},
                "不是日期",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{
            "noCode", {text("  "), text("1"), text("1"), {}, {}}, "没有商品编号", nullptr, nullptr, nullptr, nullptr},
        RowCase{"sold",
                {text(A1), text("1"), text("1"), {}, number("5")},
                "销售数量是“5”",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        // Figures the books cannot hold exactly: never stored as infinity or cut short.
        RowCase{"priceBeyondTheBooks",
                {text(A1), text("1e308"), text("2"), {}, {}},
                "进货单价超出账本能精确记下的范围（最多 15 位有效数字）",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"priceCellBeyondTheBooks",
                {text(A1), number("1E+15"), number("1"), {}, {}},
                "进货单价超出账本",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"sixteenDigitsTyped",
                {text(A1), text("1"), text("1.234567890123456"), {}, {}},
                "进货数量超出账本",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"amountBeyondTheBooks",
                {text(A1), text("100000000"), text("10000000"), {}, {}},
                "进货金额超出账本能精确记下的范围",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"fifteenDigits",
                {text(A1), text("99999999999999.9"), text("1"), {}, {}},
                nullptr,
                "99999999999999.9",
                "1",
                "99999999999999.9",
                "2026-12-13"},
        RowCase{"formulaPrice",
                {text(A1), formula(), text("1"), {}, {}},
                "进货单价是公式，文件里没有它的值，请在表格程序里保存一次",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"formulaCode",
                {formula(), text("1"), text("1"), {}, {}},
                "商品编号是公式",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"formulaDate",
                {text(A1), text("1"), text("1"), formula(), {}},
                "进货日期是公式",
                nullptr,
                nullptr,
                nullptr,
                nullptr},
        RowCase{"formulaSales",
                {text(A1), text("1"), text("1"), {}, formula()},
                "销售数量是公式",
                nullptr,
                nullptr,
                nullptr,
                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A number cell in a text column keeps the digits the sheet shows (13800138000, not E notation),
// text is trimmed on both sides, and a column missing from the header is stored as empty text
// rather than null.
TEST(ImportRows, TextsAreTrimmedAndNumbersInTextColumnsReadAsTheyShow) {
    const Products p = read({header({QStringLiteral("商品编号"), QStringLiteral("供货电话"), QStringLiteral("备注")}),
                             {number("1001"), number("13800138000"), text("  红色  ")}});
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(cellOf(p, 0, "商品编号"), "1001");
    EXPECT_EQ(cellOf(p, 0, "供货电话"), "13800138000");
    EXPECT_EQ(cellOf(p, 0, "备注"), "红色");
    EXPECT_EQ(cellOf(p, 0, "商品名称"), "");
}

// Every case is tried in each of the four text columns, so the code column is under the same rules
// as the others. A refusal's reason must begin with the column name and an opening quote.
TEST(ImportRows, NumberCellsInTextColumnsComeInAsTheSheetShowsThem) {
    const QStringList columns = {QStringLiteral("商品编号"), QStringLiteral("商品规格"), QStringLiteral("商品型号"),
                                 QStringLiteral("供货电话")};
    struct Case {
        const char* name;
        Cell cell;
        const char* stored;  // nullptr: refused
        const char* reason;
    } cases[] = {
        {"zero padded", formatted("123", "000000"), "000123", nullptr},
        {"barcode", formatted("6901234567892", "0000000000000"), "6901234567892", nullptr},
        {"general barcode", number("6901234567892"), "6901234567892", nullptr},
        {"general barcode written in E", number("6.901234567892E+12"), "6901234567892", nullptr},
        {"decimals shown", formatted("2.5", "0.00_ "), "2.50", nullptr},
        {"text format", formatted("77", "@"), "77", nullptr},
        {"unknown format", formatted("123", "0.00E+00"), nullptr, "“123”用的数字格式“0.00E+00”本程序不认得"},
        {"sixteen digits", number("1234567890123456"), nullptr, "“1234567890123456”是超过 15 位的数字"},
    };
    for (int column = 0; column < int(columns.size()); ++column) {
        for (const Case& c : cases) {
            SCOPED_TRACE(columns[column].toStdString() + ": " + c.name);
            // The other columns hold plain text, so only the cell under test can refuse the row.
            std::vector<Cell> row = {text("K"), text("S"), text("M"), text("T")};
            row[size_t(column)] = c.cell;
            const Products p = read({header(columns), row});
            if (!c.stored) {
                ASSERT_EQ(p.refused.size(), 1u);
                EXPECT_TRUE(p.refused[0].reason.startsWith(columns[column] + "“")) << p.refused[0].reason.toStdString();
                EXPECT_TRUE(p.refused[0].reason.contains(QString::fromUtf8(c.reason)))
                    << p.refused[0].reason.toStdString();
                continue;
            }
            ASSERT_EQ(p.count(), 1) << (p.refused.empty() ? "" : p.refused[0].reason.toStdString());
            EXPECT_EQ(cellOf(p, 0, columns[column].toUtf8().constData()), c.stored);
        }
    }
}

// Row 2 has formulas under 进货金额 and 条码, yet goes in: 进货金额 is worked out again and 条码 is not a
// product column, so neither is read. Row 3's formula is under 备注, which is read, so that row
// alone is refused.
TEST(ImportRows, AFormulaWithoutItsValueRefusesItsRowOnlyWhereTheColumnIsRead) {
    const Products p = read({header({QStringLiteral("商品编号"), QStringLiteral("进货金额"), QStringLiteral("条码"),
                                     QStringLiteral("备注")}),
                             {text("A"), formula(), formula()},
                             {text("B"), {}, {}, formula()}});
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(cellOf(p, 0, "商品编号"), "A");
    ASSERT_EQ(p.refused.size(), 1u);
    EXPECT_EQ(p.refused[0].text(), QStringLiteral("第 3 行：备注是公式，文件里没有它的值，请在表格程序里保存一次"));
}

// Rows holding only spaces, a tab or an ideographic space, and rows with no cells, are skipped
// before and after the header without a refusal, but they still count: the header is row 2 and B
// is row 6.
TEST(ImportRows, RowsOfBlanksArePassedOverLikeMissingRows) {
    const Products p = read({{text("  "), text("\t")},
                             header({QStringLiteral("商品编号"), QStringLiteral("商品名称")}),
                             {text("A"), text("一")},
                             {text(" "), text("  "), text("\u3000")},
                             {},
                             {text("B"), text("二")}});
    // The first refusal is streamed only when the check fails, which is when the list is not
    // empty.
    EXPECT_TRUE(p.refused.empty()) << p.refused[0].text().toStdString();
    ASSERT_EQ(p.count(), 2);
    EXPECT_EQ(p.header.row, 2);
    EXPECT_EQ(p.rows.key(1), 6);
}

// The worksheet name passed to read opens every message; the comparison is by prefix, so text
// after it may vary. The second case starts with an empty row, so the header is reported as row 2.
TEST(ImportHeader, MessagesNameTheWorksheet) {
    struct Case {
        std::vector<std::vector<Cell>> rows;
        const char* message;
    } cases[] = {
        {{header({"商品名称"}), {text("x")}}, "工作表“进货”的表头（第 1 行）没有“商品编号”列：每个商品都要有编号"},
        {{{}, header({"条码"})}, "工作表“进货”的表头（第 2 行）没有认得的列"},
        {{header({"商品编号", "商品编号"})}, "工作表“进货”的表头（第 1 行）的第 1 列和第 2 列都是“商品编号”"},
        {{header({"商品编号"})}, "工作表“进货”里只有表头（第 1 行），没有商品"},
        {{{text(" ")}}, "工作表“进货”里什么也没有"},
    };
    // ADD_FAILURE lets the loop go on to the next case; FAIL would return from the whole test.
    for (const Case& c : cases) {
        try {
            read(c.rows, QStringLiteral("进货"));
            ADD_FAILURE() << "no refusal: " << c.message;
        } catch (const sheet::EBadSheet& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

// The reader and the rows together, on files as shops bring them.
std::vector<QString> refusalsOf(const QByteArray& bytes, int* count = nullptr) {
    // The real reader picks the file kind from the bytes themselves; refusal texts come back in
    // sheet order, and the product count only when asked for.
    const std::unique_ptr<sheet::SheetReader> reader = sheet::openSheetBytes(bytes);
    const Products p = productimport::readProducts(*reader, kToday);
    if (count) *count = p.count();
    std::vector<QString> out;
    for (const auto& r : p.refused) out.push_back(r.text());
    return out;
}

// Expected rows show how CSV lines are counted: the "sep=;" line is not a row, the quoted value
// spanning two lines is one row (2), and the empty line is row 3. So ";2;x" is row 4 and "B;2,5;"
// is row 5, whose comma decimal gets the full hint.
TEST(ImportFiles, RowNumbersAreTheSpreadsheetsRowsForCsvToo) {
    int count = 0;
    const std::vector<QString> refused =
        refusalsOf("sep=;\n商品编号;进货单价;备注\nA;1;\"两\n行\"\n\n;2;x\nB;2,5;\n", &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(refused, (std::vector<QString>{
                           QStringLiteral("第 4 行：没有商品编号"),
                           QStringLiteral("第 5 行：进货单价“2,5”不是数字：小数点请用“.”，数字里不要用逗号")}));
}

// Built by hand: the hidden sheet is listed first, and style index 1 points at the custom format
// "000000", so code 123 reads as "000123". Row 3 holds only a space and is skipped; row 4 has a
// formula with no <v>; row 5's price 1E+308 is past the limit. The amount is 2.5 × 4 = 10.
TEST(ImportFiles, AWorkbookCodesZeroPaddedFormulaAndHiddenSheet) {
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"草稿\" sheetId=\"2\" state=\"hidden\" r:id=\"rId9\"/>"
        "<sheet name=\"商品\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/draft.xml\"/></Relationships>";
    const QByteArray styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"000000\"/></numFmts>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    const QByteArray rows =
        "<row r=\"1\"><c t=\"inlineStr\"><is><t>商品编号</t></is></c><c t=\"inlineStr\"><is><t>进货单价</t></is></c>"
        "<c t=\"inlineStr\"><is><t>进货数量</t></is></c></row>"
        "<row r=\"2\"><c s=\"1\"><v>123</v></c><c><v>2.5</v></c><c><v>4</v></c></row>"
        "<row r=\"3\"><c t=\"inlineStr\"><is><t> </t></is></c></row>"
        "<row r=\"4\"><c s=\"1\"><v>124</v></c><c><f>B2*2</f></c><c><v>1</v></c></row>"
        "<row r=\"5\"><c s=\"1\"><v>125</v></c><c><v>1E+308</v></c><c><v>2</v></c></row>";
    const QByteArray book = zipOf(bookParts(
        sheetXml(rows),
        {{"xl/workbook.xml", workbook},
         {"xl/_rels/workbook.xml.rels", rels},
         {"xl/styles.xml", styles},
         {"xl/worksheets/draft.xml", sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>旧</t></is></c></row>")}}));
    const std::unique_ptr<sheet::SheetReader> reader = sheet::openSheetBytes(book);
    const Products p = productimport::readProducts(*reader, kToday);
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(cellOf(p, 0, "商品编号"), "000123");
    EXPECT_EQ(cellOf(p, 0, "进货金额"), "10");
    std::vector<QString> refused;
    for (const auto& r : p.refused) refused.push_back(r.text());
    EXPECT_EQ(refused, (std::vector<QString>{
                           QStringLiteral("第 4 行：进货单价是公式，文件里没有它的值，请在表格程序里保存一次"),
                           QStringLiteral("第 5 行：进货单价超出账本能精确记下的范围（最多 15 位有效数字）")}));

    // The header of the sheet read is named when it is wrong.
    const QByteArray noCode = zipOf(bookParts(
        sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>商品名称</t></is></c></row>"),
        {{"xl/workbook.xml", workbook},
         {"xl/_rels/workbook.xml.rels", rels},
         {"xl/worksheets/draft.xml", sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>商品编号</t></is></c></row>")}}));
    // The hidden draft sheet does have a 商品编号 header, so a refusal naming 商品 shows the hidden
    // sheet is passed over in favour of the visible one.
    try {
        refusalsOf(noCode);
        ADD_FAILURE() << "read a sheet without 商品编号";
    } catch (const sheet::EBadSheet& e) {
        EXPECT_EQ(e.message(), QStringLiteral("工作表“商品”的表头（第 1 行）没有“商品编号”列：每个商品都要有编号"));
    }
}

// Same shape as the hand-built book, but written by openpyxl itself, so the reader is checked
// against the layout a real writer produces. book.active = 1 makes 商品 the active sheet, and
// sheetName() must report it.
TEST(ImportFiles, AWorkbookAsOpenpyxlWritesOne) {
    // A hidden sheet first, codes kept with their zeros by a number format,
    // a row of blanks, a formula without its value, a price past the books.
    static const char* script = R"(
import sys, openpyxl
book = openpyxl.Workbook()
old = book.active
old.title = "旧表"
old.append(["品名"])
old.sheet_state = "hidden"
sheet = book.create_sheet("商品")
sheet.append(["商品编号", "进货单价", "进货数量", "供货电话"])
sheet.append([123, 2.5, 4, 13800138000])
sheet["A2"].number_format = "000000"
sheet.append(["  ", None, " "])
sheet.append([6901234567892, "=B2*2", 1])
sheet.append([124, 1e308, 2])
sheet["A5"].number_format = "000000"
book.active = 1
book.save(sys.argv[1])
)";
    // The file is removed with the directory when the test ends; runOpenpyxl must succeed or the
    // rest is skipped.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("进货.xlsx"));
    ASSERT_TRUE(runOpenpyxl(script, path));
    const std::unique_ptr<sheet::SheetReader> reader = sheet::openSheet(path);
    EXPECT_EQ(reader->sheetName(), "商品");
    const Products p = productimport::readProducts(*reader, kToday);
    ASSERT_EQ(p.count(), 1);
    EXPECT_EQ(cellOf(p, 0, "商品编号"), "000123");
    EXPECT_EQ(cellOf(p, 0, "供货电话"), "13800138000");
    EXPECT_EQ(cellOf(p, 0, "进货金额"), "10");
    std::vector<QString> refused;
    for (const auto& r : p.refused) refused.push_back(r.text());
    EXPECT_EQ(refused, (std::vector<QString>{
                           QStringLiteral("第 4 行：进货单价是公式，文件里没有它的值，请在表格程序里保存一次"),
                           QStringLiteral("第 5 行：进货单价超出账本能精确记下的范围（最多 15 位有效数字）")}));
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

// Cells are placed by column index, with the name at each index written beside it. The purchase
// gives 2 × 3 = 6, replacing the 999 in the sheet, and the stock 7 and 14 become 3 and 6. Sales
// are given as 0, because a nonzero quantity sold would refuse the row.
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

// These headers still match 商品编号 and 商品名称: outer spaces, a '|' and a newline inside a header do
// not stop the match, as the expectations show. 条码 matches no column and is listed as unused, and
// the missing date column is listed as absent and filled with today.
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

// One sheet whose header must be refused, and a part the refusal message must contain.
struct HeaderCase {
    const char* name;
    std::vector<std::vector<Cell>> rows;
    const char* message;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class BadHeader : public ::testing::TestWithParam<HeaderCase> {};

// FAIL returns from the test body, so a sheet that reads without throwing ends this case. Messages
// are matched by containment because no worksheet name is passed here.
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
    ::testing::Values(
        HeaderCase{"nothing", {}, "什么也没有"},
        HeaderCase{"unknownColumns", {header({"条码", "品名"}), {text("1"), text("2")}}, "没有认得的列"},
        HeaderCase{"noCode", {header({"商品名称", "进货单价"}), {text("x"), text("1")}}, "没有“商品编号”列"},
        HeaderCase{"twice", {header({"商品编号", "备注", "商品编号"}), {text("x")}}, "第 1 列和第 3 列都是“商品编号”"},
        HeaderCase{"headerOnly", {header({"商品编号"})}, "只有表头"}),
    [](const auto& info) { return std::string(info.param.name); });

// A header row and then n products P0 … P(n-1), each priced 1.5 with 2 bought, so every amount and
// stock amount is 3.
std::vector<std::vector<Cell>> manyRows(int n) {
    std::vector<std::vector<Cell>> rows{
        header({QStringLiteral("商品编号"), QStringLiteral("进货单价"), QStringLiteral("进货数量")})};
    for (int i = 0; i < n; ++i) rows.push_back({text("P" + QString::number(i)), text("1.5"), text("2")});
    return rows;
}

// The count comes back as text from the store's scalar query, which is why it is compared with
// strings such as "1234".
QString countOf(const TestStore& store) { return store.scalar(QStringLiteral("SELECT count(*) FROM jxc")); }

// The store starts empty, so markCodesInStore marks no code. The callback is called after each
// statement and returns true to keep going; writeProducts returns the number of rows written.
// Rowid order checks that P0 goes in first and P1233 last.
TEST(ImportWrite, EveryRowGoesInInSheetOrderAcrossStatements) {
    TestStore store;
    Products p = read(manyRows(1234));
    const std::shared_ptr<Store> books = stores::open(store.path());
    productimport::markCodesInStore(p, *books);
    EXPECT_TRUE(p.inStore.empty());
    std::vector<double> steps;
    EXPECT_EQ(productimport::writeProducts(books, p,
                                           [&](double f) {
                                               steps.push_back(f);
                                               return true;
                                           }),
              1234);
    ASSERT_EQ(steps.size(), 4u);  // 400, 400, 400 and the last 34
    EXPECT_DOUBLE_EQ(steps.back(), 1.0);
    EXPECT_EQ(countOf(store), "1234");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 商品编号 FROM jxc ORDER BY rowid LIMIT 1")), "P0");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 商品编号 FROM jxc ORDER BY rowid DESC LIMIT 1")), "P1233");
    // The stock amount comes back as the text "3.0" (1.5 × 2), and the date as text with its time
    // part.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 库存金额 FROM jxc WHERE 商品编号 = 'P7'")), "3.0");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 销售利润 FROM jxc WHERE 商品编号 = 'P7'")), "<null>");
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT 进货日期 FROM jxc WHERE 商品编号 = 'P7'")), "2026-12-13 00:00:00");
}

// The store already has P1, so markCodesInStore records its position among the products read:
// index 1, not its sheet row 3. The write still inserts it, leaving two P1 rows.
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

// The callback returns false once the fraction it is given reaches one half; the write then throws
// EImportStopped, and the table is still empty, so nothing already written stays.
TEST(ImportWrite, AStopOrAFailureHalfWayWritesNothing) {
    TestStore store;
    const Products p = read(manyRows(1200));
    const std::shared_ptr<Store> books = stores::open(store.path());
    EXPECT_THROW(productimport::writeProducts(books, p, [](double f) { return f < 0.5; }),
                 productimport::EImportStopped);
    EXPECT_EQ(countOf(store), "0");

    int statements = 0;
    // The hook is static on Store and runs before each write statement; throwing on the second
    // means the first has already run, so an empty table afterwards shows it was undone. It is
    // cleared right after, so later writes in this and other tests run without it.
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
