#pragma once
// What the benchmark prints: one table of operations and one of memory, or
// the same as tab-separated lines for scripts.
#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

struct Timing {
    QString operation, size;
    double medianMs = 0;
    double floorMs = -1;     // negative: the operation has no floor
    double roundTrips = -1;  // the store's, median of the runs; negative: not counted
};

struct Memory {
    QString size;
    long afterStartupKb = 0, afterCorrectionKb = 0, storeKb = 0;
    // A fresh start and its first sale, the peak counted from before the start.
    long afterFirstSaleKb = 0;
};

// Where the figures were taken.
struct RunInfo {
    QString server;       // the server's URI, without password; empty: on store files
    QStringList leftOut;  // the operations a server run leaves out
    int rttMs = 0;        // the delay put in front of the server, a round trip's
};

// One line each: operation, size, median_ms, floor_ms, ratio (a dash where
// there is no floor), round_trips (a dash where not counted); peak_rss_kb, size, kb, store_kb, moment (after
// start-up, after a correction, after a fresh start's first sale). A server run starts with "server", URI,
// "rtt", the delay put in front of it in ms, and "left_out", the operations
// left out, comma-separated.
QString tsvLines(const std::vector<Timing>& timings, const std::vector<Memory>& memory, const RunInfo& run = {});
bool parseTsv(const QString& text, std::vector<Timing>& timings, std::vector<Memory>& memory);

QString table(const std::vector<Timing>& timings, const std::vector<Memory>& memory, const RunInfo& run = {});

}  // namespace bench
