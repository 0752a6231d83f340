#include "db/import/ProductWrite.h"

#include "db/store/Store.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace productimport {

namespace {

constexpr int kProfit = 11;
// Rows per statement: few round trips to a server, and well inside the
// parameters a statement may have there (16 a row, 7000 at most).
constexpr int kRowsPerStatement = 400;
// On a server the statements go in a few exchanges, not one each: the first
// with the transaction's BEGIN, the rest in at most kExchanges more, the last
// of them the COMMIT's. Past 150,000 rows there are more, of at most
// kMostPerExchange statements each: what is held to be sent stays bounded.
constexpr int kExchanges = 6;
constexpr int kMostPerExchange = 64;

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
    const int statements = (total + kRowsPerStatement - 1) / kRowsPerStatement;
    const int perExchange = std::clamp((statements + kExchanges - 1) / kExchanges, 1, kMostPerExchange);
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
        insert->insertRows();
        // The last ones go with the COMMIT.
        if (const int sent = first / kRowsPerStatement + 1; sent % perExchange == 0 && sent < statements)
            store->sendKeptWrites();
        Store::runWriteHook();
        if (progress && !progress(double(first + rows) / total)) throw EImportStopped();
    }
    transaction.commit();
    return total;
}

}  // namespace productimport
