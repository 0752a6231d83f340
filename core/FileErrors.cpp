/*
 * Maps system error numbers to short reasons, with space, permission and missing-folder errors
 * grouped and any other using the system's own text. syncFolder fsyncs a folder so that a rename
 * within it reaches the disk.
 */
#include "core/FileErrors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString fileErrorText(int error) {
    switch (error) {
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return QStringLiteral("磁盘空间不足");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("没有写入权限");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("文件夹不存在");
        case EISDIR:
            return QStringLiteral("这是一个文件夹");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

void syncFolder(const QString& folder) {
    // Any folder that cannot be opened is skipped without a report, and the result of fsync is not
    // checked.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
