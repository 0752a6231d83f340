#include "db/import/ProductWrite.h"

#include "db/store/Store.h"

#include <QSet>

#include <memory>

namespace productimport {

namespace {

constexpr int kProfit = 11;
// Rows per statement: few round trips to a server, and well inside the
// parameters a statement may have there (16 a row, 7000 at most).
constexpr int kRowsPerStatement = 400;

QString quoted(const QString& name) { return '"' + name + '"'; }

// The columns a new product sets: all but 销售利润, which it leaves empty.
std::vector<int> writtenColumns() {
    std::vector<int> columns;
    for (int c = 0; c < kProductColumns; ++c)
        if (c != kProfit) columns.push_back(c);
    return columns;
}

QString insertOf(const std::vector<int>& columns, int rows) {
    QStringList names;
    for (const int c : columns) names << quoted(columnName(c));
    QString sql = "INSERT INTO jxc (" + names.join(',') + ") VALUES ";
    int parameter = 1;
    for (int r = 0; r < rows; ++r) {
        if (r > 0) sql += ',';
        sql += '(';
        for (size_t c = 0; c < columns.size(); ++c, ++parameter) {
            if (c > 0) sql += ',';
            sql += '?' + QString::number(parameter);
        }
        sql += ')';
    }
    return sql;
}

}  // namespace

void markCodesInStore(Products& products, Store& store) {
    QSet<QByteArray> codes;
    const std::unique_ptr<Cursor> read = store.prepare(QStringLiteral("SELECT 商品编号 FROM jxc"));
    while (read->step()) {
        const CellRef c = read->cell(0);
        if (c.isText()) codes.insert(QByteArray(c.text, qsizetype(c.length)));
    }
    products.inStore.clear();
    for (int r = 0; r < products.rows.rows(); ++r) {
        const CellRef code = products.rows.cell(r, 0);
        if (codes.contains(QByteArray::fromRawData(code.text, qsizetype(code.length)))) products.inStore.push_back(r);
    }
}

int writeProducts(const std::shared_ptr<Store>& store, const Products& products, const Progress& progress) {
    const std::vector<int> columns = writtenColumns();
    const int total = products.rows.rows();
    StoreTransaction transaction(store);
    std::unique_ptr<Cursor> full;
    for (int first = 0; first < total; first += kRowsPerStatement) {
        const int rows = std::min(kRowsPerStatement, total - first);
        std::unique_ptr<Cursor> partial;
        Cursor* insert = nullptr;
        if (rows == kRowsPerStatement) {
            if (!full) full = store->prepare(insertOf(columns, rows));
            else full->reset();
            insert = full.get();
        } else {
            partial = store->prepare(insertOf(columns, rows));
            insert = partial.get();
        }
        int parameter = 1;
        for (int r = first; r < first + rows; ++r)
            for (const int c : columns) insert->bind(parameter++, products.rows.cell(r, c));
        while (insert->step()) {
        }
        Store::runWriteHook();
        if (progress && !progress(double(first + rows) / total)) throw EImportStopped();
    }
    transaction.commit();
    return total;
}

}  // namespace productimport
