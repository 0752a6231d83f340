/*
 * Reads a worksheet into product rows. Blank rows are skipped, the first non-blank row is mapped
 * as the header, and every later row becomes either store values or a refusal. RowMaker::make
 * checks a row in a fixed order: formulas, sales, shown texts, code, date, price, quantity and
 * amount; the first fault becomes the row's reason. readProducts then refuses a code already taken
 * by an earlier row, keeping the first. It reports progress every 1024 rows and throws
 * EImportStopped when the callback returns false. The indices below follow the product table's
 * store order and must match the schema's columns.
 */
#include "db/import/ProductRows.h"

#include "core/ExactFigure.h"
#include "core/NumberText.h"
#include "core/Regional.h"
#include "db/import/ImportCells.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace productimport {

namespace {

// Store column indices used directly; the static_assert in make checks three of them.
constexpr int kCode = 0, kDate = 5, kPrice = 6, kQuantity = 7, kAmount = 8, kSold = 9, kSoldAmount = 10, kProfit = 11,
              kStock = 12, kStockAmount = 13;

// A column the header lacks (-1), or one past the end of a short row, reads as a
// default-constructed sheet::Cell.
const sheet::Cell& cellAt(const sheet::Row& row, int sheetColumn) {
    static const sheet::Cell none;
    return sheetColumn >= 0 && size_t(sheetColumn) < row.cells.size() ? row.cells[size_t(sheetColumn)] : none;
}

// A row of nothing but blanks, as a spreadsheet program shows an empty row.
bool blank(const sheet::Row& row) {
    // Text of only whitespace counts as blank; a number, date or formula does not.
    for (const sheet::Cell& c : row.cells)
        if (c.kind != sheet::Cell::Kind::Empty && (c.kind != sheet::Cell::Kind::Text || !c.text.trimmed().isEmpty()))
            return false;
    return true;
}

CellValue text(const QString& t) {
    CellValue v;
    v.type = CellType::ShortText;
    v.text = t.toUtf8();
    return v;
}

CellValue number(const QString& generalText) {
    CellValue v;
    v.type = CellType::Real;
    // Parses back the general text that numberOf or FloatToStr produced.
    v.real = double(StrToFloat(generalText));
    return v;
}

CellValue zero() {
    CellValue v;
    v.type = CellType::Real;
    return v;
}

// One sheet row as a product row, or the reason it cannot be one.
class RowMaker {
public:
    RowMaker(const HeaderMap& header, const QDate& today) : header_(header), today_(today) {}

    QString make(const sheet::Row& row, std::vector<CellValue>& out) const {
        // Every column starts as a default CellValue; the profit column is never set below.
        out.assign(kProductColumns, CellValue{});
        const auto cell = [&](int column) -> const sheet::Cell& {
            return cellAt(row, header_.sheetColumn[size_t(column)]);
        };
        // Formulas are checked first, over every column the import reads, so a formula in any of
        // them refuses the row before any other reason can.
        for (int c = 0; c < kProductColumns; ++c)
            if (useOf(c) != ColumnUse::Computed)
                if (QString why = formulaFault(cell(c), columnName(c)); !why.isEmpty()) return why;
        for (int c = 0; c < kProductColumns; ++c) {
            if (useOf(c) == ColumnUse::NoSales && !noSales(cell(c)))
                return columnName(c) + "是“" + textOf(cell(c)) + "”：导入的商品还不能有销售（应为 0 或空）";
        }
        // The texts as the sheet shows them, each in its column's order.
        std::array<QString, kProductColumns> texts;
        for (int c = 0; c < kProductColumns; ++c) {
            // Date, price and quantity are read by their own functions below, not as shown text.
            if (useOf(c) != ColumnUse::Taken || c == kDate || c == kPrice || c == kQuantity) continue;
            const CellText shown = shownText(cell(c), columnName(c));
            if (!shown.fault.isEmpty()) return shown.fault;
            texts[size_t(c)] = shown.text;
        }
        // The code is checked after all the texts, so a code that shownText refuses gives that
        // fault instead.
        if (texts[kCode].isEmpty()) return QStringLiteral("没有商品编号");
        const CellDay day = dayOf(cell(kDate), today_);
        if (!day.fault.isEmpty()) return day.fault;
        const CellText price = numberOf(cell(kPrice), columnName(kPrice));
        if (!price.fault.isEmpty()) return price.fault;
        const CellText quantity = numberOf(cell(kQuantity), columnName(kQuantity));
        if (!quantity.fault.isEmpty()) return quantity.fault;

        // As the entry window reckons and stores them: the amount is the
        // general number text of the product, the stock is the purchase.
        const long double product = StrToFloat(price.text) * StrToFloat(quantity.text);
        if (!AmountHeldExactly(product)) return FigureBeyondBooks(columnName(kAmount));
        const QString amount = FloatToStr(product);

        for (int c = 0; c < kProductColumns; ++c)
            if (useOf(c) == ColumnUse::Taken && c != kDate && c != kPrice && c != kQuantity)
                out[size_t(c)] = text(texts[size_t(c)]);
        // The day is stored as regional store text, at midnight.
        out[kDate] = text(regional::toStoreText({day.day, QTime(0, 0)}));
        out[kPrice] = number(price.text);
        out[kQuantity] = number(quantity.text);
        out[kAmount] = number(amount);
        out[kSold] = zero();
        out[kSoldAmount] = zero();
        out[kStock] = number(quantity.text);
        out[kStockAmount] = number(amount);
        static_assert(kProfit == 11 && kStock == 12 && kStockAmount == 13);
        return {};
    }

private:
    // A reference: the HeaderMap must outlive the RowMaker, as it does in readProducts.
    const HeaderMap& header_;
    QDate today_;
};

}  // namespace

// Puts the sheet row number first: row 7 gives "第 7 行：" and then the reason.
QString Refusal::text() const { return QStringLiteral("第 %1 行：").arg(row) + reason; }

Products readProducts(sheet::SheetReader& sheet, const QDate& today, const Progress& progress) {
    Products p;
    sheet::Row row;
    const QString sheetName = sheet.sheetName();
    const QString where = sheetName.isEmpty() ? QString() : "工作表“" + sheetName + "”";
    bool any = false;
    // Leading blank rows are skipped; `any` is false when the sheet ends first.
    while ((any = sheet.next(row)) && blank(row)) {}
    if (!any)
        throw sheet::EBadSheet((where.isEmpty() ? QStringLiteral("表格") : where) +
                               QStringLiteral("里什么也没有：第一行应是列名，下面每行一个商品"));
    p.header = mapHeader(row, sheetName);
    p.rows.reset(kProductColumns);

    const RowMaker maker(p.header, today);
    // Codes as the rows hold them: their bytes never move.
    std::unordered_map<std::string_view, int> firstRowOf;
    std::vector<CellValue> values;
    int sinceProgress = 0;
    while (sheet.next(row)) {
        // Progress is asked once per 1024 rows, counting blank and refused rows too.
        if (progress && ++sinceProgress == 1024) {
            sinceProgress = 0;
            if (!progress(sheet.progress())) throw EImportStopped();
        }
        if (blank(row)) continue;
        if (QString why = maker.make(row, values); !why.isEmpty()) {
            p.refused.push_back({row.number, why});
            continue;
        }
        // Duplicates are found by comparing the stored UTF-8 bytes of the code exactly.
        const QByteArray& code = values[kCode].text;
        if (const auto first = firstRowOf.find(std::string_view(code.constData(), size_t(code.size())));
            first != firstRowOf.end()) {
            // The later row is refused with the number of the first row that had the code; the
            // first row is kept.
            p.refused.push_back({row.number, "商品编号“" + QString::fromUtf8(code) + "”与第 " +
                                                 QString::number(first->second) + " 行重复"});
            continue;
        }
        p.rows.appendRow(row.number, values);
        const CellRef stored = p.rows.cell(p.rows.rows() - 1, kCode);
        // The key views the copy inside p.rows, since `values` is reused for the next row.
        firstRowOf.emplace(std::string_view(stored.text, stored.length), row.number);
    }
    // A sheet whose rows were all refused still returns, so the caller can show the refusals; only
    // a header with nothing under it throws.
    if (p.rows.rows() == 0 && p.refused.empty())
        throw sheet::EBadSheet((where.isEmpty() ? QStringLiteral("表格") : where) +
                               QStringLiteral("里只有表头（第 %1 行），没有商品").arg(p.header.row));
    // A final report of 1 lets the caller stop even after the last row.
    if (progress && !progress(1)) throw EImportStopped();
    return p;
}

}  // namespace productimport
