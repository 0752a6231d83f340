#pragma once
// Automatic backups of a store: consistent copies in the folder "backups"
// beside it, named by the time they were taken, the newest few kept. They
// are made by a job of their own (jxcdb backup), so that neither the
// program's start nor its end waits for a copy of a large store.
#include <QDateTime>
#include <QString>

#include <functional>
#include <QStringList>

namespace autobackup {

inline constexpr int kKept = 30;
// A backup older than this is due again at the program's next start.
inline constexpr qint64 kDueAfterSeconds = 24 * 60 * 60;

QString folderFor(const QString& storePath);       // <store's folder>/backups
QString failureNoteFor(const QString& storePath);  // why the last job failed, for the program to show

// The backups in `folder`, oldest first (their names sort by time).
QStringList backupsIn(const QString& folder);
// "data-YYYYMMDD-HHMMSS.mdb" for a copy taken at `when` (local time).
QString backupName(const QDateTime& when);
// The time the newest backup of the store was taken; invalid when none.
QDateTime newestBackup(const QString& storePath);
bool dueAtStart(const QString& storePath, const QDateTime& now);

struct Result {
    bool ok = false;
    QString path;     // the backup written
    QString failure;  // why not, in Chinese
};

// Copies the books (a store file, or the server a link names) as one moment
// of them into a new file under a temporary name in its
// backups folder, syncs and checks the copy, renames it into place and keeps
// the kKept newest. Never writes to the store. A failure is also written to
// the failure note; a success removes an old one.
// `progress` is told how far the copy and then its check are, 0 to 1.
Result backUp(const QString& storePath, const QDateTime& now, const std::function<void(double)>& progress = {});

// Removes all but the `keep` newest backups in `folder`.
void prune(const QString& folder, int keep = kKept);

// Reads and removes the failure note: empty when there is none.
QString takeFailureNote(const QString& storePath);

}  // namespace autobackup
