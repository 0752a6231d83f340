/*
 * Opens a workbook's zip, either over bytes already in memory or over a duplicate of the source's
 * file descriptor, and reads one entry's XML as a stream of tokens. XmlEntry unpacks 64 KiB chunks
 * only when the XML reader runs out of input, so a large entry is never held whole. Every chunk
 * counts against the unpacked-size and token-size limits, and every start element counts against
 * the depth limit. Zip and XML failures all end in EBadSheet through damaged().
 */
#include "db/import/ZipXml.h"

#include "db/import/SheetFile.h"

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

namespace sheet {

namespace {

constexpr qsizetype kChunk = 64 * 1024;

QString zipErrorText(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

// Part names in a workbook are not case-sensitive ("xl/worksheets/Sheet1.xml").
constexpr zip_flags_t kNameFlags = ZIP_FL_NOCASE;

}  // namespace

void damaged(const QString& why) { throw EBadSheet("这个 Excel 工作簿已损坏，读不出来（" + why + "）"); }

bool looksLikeZip(ByteSource& source) {
    char head[4] = {};
    // A source shorter than four bytes is never taken for a zip; only "PK" followed by one of the
    // three listed byte pairs passes.
    if (source.read(0, head, 4) != 4 || head[0] != 'P' || head[1] != 'K') return false;
    return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8);
}

ZipArchive::ZipArchive(ByteSource& source) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* zipSource = nullptr;
    // The zero flag leaves the buffer unfreed by the zip library, so the QByteArray must outlive
    // the archive.
    if (const QByteArray* bytes = source.bytes()) {
        zipSource = zip_source_buffer_create(bytes->constData(), zip_uint64_t(bytes->size()), 0, &error);
    } else {
        // The zip reader reads through a descriptor of its own, closed with it.
        const int fd = ::dup(source.descriptor());
        if (fd >= 0) {
            FILE* file = ::fdopen(fd, "rb");
            // If fdopen fails, the duplicate is closed by hand. Once the FILE exists, fclose
            // releases both it and the descriptor.
            if (!file) ::close(fd);
            else if (!(zipSource = zip_source_filep_create(file, 0, -1, &error))) ::fclose(file);
        }
    }
    if (!zipSource) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        damaged(text);
    }
    zip_ = zip_open_from_source(zipSource, ZIP_RDONLY, &error);
    if (!zip_) {
        // If the open fails, the source still belongs to the caller and must be freed here. If it
        // succeeds, the archive owns the source.
        zip_source_free(zipSource);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        damaged(text);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive() { zip_discard(zip_); }

bool ZipArchive::has(const QString& name) const {
    return zip_name_locate(zip_, name.toUtf8().constData(), kNameFlags) >= 0;
}

XmlEntry::XmlEntry(const ZipArchive& archive, const QString& name, const Limits& limits)
    : name_(name), limits_(limits) {
    const QByteArray utf8 = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The cap at 2^62 keeps the size positive as a qint64. An entry of unknown size leaves
    // declared_ at 0, which only affects progress().
    if (zip_stat(archive.handle(), utf8.constData(), kNameFlags, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        declared_ = qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(1) << 62));
    file_ = zip_fopen(archive.handle(), utf8.constData(), kNameFlags);
    if (!file_) {
        const QString text = QString::fromLocal8Bit(zip_strerror(archive.handle()));
        damaged(name + "：" + text);
    }
}

XmlEntry::~XmlEntry() { zip_fclose(file_); }

// finish() passes parse=false, so the rest is unpacked and counted against entryBytes but never
// given to the XML reader. For example, entryBytes of 100 MiB shows as 100 in the message.
void XmlEntry::feed(bool parse) {
    QByteArray chunk(kChunk, Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file_, chunk.data(), zip_uint64_t(chunk.size()));
    if (got < 0) damaged(name_ + "：" + QString::fromLocal8Bit(zip_file_strerror(file_)));
    if (got == 0) {
        ended_ = true;
        return;
    }
    unpacked_ += got;
    if (unpacked_ > limits_.entryBytes)
        throw EBadSheet(QStringLiteral("这个 Excel 工作簿解压后超过 %1 MB，不像是正常的工作簿，不能读取")
                            .arg(limits_.entryBytes >> 20));
    if (!parse) return;
    // next() resets this count after each token, so it measures input fed without finishing a
    // token, such as one overlong text run.
    sinceToken_ += got;
    if (sinceToken_ > limits_.tokenBytes) damaged(name_ + QStringLiteral("：其中一段内容长得不正常"));
    // The chunk is cut to the bytes actually read so that its uninitialised tail is never parsed.
    chunk.truncate(qsizetype(got));
    xml_.addData(chunk);
}

QXmlStreamReader::TokenType XmlEntry::next() {
    if (done_) return QXmlStreamReader::EndDocument;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // A premature end before the zip entry is exhausted only means the reader needs
            // another chunk.
            if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError && !ended_) {
                feed(true);
                continue;
            }
            if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                damaged(name_ + QStringLiteral("：内容不完整"));
            damaged(name_ + "：" + xml_.errorString());
        }
        sinceToken_ = 0;
        if (token == QXmlStreamReader::StartElement) {
            if (++depth_ > limits_.xmlDepth) damaged(name_ + QStringLiteral("：层次太深"));
        } else if (token == QXmlStreamReader::EndElement) {
            --depth_;
        } else if (token == QXmlStreamReader::EndDocument) {
            // Reaching EndDocument drains any trailing bytes, so the entry is read to its last
            // byte.
            finish();
        }
        return token;
    }
}

void XmlEntry::finish() {
    if (done_) return;
    // The zip's checksum of an entry is checked once its last byte is read.
    while (!ended_) feed(false);
    done_ = true;
}

QString XmlEntry::readText(int maxChars) {
    QString text;
    // Suppose a start element leaves depth at 3. A nested element raises it to 4 and lowers it
    // back to 3. The closing end tag then drops it to 2, which ends the loop.
    const int level = depth_;
    while (depth_ >= level) {
        const QXmlStreamReader::TokenType token = next();
        if (token == QXmlStreamReader::EndDocument) break;
        if (token != QXmlStreamReader::Characters) continue;
        // The check runs before appending, so the returned text never exceeds maxChars.
        if (text.size() + xml_.text().size() > maxChars)
            throw EBadSheet(QStringLiteral("工作簿里有一格的文字超过 %1 个字").arg(maxChars));
        text.append(xml_.text());
    }
    return text;
}

void XmlEntry::skipElement() {
    const int level = depth_;
    while (depth_ >= level)
        if (next() == QXmlStreamReader::EndDocument) break;
}

double XmlEntry::progress() const {
    if (done_) return 1.0;
    if (declared_ <= 0) return 0.0;
    return qMin(1.0, double(unpacked_) / double(declared_));
}

// a.name() is the local name, so a prefixed attribute matches too. The first match wins, and an
// empty string means the attribute is absent.
QString attribute(const QXmlStreamReader& xml, QStringView localName) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == localName) return a.value().toString();
    return {};
}

}  // namespace sheet
