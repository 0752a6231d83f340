#pragma once
// Which column of a spreadsheet goes to which column of the product table:
// matched by the header's text, in any order. Columns the program works out
// itself (amounts, stock) are never taken over; the sales figures must be 0.
#include "db/import/SheetFile.h"
#include "db/schema/Schema.h"

#include <QString>
#include <QStringList>

#include <array>

namespace productimport {

// What the import does with a column of the product table found in a file.
enum class ColumnUse {
    Taken,     // its cells become the product's
    Computed,  // worked out from the purchase, as 新增商品 does; the file's is not read
    NoSales,   // a sales figure: a row whose cell is not 0 is refused
};

// The product table's columns in store order.
inline constexpr int kProductColumns = int(std::size(schema::kJxcColumns));
ColumnUse useOf(int storeColumn);
// The column's name, as the header and the messages write it.
QString columnName(int storeColumn);

struct HeaderMap {
    int row = 0;  // the header's row number
    // The sheet's column (0-based) of each product column, -1 when absent.
    std::array<int, kProductColumns> sheetColumn;
    QStringList unused;    // header texts of the other columns, as written
    QStringList computed;  // the computed columns the file has
    QStringList absent;    // the columns it could have given and did not
};

// The header row `header` of the worksheet `sheetName` (empty for a CSV
// file) matched. Throws sheet::EBadSheet, naming the worksheet, for a header
// with no column of the table, without 商品编号, or naming one twice.
HeaderMap mapHeader(const sheet::Row& header, const QString& sheetName = {});

}  // namespace productimport
