/*
 * Turns timings and memory peaks into tab-separated lines or aligned text tables, and reads the
 * tab-separated lines back. A negative floor or round-trip figure, and a peak of zero or below,
 * print as a dash. parseTsv maps a dash back to -1 for floors and trips and to 0 for peaks, which
 * are the values that printed as a dash. The table ends with lines comparing each listed
 * operation's median at M, L and XL with its median at S.
 */
#include "bench/jxc-bench/Report.h"

#include <QStringList>

#include <algorithm>

namespace bench {

namespace {

QString ms(double v) { return QString::number(v, 'f', 1); }
QString floorText(const Timing& t) { return t.floorMs < 0 ? QStringLiteral("-") : ms(t.floorMs); }
QString ratioText(const Timing& t) {
    // The ratio is median over floor, e.g. 12.0 / 4.0 prints 3.00. A zero floor prints a dash just
    // as a negative one does, so there is never a division by zero.
    return t.floorMs <= 0 ? QStringLiteral("-") : QString::number(t.medianMs / t.floorMs, 'f', 2);
}

QString tripsText(const Timing& t) {
    // 'g' with 6 significant digits prints a whole count such as 42 without decimals.
    return t.roundTrips < 0 ? QStringLiteral("-") : QString::number(t.roundTrips, 'g', 6);
}

// A peak not measured in this run (--only left the correction out).
QString kbText(long kb) { return kb > 0 ? QString::number(kb) : QStringLiteral("-"); }

// Returns the first timing that matches both the operation and the size, or null.
const Timing* find(const std::vector<Timing>& timings, const QString& op, const QString& size) {
    for (const Timing& t : timings)
        if (t.operation == op && t.size == size) return &t;
    return nullptr;
}

// How an operation's time at each larger size compares with its time at S:
// what should stay flat as the store grows.
QString growth(const std::vector<Timing>& timings, const QString& op) {
    const Timing* small = find(timings, op, QStringLiteral("S"));
    // Gives no growth lines when there is no S figure or it is zero, since every ratio divides by
    // it.
    if (!small || small->medianMs <= 0) return {};
    QString out;
    for (const QString& size : {QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL")})
        if (const Timing* large = find(timings, op, size))
            out += QStringLiteral("%1 at %2 / at S: %3\n")
                       .arg(op, size, QString::number(large->medianMs / small->medianMs, 'f', 2));
    return out;
}

}  // namespace

QString tsvLines(const std::vector<Timing>& timings, const std::vector<Memory>& memory, const RunInfo& run) {
    QString out;
    // Only a server run, one with a URI, writes the server, rtt and left_out lines.
    if (!run.server.isEmpty()) {
        out += QStringLiteral("server\t") + run.server + '\n';
        out += QStringLiteral("rtt\t") + QString::number(run.rttMs) + '\n';
        if (!run.leftOut.isEmpty()) out += QStringLiteral("left_out\t") + run.leftOut.join(',') + '\n';
    }
    for (const Timing& t : timings)
        out += QStringList{t.operation, t.size, ms(t.medianMs), floorText(t), ratioText(t), tripsText(t)}.join('\t') +
               '\n';
    for (const Memory& m : memory) {
        // Each memory entry makes three lines, one per moment, all sharing its size and store
        // size.
        const std::pair<const char*, long> peaks[] = {
            {"start-up", m.afterStartupKb}, {"correction", m.afterCorrectionKb}, {"first sale", m.afterFirstSaleKb}};
        for (const auto& [moment, kb] : peaks)
            out += QStringList{QStringLiteral("peak_rss_kb"), m.size, kbText(kb), QString::number(m.storeKb),
                               QString::fromLatin1(moment)}
                       .join('\t') +
                   '\n';
    }
    return out;
}

bool parseTsv(const QString& text, std::vector<Timing>& timings, std::vector<Memory>& memory) {
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        // A peak line has five fields and a timing line six. Any other line makes the whole parse
        // return false.
        if (f.size() == 5 && f[0] == QStringLiteral("peak_rss_kb")) {
            // Consecutive peak lines of the same size fill one entry. A new size starts an entry
            // with zero peaks and the line's store size.
            if (memory.empty() || memory.back().size != f[1]) memory.push_back({f[1], 0, 0, f[3].toLong()});
            Memory& m = memory.back();
            const long kb = f[2].toLong();  // "-": not measured, 0
            if (f[4] == QStringLiteral("start-up")) m.afterStartupKb = kb;
            else if (f[4] == QStringLiteral("correction")) m.afterCorrectionKb = kb;
            else if (f[4] == QStringLiteral("first sale")) m.afterFirstSaleKb = kb;
            else return false;
        } else if (f.size() == 6) {
            const auto number = [](const QString& v) { return v == QStringLiteral("-") ? -1 : v.toDouble(); };
            // The ratio in field 4 is not read back, and a dash in the floor or round trips
            // becomes -1, matching the Timing defaults.
            timings.push_back({f[0], f[1], f[2].toDouble(), number(f[3]), number(f[5])});
        } else {
            return false;
        }
    }
    return true;
}

QString table(const std::vector<Timing>& timings, const std::vector<Memory>& memory, const RunInfo& run) {
    const bool onServer = !run.server.isEmpty();
    QString out;
    // Wide enough for the longest operation's name.
    int width = 12;
    // Names longer than 12 characters widen the first column. The negative field widths below
    // left-align text.
    for (const Timing& t : timings) width = std::max(width, int(t.operation.size()));
    if (onServer) {
        out += QStringLiteral("server: ") + run.server + '\n';
        if (run.rttMs > 0) out += QStringLiteral("through a delay of %1 ms per round trip\n").arg(run.rttMs);
        if (!run.leftOut.isEmpty())
            out += QStringLiteral("left out, as they copy the store file: ") + run.leftOut.join(QStringLiteral(", ")) +
                   '\n';
        out += '\n';
    }
    // A server run says how many times each command waited for the server.
    const QString tripsHeading = onServer ? QStringLiteral(" %1").arg(QStringLiteral("round trips"), 11) : QString();
    out += QStringLiteral("%1 %2 %3 %4 %5%6\n")
               .arg(QStringLiteral("operation"), -width)
               .arg(QStringLiteral("size"), -4)
               .arg(QStringLiteral("median ms"), 10)
               .arg(QStringLiteral("floor ms"), 10)
               .arg(QStringLiteral("ratio"), 6)
               .arg(tripsHeading);
    for (const Timing& t : timings)
        out += QStringLiteral("%1 %2 %3 %4 %5%6\n")
                   .arg(t.operation, -width)
                   .arg(t.size, -4)
                   .arg(ms(t.medianMs), 10)
                   .arg(floorText(t), 10)
                   .arg(ratioText(t), 6)
                   .arg(onServer ? QStringLiteral(" %1").arg(tripsText(t), 11) : QString());
    out += QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg(QStringLiteral("size"), -4)
               .arg(QStringLiteral("peak RSS kB after start-up"), 27)
               .arg(QStringLiteral("after correction"), 17)
               .arg(QStringLiteral("after first sale"), 17)
               .arg(onServer ? QStringLiteral("store kB") : QStringLiteral("data.mdb kB"), 12)
               .arg(QStringLiteral("start/store"), 12)
               .arg(QStringLiteral("peak/store"), 11)
               .arg(QStringLiteral("sale/store"), 11);
    // Gives peaks as multiples of the store size, with the store held at at least 1 kB so an empty
    // store does not divide by zero. E.g. 30000 kB over a 6000 kB store prints 5.00.
    const auto perStore = [](long kb, long storeKb) {
        return QString::number(double(kb) / double(std::max(1L, storeKb)), 'f', 2);
    };
    // peak/store uses the larger of the start-up and correction peaks. sale/store is a dash when
    // no first sale was measured.
    for (const Memory& m : memory)
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                   .arg(m.size, -4)
                   .arg(m.afterStartupKb, 27)
                   .arg(kbText(m.afterCorrectionKb), 17)
                   .arg(kbText(m.afterFirstSaleKb), 17)
                   .arg(m.storeKb, 12)
                   .arg(perStore(m.afterStartupKb, m.storeKb), 12)
                   .arg(perStore(std::max(m.afterStartupKb, m.afterCorrectionKb), m.storeKb), 11)
                   .arg(m.afterFirstSaleKb > 0 ? perStore(m.afterFirstSaleKb, m.storeKb) : QStringLiteral("-"), 11);
    if (onServer)
        out += QStringLiteral("store kB: the SQLite file loaded into the server (data.mdb is a link to it)\n");
    out += '\n';
    // Growth lines follow in this fixed order, and an operation with no S timing adds nothing.
    for (const char* op :
         {"start-up", "sales detail", "first sale", "sale", "scan to receipt", "correction", "refresh", "statistics",
          "paint", "refresh after another till's sale", "correction after another till's sale"})
        out += growth(timings, QString::fromLatin1(op));
    return out;
}

}  // namespace bench
