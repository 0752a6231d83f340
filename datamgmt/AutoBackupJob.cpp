#include "datamgmt/AutoBackupJob.h"

#include "datamgmt/StoreBackup.h"
#include "db/stores/AutoBackup.h"
#include "db/store/Store.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QSet>

namespace autobackup {

namespace {

quint64 writesAtStart = 0;

void startJob() {
    const QString store = workingStorePath();
    // A program without a store has nothing to back up; starting the job
    // would only leave a failure to report.
    if (!QFileInfo(store).isFile()) return;
    platform::interaction().startProgram(jobProgram(), {QStringLiteral("backup"), store});
}

}  // namespace

QString jobProgram() {
    if (const QString chosen = qEnvironmentVariable("JXCDB"); !chosen.isEmpty()) return chosen;
    const QString installed = platform::installedBinFolder();
    for (const QString& folder : {platform::programFolder(), installed}) {
        const QFileInfo candidate(folder + QStringLiteral("jxcdb"));
        if (!folder.isEmpty() && candidate.isExecutable()) return candidate.absoluteFilePath();
    }
    return QStringLiteral("jxcdb");
}

void atStart(const QDateTime& now) {
    writesAtStart = Store::committedWrites();
    if (dueAtStart(workingStorePath(), now)) startJob();
}

void atEnd() {
    if (Store::committedWrites() != writesAtStart) startJob();
}

void reportFailure(QWidget* owner) {
    static QSet<QString> told;
    const QString why = takeFailureNote(workingStorePath());
    // A note that could not be removed is still told only once a run.
    if (why.isEmpty() || told.contains(why)) return;
    told.insert(why);
    platform::notice(owner, "自动备份失败，数据库本身没有受到影响。\n" + why);
}

}  // namespace autobackup
