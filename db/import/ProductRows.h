#pragma once
// The products a spreadsheet brings in, as 新增商品 makes them: one new
// purchase row per sheet row, 进货金额 = 进货单价 × 进货数量, the stock equal
// to the purchase, no sales. Rows that cannot be one are refused with their
// row number and the reason; nothing is written here.
#include "db/import/ImportColumns.h"
#include "db/import/SheetFile.h"
#include "db/store/RowStore.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace productimport {

// Why a sheet row is not imported. `row` is the sheet's row number.
struct Refusal {
    int row = 0;
    QString reason;
    QString text() const;  // "第 N 行：reason"
};

// Told how far the work is, 0 to 1; false stops it (EImportStopped).
using Progress = std::function<bool(double)>;

class EImportStopped : public EJxcError {
public:
    EImportStopped() : EJxcError(QStringLiteral("已取消导入，什么也没有写入")) {}
};

struct Products {
    // The rows to import, the product table's columns in store order (销售利润
    // empty, as a new product's); each row's key is its sheet row number.
    RowStore rows;
    std::vector<Refusal> refused;
    HeaderMap header;
    // Rows whose 商品编号 the store already has (positions in `rows`),
    // filled by markCodesInStore.
    std::vector<int> inStore;
    int count() const { return rows.rows(); }
};

// Reads every row after the header (the first row holding a cell that is
// not blank); rows of blanks alone are passed over, as rows with no cells
// are. A code twice in the file refuses its later rows. Throws sheet::EBadSheet for a
// file that gives no rows at all, EImportStopped when `progress` says stop.
Products readProducts(sheet::SheetReader& sheet, const QDate& today, const Progress& progress = {});

}  // namespace productimport
