/*
 * Reads the workbook-level parts a worksheet reader needs, streaming each XML entry through
 * XmlEntry under the given Limits. readWorkbookParts first reads workbook.xml for the sheet list
 * and the date system. It then reads the workbook relationships to map sheet ids to entries and to
 * find the styles and shared-strings entries, falling back to fixed entry names when there are
 * none. The first sheet that is a worksheet and not hidden is chosen. Styles become one
 * NumberFormat per cell style, and shared strings are packed into one SharedStrings block.
 */
#include "db/import/WorkbookParts.h"

#include "db/import/DateCells.h"
#include "db/import/SheetFile.h"

#include <QDir>

#include <map>

namespace sheet {

namespace {

const QString kWorkbook = QStringLiteral("xl/workbook.xml");
const QString kWorkbookRels = QStringLiteral("xl/_rels/workbook.xml.rels");

using Token = QXmlStreamReader::TokenType;

// Compares the element's local name, so any namespace prefix matches.
bool isStart(const XmlEntry& xml, QStringView name) {
    return xml.xml().tokenType() == QXmlStreamReader::StartElement && xml.xml().name() == name;
}

// Anything other than "1" or "true" is false, an absent attribute included.
bool isTrue(const QString& value) { return value == u"1" || value == u"true"; }

struct Relationship {
    QString type;
    QString entry;
};

// A relationship's target as an entry name: relative to xl/, or from the root.
QString entryOf(const QString& target) {
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and "/xl/styles.xml" becomes
    // "xl/styles.xml". A target climbing above the root, such as "../../x", cleans to "../x" and
    // gives an empty name.
    QString path = target.startsWith(u'/') ? target.mid(1) : "xl/" + target;
    path = QDir::cleanPath(path);
    if (path.startsWith(QLatin1String("../")) || path.startsWith(u'/')) return {};
    return path;
}

// External targets are skipped. If an Id repeats, emplace keeps the first one.
std::map<QString, Relationship> readRelationships(const ZipArchive& archive, const Limits& limits) {
    std::map<QString, Relationship> out;
    XmlEntry xml(archive, kWorkbookRels, limits);
    while (xml.next() != QXmlStreamReader::EndDocument) {
        if (!isStart(xml, u"Relationship")) continue;
        if (attribute(xml.xml(), u"TargetMode") == u"External") continue;
        // A workbook has a handful of parts; more only cost memory.
        if (out.size() >= 100000) continue;
        out.emplace(attribute(xml.xml(), u"Id"),
                    Relationship{attribute(xml.xml(), u"Type"), entryOf(attribute(xml.xml(), u"Target"))});
    }
    return out;
}

struct SheetEntry {
    QString id;  // its relationship
    QString name;
    bool hidden = false;
};

// Each sheet in the workbook's order, and the date system.
std::vector<SheetEntry> readSheets(const ZipArchive& archive, const Limits& limits, bool& date1904) {
    std::vector<SheetEntry> sheets;
    XmlEntry xml(archive, kWorkbook, limits);
    while (xml.next() != QXmlStreamReader::EndDocument) {
        if (isStart(xml, u"workbookPr")) {
            date1904 = isTrue(attribute(xml.xml(), u"date1904"));
        } else if (isStart(xml, u"sheet") && sheets.size() < 100000) {
            SheetEntry sheet;
            sheet.name = attribute(xml.xml(), u"name");
            // "hidden" and "veryHidden": the shop does not see it, so it is not the sheet meant.
            const QString state = attribute(xml.xml(), u"state");
            // An absent state counts as visible.
            sheet.hidden = !state.isEmpty() && state != u"visible";
            // r:id, whatever the prefix: the one attribute "id" in a namespace.
            for (const QXmlStreamAttribute& a : xml.xml().attributes())
                if (a.name() == u"id" && !a.namespaceUri().isEmpty()) sheet.id = a.value().toString();
            if (!sheet.id.isEmpty()) sheets.push_back(sheet);
        }
    }
    return sheets;
}

void readStyles(const ZipArchive& archive, const QString& entry, const Limits& limits,
                std::vector<NumberFormat>& styles) {
    // Custom codes keyed by numFmtId. A later numFmt with the same id replaces the earlier one.
    std::map<int, NumberFormat> custom;
    XmlEntry xml(archive, entry, limits);
    // cellXfsDepth is nonzero only inside cellXfs, so xf elements elsewhere in the file are not
    // taken as cell styles. It resets on an end element whose depth is below it.
    int cellXfsDepth = 0;
    while (xml.next() != QXmlStreamReader::EndDocument) {
        const Token token = xml.xml().tokenType();
        if (token == QXmlStreamReader::EndElement && xml.depth() < cellXfsDepth) cellXfsDepth = 0;
        if (token != QXmlStreamReader::StartElement) continue;
        if (isStart(xml, u"numFmt")) {
            bool ok = false;
            const int id = attribute(xml.xml(), u"numFmtId").toInt(&ok);
            if (ok && custom.size() < 100000) custom[id] = NumberFormat::ofCode(attribute(xml.xml(), u"formatCode"));
        } else if (isStart(xml, u"cellXfs")) {
            cellXfsDepth = xml.depth();
        } else if (cellXfsDepth > 0 && xml.depth() == cellXfsDepth + 1 && isStart(xml, u"xf")) {
            const int id = attribute(xml.xml(), u"numFmtId").toInt();
            const auto own = custom.find(id);
            styles.push_back(own != custom.end() ? own->second : NumberFormat::builtin(id));
            // Excel itself keeps at most 64000 styles.
            if (styles.size() > 1000000)
                throw EBadSheet(QStringLiteral("工作簿里的单元格样式超过 1000000 种，不能读取"));
        }
    }
}

// Every si adds one string, empty ones included, so the indexes stay aligned with the cells'
// values. The count and total-character limits are checked before each add.
void readSharedStrings(const ZipArchive& archive, const QString& entry, const Limits& limits, SharedStrings& strings) {
    XmlEntry xml(archive, entry, limits);
    while (xml.next() != QXmlStreamReader::EndDocument) {
        if (!isStart(xml, u"si")) continue;
        const QString text = stringItemText(xml, limits.cellChars);
        if (strings.size() >= limits.sharedStrings)
            throw EBadSheet(QStringLiteral("工作簿里的文字超过 %1 条，不能读取").arg(limits.sharedStrings));
        if (strings.chars() + text.size() > limits.sharedChars)
            throw EBadSheet(QStringLiteral("工作簿里的文字超过 %1 个字，不能读取").arg(limits.sharedChars));
        strings.add(text);
    }
}

}  // namespace

// ends_ holds each string's end offset in text_. Adding "ab" and then "cde" gives text_ "abcde"
// and ends_ 2, 5.
void SharedStrings::add(const QString& text) {
    text_.append(text);
    ends_.push_back(std::uint32_t(text_.size()));
}

// String i runs from the previous end (0 for the first) to its own end. With ends_ 2, 5, index 1
// gives mid(2, 3), which is "cde". The caller must pass an index below size().
QString SharedStrings::at(qsizetype index) const {
    const qsizetype begin = index == 0 ? 0 : ends_[size_t(index - 1)];
    return text_.mid(begin, ends_[size_t(index)] - begin);
}

// Called with the item's start element current, and reads up to its end element. Characters are
// taken only inside t elements that are not within rPh or phoneticPr, so rich-text runs are joined
// and phonetic readings are dropped.
QString stringItemText(XmlEntry& xml, int maxChars) {
    QString text;
    const int level = xml.depth();
    int skipBelow = 0;  // inside a phonetic run (<rPh>) or its properties
    bool inText = false;
    for (;;) {
        const Token token = xml.next();
        if (token == QXmlStreamReader::EndDocument) break;
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.xml().name();
            // skipBelow holds the depth of the outermost phonetic element. Everything is ignored
            // until an end element falls below that depth.
            if (skipBelow == 0 && (name == u"rPh" || name == u"phoneticPr")) skipBelow = xml.depth();
            inText = skipBelow == 0 && name == u"t";
        } else if (token == QXmlStreamReader::EndElement) {
            // An end element below the starting depth is the item's own end, and it stops the
            // read.
            if (xml.depth() < level) break;
            if (skipBelow > 0 && xml.depth() < skipBelow) skipBelow = 0;
            inText = false;
        } else if (token == QXmlStreamReader::Characters && inText) {
            // The limit is checked before appending, so the text never grows past maxChars.
            if (text.size() + xml.xml().text().size() > maxChars)
                throw EBadSheet(QStringLiteral("工作簿里有一格的文字超过 %1 个字").arg(maxChars));
            text.append(xml.xml().text());
        }
    }
    return text;
}

WorkbookParts readWorkbookParts(const ZipArchive& archive, const Limits& limits) {
    if (!archive.has(kWorkbook))
        throw EBadSheet(QStringLiteral("这个压缩文件不是 Excel 工作簿（.xlsx）：里面没有 xl/workbook.xml"));
    WorkbookParts parts;
    const std::vector<SheetEntry> sheets = readSheets(archive, limits, parts.date1904);

    // These defaults stand unless a relationship names the part. A relationship whose target
    // escapes the root leaves the name empty, and that part is then skipped.
    QString stylesEntry = QStringLiteral("xl/styles.xml");
    QString stringsEntry = QStringLiteral("xl/sharedStrings.xml");
    bool anyHidden = false;
    if (archive.has(kWorkbookRels)) {
        const std::map<QString, Relationship> rels = readRelationships(archive, limits);
        // When several relationships share a type, the last one in Id order wins, because the map
        // iterates sorted by Id.
        for (const auto& [id, rel] : rels) {
            if (rel.type.endsWith(QLatin1String("/styles"))) stylesEntry = rel.entry;
            if (rel.type.endsWith(QLatin1String("/sharedStrings"))) stringsEntry = rel.entry;
        }
        // Sheets are tried in workbook order. Unknown ids and relationships that are not
        // worksheets are passed over, and hidden sheets are only noted.
        for (const SheetEntry& sheet : sheets) {
            const auto rel = rels.find(sheet.id);
            if (rel == rels.end() || !rel->second.type.endsWith(QLatin1String("/worksheet"))) continue;
            if (sheet.hidden) {
                anyHidden = true;
                continue;
            }
            parts.sheetEntry = rel->second.entry;
            parts.sheetName = sheet.name;
            break;
        }
    } else if (archive.has(QStringLiteral("xl/worksheets/sheet1.xml"))) {
        parts.sheetEntry = QStringLiteral("xl/worksheets/sheet1.xml");
        if (!sheets.empty()) parts.sheetName = sheets.front().name;
    }
    // anyHidden picks the message: every worksheet is hidden, or there is no worksheet at all.
    if (parts.sheetEntry.isEmpty())
        throw EBadSheet(anyHidden ? QStringLiteral("工作簿里的工作表都是隐藏的：请在表格程序里取消隐藏要导入的工作表")
                                  : QStringLiteral("工作簿里没有工作表"));
    if (!archive.has(parts.sheetEntry)) damaged("找不到工作表 " + parts.sheetEntry);

    // Both parts are optional. Without them, numbers have no style formats and no shared strings
    // exist.
    if (!stylesEntry.isEmpty() && archive.has(stylesEntry)) readStyles(archive, stylesEntry, limits, parts.styles);
    if (!stringsEntry.isEmpty() && archive.has(stringsEntry))
        readSharedStrings(archive, stringsEntry, limits, parts.strings);
    return parts;
}

}  // namespace sheet
