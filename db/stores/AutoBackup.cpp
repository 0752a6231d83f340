#include "db/stores/AutoBackup.h"

#include "core/FileErrors.h"
#include "db/stores/StoreCopy.h"
#include "db/stores/Stores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace autobackup {

namespace {

const QRegularExpression& namePattern() {
    static const QRegularExpression p(QStringLiteral("^data-(\\d{8}-\\d{6})(?:-(\\d+))?\\.mdb$"));
    return p;
}

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The name for a backup taken at `when`, unused in `folder`.
QString freeName(const QString& folder, const QDateTime& when) {
    const QString base = backupName(when);
    QString name = base;
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = base.chopped(4) + u'-' + QString::number(n) + QStringLiteral(".mdb");
    return name;
}

// The note is written whole under a temporary name and renamed into place.
// Where that finds no room (the failure may be a full disk) the note is made
// empty in place, which takes no room, and an empty note is read as a
// failure whose reason could not be written down: a failure is always told.
void writeFailureNote(const QString& storePath, const QString& why) {
    const QString path = failureNoteFor(storePath);
    QSaveFile note(path);
    if (note.open(QIODevice::WriteOnly)) {
        // It may name the shop's files and books: as private as they are.
        note.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        note.write(why.toUtf8());
        if (note.commit()) return;
    }
    Fd empty{::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (empty.fd >= 0) {
        const QByteArray text = why.toUtf8();
        if (::write(empty.fd, text.constData(), size_t(text.size())) != text.size())
            (void)::ftruncate(empty.fd, 0);  // no half a reason
    }
}

// What the journal of a copy that failed left beside it.
struct CopyLeftovers {
    QString copy;
    bool keep = false;
    ~CopyLeftovers() {
        if (keep) return;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(copy + QLatin1String(suffix));
    }
};

Result failed(const QString&, const QString& why) { return {false, {}, why}; }

// Temporary files of a job that was killed; only one job runs at a time, so
// while this one holds the lock every temporary file is such a leftover.
void removeLeftovers(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.tmp"), QStringLiteral("*.tmp-journal")}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

}  // namespace

QString folderFor(const QString& storePath) {
    return QFileInfo(storePath).absoluteDir().filePath(QStringLiteral("backups"));
}

QString failureNoteFor(const QString& storePath) {
    return QFileInfo(storePath).absoluteDir().filePath(QStringLiteral("backup-failure.txt"));
}

QStringList backupsIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeIf([](const QString& n) { return !namePattern().match(n).hasMatch(); });
    // "-2" follows the plain name of the same second.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const auto ma = namePattern().match(a), mb = namePattern().match(b);
        if (ma.captured(1) != mb.captured(1)) return ma.captured(1) < mb.captured(1);
        return ma.captured(2).toInt() < mb.captured(2).toInt();
    });
    return names;
}

QString backupName(const QDateTime& when) {
    return QStringLiteral("data-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".mdb");
}

QDateTime newestBackup(const QString& storePath) {
    const QStringList names = backupsIn(folderFor(storePath));
    if (names.isEmpty()) return {};
    return QDateTime::fromString(namePattern().match(names.last()).captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
}

bool dueAtStart(const QString& storePath, const QDateTime& now) {
    const QDateTime newest = newestBackup(storePath);
    return !newest.isValid() || newest.secsTo(now) > kDueAfterSeconds;
}

void prune(const QString& folder, int keep) {
    const QStringList names = backupsIn(folder);
    for (qsizetype i = 0; i + keep < names.size(); ++i) QFile::remove(QDir(folder).filePath(names[i]));
}

namespace {

// The backup without its note: what a failure left (the temporary copy, its
// journal) is gone when this returns, so the note finds the room it freed.
Result backUpUnnoted(const QString& storePath, const QDateTime& now, const std::function<void(double)>& progress) {
    if (!QFileInfo(storePath).isFile()) return failed(storePath, "找不到数据库文件“" + storePath + "”");
    const QString folder = folderFor(storePath);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return failed(storePath, "无法创建备份文件夹“" + folder + "”");

    Fd lock{::open(QFile::encodeName(QDir(folder).filePath(QStringLiteral(".lock"))).constData(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
    if (lock.fd < 0) return failed(storePath, "无法写入备份文件夹“" + folder + "”：" + fileErrorText(errno));
    // One job at a time; a later one waits, so that it copies the later store.
    while (::flock(lock.fd, LOCK_EX) != 0 && errno == EINTR) {}
    removeLeftovers(folder);

    QTemporaryFile temporary(QDir(folder).filePath(backupName(now) + QStringLiteral(".XXXXXX.tmp")));
    if (!temporary.open()) return failed(storePath, "无法写入备份文件夹“" + folder + "”：" + temporary.errorString());
    // The copy itself goes with `temporary`; its journal is removed here.
    CopyLeftovers leftovers{temporary.fileName()};
    // The copy is most of the time; the check reads it once more.
    const auto copying = [&](double done) {
        if (progress) progress(done * 0.6);
    };
    if (const QString why = stores::writeCopy(storePath, temporary.fileName(), copying); !why.isEmpty())
        return failed(storePath, why);
    if (::fsync(temporary.handle()) != 0) return failed(storePath, "无法写入备份文件：" + fileErrorText(errno));
    if (const StoreCheckResult check = stores::checkFile(temporary.fileName()); !check.ok)
        return failed(storePath, "备份副本未通过检查：" + check.message);
    if (progress) progress(1);

    const QString path = QDir(folder).filePath(freeName(folder, now));
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return failed(storePath, "无法写入备份文件“" + path + "”：" + fileErrorText(errno));
    temporary.setAutoRemove(false);
    leftovers.keep = true;
    syncFolder(folder);
    prune(folder);
    return {true, path, {}};
}

}  // namespace

Result backUp(const QString& storePath, const QDateTime& now, const std::function<void(double)>& progress) {
    const Result result = backUpUnnoted(storePath, now, progress);
    if (result.ok) QFile::remove(failureNoteFor(storePath));
    else writeFailureNote(storePath, result.failure);
    return result;
}

QString takeFailureNote(const QString& storePath) {
    QFile note(failureNoteFor(storePath));
    if (!note.exists()) return {};
    QString why;
    if (note.open(QIODevice::ReadOnly)) {
        why = QString::fromUtf8(note.readAll()).trimmed();
        note.close();
    }
    note.remove();
    return why.isEmpty() ? QStringLiteral("没有能记下失败的原因，磁盘空间可能已满。") : why;
}

}  // namespace autobackup
