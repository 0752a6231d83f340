/*
 * Each entry pairs a weak share of a snapshot's rows with an optional RowStore the cache owns.
 * remember() records rows while queries hold them. keep() takes over rows once they are closed,
 * and owns at most kKept of them, letting the oldest keeps go first. take() hands the rows back
 * and turns a held entry into a weak one.
 */
#include "db/store/SnapshotCache.h"

#include <algorithm>

namespace {
// Enough for the queries of the windows one reconnect sequence reopens.
constexpr size_t kKept = 4;
}  // namespace

std::optional<quint64> SnapshotCache::versionOf(const QString& key) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second.version;
}

const SnapshotMeta* SnapshotCache::metaOf(const QString& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.meta;
}

std::optional<SnapshotCache::Found> SnapshotCache::take(const QString& key) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    Entry& e = it->second;
    Found found{RowStore{}, e.meta, e.version, e.exactAt};
    // A held entry gives up its rows and keeps only a share of them. A weak entry is taken over
    // while its arena lives; otherwise the dead entry is erased and nothing is found.
    if (e.held) {
        found.rows = std::move(*e.held);
        e.held.reset();
        e.share = found.rows.share();
        return found;
    }
    if (!found.rows.takeOver(e.share)) {
        entries_.erase(it);
        return std::nullopt;
    }
    return found;
}

bool SnapshotCache::newerHeld(const QString& key, quint64 version) const {
    const auto it = entries_.find(key);
    return it != entries_.end() && it->second.version > version &&
           (it->second.held || !it->second.share.arena.expired());
}

void SnapshotCache::remember(const QString& key, const RowStore& rows, const SnapshotMeta& meta, quint64 version) {
    // Weak entries whose rows no query holds any more are swept first, so the map does not grow
    // with every query that closes.
    std::erase_if(entries_, [](const auto& entry) { return !entry.second.held && entry.second.share.arena.expired(); });
    if (newerHeld(key, version)) return;
    entries_[key] = Entry{rows.share(), std::nullopt, meta, version, 0, version};
}

void SnapshotCache::keep(const QString& key, RowStore rows, const SnapshotMeta& meta, quint64 version,
                         quint64 exactAt) {
    if (newerHeld(key, version)) return;
    Entry& e = entries_[key];
    e = Entry{rows.share(), std::move(rows), meta, version, ++keeps_, exactAt};
    std::vector<std::map<QString, Entry>::iterator> held;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second.held) held.push_back(it);
    // With six held entries kept at 1 to 6, the loop frees kept 1 and 2, which stay only as weak
    // shares; the entry just kept is the newest and is never freed.
    if (held.size() <= kKept) return;
    std::sort(held.begin(), held.end(), [](auto a, auto b) { return a->second.kept < b->second.kept; });
    for (size_t i = 0; i + kKept < held.size(); ++i) held[i]->second.held.reset();
}
