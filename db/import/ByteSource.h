#pragma once
// The bytes of a file brought in, read in chunks from the start as often as
// the reader needs (the text is scanned once for its encoding, then read).
#include <QByteArray>
#include <QString>

#include <memory>

namespace sheet {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0;
    // Up to `max` bytes from `offset`; 0 at the end. Throws EBadSheet.
    virtual qsizetype read(qint64 offset, char* buffer, qsizetype max) = 0;
    // The open file's descriptor (for the zip reader), -1 for bytes in memory.
    virtual int descriptor() const { return -1; }
    virtual const QByteArray* bytes() const { return nullptr; }
};

// Throws EBadSheet with the reason when the file cannot be opened.
std::unique_ptr<ByteSource> fileSource(const QString& path);
std::unique_ptr<ByteSource> memorySource(const QByteArray& data);

// Reads a source front to back in chunks.
class ChunkReader {
public:
    explicit ChunkReader(ByteSource& source, qint64 from = 0) : source_(source), offset_(from) {}
    // The next chunk, empty at the end.
    QByteArray next();
    qint64 offset() const { return offset_; }

private:
    ByteSource& source_;
    qint64 offset_;
};

}  // namespace sheet
