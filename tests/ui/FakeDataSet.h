/*
 * A data set held in memory for tests of the controls that show one. Its rows are either given as
 * variants or, after openGenerated, made up by cell() from the row number. A test drives it
 * through open, openUnread, append, change, close and deleteCurrent. Each of these updates the
 * current row and calls every subscribed listener with an event, so a control sees the changes as
 * it would on a real data set. Read counters let a test check how many cells a control read.
 */
#pragma once
// A data set for tests of the controls that show one.
#include "db/store/DataSet.h"
#include "core/Errors.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <map>
#include <vector>

// Rows held as variants: an invalid QVariant is an empty cell, a double a
// number, a QString a text. Or rows made up on demand, for the long list.
class FakeDataSet : public DataSetView {
public:
    QStringList names{"编号", "名称", "日期", "数量", "利润", "备注"};
    std::vector<FieldKind> kinds{FieldKind::Text,   FieldKind::Text,   FieldKind::DateTime,
                                 FieldKind::Number, FieldKind::Number, FieldKind::Text};
    std::vector<std::vector<QVariant>> rows;
    // At -1 the rows come from `rows`. A generated row has only 编号 (the row number) and 数量 (row %
    // 10); its other cells are empty, and edits to it go to generatedChanges.
    int generatedRows = -1;  // >= 0: that many rows, made up by cell()

    std::vector<QString> deleted;  // 编号 of each deleted row, in order
    QString refuse;                // deleting the row with this 编号 fails
    QString content;               // what contentKey names while open
    // What changesSince tells: the rows changed since the content named
    // changedFrom (empty: nothing is told).
    QString changedFrom;
    std::vector<ChangedRow> changes;
    mutable long textReads = 0;
    mutable long numberReads = 0;

    void open(std::vector<std::vector<QVariant>> data) {
        rows = std::move(data);
        isOpen = true;
        // An empty set has no current row, so currentIndex reports -1.
        cur = recordCount() > 0 ? 0 : -1;
        notify(DataSetEvent::Opened);
    }
    void openGenerated(int count) {
        generatedRows = count;
        open({});
    }
    // Open without the rows: they come with the first fetchRows().
    int fetches = 0;
    void openUnread(std::vector<std::vector<QVariant>> data) {
        unreadRows = std::move(data);
        rows.clear();
        // Until fetchRows runs, recordCount is 0 and cur is -1. fetchRows then hands unreadRows to
        // open, which sends Opened a second time.
        unread = isOpen = true;
        cur = -1;
        notify(DataSetEvent::Opened);
    }
    bool rowsHeld() const override { return !unread; }
    void fetchRows() override {
        if (!unread) return;
        ++fetches;
        unread = false;
        open(std::move(unreadRows));
    }
    void close() {
        isOpen = unread = false;
        rows.clear();
        cur = -1;
        notify(DataSetEvent::Closed);
    }
    void append(std::vector<QVariant> row) {
        rows.push_back(std::move(row));
        cur = int(rows.size()) - 1;
        // Posted comes first, then Moved, because the appended row becomes the current one.
        notify(DataSetEvent::Posted);
        notify(DataSetEvent::Moved);
    }
    void change(int row, int col, QVariant value) {
        before.clear();
        // The old values are read through cell() before the write, so generated rows and earlier
        // edits are captured as well. hasBefore stays true only while the Posted listeners run.
        for (int c = 0; c < fieldCount(); ++c) before.push_back(cell(row, c));
        hasBefore = true;
        if (generatedRows >= 0) generatedChanges[{row, col}] = value;
        else rows[size_t(row)][size_t(col)] = std::move(value);
        cur = row;
        notify(DataSetEvent::Posted);
        hasBefore = false;
    }

    // With `tells`, changes come with the row as it was before them.
    bool tells = false;
    std::vector<QVariant> before;
    bool hasBefore = false;
    std::map<std::pair<int, int>, QVariant> generatedChanges;
    bool tellsPreviousRow() const override { return tells; }
    bool hasPreviousRow() const override { return tells && hasBefore; }
    bool previousIsNull(int col) const override { return !hasPreviousRow() || !before[size_t(col)].isValid(); }
    double previousNumber(int col, bool* ok) const override {
        if (ok) *ok = !previousIsNull(col);
        return previousIsNull(col) ? 0 : before[size_t(col)].toDouble();
    }

    bool active() const override { return isOpen; }
    QString contentKey() const override { return isOpen ? content : QString(); }
    // The change list is returned only while open, and only for a key equal to a non-empty
    // changedFrom. Any other key gets null.
    const std::vector<ChangedRow>* changesSince(const QString& earlierKey) const override {
        return isOpen && !changedFrom.isEmpty() && earlierKey == changedFrom ? &changes : nullptr;
    }
    int recordCount() const override { return !isOpen ? 0 : generatedRows >= 0 ? generatedRows : int(rows.size()); }
    int currentIndex() const override { return cur; }
    void moveTo(int index) override {
        // On an empty set nothing moves and no event is sent. With 3 rows, moveTo(7) lands on row
        // 2, and Moved is sent only if cur was not already 2.
        if (recordCount() == 0) return;
        index = std::clamp(index, 0, recordCount() - 1);
        if (index != cur) {
            cur = index;
            notify(DataSetEvent::Moved);
        }
    }
    int fieldCount() const override { return int(names.size()); }
    QString fieldName(int col) const override { return names.value(col); }
    FieldKind fieldKind(int col) const override { return kinds[size_t(col)]; }
    int fieldIndex(const QString& name) const override { return int(names.indexOf(name)); }
    bool cellIsNull(int row, int col) const override { return !cell(row, col).isValid(); }
    QString cellText(int row, int col) const override {
        ++textReads;
        const QVariant v = cell(row, col);
        // Numbers are written with 15 significant digits, so 12.5 reads as "12.5".
        return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    }
    double cellNumber(int row, int col, bool* ok) const override {
        ++numberReads;
        const QVariant v = cell(row, col);
        if (v.typeId() == QMetaType::Double) {
            if (ok) *ok = true;
            return v.toDouble();
        }
        // Text cells are parsed. An empty cell gives an empty string, so 0 is returned with *ok
        // set false.
        return v.toString().toDouble(ok);
    }
    void deleteCurrent() override {
        if (cur < 0) throw EDatabaseError("没有可以删除的记录");
        const QString key = rows[size_t(cur)][0].toString();
        // The refusal is thrown before anything is recorded or removed.
        if (key == refuse) throw EDatabaseError("记录被锁定");
        deleted.push_back(key);
        rows.erase(rows.begin() + cur);
        // Deleting the last row moves cur up to the new last row. Deleting the only row leaves cur
        // at -1.
        if (cur >= int(rows.size())) cur = int(rows.size()) - 1;
        notify(DataSetEvent::Deleted);
    }
    int subscribe(Listener listener) override {
        // Handles start at 1 and are never reused.
        listeners[++next] = std::move(listener);
        return next;
    }
    void unsubscribe(int handle) override { listeners.erase(handle); }

private:
    QVariant cell(int row, int col) const {
        if (const auto it = generatedChanges.find({row, col}); it != generatedChanges.end()) return it->second;
        if (generatedRows >= 0)
            return col == 0 ? QVariant(QString::number(row)) : col == 3 ? QVariant(double(row % 10)) : QVariant();
        return rows[size_t(row)][size_t(col)];
    }
    void notify(DataSetEvent e) {
        // The loop runs over a copy, so a listener that subscribes or unsubscribes during the
        // event cannot break the iteration.
        auto copy = listeners;
        for (auto& [h, l] : copy) l(e);
    }

    bool isOpen = false;
    bool unread = false;
    std::vector<std::vector<QVariant>> unreadRows;
    int cur = -1;
    std::map<int, Listener> listeners;
    int next = 0;
};
