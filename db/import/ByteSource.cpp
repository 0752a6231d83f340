/*
 * Supplies the bytes of an imported sheet from an open file or from a QByteArray, both behind
 * ByteSource and made by the two factory functions. Reads are positional, so several readers can
 * walk one source from different offsets with no shared file position. ChunkReader advances its
 * own offset through a source in fixed-size chunks, and an empty chunk marks the end.
 */
#include "db/import/ByteSource.h"

#include "core/FileErrors.h"
#include "db/import/SheetFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheet {

namespace {

// 64 KiB per chunk.
constexpr qsizetype kChunk = 64 * 1024;

// Why a file cannot be read; the shared texts speak of writing for these two.
QString readErrorText(int error) {
    // ENOENT, EACCES and EPERM get texts of their own; every other error uses the shared
    // fileErrorText.
    switch (error) {
        case ENOENT:
            return QStringLiteral("文件不存在");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有读取权限");
        default:
            return fileErrorText(error);
    }
}

[[noreturn]] void cannotRead(const QString& path, int error) {
    throw EBadSheet("无法读取文件“" + path + "”：" + readErrorText(error));
}

class FileSource : public ByteSource {
public:
    FileSource(const QString& path) : path_(path) {
        // O_CLOEXEC keeps the descriptor from passing to a program this process executes.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) cannotRead(path, errno);
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            // errno is saved first because close may overwrite it.
            const int error = errno;
            ::close(fd_);
            cannotRead(path, error);
        }
        // Opening a directory read-only succeeds, so fstat's mode is checked and the case is
        // reported as EISDIR.
        if (S_ISDIR(info.st_mode)) {
            ::close(fd_);
            cannotRead(path, EISDIR);
        }
        // The size is taken once at open; later growth of the file does not change size().
        size_ = info.st_size;
    }
    ~FileSource() override { ::close(fd_); }
    qint64 size() const override { return size_; }
    qsizetype read(qint64 offset, char* buffer, qsizetype max) override {
        for (;;) {
            // pread leaves the descriptor's offset alone. A short count is returned as it is, 0
            // means the end, and an EINTR interruption is retried.
            const ssize_t got = ::pread(fd_, buffer, size_t(max), offset);
            if (got >= 0) return got;
            if (errno != EINTR) cannotRead(path_, errno);
        }
    }
    int descriptor() const override { return fd_; }

private:
    QString path_;
    int fd_ = -1;
    qint64 size_ = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(const QByteArray& data) : data_(data) {}
    qint64 size() const override { return data_.size(); }
    qsizetype read(qint64 offset, char* buffer, qsizetype max) override {
        if (offset >= data_.size()) return 0;
        // Example: 100 bytes, offset 90, max 64 gives 10.
        const qsizetype n = qMin<qint64>(max, data_.size() - offset);
        std::copy_n(data_.constData() + offset, n, buffer);
        return n;
    }
    const QByteArray* bytes() const override { return &data_; }

private:
    // A shared copy, not a deep one: the bytes stay alive with the reader.
    const QByteArray data_;
};

}  // namespace

std::unique_ptr<ByteSource> fileSource(const QString& path) { return std::make_unique<FileSource>(path); }
std::unique_ptr<ByteSource> memorySource(const QByteArray& data) { return std::make_unique<MemorySource>(data); }

QByteArray ChunkReader::next() {
    QByteArray chunk(kChunk, Qt::Uninitialized);
    const qsizetype got = source_.read(offset_, chunk.data(), chunk.size());
    // A read of 0 leaves an empty chunk, which callers take as the end.
    chunk.truncate(got);
    offset_ += got;
    return chunk;
}

}  // namespace sheet
