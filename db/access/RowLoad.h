#pragma once
// Reading rows from a store into a snapshot: a statement's rows with their
// columns, and rows of one table read again by their keys. Nothing here
// knows of a query's current row, editing or sharing.
#include "db/store/DataSet.h"
#include "db/access/Dialect.h"
#include "db/store/RowStore.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Store;

// Named parameters (":name") and their values.
using Parameters = std::map<QString, QVariant>;

struct LoadedRows {
    RowStore rows;
    QStringList names;
    std::vector<FieldKind> kinds;
    bool ascending = true;  // keyed rows came in ascending key order
    // Per column, for rows read by their keys: the sum of a number column
    // over every row in ten-thousandths; none for other columns.
    std::vector<std::optional<long double>> sums;
};

// The columns of `statement` on `store` and, with `withRows`, its rows, the
// row key of each kept when the statement is keyed. Throws EDatabaseError for
// a statement the store refuses or a parameter with no value, so a statement
// opened without its rows is still checked.
LoadedRows loadRows(Store& store, const dialect::Shape& statement, const Parameters& params, bool withRows);

// The rows of `statement`, a whole table's "select * from T": a table of a
// few hundred rows whole; a larger one by its rows' keys, with the cells of
// the first rows, and the other rows' cells read a chunk at a time when
// something first looks at them. Their number columns are summed on the way.
// `version`: the table's version the rows are named by.
LoadedRows loadKeys(const std::shared_ptr<Store>& store, const dialect::Shape& statement, quint64 version);

// Keys whose rows rereadRows asks for in one statement, at most: an answer
// of a bounded size.
inline constexpr size_t kKeysReadAtOnce = 10'000;

// The rows of `keys` (ascending) read again into `rows`, which holds the
// whole of `table` in key order: each takes its stored state, is added in
// its place, or goes. What changed, row by row; none when a row that changed
// had never been read (held by its key alone), so its figures before are
// not known.
// A row this handle wrote last, still as it wrote it, is taken as written
// instead of read; and a row never read that only this handle's write
// changed since `since` (the version `rows` were read at) has its figures
// before from that write. `names`: the columns of `rows`.
std::optional<std::vector<ChangedRow>> rereadRows(Store& store, RowStore& rows, const QString& table,
                                                  const QStringList& names, quint64 since,
                                                  const std::vector<qint64>& keys);

// Sums worked out while reading rows (LoadedRows::sums) brought up to date
// by `changes`, by the same rule; dropped when what changed is not known.
void followSums(std::vector<std::optional<long double>>& sums, const std::optional<std::vector<ChangedRow>>& changes);
// A row's number columns, as a ChangedRow holds them.
std::vector<std::optional<double>> numbersOf(const std::vector<CellValue>& values);
std::vector<std::optional<double>> numbersOf(const RowStore& rows, int row);

// The row of `table` with `key` as stored now, its first `columns` columns;
// none when it is gone. With `hold`, inside a transaction it stays as read
// until the transaction ends.
std::optional<std::vector<CellValue>> readRow(Store& store, const QString& table, qint64 key, int columns, bool hold);

// The place of `key` in rows held in key order: where it is, or would go.
int keyPlace(const RowStore& rows, qint64 key);

namespace rowload {
// Test seam: runs after every statement whose rows were read from a store,
// with its text and the number of rows read.
void setReadHook(std::function<void(const QString& statement, int rows)> hook);
}  // namespace rowload
