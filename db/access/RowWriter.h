#pragma once
// Writes one row of a table by its hidden key, the way every query writes:
// at once, and only while the columns the write rests on still hold what
// the query's snapshot read, so that nothing another window or another copy
// of the program wrote since is overwritten or lost. A write that finds the
// row changed or gone is refused with a message and writes nothing. A row
// whose key now holds another row (its identity columns differ) is gone.
#include "core/Errors.h"
#include "db/store/RowStore.h"

#include <QStringList>

#include <functional>
#include <vector>

class Store;

class RowWriter {
public:
    // `names` are the table's columns in the snapshot's order.
    RowWriter(Store& store, const QString& table, const QStringList& names);

    // Each write runs as Cursor::writeOne does: inside a transaction on a
    // server its outcome may come only with the commit, and `written` runs then.

    // Sets `changed` columns to `values`; `restsOn` are the columns (changed
    // ones or not) whose snapshot values, from `snapshot`'s row, must still
    // be stored, as must the row's identity columns. `outcome` ends the
    // refusal ("本次修改没有保存").
    void update(qint64 key, const std::vector<int>& changed, const std::vector<CellValue>& values,
                const std::vector<int>& restsOn, const RowStore& snapshot, int row, const QString& outcome,
                std::function<void()> written = {});
    // A new row with `set` columns of `values`; `written` is told its key.
    void insert(const std::vector<int>& set, const std::vector<CellValue>& values,
                std::function<void(qint64 key)> written);
    // The row goes, resting on every column as `snapshot` holds it.
    void remove(qint64 key, const RowStore& snapshot, int row, const QString& outcome);

    // Statement texts, as the store gets them.
    static QString quoteName(const QString& name);

    // The refusal of a write whose row is gone, `outcome` ending it.
    static ERecordChanged gone(const QString& outcome);

private:
    QString unchanged(const std::vector<int>& columns, int firstArg) const;
    // Throws why the write of row `key` was refused: the row changed, or went
    // (another row holding its key counts as gone). `snapshot`'s `row` holds
    // what was read of it.
    std::function<void()> refusal(qint64 key, const RowStore& snapshot, int row, const QString& outcome) const;

    Store& store_;
    QString table_;  // quoted
    QStringList names_;
    std::vector<int> identity_;  // columns of IdentityColumns
};
