#include "db/store/TableVersions.h"

#include <algorithm>

namespace {
// Beyond this many logged writes a table's log is dropped: a whole read is
// then cheaper than following it, and the log stays small in a long run.
constexpr size_t kLogLimit = 100'000;
}  // namespace

quint64 TableVersions::table(const QString& table) const {
    const auto it = tables_.find(keyOf(table));
    return std::max(floor_, it == tables_.end() ? 0 : it->second.version);
}

bool TableVersions::rowsWrittenSince(const QString& table, quint64 since, std::vector<qint64>& keys) const {
    keys.clear();
    if (since < floor_) return false;
    const auto it = tables_.find(keyOf(table));
    if (it == tables_.end()) return true;
    const auto& writes = it->second.writes;
    auto from = std::upper_bound(writes.begin(), writes.end(), since,
                                 [](quint64 v, const std::pair<quint64, qint64>& w) { return v < w.first; });
    for (; from != writes.end(); ++from) keys.push_back(from->second);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return true;
}

void TableVersions::rowWritten(const QString& table, qint64 key) {
    Log& log = tables_[keyOf(table)];
    log.version = ++clock_;
    if (log.writes.size() >= kLogLimit) {
        // Older snapshots of this table are read whole again.
        log.writes.clear();
        floor_ = clock_;
    }
    log.writes.emplace_back(clock_, key);
    if (open_) inTransaction_.emplace_back(table, key);
}

void TableVersions::unknownChange() {
    floor_ = ++clock_;
    tables_.clear();
}

void TableVersions::transactionEnded(bool rolledBack) {
    open_ = false;
    auto written = std::move(inTransaction_);
    inTransaction_.clear();
    if (rolledBack)
        for (const auto& [table, key] : written) rowWritten(table, key);
}
