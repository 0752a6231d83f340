#include "bench/jxc-bench/SizeRun.h"

#include "bench/jxc-bench/Floors.h"
#include "bench/jxc-bench/Measure.h"
#include "bench/jxc-bench/Operations.h"
#include "bench/jxc-bench/Program.h"
#include "app/MainUnit.h"
#include "db/pg/StoreLink.h"
#include "platform/ScriptedInteraction.h"

#include <QToolButton>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace bench {

namespace {

// The store's round trips during `work` (negative: not counted), and its time.
double timeCountingMs(const std::function<void()>& work, std::vector<double>& trips) {
    const double before = storeRoundTrips();
    const double t = timeMs(work);
    const double after = storeRoundTrips();
    trips.push_back(before < 0 || after < 0 ? -1 : after - before);
    return t;
}

// A warm-up, then `runs` timed runs, each followed by its floor.
Timing measure(const Operation& op, const QString& size, int runs) {
    std::vector<double> times, floors, trips;
    for (int i = 0; i <= runs; ++i) {
        op.prepare();
        settle();
        const double t = timeCountingMs(op.work, trips);
        settle();
        const double f = op.floor ? op.floor() : -1;
        if (i == 0) {
            trips.clear();
            continue;
        }
        times.push_back(t);
        floors.push_back(f);
    }
    return {op.name, size, median(times), op.floor ? median(floors) : -1, median(trips)};
}

// An error box shown during `what` means the command was cut short and its
// figure is not the command's: said on stderr.
void tellErrors(platform::ScriptedInteraction& user, const QString& what, const QString& size) {
    for (const platform::MessageRecord& box : user.messages)
        if (box.icon == platform::Icon::Stop)
            std::fprintf(stderr, "jxc-bench: %s at %s failed: %s\n", qPrintable(what), qPrintable(size),
                         qPrintable(box.text));
    user.messages.clear();
}

// 销售明细 from the main window, the window left on screen until it has painted.
void showSalesDetail(platform::ScriptedInteraction& user) {
    user.onModal = [](QWidget*) { settle(); };
    MainForm->SpeedButton10->click();
    user.onModal = {};
}

}  // namespace

SizeResult runSize(int& argc, char** argv, const StoreSize& size, const QString& runDir, const QString& sample,
                   int runs, const QStringList& only) {
    QDir::setCurrent(runDir);
    const QString store = QDir(runDir).filePath(QStringLiteral("data.mdb"));
    const bool onServer = readStoreLink(store).has_value();
    // The shortcut every start writes goes to a desktop folder of the run's
    // own, named in the user-dirs settings as a desktop session names it.
    QTemporaryDir desktop, config;
    QFile userDirs(QDir(config.path()).filePath(QStringLiteral("user-dirs.dirs")));
    if (userDirs.open(QIODevice::WriteOnly)) userDirs.write("XDG_DESKTOP_DIR=\"" + desktop.path().toUtf8() + "\"\n");
    userDirs.close();
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    SizeResult result;
    result.memory.size = size.name;
    // The store as made, before the commands (an import, the sales) add to it.
    result.memory.storeKb = long(QFileInfo(onServer ? sample : store).size() / 1024);
    platform::ScriptedInteraction user;
    // What start-up must read: the products and the stock alarm settings.
    const QStringList startupTables = {QStringLiteral("select * from jxc"), QStringLiteral("select * from kcbj")};

    // Start-up: from creating the application to the main window shown with
    // its grid filled. The last start keeps running for the operations.
    // The sales detail window's first showing after each start: where the
    // cost of the sales lines belongs, its floor the bare read of all of them.
    const QString salesDetail = QStringLiteral("sales detail");
    const bool timeDetail = only.isEmpty() || only.contains(salesDetail);
    std::optional<Program> program;
    std::vector<double> times, floors, detailTimes, detailFloors, trips, detailTrips;
    for (int i = 0; i <= runs; ++i) {
        program.reset();
        times.push_back(timeMs([&] { program.emplace(argc, argv, user); }));
        // The program's store is made by the start.
        trips.push_back(storeRoundTrips());
        floors.push_back(floorReadMs(store, startupTables));
        if (i == 0) result.memory.afterStartupKb = peakRssKb();
        if (timeDetail) {
            settle();
            detailTimes.push_back(timeCountingMs([&] { showSalesDetail(user); }, detailTrips));
            settle();
            detailFloors.push_back(floorReadMs(store, {QStringLiteral("select * from xsmx")}));
        }
        if (i == 0) {
            times.clear();
            floors.clear();
            detailTimes.clear();
            detailFloors.clear();
            trips.clear();
            detailTrips.clear();
        }
    }
    tellErrors(user, QStringLiteral("start-up"), size.name);
    result.timings.push_back({QStringLiteral("start-up"), size.name, median(times), median(floors), median(trips)});
    if (timeDetail)
        result.timings.push_back(
            {salesDetail, size.name, median(detailTimes), median(detailFloors), median(detailTrips)});

    // The first sale of a run: a fresh start, then 销售商品 on the first
    // product through the sale command's whole path, nothing read before it.
    // Its peak memory counts from before that start.
    const QString firstSale = QStringLiteral("first sale");
    if (only.isEmpty() || only.contains(firstSale)) {
        std::vector<double> saleTimes, saleTrips;
        for (int i = 0; i <= runs; ++i) {
            program.reset();
            if (i == 1) restartPeakRss();
            program.emplace(argc, argv, user);
            settle();
            answerSaleWindow(user);
            saleTimes.push_back(timeCountingMs([] { MainForm->SpeedButton9->click(); }, saleTrips));
            user.onModal = {};
            if (i == 1) result.memory.afterFirstSaleKb = peakRssKb();
            if (i == 0) {
                saleTimes.clear();
                saleTrips.clear();
            }
        }
        tellErrors(user, firstSale, size.name);
        result.timings.push_back({firstSale, size.name, median(saleTimes), -1, median(saleTrips)});
    }

    for (const Operation& op : operations(store, user, onServer)) {
        if (!only.isEmpty() && !only.contains(op.name)) continue;
        result.timings.push_back(measure(op, size.name, runs));
        tellErrors(user, op.name, size.name);
        if (op.name == QStringLiteral("correction")) result.memory.afterCorrectionKb = peakRssKb();
    }
    program.reset();
    return result;
}

}  // namespace bench
