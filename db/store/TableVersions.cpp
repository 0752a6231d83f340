/*
 * A logical clock stamps each row write. Each table's Log keeps its version, its writes as (clock,
 * key) pairs in clock order, and the clocks of its adds. floor_ is the oldest clock the logs still
 * cover: a question about writes since an earlier clock returns false, and the caller reads the
 * table whole. The class also keeps the rows written last with their values, the rows a server
 * brought along for one table, and the writes of the open transaction, which a rollback logs
 * again.
 */
#include "db/store/TableVersions.h"

#include <algorithm>

namespace {
// Beyond this many logged writes a table's log is dropped: a whole read is
// then cheaper than following it, and the log stays small in a long run.
constexpr size_t kLogLimit = 100'000;
// Rows kept as written: those of the last few commands.
constexpr size_t kRowsKept = 64;
}  // namespace

quint64 TableVersions::table(const QString& table) const {
    const auto it = tables_.find(keyOf(table));
    // A table with no log, or one older than the floor, reports the floor, so after unknownChange
    // every table looks changed at that clock.
    return std::max(floor_, it == tables_.end() ? 0 : it->second.version);
}

bool TableVersions::rowsWrittenSince(const QString& table, quint64 since, std::vector<qint64>& keys) const {
    keys.clear();
    // False means the log no longer reaches back to since; true with no keys means the table has
    // no log at all.
    if (since < floor_) return false;
    const auto it = tables_.find(keyOf(table));
    if (it == tables_.end()) return true;
    const auto& writes = it->second.writes;
    // Writes (5,7), (6,3) and (8,7) with since 5 start at (6,3) and give the keys 3 and 7.
    auto from = std::upper_bound(writes.begin(), writes.end(), since,
                                 [](quint64 v, const std::pair<quint64, qint64>& w) { return v < w.first; });
    for (; from != writes.end(); ++from) keys.push_back(from->second);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return true;
}

bool TableVersions::rowsAddedSince(const QString& table, quint64 since, std::vector<qint64>& keys) const {
    keys.clear();
    if (since < floor_) return false;
    const auto it = tables_.find(keyOf(table));
    if (it == tables_.end()) return true;
    const Log& log = it->second;
    // Each row's first write since: the least clock among its writes.
    std::vector<std::pair<qint64, quint64>> first;  // (key, clock)
    auto from = std::upper_bound(log.writes.begin(), log.writes.end(), since,
                                 [](quint64 v, const std::pair<quint64, qint64>& w) { return v < w.first; });
    for (; from != log.writes.end(); ++from) first.emplace_back(from->second, from->first);
    std::sort(first.begin(), first.end());
    // Sorting by (key, clock) puts each key's earliest write first. Key 4, written at 6 and 8,
    // counts as added only if 6 is among the adds.
    for (size_t i = 0; i < first.size(); ++i)
        if ((i == 0 || first[i].first != first[i - 1].first) &&
            std::binary_search(log.adds.begin(), log.adds.end(), first[i].second))
            keys.push_back(first[i].first);
    return true;
}

void TableVersions::rowWritten(const QString& table, qint64 key, bool added) {
    const QString at = keyOf(table);
    Log& log = tables_[at];
    log.version = ++clock_;
    // A full log is emptied and the global floor moves to this clock, so snapshots of any table
    // taken before now are read whole. The new write still enters the emptied log.
    if (log.writes.size() >= kLogLimit) {
        // Older snapshots of this table are read whole again.
        log.writes.clear();
        log.adds.clear();
        floor_ = clock_;
    }
    log.writes.emplace_back(clock_, key);
    if (added) log.adds.push_back(clock_);
    if (open_) inTransaction_.emplace_back(table, key);
    // A newer write drops the remembered values and any brought copy of this row.
    written_.erase({at, key});
    if (!brought_.at.empty() && broughtTable_ == at) brought_.at.erase(key);
}

void TableVersions::unknownChange() {
    floor_ = ++clock_;
    tables_.clear();
    written_.clear();
    writtenOrder_.clear();
    forgetBrought();
}

void TableVersions::rowsBrought(const QString& table, const QStringList& names, RowStore rows,
                                const std::vector<qint64>& gone) {
    forgetBrought();
    broughtTable_ = keyOf(table);
    broughtNames_ = names;
    brought_.at.reserve(size_t(rows.rows()) + gone.size());
    // Brought keys map to their row index, and keys that are gone map to -1.
    for (int r = 0; r < rows.rows(); ++r) brought_.at[rows.key(r)] = r;
    for (const qint64 key : gone) brought_.at[key] = -1;
    brought_.rows = std::move(rows);
}

void TableVersions::forgetBrought() {
    broughtTable_.clear();
    broughtNames_.clear();
    brought_ = {};
}

const TableVersions::Brought* TableVersions::broughtOf(const QString& table, const QStringList& names) const {
    if (brought_.at.empty() || broughtTable_ != keyOf(table) || broughtNames_ != names) return nullptr;
    return &brought_;
}

void TableVersions::rowIs(const QString& table, qint64 key, const QStringList& names, std::vector<CellValue> values,
                          std::vector<std::optional<double>> numbersBefore) {
    const std::pair<QString, qint64> at{keyOf(table), key};
    // Told right after the write was logged: its last entry is this write.
    quint64 clock = 0;
    if (const auto it = tables_.find(at.first); it != tables_.end())
        for (auto w = it->second.writes.rbegin(); w != it->second.writes.rend() && clock == 0; ++w)
            if (w->second == key) clock = w->first;
    written_[at] = {names, std::move(values), std::move(numbersBefore), clock};
    writtenOrder_.push_back(at);
    // A row written again is in the order twice; only its last place counts.
    while (written_.size() > kRowsKept || writtenOrder_.size() > 4 * kRowsKept) {
        const std::pair<QString, qint64> oldest = writtenOrder_.front();
        writtenOrder_.pop_front();
        if (std::find(writtenOrder_.begin(), writtenOrder_.end(), oldest) == writtenOrder_.end())
            written_.erase(oldest);
    }
}

const std::vector<std::optional<double>>* TableVersions::numbersBefore(const QString& table, qint64 key,
                                                                       const QStringList& names, quint64 since) const {
    const auto it = written_.find({keyOf(table), key});
    if (it == written_.end() || it->second.names != names || it->second.numbersBefore.empty() || since < floor_)
        return nullptr;
    const auto log = tables_.find(keyOf(table));
    if (log == tables_.end()) return nullptr;
    const auto& writes = log->second.writes;
    auto from = std::upper_bound(writes.begin(), writes.end(), since,
                                 [](quint64 v, const std::pair<quint64, qint64>& w) { return v < w.first; });
    int found = 0;
    for (; from != writes.end(); ++from)
        if (from->second == key && (++found > 1 || from->first != it->second.clock)) return nullptr;
    return found == 1 ? &it->second.numbersBefore : nullptr;
}

const std::vector<CellValue>* TableVersions::rowAsWritten(const QString& table, qint64 key,
                                                          const QStringList& names) const {
    const auto it = written_.find({keyOf(table), key});
    if (it == written_.end() || it->second.names != names) return nullptr;
    return &it->second.values;
}

void TableVersions::transactionEnded(bool rolledBack) {
    open_ = false;
    auto written = std::move(inTransaction_);
    inTransaction_.clear();
    // On a rollback each row is logged as written anew, so snapshots that saw the undone writes
    // read those rows again. open_ is already false, so the rows are not listed again.
    if (rolledBack)
        for (const auto& [table, key] : written) rowWritten(table, key);
}
