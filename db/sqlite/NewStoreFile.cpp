/*
 * Makes a new store file under a free temporary name beside its target and holds an exclusive lock
 * on it through an open descriptor. place() flushes that descriptor, checks the store, renames it
 * over the target and then syncs the folder. The destructor removes the temporary file and its
 * journal unless place() got as far as the rename. The caller fills the file through path()
 * between construction and place().
 */
#include "db/sqlite/NewStoreFile.h"

#include "core/Errors.h"
#include "core/FileErrors.h"
#include "db/sqlite/FileCheck.h"
#include "db/sqlite/StoreFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sqlitestore {

// Named and locked as the program's other replacements are, so that a
// leftover of a killed run is known as one.
NewStoreFile::NewStoreFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {
    if (QFileInfo(target_).isDir()) throw EInOutError("无法写入备份文件“" + target_ + "”：" + fileErrorText(EISDIR));
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Tries names such as target + ".Ab3x9Q.tmp", six characters drawn from the 62-letter table;
    // an existing name is skipped for the first 100 attempts only.
    for (int attempt = 0; path_.isEmpty(); ++attempt) {
        QString name = target_ + '.';
        for (int i = 0; i < 6; ++i) name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
        name += QStringLiteral(".tmp");
        if (QFileInfo::exists(name) && attempt < 100) continue;
        createEmptyStore(name);
        path_ = name;
    }
    // A constructor that throws runs no destructor, so the file it just made is unlinked here
    // before the throw; the descriptor also serves place() for fsync.
    lock_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CLOEXEC);
    if (lock_ < 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(path_).constData());
        throw EInOutError("无法写入备份文件“" + path_ + "”：" + fileErrorText(error));
    }
    ::flock(lock_, LOCK_EX | LOCK_NB);
}

NewStoreFile::~NewStoreFile() {
    // The "-journal" file is SQLite's rollback journal beside the store and is removed with it.
    if (!placed_) {
        ::unlink(QFile::encodeName(path_).constData());
        ::unlink(QFile::encodeName(path_ + QStringLiteral("-journal")).constData());
    }
    if (lock_ >= 0) ::close(lock_);
}

void NewStoreFile::place() {
    // Flushing before the rename means the target never names a file whose data is still
    // unwritten.
    if (::fsync(lock_) != 0) throw EInOutError("无法写入备份文件：" + fileErrorText(errno));
    if (const StoreCheckResult check = checkStore(path_); !check.ok)
        throw EJxcError("备份副本未通过检查：" + check.message);
    if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) != 0)
        throw EInOutError("无法写入备份文件“" + target_ + "”：" + fileErrorText(errno));
    // Set only once the rename succeeded: before that, a throw leaves the destructor to remove the
    // temporary file.
    placed_ = true;
    syncFolder(QFileInfo(target_).absolutePath());
}

}  // namespace sqlitestore
