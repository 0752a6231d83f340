#include "platform/FileReplacement.h"

#include "core/FileErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The temporary name's pattern; the X's become six letters or digits.
const QString kTemporarySuffix = QStringLiteral(".XXXXXX.tmp");

// True when `path` is still the file `fd` has open.
bool sameFile(int fd, const QString& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

void removeAbandonedTemporaries(const QString& folder, const QString& suffix) {
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(".+") + QRegularExpression::escape(suffix) + QStringLiteral("\\.[A-Za-z0-9]{6}\\.tmp")));
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!pattern.match(name).hasMatch()) continue;
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A replacement that is still writing holds the lock; one whose
        // program died left it free.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) ::unlink(QFile::encodeName(path).constData());
        ::close(fd);
    }
}

FileReplacement::FileReplacement(const QString& target)
    : target_(QFileInfo(target).absoluteFilePath()), temporary_(target_ + kTemporarySuffix) {}

bool FileReplacement::failed(int error) {
    error_ = "无法写入文件“" + target_ + "”：" + fileErrorText(error);
    return false;
}

bool FileReplacement::open() {
    if (QFileInfo(target_).isDir()) return failed(EISDIR);
    errno = 0;
    if (temporary_.open()) {
        // Held until the file is renamed into place or removed, and dropped
        // by the system when the program dies: what tells a live temporary
        // file from an abandoned one.
        ::flock(temporary_.handle(), LOCK_EX | LOCK_NB);
        // A temporary file is private; the finished one gets what any new file of the user gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temporary_.handle(), 0666 & ~mask);
        return true;
    }
    // QTemporaryFile keeps no error number; the folder tells the usual causes apart.
    const QFileInfo folder(QFileInfo(target_).absolutePath());
    return failed(errno != 0 ? errno : !folder.isDir() ? ENOENT : EACCES);
}

bool FileReplacement::sync() {
    errno = 0;
    if (!temporary_.flush()) return failed(errno != 0 ? errno : EIO);
    if (::fsync(temporary_.handle()) != 0) return failed(errno);
    return true;
}

bool FileReplacement::commit() {
    if (!sync()) return false;
    const QByteArray from = QFile::encodeName(temporary_.fileName());
    const QByteArray to = QFile::encodeName(target_);
    if (std::rename(from.constData(), to.constData()) != 0) return failed(errno);
    temporary_.setAutoRemove(false);
    temporary_.close();
    syncFolder(QFileInfo(target_).absolutePath());
    return true;
}

}  // namespace platform
