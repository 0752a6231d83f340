#pragma once
// What a store handle knows of how its tables changed: a clock that moves
// with every row this handle writes, the rows each table had written and
// when, and a floor that moves whenever the store changed in a way the
// handle cannot name (another connection's commit, a write the row log did
// not see). A snapshot read at a table's version is still exact while the
// version stands; after only known changes it is made exact again by
// reading the rows the log names.
#include "db/store/RowStore.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class TableVersions {
public:
    // The version of `table`'s contents; equal versions mean equal contents.
    quint64 table(const QString& table) const;
    // The version of the whole store, for statements over several tables.
    quint64 store() const { return clock_; }

    // The keys of the rows of `table` written since its version `since`, in
    // ascending order, each once; false when the store changed since in a
    // way the log cannot name, or when the log holds too much to be worth it.
    bool rowsWrittenSince(const QString& table, quint64 since, std::vector<qint64>& keys) const;

    // Of the rows `rowsWrittenSince` names, those whose first write since
    // was their adding: rows that were not there at `since`.
    bool rowsAddedSince(const QString& table, quint64 since, std::vector<qint64>& keys) const;

    // `added`: the write added the row.
    void rowWritten(const QString& table, qint64 key, bool added = false);
    void unknownChange();

    // The last rows this handle wrote, as they are stored right after the
    // write: every column `names` names. A query catching up with such a
    // row takes it from here instead of reading it again (a round trip on a
    // server). Any later write of the row, by anyone, and any change the log
    // cannot name, drop it; so does a rollback of its transaction.
    // `numbersBefore`: the row's number columns as stored before the write
    // (none for a new row).
    void rowIs(const QString& table, qint64 key, const QStringList& names, std::vector<CellValue> values,
               std::vector<std::optional<double>> numbersBefore);
    // The row as written, when it is known here with these very columns.
    const std::vector<CellValue>* rowAsWritten(const QString& table, qint64 key, const QStringList& names) const;
    // Its number columns before that write, for rows read at the table's
    // version `since` that this write was the only one to change since.
    const std::vector<std::optional<double>>* numbersBefore(const QString& table, qint64 key, const QStringList& names,
                                                            quint64 since) const;

    // The table whose rows the catch-up being made is for: a store that
    // reads other tills' news brings the rows it names of this table along,
    // many of them, to be taken with rowBrought. Empty: none.
    void wantRowsOf(const QString& table) { wanted_ = table; }
    const QString& rowsWanted() const { return wanted_; }
    // The rows of `table` the last read of other tills' news brought, as
    // they are stored as of that read: `rows` (every column `names` names)
    // for the keys they hold, and `gone` for keys the read named whose row
    // is no more. What an earlier read brought is let go of. Any later write
    // of a row, by anyone, and any change the log cannot name, drop it.
    void rowsBrought(const QString& table, const QStringList& names, RowStore rows, const std::vector<qint64>& gone);
    void forgetBrought();
    struct Brought {
        RowStore rows;
        std::unordered_map<qint64, int> at;  // key -> row in rows; -1: gone
        // The row of `key` in rows, -1 when it is gone; none when not brought.
        std::optional<int> rowOf(qint64 key) const {
            const auto it = at.find(key);
            return it == at.end() ? std::nullopt : std::optional<int>(it->second);
        }
    };
    // What the last read brought of `table`, with these very columns; none
    // when nothing.
    const Brought* broughtOf(const QString& table, const QStringList& names) const;

    // Rows written inside a transaction that rolls back change back: each is
    // logged again, after everything that read it.
    void transactionBegun() {
        inTransaction_.clear();
        open_ = true;
    }
    void transactionEnded(bool rolledBack);

private:
    struct Log {
        quint64 version = 0;
        std::vector<std::pair<quint64, qint64>> writes;  // (clock, key), clock ascending
        std::vector<quint64> adds;                       // the clocks of writes that added their row
    };
    static QString keyOf(const QString& table) { return table.toLower(); }

    quint64 clock_ = 1;
    quint64 floor_ = 1;
    std::map<QString, Log> tables_;
    struct Written {
        QStringList names;
        std::vector<CellValue> values;
        std::vector<std::optional<double>> numbersBefore;
        quint64 clock = 0;  // of the write
    };
    std::map<std::pair<QString, qint64>, Written> written_;
    std::deque<std::pair<QString, qint64>> writtenOrder_;  // oldest first, to let go of
    std::vector<std::pair<QString, qint64>> inTransaction_;
    bool open_ = false;
    QString wanted_;
    QString broughtTable_;  // keyOf
    QStringList broughtNames_;
    Brought brought_;
};
