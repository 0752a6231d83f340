#pragma once
// The snapshots a store handle's queries loaded, by statement and values, so
// that a query opening the same statement again takes over the rows already
// in memory instead of reading them: while another query holds them, or for
// a little while after the last one closed (the reconnect sequence closes a
// window's queries and opens them again at once).
#include "db/store/DataSet.h"
#include "db/store/RowStore.h"

#include <QStringList>

#include <map>
#include <optional>
#include <vector>

struct SnapshotMeta {
    QStringList names;
    std::vector<FieldKind> kinds;
    QString table;            // the one table the rows come from, when writable
    bool wholeTable = false;  // every row of that table in key order: can be kept exact row by row
    // Per column, the sum of a number column over every row in
    // ten-thousandths, as worked out while the rows were read by their keys;
    // empty once the rows changed.
    std::vector<std::optional<long double>> sums;
};

class SnapshotCache {
public:
    struct Found {
        RowStore rows;
        SnapshotMeta meta;
        quint64 version = 0;  // what the rows were exact at
        quint64 exactAt = 0;  // the version the rows were named by when kept (0: none)
    };
    std::optional<Found> take(const QString& key);
    // The version the rows of `key` are exact at, when there are any.
    std::optional<quint64> versionOf(const QString& key) const;
    // The columns of the rows of `key`, when they were ever read.
    const SnapshotMeta* metaOf(const QString& key) const;
    // Held weakly: as long as some query holds the rows.
    void remember(const QString& key, const RowStore& rows, const SnapshotMeta& meta, quint64 version);
    // Held by the cache itself, for the few snapshots closed last.
    void keep(const QString& key, RowStore rows, const SnapshotMeta& meta, quint64 version, quint64 exactAt);

private:
    struct Entry {
        RowStore::Share share;
        std::optional<RowStore> held;
        SnapshotMeta meta;
        quint64 version = 0;
        quint64 kept = 0;  // when it was kept, to let go of the oldest first
        quint64 exactAt = 0;
    };
    bool newerHeld(const QString& key, quint64 version) const;
    std::map<QString, Entry> entries_;
    quint64 keeps_ = 0;
};
