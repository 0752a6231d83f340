#include "db/access/RowWriter.h"

#include "core/Errors.h"
#include "db/store/Store.h"

RowWriter::RowWriter(Store& store, const QString& table, const QStringList& names)
    : store_(store), table_(quoteName(table)), names_(names) {}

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
    QStringList sets;
    for (size_t i = 0; i < changed.size(); ++i) sets << quoteName(names_[changed[i]]) + "=?" + QString::number(i + 1);
    const int keyArg = int(changed.size()) + 1;
    QString sql = "UPDATE " + table_ + " SET " + sets.join(',') + " WHERE rowid=?" + QString::number(keyArg);
    if (!restsOn.empty()) sql += " AND " + unchanged(restsOn, keyArg + 1);
    const std::unique_ptr<Cursor> st = store_.prepare(sql);
    for (size_t i = 0; i < changed.size(); ++i) st->bind(int(i + 1), values[i].ref());
    st->bindInt(keyArg, key);
    for (size_t i = 0; i < restsOn.size(); ++i) st->bind(keyArg + 1 + int(i), snapshot.cell(row, restsOn[i]));
    st->writeOne(
        [written = std::move(written)](qint64) {
            if (written) written();
        },
        refusal(key, outcome));
}

void RowWriter::insert(const std::vector<int>& set, const std::vector<CellValue>& values,
                       std::function<void(qint64 key)> written) {
    QStringList names, marks;
    for (size_t i = 0; i < set.size(); ++i) {
        names << quoteName(names_[set[i]]);
        marks << "?" + QString::number(i + 1);
    }
    const QString sql = set.empty() ? "INSERT INTO " + table_ + " DEFAULT VALUES"
                                    : "INSERT INTO " + table_ + " (" + names.join(',') + ") VALUES (" +
                                          marks.join(',') + ")";
    const std::unique_ptr<Cursor> st = store_.prepare(sql);
    for (size_t i = 0; i < set.size(); ++i) st->bind(int(i + 1), values[i].ref());
    // An INSERT that fails throws; one that ran wrote its row.
    st->writeOne(std::move(written), [] { throw EDatabaseError(QStringLiteral("新记录没有写入")); });
}

void RowWriter::remove(qint64 key, const RowStore& snapshot, int row, const QString& outcome) {
    std::vector<int> all(static_cast<size_t>(names_.size()));
    for (size_t c = 0; c < all.size(); ++c) all[c] = int(c);
    const std::unique_ptr<Cursor> st =
        store_.prepare("DELETE FROM " + table_ + " WHERE rowid=?1 AND " + unchanged(all, 2));
    st->bindInt(1, key);
    for (size_t i = 0; i < all.size(); ++i) st->bind(2 + int(i), snapshot.cell(row, all[i]));
    st->writeOne({}, refusal(key, outcome));
}

std::function<void()> RowWriter::refusal(qint64 key, const QString& outcome) const {
    return [&store = store_, table = table_, key, outcome] {
        const std::unique_ptr<Cursor> probe = store.prepare("SELECT 1 FROM " + table + " WHERE rowid=?1");
        probe->bindInt(1, key);
        if (probe->step())
            throw ERecordChanged("该记录已被其他窗口或程序修改，" + outcome + "，请刷新后重试", false);
        throw ERecordChanged("该记录已被其他窗口或程序删除，" + outcome, true);
    };
}
