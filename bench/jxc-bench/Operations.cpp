#include "bench/jxc-bench/Operations.h"

#include "app/MainUnit.h"
#include "bench/jxc-bench/Floors.h"
#include "bench/jxc-bench/Import.h"
#include "bench/jxc-bench/OtherTill.h"
#include "bench/jxc-bench/Program.h"
#include "bench/jxc-bench/ScanToReceipt.h"
#include "datamgmt/AutoBackupJob.h"
#include "db/stores/AutoBackup.h"
#include "platform/DBGridEh.h"
#include "platform/ScriptedInteraction.h"
#include "sales/XsmxUnit.h"
#include "sales/XsspUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <QProcess>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace bench {

namespace {

const QString kWholeJxc = QStringLiteral("select * from jxc");
const QString kWholeXsmx = QStringLiteral("select * from xsmx");
const QString kWholeKcbj = QStringLiteral("select * from kcbj");

// The last whole month before today: the store's dates run up to today.
QDate monthStart() { return QDate::currentDate().addMonths(-1).addDays(1 - QDate::currentDate().day()); }
QDate monthEnd() { return monthStart().addMonths(1).addDays(-1); }

QString storeDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")); }

Operation textSearch(const QString& store) {
    const QString text = QStringLiteral("螺丝");
    return {QStringLiteral("text search"),
            [text] {
                MainForm->CheckBox1->setChecked(false);
                MainForm->Edit2->setText(text);
            },
            [] { MainForm->Button1->click(); },
            [store, text] {
                return floorReadMs(store, {"select * from jxc where 商品编号<>'' and 商品名称 like '%" + text + "%'"});
            }};
}

Operation dateSearch(const QString& store) {
    return {QStringLiteral("date search"),
            [] {
                XsmxForm->CheckBox1->setChecked(true);
                XsmxForm->DateTimePicker1->setDate(monthStart());
                XsmxForm->DateTimePicker2->setDate(monthEnd());
            },
            [] { XsmxForm->Button1->click(); },
            [store] {
                return floorReadMs(store, {"select * from xsmx where \"销售日期\" between '" + storeDate(monthStart()) +
                                           "' and '" + storeDate(monthEnd()) + "'"});
            }};
}

Operation refresh(const QString& store) {
    return {QStringLiteral("refresh"), [] {}, [] { XsmxForm->Button2->click(); },
            [store] { return floorReadMs(store, {kWholeXsmx}); }};
}

// 销售商品 on the main grid's current product: a price, then 销售.
Operation sale(platform::ScriptedInteraction& user) {
    return {QStringLiteral("sale"), [&user] { answerSaleWindow(user); }, [] { MainForm->SpeedButton9->click(); }, {}};
}

// 修改 on a line in the middle of the sales grid, saved unchanged.
Operation correction(const QString& store, platform::ScriptedInteraction& user) {
    return {QStringLiteral("correction"),
            [&user] {
                XsmxForm->ADOQuery1.SetRecNo(XsmxForm->ADOQuery1.RecordCount() / 2);
                user.onModal = [](QWidget*) { XsspForm->SpeedButton2->click(); };
            },
            [] { XsmxForm->SpeedButton4->click(); },
            [store] {
                return floorReadMs(store, {kWholeJxc, kWholeXsmx, kWholeKcbj});
            }};
}

Operation statistics(platform::ScriptedInteraction& user) {
    return {QStringLiteral("statistics"), [&user] { user.onModal = {}; }, [] { MainForm->N7->trigger(); }, {}};
}

Operation summary(const QString& store, platform::ScriptedInteraction& user) {
    return {QStringLiteral("summary"), [&user] { user.onModal = {}; }, [] { MainForm->SpeedButton11->click(); },
            [store] {
                return floorReadMs(store, {kWholeJxc, kWholeKcbj});
            }};
}

Operation exportLines(const QString& store, platform::ScriptedInteraction& user) {
    const QString file = store + QStringLiteral("-export");
    return {QStringLiteral("export"), [] {}, [&user, file] { exportAllSalesLines(user, file); },
            [store, file] { return floorExportMs(store, file + QStringLiteral("-floor.xlsx")); }};
}

// The sales grid, shown and scrolled to its last row, painted whole.
Operation paint() {
    return {QStringLiteral("paint"),
            [] {
                XsmxForm->show();
                XsmxForm->ADOQuery1.Last();
                settle();
            },
            [] { XsmxForm->DBGridEh1->grab(); },
            {}};
}

// Another till on the same server, made when first wanted: its sale is what
// the next two operations catch up with.
using OtherTillPtr = std::shared_ptr<std::unique_ptr<OtherTill>>;

OtherTill& otherTill(const OtherTillPtr& till, const QString& store) {
    if (!*till) *till = std::make_unique<OtherTill>(store, QFileInfo(store).absolutePath());
    return **till;
}

// 刷新 (显示全部) in the sales detail window after another till sold: the
// lines the other till wrote are read, not every line.
Operation refreshAfterOtherSale(const QString& store, const OtherTillPtr& till) {
    return {QStringLiteral("refresh after another till's sale"), [till, store] { otherTill(till, store).sell(); },
            [] { XsmxForm->Button2->click(); }, [store] { return floorReadMs(store, {kWholeXsmx}); }};
}

// 刷新 after another till sold `n` lines since this window last looked: the
// lines the change log names are read in a statement or two. The floor is a
// bare read of the same lines.
Operation refreshAfterOtherSales(const QString& store, const OtherTillPtr& till, int n) {
    const auto after = std::make_shared<qint64>(0);
    return {
        QStringLiteral("refresh after %1 other-till sales").arg(n),
        [till, store, n, after] { *after = otherTill(till, store).sellLines(n); }, [] { XsmxForm->Button2->click(); },
        [store, after] { return floorReadMs(store, {"select * from xsmx where rowid > " + QString::number(*after)}); }};
}

// A correction after another till sold, as the row "correction".
Operation correctionAfterOtherSale(const QString& store, platform::ScriptedInteraction& user,
                                   const OtherTillPtr& till) {
    Operation op = correction(store, user);
    op.name = QStringLiteral("correction after another till's sale");
    op.prepare = [till, store, prepare = op.prepare] {
        otherTill(till, store).sell();
        prepare();
    };
    return op;
}

QString storeTool() {
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../jxcdb");
    return QFile::exists(tool) ? tool : QStringLiteral("jxcdb");
}

// What the program's start pays for its automatic backups when one is due,
// as the end of a run that wrote pays the same: looking at the backups
// folder, and starting the job, here a stand-in that does nothing, so that
// no copy runs beside the other measurements.
Operation autoBackupStart(const QString& store, platform::ScriptedInteraction& user) {
    return {QStringLiteral("auto backup"),
            [&user, store] {
                QDir(autobackup::folderFor(store)).removeRecursively();
                user.started.clear();
            },
            [&user] {
                autobackup::atStart(QDateTime::currentDateTime());
                for (const auto& call : user.started) QProcess::startDetached(QStringLiteral("/bin/true"), call.args);
            },
            {}};
}

// The job itself, which runs beside the program: a copy of the whole store,
// synced and checked. Its floor is a plain copy of the file.
Operation backupJob(const QString& store) {
    return {QStringLiteral("backup job"), [] {},
            [store] {
                // Its report would mix with the figures this program prints.
                QProcess job;
                job.setStandardOutputFile(QProcess::nullDevice());
                job.start(storeTool(), {QStringLiteral("backup"), store});
                job.waitForFinished(-1);
            },
            [store] { return floorCopyMs(store, store + QStringLiteral("-floor-copy")); }};
}

}  // namespace

void answerSaleWindow(platform::ScriptedInteraction& user) {
    user.onModal = [](QWidget*) {
        XsspForm->Edit1->setText(QStringLiteral("10"));
        // As a key typed into the price does: the amount follows.
        XsspForm->Edit1KeyUp();
        XsspForm->SpeedButton1->click();
    };
}

QStringList fileOnlyOperations() { return {QStringLiteral("auto backup"), QStringLiteral("backup job")}; }

std::vector<Operation> operations(const QString& store, platform::ScriptedInteraction& user, bool onServer) {
    std::vector<Operation> ops = {sale(user),     correction(store, user), textSearch(store),   dateSearch(store),
                                  refresh(store), statistics(user),        summary(store, user)};
    if (exportAllSalesLines(user, {})) ops.push_back(exportLines(store, user));
    ops.push_back(paint());
    ops.push_back(scanToReceipt(user));
    if (onServer) {
        const auto till = std::make_shared<std::unique_ptr<OtherTill>>();
        ops.push_back(refreshAfterOtherSale(store, till));
        ops.push_back(correctionAfterOtherSale(store, user, till));
        for (const int n : {100, 1000, 10000}) ops.push_back(refreshAfterOtherSales(store, till, n));
    }
    ops.push_back(autoBackupStart(store, user));
    ops.push_back(backupJob(store));
    // Last: the rows it brings in stay for nothing after it.
    ops.push_back(importProducts(store));
    if (onServer) std::erase_if(ops, [](const Operation& op) { return fileOnlyOperations().contains(op.name); });
    return ops;
}

}  // namespace bench
