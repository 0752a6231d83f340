// Whole-file copies and the program's places in the file system.
#include "platform/FileReplacement.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

// Why a copy failed, for the user; empty when it was stopped by `progress`.
struct CopyFailure {
    QString why;
    bool set(const QString& text) {
        why = text;
        return false;
    }
};

bool copyContents(QFile& source, QFile& target, const FileProgress& progress, CopyFailure& failure) {
    constexpr qint64 chunk = 1 << 16;
    // Told every 8 MiB: often enough for a bar, seldom enough to cost nothing.
    constexpr int chunksPerStep = 128;
    const qint64 total = std::max<qint64>(1, source.size());
    QByteArray buffer(chunk, Qt::Uninitialized);
    qint64 copied = 0;
    for (int n = 1;; ++n) {
        errno = 0;
        const qint64 read = source.read(buffer.data(), chunk);
        if (read < 0)
            return failure.set("无法读取文件“" + source.fileName() + "”：" + fileErrorText(errno != 0 ? errno : EIO));
        if (read == 0) return true;
        errno = 0;
        if (target.write(buffer.constData(), read) != read)
            return failure.set("无法写入文件：" + fileErrorText(errno != 0 ? errno : EIO));
        copied += read;
        if (progress && n % chunksPerStep == 0 && !progress(std::min(1.0, double(copied) / double(total))))
            return false;
    }
}

// `from` copied into the temporary file of `replacement`, synced, readable
// and writable by its owner only.
bool copyInto(const QString& from, FileReplacement& replacement, const FileProgress& progress, CopyFailure& failure) {
    if (!QFileInfo(from).isFile()) return failure.set("找不到文件“" + from + "”");
    QFile source(from);
    errno = 0;
    if (!source.open(QIODevice::ReadOnly))
        return failure.set("无法读取文件“" + from + "”：" + fileErrorText(errno != 0 ? errno : EACCES));
    if (!replacement.open()) return failure.set(replacement.errorString());
    if (!copyContents(source, replacement.file(), progress, failure)) return false;
    if (!replacement.sync()) return failure.set(replacement.errorString());
    // Copies of the books (a backup, a restored store) are as private as the
    // books, whatever the file they came from allowed.
    replacement.file().setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// A second name for the file `path`: a hard link where the file system has
// them, a copy otherwise.
bool keepAs(const QString& path, const QString& kept) {
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0) return true;
    return copyFile(path, kept, false);
}

}  // namespace

// The copy goes to a temporary file next to the target and is renamed over
// it only when complete, so a failed copy leaves the old target as it was.
bool copyFile(const QString& from, const QString& to, bool overwrite, const FileProgress& progress, QString* why) {
    CopyFailure failure;
    const auto done = [&](bool ok) {
        if (why) *why = ok ? QString() : failure.why;
        return ok;
    };
    const QFileInfo targetInfo(to);
    if (targetInfo.isDir()) return done(failure.set("“" + to + "”是一个文件夹"));
    if (!overwrite && targetInfo.exists()) return done(failure.set("文件“" + to + "”已经存在"));
    FileReplacement replacement(to);
    if (!copyInto(from, replacement, progress, failure)) return done(false);
    if (!replacement.commit()) return done(failure.set(replacement.errorString()));
    return done(true);
}

bool replaceFileKeepingOld(const QString& from, const QString& target, const QString& kept,
                           const FileProgress& progress) {
    FileReplacement replacement(target);
    CopyFailure failure;
    if (!copyInto(from, replacement, progress, failure)) return false;
    if (QFileInfo::exists(target) && !keepAs(target, kept)) return false;
    return replacement.commit();
}

QString unusedFileName(const QString& wanted) {
    if (!QFileInfo::exists(wanted)) return wanted;
    for (int n = 2;; ++n) {
        const QString name = wanted + u'.' + QString::number(n);
        if (!QFileInfo::exists(name)) return name;
    }
}

bool deleteFile(const QString& path) { return QFile::remove(path); }

QString currentDirectory() { return QDir::currentPath(); }

QString programFolder() { return QCoreApplication::applicationDirPath() + u'/'; }

QString programFile() { return QCoreApplication::applicationFilePath(); }

QString installedBinFolder() {
    const QString folder = programFolder();
    if (!folder.endsWith(QStringLiteral("/lib/jxc/"))) return QString();
    return QDir::cleanPath(folder + QStringLiteral("../../bin")) + u'/';
}

}  // namespace platform
