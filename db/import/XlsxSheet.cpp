/*
 * Reads the chosen worksheet of an .xlsx one row at a time. XlsxReader opens the zip over its byte
 * source, reads the workbook parts (styles, shared strings, date system), and then streams the
 * sheet's XML. Each row element becomes a Row, and each c element becomes a Cell classed by its t
 * attribute and its style's number format. Members are built in declaration order, each from the
 * ones before it, and rows that end up with no cells are skipped.
 */
#include "db/import/XlsxSheet.h"

#include "db/import/DateCells.h"
#include "db/import/WorkbookParts.h"
#include "db/import/ZipXml.h"

namespace sheet {

namespace {

// A cell reference ("B3"): the column from 0, and the row, 0 when absent.
struct CellRef {
    int column = 0;
    int row = 0;
};

// Letters build a base-26 column with A as 1, and digits build the row. For "AB12", A gives 1 and
// B gives 1×26+2 = 28, so the column is 27 counting from 0 and the row is 12. Lowercase letters
// are upper-cased. Limits are checked after every character.
CellRef parseRef(const QString& ref, const Limits& limits) {
    CellRef out;
    qsizetype i = 0;
    qint64 column = 0;
    for (; i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128; ++i) {
        column = column * 26 + (ref.at(i).toUpper().unicode() - u'A' + 1);
        if (column > limits.columns)
            throw EBadSheet(QStringLiteral("工作表超过 %1 列（单元格 %2），不能读取").arg(limits.columns).arg(ref));
    }
    qint64 row = 0;
    const qsizetype digits = i;
    for (; i < ref.size() && ref.at(i).isDigit() && ref.at(i).unicode() < 128; ++i) {
        row = row * 10 + (ref.at(i).unicode() - u'0');
        if (row > limits.rows)
            throw EBadSheet(QStringLiteral("工作表超过 %1 行（单元格 %2），不能读取").arg(limits.rows).arg(ref));
    }
    // Refused: a reference with no letters, anything after the digits, or a row of 0 such as "A0".
    // "A" alone is accepted and gives row 0.
    if (column == 0 || i != ref.size() || (i > digits && row == 0)) damaged("单元格位置“" + ref + "”不对");
    out.column = int(column - 1);
    out.row = int(row);
    return out;
}

class XlsxReader : public SheetReader {
public:
    // Initialisers run in member order (source_, limits_, archive_, parts_, xml_), and each uses
    // the ones before it. An unusable workbook throws in readWorkbookParts, before the sheet's XML
    // is opened.
    XlsxReader(std::unique_ptr<ByteSource> source, const Limits& limits)
        : source_(std::move(source)),
          limits_(limits),
          archive_(*source_),
          parts_(readWorkbookParts(archive_, limits)),
          xml_(archive_, parts_.sheetEntry, limits) {}

    // Skips tokens up to each row start element and returns only rows that hold a cell. Once
    // ended_ is set, later calls return false at once.
    bool next(Row& row) override {
        while (!ended_) {
            const QXmlStreamReader::TokenType token = xml_.next();
            if (token == QXmlStreamReader::EndDocument) {
                ended_ = true;
                break;
            }
            if (token == QXmlStreamReader::EndElement && xml_.xml().name() == u"sheetData") {
                // Nothing after the cells is needed, but it must be whole.
                xml_.finish();
                ended_ = true;
                break;
            }
            if (token != QXmlStreamReader::StartElement || xml_.xml().name() != u"row") continue;
            readRow(row);
            if (!row.cells.empty()) return true;
        }
        return false;
    }

    double progress() const override { return ended_ ? 1.0 : xml_.progress(); }

    QString sheetName() const override { return parts_.sheetName; }

private:
    // The row number comes from its r attribute, or else is one past the previous row. After row
    // 5, a row without r is 6, unless its first referenced cell, read before any cell is kept,
    // names another row. lastRow_ carries the number to the next call.
    void readRow(Row& row) {
        row.cells.clear();
        const QString r = attribute(xml_.xml(), u"r");
        int number = lastRow_ + 1;
        if (!r.isEmpty()) {
            bool ok = false;
            const qint64 n = r.toLongLong(&ok);
            if (!ok || n < 1) damaged("行号“" + r + "”不对");
            if (n > limits_.rows)
                throw EBadSheet(QStringLiteral("工作表超过 %1 行（第 %2 行），不能读取").arg(limits_.rows).arg(r));
            number = int(n);
        } else if (number > limits_.rows) {
            throw EBadSheet(QStringLiteral("工作表超过 %1 行，不能读取").arg(limits_.rows));
        }
        const int level = xml_.depth();
        int column = -1;
        for (;;) {
            const QXmlStreamReader::TokenType token = xml_.next();
            if (token == QXmlStreamReader::EndDocument) break;
            if (token == QXmlStreamReader::EndElement && xml_.depth() < level) break;
            if (token != QXmlStreamReader::StartElement || xml_.depth() != level + 1 || xml_.xml().name() != u"c")
                continue;
            const QString ref = attribute(xml_.xml(), u"r");
            // A cell without r follows the previous one. Since column starts at -1, the first such
            // cell in a row is column 0.
            if (ref.isEmpty()) {
                if (++column >= limits_.columns)
                    throw EBadSheet(QStringLiteral("工作表超过 %1 列，不能读取").arg(limits_.columns));
            } else {
                const CellRef at = parseRef(ref, limits_);
                column = at.column;
                // A row without a number takes its cells' one.
                if (r.isEmpty() && at.row > 0 && row.cells.empty()) number = at.row;
            }
            Cell cell = readCell();
            // Empty cells are not stored, so cells grows only up to the last non-empty column.
            // Gaps filled by resize are default Empty cells.
            if (cell.empty()) continue;
            if (size_t(column) >= row.cells.size()) row.cells.resize(size_t(column) + 1);
            row.cells[size_t(column)] = std::move(cell);
        }
        while (!row.cells.empty() && row.cells.back().empty()) row.cells.pop_back();
        row.number = number;
        lastRow_ = number;
    }

    // The cell element just started, to its end.
    Cell readCell() {
        const QString type = attribute(xml_.xml(), u"t");
        const QString style = attribute(xml_.xml(), u"s");
        const int level = xml_.depth();
        QString value;
        bool inlineText = false, formula = false, hasValue = false;
        for (;;) {
            const QXmlStreamReader::TokenType token = xml_.next();
            if (token == QXmlStreamReader::EndDocument) break;
            if (token == QXmlStreamReader::EndElement && xml_.depth() < level) break;
            if (token != QXmlStreamReader::StartElement || xml_.depth() != level + 1) continue;
            const QStringView name = xml_.xml().name();
            if (name == u"v") {
                value = xml_.readText(limits_.cellChars);
                hasValue = true;
            } else if (name == u"f") {
                formula = true;
                xml_.skipElement();
            } else if (name == u"is") {
                value = stringItemText(xml_, limits_.cellChars);
                inlineText = true;
            } else {
                xml_.skipElement();
            }
        }
        Cell cell;
        // A formula without its value (openpyxl writes none): its cell
        // shows whatever the spreadsheet program works out, which the file
        // does not hold. An empty text is a value a formula may give.
        if (formula && !inlineText && (!hasValue || (value.isEmpty() && type != u"str"))) {
            cell.kind = Cell::Kind::Formula;
            return cell;
        }
        // For t="s", v is an index into the shared strings. A blank v gives an empty cell, and an
        // index outside the list is refused as damaged.
        if (type == u"s") {
            bool ok = false;
            const qint64 index = value.trimmed().toLongLong(&ok);
            if (value.trimmed().isEmpty()) return cell;
            if (!ok || index < 0 || index >= parts_.strings.size())
                damaged("单元格指向不存在的文字（第 " + value.trimmed() + " 条）");
            return text(parts_.strings.at(index));
        }
        // A t="str" formula with an empty v reaches here, and text() makes it an empty cell. Error
        // values (t="e") are kept as their text.
        if (type == u"inlineStr" || type == u"str" || type == u"e" || inlineText) return text(value);
        if (type == u"b") {
            const QString v = value.trimmed();
            if (v.isEmpty()) return cell;
            // Anything other than 1 or "true" in any case is FALSE, for example "0" or "yes".
            return text(v == u"1" || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("TRUE")
                            : QStringLiteral("FALSE"));
        }
        // An ISO value that isoDay cannot read is kept as text rather than refused.
        if (type == u"d") {
            if (value.trimmed().isEmpty()) return cell;
            if (const std::optional<DayTime> at = isoDay(value)) return date(*at);
            return text(value);
        }
        // A value that is not number text is kept as text rather than refused.
        const QString number = value.trimmed();
        if (number.isEmpty()) return cell;
        if (!isNumberText(number)) return text(value);
        // A cell without a style has the first one.
        bool ok = style.isEmpty();
        // s="3" picks styles[3]. A bad s, or an index past the styles read, gives no format.
        const int styleIndex = ok ? 0 : style.toInt(&ok);
        const NumberFormat* format = ok && styleIndex >= 0 && size_t(styleIndex) < parts_.styles.size()
                                         ? &parts_.styles[size_t(styleIndex)]
                                         : nullptr;
        // A date-styled number becomes a Date only when serialDay gives a day for it; otherwise it
        // stays a Number.
        if (format && format->kind() == NumberFormat::Kind::Date)
            if (const std::optional<DayTime> at = serialDay(number.toDouble(), parts_.date1904)) return date(*at);
        cell.kind = Cell::Kind::Number;
        // The trimmed text is kept as written. Only Pattern and Unknown formats are attached
        // below, and any other kind leaves format null.
        cell.text = number;
        // parts_.styles is never resized while the reader lives.
        if (format && (format->kind() == NumberFormat::Kind::Pattern || format->kind() == NumberFormat::Kind::Unknown))
            cell.format = format;
        return cell;
    }

    // An empty string gives an Empty cell, so empty shared strings and empty inline text drop out
    // like missing cells.
    static Cell text(const QString& value) {
        Cell cell;
        if (value.isEmpty()) return cell;
        cell.kind = Cell::Kind::Text;
        cell.text = value;
        return cell;
    }

    static Cell date(const DayTime& at) {
        Cell cell;
        cell.kind = Cell::Kind::Date;
        cell.day = at.day;
        cell.time = at.time;
        return cell;
    }

    std::unique_ptr<ByteSource> source_;
    Limits limits_;
    ZipArchive archive_;
    WorkbookParts parts_;
    XmlEntry xml_;
    // lastRow_ is the number of the last row read, used for rows without r. ended_ is set at the
    // end of the document or of sheetData.
    int lastRow_ = 0;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<SheetReader> openXlsx(std::unique_ptr<ByteSource> source, const Limits& limits) {
    return std::make_unique<XlsxReader>(std::move(source), limits);
}

}  // namespace sheet
