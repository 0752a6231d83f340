// jxc-bench: how long the program's commands take at three store sizes, each
// beside its floor, and how much memory it holds.
//
//   jxc-bench [--sizes S,M,L] [--runs N] [--dir DIR] [--only OPS] [--server URI [--rtt MS]] [--tsv]
//
// Every size runs in a process of its own (this program again, with
// --one SIZE), so that its peak resident size is its own.
//
// With --server the books are on the PostgreSQL server URI names: each size
// goes into a database jxc_bench_<size> there (made through the URI's own
// database), data.mdb is a link file to it, and the floors are bare libpq
// reads. The operations that copy the store file are left out.
#include "bench/jxc-bench/DelayProxy.h"
#include "bench/jxc-bench/Operations.h"
#include "bench/jxc-bench/Report.h"
#include "bench/jxc-bench/ServerStore.h"
#include "bench/jxc-bench/SizeRun.h"
#include "bench/jxc-bench/Stores.h"
#include "db/pg/PgConnection.h"
#include "db/pg/PgUri.h"
#include "db/pg/StoreLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

struct Options {
    QStringList sizes = {QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")};
    int runs = 5;
    QString dir = QDir::temp().filePath(QStringLiteral("jxc-bench"));
    bool tsv = false;
    QString one;     // the size this process measures
    QString only;    // operations to time besides start-up, e.g. "statistics,summary"; empty: all
    QString server;  // a postgresql:// URI; empty: the books in store files
    int rttMs = 0;   // a delay put in front of the server, a round trip's
};

const char kUsage[] =
    "usage: jxc-bench [--sizes S,M,L] [--runs N (at least 5)] [--dir DIR] [--only OP,OP...]\n"
    "                 [--server postgresql://... [--rtt MS]] [--tsv]\n"
    "  --server URI  the books on that PostgreSQL server, each size in a database\n"
    "                jxc_bench_<size> that is dropped and made again (through the\n"
    "                URI's own database); the URI holds no password (~/.pgpass or\n"
    "                PGPASSWORD supply it), e.g.\n"
    "                postgresql:///postgres?host=/tmp/pg/sock&port=55432&user=postgres\n"
    "  --rtt MS      the program and the floors reach the server through a proxy\n"
    "                that delays every chunk by MS/2 each way, as a distant server\n";

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (a == "--tsv") o.tsv = true;
        else if (a == "--sizes" && hasValue)
            o.sizes = QString::fromLocal8Bit(argv[++i]).toUpper().split(',', Qt::SkipEmptyParts);
        else if (a == "--runs" && hasValue) o.runs = std::max(5, std::atoi(argv[++i]));
        else if (a == "--dir" && hasValue) o.dir = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
        else if (a == "--only" && hasValue) o.only = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--one" && hasValue) o.one = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--server" && hasValue) o.server = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--rtt" && hasValue) o.rttMs = std::atoi(argv[++i]);
        else return false;
    }
    // The link file the program opens holds no password.
    if (!o.server.isEmpty() && (!pg::isServerUri(o.server) || pg::hasPassword(o.server))) return false;
    // A size's own run finds the server in its link file.
    if (o.rttMs < 0 || (o.rttMs > 0 && o.server.isEmpty() && o.one.isEmpty())) return false;
    for (const QString& s : o.sizes)
        if (!bench::findSize(s)) return false;
    return true;
}

void print(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fflush(stdout);
}

// This process measures one size and prints its lines.
int measureOne(int& argc, char** argv, const Options& o) {
    const bench::StoreSize& size = *bench::findSize(o.one);
    const QString runDir = bench::runFolder(o.dir, size);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QDir(runDir).absolutePath().toUtf8());
    // A distant server: the link the program reads goes through the delay.
    std::optional<bench::DelayProxy> distance;
    const QString link = QDir(runDir).filePath(QStringLiteral("data.mdb"));
    if (const std::optional<QString> uri = readStoreLink(link); uri && o.rttMs > 0) {
        distance.emplace(*uri, std::chrono::milliseconds(o.rttMs));
        QFile::remove(link);
        writeStoreLink(link, distance->through(*uri));
    }
    const bench::SizeResult r = bench::runSize(argc, argv, size, runDir, bench::samplePath(o.dir, size), o.runs,
                                               o.only.split(',', Qt::SkipEmptyParts));
    print(bench::tsvLines(r.timings, {r.memory}));
    return 0;
}

int measureAll(const Options& o, const QString& self) {
    std::vector<bench::Timing> timings;
    std::vector<bench::Memory> memory;
    for (const QString& name : o.sizes) {
        std::fprintf(stderr, "jxc-bench: size %s ...\n", qPrintable(name));
        const bench::StoreSize& size = *bench::findSize(name);
        if (o.server.isEmpty()) {
            bench::prepareStore(o.dir, size);
        } else {
            const QString sample = bench::ensureSample(o.dir, size);
            const QString runDir = bench::freshRunFolder(o.dir, size);
            bench::linkServerStore(o.server, sample, size, QDir(runDir).filePath(QStringLiteral("data.mdb")));
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(self, {QStringLiteral("--one"), name, QStringLiteral("--runs"), QString::number(o.runs),
                           QStringLiteral("--dir"), o.dir, QStringLiteral("--only"), o.only, QStringLiteral("--rtt"),
                           QString::number(o.rttMs)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0 ||
            !bench::parseTsv(QString::fromUtf8(child.readAllStandardOutput()), timings, memory)) {
            std::fprintf(stderr, "jxc-bench: the run at size %s failed\n", qPrintable(name));
            return 1;
        }
    }
    bench::RunInfo run;
    if (!o.server.isEmpty()) {
        run.server = pg::withoutPassword(o.server);
        run.rttMs = o.rttMs;
        for (const QString& op : bench::fileOnlyOperations())
            if (o.only.isEmpty() || o.only.split(',').contains(op)) run.leftOut << op;
    }
    print(o.tsv ? bench::tsvLines(timings, memory, run) : bench::table(timings, memory, run));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        if (!o.one.isEmpty()) return measureOne(argc, argv, o);
        QCoreApplication app(argc, argv);
        return measureAll(o, QCoreApplication::applicationFilePath());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jxc-bench: %s\n", e.what());
        return 1;
    }
}
