/*
 * Matches a sheet's header row to the product table's columns by text, and classifies each table
 * column by how the import uses it. mapHeader normalises every header cell and compares it with
 * each columnName. It records the sheet index of each table column in a HeaderMap, and throws
 * sheet::EBadSheet for a duplicate, for a header with no match, or for a missing 商品编号. useOf and
 * columnName both read the first schema table, so every column index here follows that table's
 * store order.
 */
#include "db/import/ImportColumns.h"

#include "db/schema/Schema.h"

namespace productimport {

namespace {

// The product table is the schema's first table.
const schema::Table& products() { return schema::kTables[0]; }

// A header cell as the table would name it: no spaces anywhere (a sheet's
// titles are often padded or broken over lines) and no "|" of the grid's
// two-line titles ("商品|编号").
QString normalised(const sheet::Cell& c) {
    // Date cells give no header text, so they never match.
    QString t = c.kind == sheet::Cell::Kind::Date ? QString() : c.text;
    QString out;
    out.reserve(t.size());
    for (const QChar ch : t)
        if (!ch.isSpace() && ch != u'|' && ch != QChar(0xFEFF)) out += ch;
    return out;
}

}  // namespace

ColumnUse useOf(int c) {
    // Asked for every cell of every row: worked out once.
    static const std::array<ColumnUse, kProductColumns> uses = [] {
        std::array<ColumnUse, kProductColumns> u{};
        for (int i = 0; i < kProductColumns; ++i) {
            const QString name = columnName(i);
            // The amount and stock columns are Computed, the three sales columns NoSales, and
            // every other column Taken.
            u[size_t(i)] = name == u"进货金额" || name == u"库存数量" || name == u"库存金额"   ? ColumnUse::Computed
                           : name == u"销售数量" || name == u"销售金额" || name == u"销售利润" ? ColumnUse::NoSales
                                                                                               : ColumnUse::Taken;
        }
        return u;
    }();
    return uses[size_t(c)];
}

QString columnName(int c) { return QString::fromUtf8(products().columns[size_t(c)].name); }

HeaderMap mapHeader(const sheet::Row& header, const QString& sheetName) {
    // Which sheet's header: a workbook may have several, some hidden.
    const QString at = (sheetName.isEmpty() ? QString() : "工作表“" + sheetName + "”的") +
                       QStringLiteral("表头（第 %1 行）").arg(header.number);
    HeaderMap m;
    m.sheetColumn.fill(-1);
    m.row = header.number;
    int known = 0;
    for (int s = 0; s < int(header.cells.size()); ++s) {
        const QString name = normalised(header.cells[size_t(s)]);
        if (name.isEmpty()) continue;
        int match = -1;
        for (int c = 0; c < kProductColumns; ++c)
            if (name == columnName(c)) match = c;
        if (match < 0) {
            // Unknown titles are kept as written, only trimmed, for the caller to list.
            m.unused << header.cells[size_t(s)].text.trimmed();
            continue;
        }
        // A second sheet column with a name already matched is an error naming both 1-based sheet
        // columns, e.g. columns 2 and 5.
        if (const int first = m.sheetColumn[size_t(match)]; first >= 0)
            throw sheet::EBadSheet((at + QStringLiteral("的第 %1 列和第 %2 列都是“%3”，不知道该用哪一列"))
                                       .arg(first + 1)
                                       .arg(s + 1)
                                       .arg(columnName(match)));
        m.sheetColumn[size_t(match)] = s;
        ++known;
        if (useOf(match) == ColumnUse::Computed) m.computed << columnName(match);
    }
    // `known` counts matched columns, so a header of only unknown or blank titles is refused with
    // the expected names listed.
    if (known == 0)
        throw sheet::EBadSheet(
            at + QStringLiteral("没有认得的列：第一行要写列名，如商品编号、商品名称、商品规格、"
                                "商品型号、单位、进货日期、进货单价、进货数量、供货厂商、供货电话、备注"));
    // Store column 0 is the code column; without it the header is refused.
    if (m.sheetColumn[0] < 0) throw sheet::EBadSheet(at + QStringLiteral("没有“商品编号”列：每个商品都要有编号"));
    for (int c = 0; c < kProductColumns; ++c)
        if (useOf(c) == ColumnUse::Taken && m.sheetColumn[size_t(c)] < 0) m.absent << columnName(c);
    return m;
}

}  // namespace productimport
