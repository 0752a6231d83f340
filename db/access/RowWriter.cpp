/*
 * Builds each UPDATE, INSERT and DELETE from column positions in names_, with numbered parameters
 * bound in the same order the text is built. Updates and deletes match the row by rowid and by
 * "IS" checks against the snapshot's values, so a row changed elsewhere matches nothing.
 * Cursor::writeOne then runs either the caller's callback or the closure made by refusal. That
 * closure reads the row again to tell a changed row from a gone one and throws the matching
 * ERecordChanged. The constructor records where the table's identity columns sit in names_.
 */
#include "db/access/RowWriter.h"

#include "core/Errors.h"
#include "db/access/RowIdentity.h"
#include "db/store/Store.h"

#include <algorithm>

RowWriter::RowWriter(Store& store, const QString& table, const QStringList& names)
    : store_(store), table_(quoteName(table)), names_(names) {
    // An identity column absent from `names` is skipped, so it is never checked.
    for (const QString& name : IdentityColumns(table))
        if (const int col = int(names.indexOf(name)); col >= 0) identity_.push_back(col);
}

ERecordChanged RowWriter::gone(const QString& outcome) {
    return ERecordChanged("该记录已被其他窗口或程序删除，" + outcome, true);
}

// Inner double quotes are doubled before wrapping: a"b becomes "a""b".
QString RowWriter::quoteName(const QString& name) {
    QString q = name;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

QString RowWriter::unchanged(const std::vector<int>& columns, int firstArg) const {
    QStringList checks;
    for (size_t i = 0; i < columns.size(); ++i)
        checks << quoteName(names_[columns[i]]) + " IS ?" + QString::number(firstArg + int(i));
    return checks.join(QStringLiteral(" AND "));
}

void RowWriter::update(qint64 key, const std::vector<int>& changed, const std::vector<CellValue>& values,
                       const std::vector<int>& restsOn, const RowStore& snapshot, int row, const QString& outcome,
                       std::function<void()> written) {
    // Whatever else it rests on, a write rests on the row being the one read.
    std::vector<int> checked = restsOn;
    // Identity columns are appended only when restsOn lacks them, so no column is checked twice.
    for (int col : identity_)
        if (std::find(checked.begin(), checked.end(), col) == checked.end()) checked.push_back(col);
    QStringList sets;
    for (size_t i = 0; i < changed.size(); ++i) sets << quoteName(names_[changed[i]]) + "=?" + QString::number(i + 1);
    // Parameters run SET first, then the key, then the checks: with two changed columns, ?1 and ?2
    // are set, ?3 is the rowid and the checks start at ?4.
    const int keyArg = int(changed.size()) + 1;
    QString sql = "UPDATE " + table_ + " SET " + sets.join(',') + " WHERE rowid=?" + QString::number(keyArg);
    if (!checked.empty()) sql += " AND " + unchanged(checked, keyArg + 1);
    const std::unique_ptr<Cursor> st = store_.prepare(sql);
    // values[i] belongs to column changed[i]; both vectors are indexed together.
    for (size_t i = 0; i < changed.size(); ++i) st->bind(int(i + 1), values[i].ref());
    st->bindInt(keyArg, key);
    // Check values come from the snapshot row, so the write matches only while the store still
    // holds what was read.
    for (size_t i = 0; i < checked.size(); ++i) st->bind(keyArg + 1 + int(i), snapshot.cell(row, checked[i]));
    st->writeOne(
        [written = std::move(written)](qint64) {
            if (written) written();
        },
        refusal(key, snapshot, row, outcome));
}

void RowWriter::insert(const std::vector<int>& set, const std::vector<CellValue>& values,
                       std::function<void(qint64 key)> written) {
    QStringList names, marks;
    for (size_t i = 0; i < set.size(); ++i) {
        names << quoteName(names_[set[i]]);
        marks << "?" + QString::number(i + 1);
    }
    // With no column set, the row takes every column's default.
    const QString sql = set.empty()
                            ? "INSERT INTO " + table_ + " DEFAULT VALUES"
                            : "INSERT INTO " + table_ + " (" + names.join(',') + ") VALUES (" + marks.join(',') + ")";
    const std::unique_ptr<Cursor> st = store_.prepare(sql);
    for (size_t i = 0; i < set.size(); ++i) st->bind(int(i + 1), values[i].ref());
    // An INSERT that fails throws; one that ran wrote its row.
    st->writeOne(std::move(written), [] { throw EDatabaseError(QStringLiteral("新记录没有写入")); });
}

void RowWriter::remove(qint64 key, const RowStore& snapshot, int row, const QString& outcome) {
    // A delete rests on every column, bound from ?2 on, since ?1 is the key.
    std::vector<int> all(static_cast<size_t>(names_.size()));
    for (size_t c = 0; c < all.size(); ++c) all[c] = int(c);
    const std::unique_ptr<Cursor> st =
        store_.prepare("DELETE FROM " + table_ + " WHERE rowid=?1 AND " + unchanged(all, 2));
    st->bindInt(1, key);
    for (size_t i = 0; i < all.size(); ++i) st->bind(2 + int(i), snapshot.cell(row, all[i]));
    st->writeOne({}, refusal(key, snapshot, row, outcome));
}

std::function<void()> RowWriter::refusal(qint64 key, const RowStore& snapshot, int row, const QString& outcome) const {
    // On a server the refusal may come only with the commit: what was read
    // of the row goes with it.
    std::vector<CellValue> read;
    // The constant first column makes the probe return a row even with no identity columns;
    // identity values therefore start at cell 1.
    QStringList columns{QStringLiteral("1")};
    for (int col : identity_) {
        read.push_back(CellValue::fromRef(snapshot.cell(row, col)));
        columns << quoteName(names_[col]);
    }
    const QString sql = "SELECT " + columns.join(',') + " FROM " + table_ + " WHERE rowid=?1";
    // The closure keeps a reference to the store, so the store must outlive it. It carries the
    // identity values made from the snapshot, not the snapshot itself.
    return [&store = store_, sql, key, read = std::move(read), outcome] {
        const std::unique_ptr<Cursor> probe = store.prepare(sql);
        probe->bindInt(1, key);
        // No row under the key means the row is gone; a row whose identity still matches was
        // refused for some other column.
        bool same = probe->step();
        for (size_t i = 0; same && i < read.size(); ++i) same = SameIdentity(probe->cell(int(i) + 1), read[i].ref());
        if (same) throw ERecordChanged("该记录已被其他窗口或程序修改，" + outcome + "，请刷新后重试", false);
        // Gone, or its key holds another row now: nothing of it is left to write.
        throw gone(outcome);
    };
}
