#pragma once
// A workbook's zip file, and the XML of one entry read as a stream of
// tokens: unpacked in chunks and fed to the XML reader as it asks, with the
// limits on unpacked size, token size and nesting.
#include "db/import/ByteSource.h"
#include "db/import/SheetLimits.h"

#include <QXmlStreamReader>

#include <memory>

struct zip;
struct zip_file;

namespace sheet {

class ZipArchive {
public:
    // Opens the zip in `source`, which must outlive it. Throws EBadSheet.
    explicit ZipArchive(ByteSource& source);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    bool has(const QString& name) const;
    zip* handle() const { return zip_; }

private:
    zip* zip_ = nullptr;
};

// True when the bytes begin like a zip file.
bool looksLikeZip(ByteSource& source);

class XmlEntry {
public:
    XmlEntry(const ZipArchive& archive, const QString& name, const Limits& limits);
    ~XmlEntry();
    XmlEntry(const XmlEntry&) = delete;
    XmlEntry& operator=(const XmlEntry&) = delete;

    // The next token; EndDocument at the end. Throws EBadSheet.
    QXmlStreamReader::TokenType next();
    const QXmlStreamReader& xml() const { return xml_; }
    // Elements open around the current token (a start element counts itself).
    int depth() const { return depth_; }
    // The characters of the element just started, up to its end, with the
    // text of nested elements; past `maxChars` throws EBadSheet.
    QString readText(int maxChars);
    // Skips to the end of the element just started.
    void skipElement();
    double progress() const;
    // Reads the rest of the entry unparsed, so that a damaged one is found
    // even when the part needed ends before it. Throws EBadSheet.
    void finish();

private:
    void feed(bool parse);

    zip_file* file_ = nullptr;
    QString name_;
    Limits limits_;
    QXmlStreamReader xml_;
    qint64 unpacked_ = 0;
    qint64 declared_ = 0;
    qint64 sinceToken_ = 0;
    int depth_ = 0;
    bool ended_ = false;
    bool done_ = false;
};

// A bad workbook: `why` follows a sentence saying the workbook is damaged.
[[noreturn]] void damaged(const QString& why);

// The value of the attribute with this local name (any namespace prefix).
QString attribute(const QXmlStreamReader& xml, QStringView localName);

}  // namespace sheet
