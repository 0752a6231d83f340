// The reader of spreadsheets a shop brings in: workbooks as other programs
// and our own export write them, CSV texts in the encodings and separators
// shops meet, and files that must be refused with a reason.
#include "db/import/DateCells.h"
#include "db/import/NumberFormat.h"
#include "db/import/SheetFile.h"
#include "db/import/SheetLimits.h"
#include "SheetFixtures.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace sheet;

namespace {

// Turns one cell into the text the expected strings below are written in. An empty cell gives "",
// text stays as it is, and a formula without a value gives "=?". A number gets "#" and its raw
// text. When the number has a format, a Pattern format adds "=" and what it shows for the text
// read as a double; any other kind adds "?" and the format's code. A date gets "@", its ISO day,
// and its time only when that time is not midnight.
QString shown(const Cell& cell) {
    switch (cell.kind) {
        case Cell::Kind::Empty:
            return {};
        case Cell::Kind::Text:
            return cell.text;
        case Cell::Kind::Number:
            // A number the reader gave no format keeps only its raw text, so a general cell
            // holding 7 reads "#7".
            if (!cell.format) return "#" + cell.text;
            // Only Pattern formats are rendered here. For example, 12.5 under the currency style
            // of kStyles becomes "#12.5=¥12.50", while 123 under the scientific code 0.00E+00
            // becomes "#123?0.00E+00".
            return "#" + cell.text +
                   (cell.format->kind() == NumberFormat::Kind::Pattern ? "=" + cell.format->show(cell.text.toDouble())
                                                                       : "?" + cell.format->code());
        case Cell::Kind::Formula:
            return QStringLiteral("=?");
        case Cell::Kind::Date:
            // The time is dropped only at exactly 00:00, so serial 45356 shows "@2024-03-05" and
            // 45356.75 shows "@2024-03-05 18:00:00".
            return "@" + cell.day.toString(Qt::ISODate) +
                   (cell.time == QTime(0, 0) ? QString() : " " + cell.time.toString(QStringLiteral("hh:mm:ss")));
    }
    // The switch returns for every enumerator, so this line is reached only for a kind value
    // outside them.
    return {};
}

// Every row, one line each: "number: cell|cell|…" (# number with "=" what
// its format shows or "?" a format not followed, @ date, =? a formula
// without its value).
std::string readAll(SheetReader& reader) {
    // Rows are collected as lines so that a whole sheet can be compared with one string, and a
    // mismatch shows every row at once.
    QStringList lines;
    Row row;
    double progress = 0;
    // next() fills row and returns false once no rows remain; rows the reader skips never reach
    // this loop.
    while (reader.next(row)) {
        QStringList cells;
        for (const Cell& cell : row.cells) cells << shown(cell);
        // These two checks hold the reader to a shape: a row it returns has at least one cell, and
        // trailing empty cells are trimmed. A style-only cell such as E2 in kLibreOfficeRows
        // therefore never shows up as a final "|".
        EXPECT_FALSE(row.cells.empty());
        EXPECT_FALSE(row.cells.back().empty()) << "a row ends with its last cell that holds something";
        lines << QString::number(row.number) + ": " + cells.join(u'|');
        // Progress may stay the same between rows but must never go back.
        EXPECT_GE(reader.progress(), progress);
        progress = reader.progress();
    }
    // Once the rows are used up, progress must be exactly 1.0, not merely close to it.
    EXPECT_DOUBLE_EQ(reader.progress(), 1.0);
    return lines.join(u'\n').toStdString();
}

// Opens the reader on bytes held in memory with the default limits. An EBadSheet thrown while
// opening or reading leaves this helper and fails the calling test.
std::string readBytes(const QByteArray& bytes) {
    const std::unique_ptr<SheetReader> reader = openSheetBytes(bytes);
    return readAll(*reader);
}

// The message a file is refused with, from opening or reading it; empty
// when it is read to the end.
std::string refusal(const QByteArray& bytes, const Limits& limits = {}) {
    // Both opening and reading sit in the try block, because some files are refused only when a
    // row deep inside them is reached.
    try {
        const std::unique_ptr<SheetReader> reader = openSheetBytes(bytes, limits);
        Row row;
        while (reader->next(row)) {
            // Every row must stay within the column limit it was opened with. A reader that went
            // past the limit without throwing would fail here, not return a message.
            EXPECT_LE(row.cells.size(), size_t(limits.columns));
        }
    } catch (const EBadSheet& e) {
        // Only EBadSheet is caught; any other exception leaves the test as an error.
        return e.message().toStdString();
    }
    // An empty string means the whole file was read without a refusal.
    return {};
}

// ---------------------------------------------------------------- workbooks

const QByteArray kSharedStrings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4\" uniqueCount=\"4\">"
    "<si><t xml:space=\"preserve\">商品编号</t></si>"
    "<si><t>名称</t></si>"
    "<si><r><rPr><b val=\"true\"/></rPr><t>红</t></r><r><t xml:space=\"preserve\"> 苹果</t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>ホン</t></rPh><phoneticPr fontId=\"1\"/></si>"
    "<si><t>日期</t></si></sst>";

// LibreOffice's custom date format; a currency that is no date; a style
// list before the cells' own whose first entry is a date, which must not count.
const QByteArray kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"YYYY\\-MM\\-DD;@\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"&quot;¥&quot;#,##0.00;[Red]\\-&quot;¥&quot;#,##0.00\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";

// Row 2 mixes cell types. A rich-text shared string has two runs and a phonetic part. B2 has style
// 1 (custom date 164), C2 and E2 have style 2 (currency 165), and D2 has style 3 (built-in 22).
// Row 3 holds only a styled empty cell and an empty inline string, so it yields no cells. The next
// row has no r attribute and becomes row 4. It holds a boolean, an error, and a formula string
// with its value. In row 6, a cell without a place follows C6 and becomes D6, and "abc" under a
// date style stays text.
const QByteArray kLibreOfficeRows =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>3</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\" t=\"n\"><v>45356</v></c>"
    "<c r=\"C2\" s=\"2\"><v>12.5</v></c><c r=\"D2\" s=\"3\"><v>45356.75</v></c><c r=\"E2\" s=\"2\"/></row>"
    "<row r=\"3\"><c r=\"A3\" s=\"2\"/><c r=\"B3\" t=\"inlineStr\"><is><t></t></is></c></row>"
    "<row><c t=\"inlineStr\"><is><t>梨</t></is></c><c><f>1+1</f><v>2</v></c><c t=\"b\"><v>1</v></c>"
    "<c t=\"e\"><v>#DIV/0!</v></c><c t=\"str\"><f>A4&amp;\"x\"</f><v>梨x</v></c></row>"
    "<row r=\"6\"><c r=\"C6\"><v>1.5E-3</v></c><c><v>7</v></c><c r=\"F6\" t=\"d\"><v>2024-03-05T10:20:30</v></c>"
    "<c r=\"G6\" s=\"1\"><v>abc</v></c></row>";

// Each line follows from kLibreOfficeRows. The runs "红" and " 苹果" join, and the phonetic text is
// left out. Rows 3 and 5 are absent. Row 6 starts with two empty cells, for A6 and B6.
const std::string kLibreOfficeExpected =
    "1: 商品编号|名称|日期\n"
    "2: 红 苹果|@2024-03-05|#12.5=¥12.50|@2024-03-05 18:00:00\n"
    "4: 梨|#2|TRUE|#DIV/0!|梨x\n"
    "6: ||#1.5E-3|#7||@2024-03-05 10:20:30|abc";

// The same parts with every element in the "x:" prefix, as some writers do.
QByteArray prefixed(QByteArray xml) {
    // The pattern needs a letter right after "<" or "</", so "<?xml" and "<!…" are left alone.
    // Attributes such as xml:space and r:id also keep their own prefixes.
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z])"));
    QString text = QString::fromUtf8(xml);
    text.replace(tag, QStringLiteral("<\\1x:\\2"));
    // The default namespace declaration is turned into one for "x", so the renamed elements stay
    // in the same namespace.
    text.replace(QStringLiteral(" xmlns=\""), QStringLiteral(" xmlns:x=\""));
    return text.toUtf8();
}

// The tests below index into these parts by position. They treat index 1 as the workbook (it holds
// the sheet list), index 3 as the worksheet and index 4 as the shared strings.
ZipEntries libreOfficeBook() {
    return bookParts(sheetXml(kLibreOfficeRows),
                     {{"xl/sharedStrings.xml", kSharedStrings}, {"xl/styles.xml", kStyles}});
}

TEST(SheetWorkbook, ReadsTheShapeLibreOfficeWrites) {
    EXPECT_EQ(readBytes(zipOf(libreOfficeBook())), kLibreOfficeExpected);
}

TEST(SheetWorkbook, MatchesElementsByLocalNameWhateverThePrefix) {
    ZipEntries parts = libreOfficeBook();
    for (auto& part : parts) part.second = prefixed(part.second);
    // This guards the rewrite itself. If no tag had been prefixed, the comparison below would pass
    // without testing anything.
    ASSERT_TRUE(parts[1].second.contains("<x:sheet name")) << parts[1].second.toStdString();
    EXPECT_EQ(readBytes(zipOf(parts)), kLibreOfficeExpected);
}

TEST(SheetWorkbook, ReadsTheProgramsOwnExport) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    // The file is written by a fixture helper that is shaped like the program's export. Its text
    // holds "<", "&" and quotes, which must come back unescaped. "001" must stay text, and row 3,
    // which is empty, is left out.
    ASSERT_TRUE(writeExportLikeBook(path));
    const std::unique_ptr<SheetReader> reader = openSheet(path);
    EXPECT_EQ(readAll(*reader),
              "1: 商品编号|名称|进价|日期\n"
              "2: 001|苹果 <红> & \"甜\"|#3.5|@2024-03-05\n"
              "4: |梨|#-12");
}

TEST(SheetWorkbook, ReadsWhatOpenpyxlWrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(writeOpenpyxlBook(path));
    const std::unique_ptr<SheetReader> reader = openSheet(path);
    // The last cell of row 4 is a formula saved without a cached value, so it shows "=?". The
    // booleans come back as TRUE and FALSE.
    EXPECT_EQ(readAll(*reader),
              "1: 商品编号|名称|单价|日期|有货\n"
              "2: 001|苹果|#3.25|@2024-03-05 10:20:30|TRUE\n"
              "4: |梨|#7|@1999-12-31|FALSE|=?");
}

TEST(SheetWorkbook, CountsDatesFrom1904WhenTheWorkbookSaysSo) {
    // Both spellings of a true flag must switch the workbook to the 1904 date system.
    for (const char* flag : {"1", "true"}) {
        ZipEntries parts = libreOfficeBook();
        // The flag goes into the workbook part, just before its sheet list, and the worksheet is
        // replaced by one row of dates.
        parts[1].second.replace("<sheets>", QByteArray("<workbookPr date1904=\"") + flag + "\"/><sheets>");
        parts[3].second = sheetXml(
            "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45356</v></c>"
            "<c r=\"C1\" s=\"3\"><v>1.5</v></c></row>");
        // In the 1904 system serial 0 is 1904-01-01, and 45356 lands 1462 days later than in the
        // 1900 system: 2028-03-06 instead of 2024-03-05. Serial 1.5 under built-in format 22 is
        // noon of the next day.
        EXPECT_EQ(readBytes(zipOf(parts)), "1: @1904-01-01|@2028-03-06|@1904-01-02 12:00:00") << flag;
    }
}

TEST(SheetWorkbook, ReadsTheFirstWorksheetInWorkbookOrder) {
    // The first sheet listed points at a chart sheet and must be skipped. The second, "第二", is a
    // worksheet whose target is absolute, so it is resolved from the package root and not from
    // xl/.
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"图\" sheetId=\"3\" r:id=\"rId9\"/><sheet name=\"第二\" sheetId=\"2\" r:id=\"rId7\"/>"
        "<sheet name=\"第一\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
        "Target=\"chartsheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"/xl/worksheets/other.xml\"/></Relationships>";
    const ZipEntries parts =
        bookParts(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>第一</t></is></c></row>"),
                  {{"xl/workbook.xml", workbook},
                   {"xl/_rels/workbook.xml.rels", rels},
                   {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
                   {"xl/worksheets/other.xml", sheetXml("<row r=\"2\"><c r=\"B2\"><v>2</v></c></row>")}});
    // The output comes from other.xml, not sheet1.xml (which would give "第一"), which shows that
    // workbook order wins over sheetId and over part names.
    EXPECT_EQ(readBytes(zipOf(parts)), "2: |#2");
}

TEST(SheetWorkbook, WithoutRelationshipsTakesSheetOne) {
    ZipEntries parts = libreOfficeBook();
    // Removing the entry before the worksheet leaves no relationships part. The assert then checks
    // that the worksheet slid into that slot, so the reader has to fall back to sheet1 on its own.
    parts.erase(parts.begin() + 2);
    ASSERT_EQ(parts[2].first, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(readBytes(zipOf(parts)), kLibreOfficeExpected);
}

TEST(SheetWorkbook, PartNamesIgnoreCase) {
    ZipEntries parts = libreOfficeBook();
    // Only the letter case of the part names changes, so any case-sensitive lookup would lose the
    // sheet or its strings.
    parts[3].first = "xl/Worksheets/Sheet1.XML";
    parts[4].first = "xl/SharedStrings.xml";
    EXPECT_EQ(readBytes(zipOf(parts)), kLibreOfficeExpected);
}

TEST(SheetWorkbook, ReadsCellsUpToTheLastColumnAndRow) {
    const ZipEntries parts =
        bookParts(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c></row>"
                           "<row r=\"1048576\"><c r=\"B1048576\"><v>3</v></c></row>"));
    const QByteArray bytes = zipOf(parts);
    const std::unique_ptr<SheetReader> reader = openSheetBytes(bytes);
    Row row;
    ASSERT_TRUE(reader->next(row));
    // Cells between A1 and XFD1 are filled with empty ones, so the row's size equals the last
    // column number.
    ASSERT_EQ(row.cells.size(), 16384u);
    EXPECT_EQ(row.cells.back().text, "2");
    EXPECT_TRUE(row.cells[1].empty());
    ASSERT_TRUE(reader->next(row));
    EXPECT_EQ(row.number, 1048576);
    EXPECT_FALSE(reader->next(row));
}

TEST(SheetWorkbook, KeepsACellOfExcelsLongestText) {
    // 32767 characters is the longest text a cell may hold. It is tried once as an inline string
    // and once as a formula-string value.
    const QByteArray longest(32767, 'a');
    EXPECT_EQ(refusal(zipOf(bookParts(sheetXml("<row><c t=\"inlineStr\"><is><t>" + longest + "</t></is></c></row>")))),
              "");
    const std::unique_ptr<SheetReader> reader =
        openSheetBytes(zipOf(bookParts(sheetXml("<row><c t=\"str\"><v>" + longest + "</v></c></row>"))));
    Row row;
    ASSERT_TRUE(reader->next(row));
    EXPECT_EQ(row.cells.at(0).text.size(), 32767);
}

// -------------------------------------------------------- number formats

TEST(SheetNumberFormat, ShowsANumberAsTheSheetDoes) {
    // Each case gives a format code, a value and the exact text expected. A code with more digits
    // than zeros keeps all of them (1234567 under 000000). "0" rounds 12.5 up to 13. "0%"
    // multiplies by 100, so 0.125 becomes 12.5 and shows "13%". A negative value under a
    // two-section code uses the second section without a minus sign, so -42 shows "(42)". Zero
    // under a three-section code uses the third section. "_ " leaves a space, and "#" shows
    // nothing for zero.
    struct Case {
        const char* code;
        double value;
        const char* shown;
    } cases[] = {
        {"000000", 123, "000123"},
        {"000000", 1234567, "1234567"},
        {"0000000000000", 123, "0000000000123"},
        {"0000000000000", 6901234567892, "6901234567892"},
        {"0", 6901234567892, "6901234567892"},
        {"0", 999999999999999, "999999999999999"},
        {"0", 12.5, "13"},
        {"0", 0, "0"},
        {"0", -7, "-7"},
        {"0.00", 3.14159, "3.14"},
        {"0.00", 2.675, "2.68"},  // 2.67499999… in binary; shown from its 15 digits
        {"0.00", 0.005, "0.01"},
        {"0.0#", 1.5, "1.5"},
        {"#.##", 12, "12."},
        {"#", 0, ""},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0.00_ ", 1234.5, "1,234.50 "},
        {"0_);[Red]\\(0\\)", -42, "(42)"},
        {"0;-0;\"零\"", 0, "零"},
        {"0%", 0.125, "13%"},
        {"0.0%", 0.5, "50.0%"},
        {"\"No.\"000", 7, "No.007"},
        {"000\\-0000", 1234567, "123-4567"},
        {"[$¥-804]#,##0.00", 5, "¥5.00"},
        {"[Red]0.00", 1, "1.00"},
        {"0\"个\"", 3, "3个"},
        {"000000;;;@", 42, "000042"},
        {"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ", 0, " - "},
        {"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ", -1234, " -1,234 "},
        {"\"¥\"General", 12.5, "¥12.5"},
    };
    for (const Case& c : cases) {
        // ofCode parses the text of a format code; every case here must parse as a Pattern before
        // show() is tried.
        const NumberFormat format = NumberFormat::ofCode(QString::fromUtf8(c.code));
        ASSERT_EQ(format.kind(), NumberFormat::Kind::Pattern) << c.code;
        EXPECT_EQ(format.show(c.value).toStdString(), c.shown) << c.code << " " << c.value;
    }
}

TEST(SheetNumberFormat, KindsOfFormatsAndThoseNotFollowed) {
    using Kind = NumberFormat::Kind;
    // The codes come in three groups. Spellings of the general format, including "" and "@", are
    // General. A date code is Date. Codes the reader does not follow are Unknown: scientific
    // notation, fractions, conditions, [DBNum1] digits, a trailing thousands comma, five sections,
    // two decimal points, an open quote, and digits after "@". Quoted text between two digit
    // groups still counts as a Pattern.
    struct Case {
        const char* code;
        Kind kind;
    } codes[] = {
        {"General", Kind::General},    {"GENERAL", Kind::General},
        {"@", Kind::General},          {"G/通用格式", Kind::General},
        {"", Kind::General},           {"yyyy/m/d", Kind::Date},
        {"0.00E+00", Kind::Unknown},   {"# ?/?", Kind::Unknown},
        {"[>100]0;0", Kind::Unknown},  {"[DBNum1][$-804]General", Kind::Unknown},
        {"#,##0,", Kind::Unknown},     {"0 \"件\" 0", Kind::Pattern},
        {"0;0;0;@;0", Kind::Unknown},  {"0.00.0", Kind::Unknown},
        {"\"unclosed", Kind::Unknown}, {"@\"x\"0", Kind::Unknown},
    };
    for (const Case& c : codes) EXPECT_EQ(NumberFormat::ofCode(QString::fromUtf8(c.code)).kind(), c.kind) << c.code;
    // Built-in ids are checked by kind. Only the Pattern ones are also rendered, with 123.4: id 2
    // gives "123.40", id 9 gives "12340%" and id 38 leaves a trailing space. Id 200 is past the
    // built-in list and comes back Unknown.
    struct Builtin {
        int id;
        Kind kind;
        const char* shows123_4;  // for Pattern
    } builtins[] = {
        {0, Kind::General, ""},       {49, Kind::General, ""},     {1, Kind::Pattern, "123"},
        {2, Kind::Pattern, "123.40"}, {3, Kind::Pattern, "123"},   {4, Kind::Pattern, "123.40"},
        {9, Kind::Pattern, "12340%"}, {38, Kind::Pattern, "123 "}, {14, Kind::Date, ""},
        {5, Kind::Unknown, ""},       {11, Kind::Unknown, ""},     {12, Kind::Unknown, ""},
        {48, Kind::Unknown, ""},      {200, Kind::Unknown, ""},
    };
    for (const Builtin& b : builtins) {
        const NumberFormat format = NumberFormat::builtin(b.id);
        EXPECT_EQ(format.kind(), b.kind) << b.id;
        if (b.kind == Kind::Pattern) {
            EXPECT_EQ(format.show(123.4).toStdString(), b.shows123_4) << b.id;
        }
    }
    // A built-in format with no code of its own is described by a label that names its id.
    EXPECT_EQ(NumberFormat::builtin(11).code(), "内置格式 11");
}

// A code column as shops keep one: numbers under zero-padding, text, "0",
// general, and a format the reader does not follow; the styles as
// LibreOffice writes them (custom ids from 164).
const QByteArray kCodeStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"000000\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.00E+00\"/></numFmts>"
    "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"49\"/><xf numFmtId=\"1\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";

TEST(SheetWorkbook, NumberCellsCarryWhatTheirFormatShows) {
    // Style indices map to the cellXfs of kCodeStyles. s=1 is 000000 and pads 123. s=2 is id 49,
    // text, and shows a bare number. s=3 is id 1 and keeps all 13 digits. s=4 is scientific and
    // Unknown. s=5 is date id 14. A shared string under s=1 stays the text "007".
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>123</v></c><c s=\"2\"><v>123</v></c>"
        "<c s=\"3\"><v>6901234567892</v></c><c s=\"0\"><v>6901234567892</v></c>"
        "<c s=\"4\"><v>123</v></c><c s=\"5\"><v>45356</v></c><c s=\"9\"><v>5</v></c>"
        "<c s=\"1\" t=\"s\"><v>0</v></c></row>";
    const ZipEntries parts = bookParts(
        sheetXml(rows), {{"xl/styles.xml", kCodeStyles}, {"xl/sharedStrings.xml", "<sst><si><t>007</t></si></sst>"}});
    // A style past the list is the general one, as before.
    EXPECT_EQ(readBytes(zipOf(parts)),
              "1: #123=000123|#123|#6901234567892=6901234567892|#6901234567892|#123?0.00E+00|@2024-03-05|#5|007");
}

TEST(SheetWorkbook, ZeroPaddedCodesAsLibxlsxwriterWritesThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("编号.xlsx"));
    const QByteArray file = QFile::encodeName(path);
    // workbook_new returns null when the book cannot be created; the assert stops the test before
    // the pointer is used.
    lxw_workbook* book = workbook_new(file.constData());
    ASSERT_NE(book, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "商品");
    lxw_format* padded = workbook_add_format(book);
    format_set_num_format(padded, "000000");
    lxw_format* barcode = workbook_add_format(book);
    format_set_num_format(barcode, "0000000000000");
    lxw_format* asText = workbook_add_format(book);
    format_set_num_format(asText, "@");
    worksheet_write_number(sheet, 0, 0, 123, padded);
    worksheet_write_number(sheet, 0, 1, 6901234567892, barcode);
    worksheet_write_number(sheet, 0, 2, 42, barcode);
    // Written as a number under "@", 77 reaches the reader as a number whose format is the general
    // kind, so it shows bare "#77".
    worksheet_write_number(sheet, 0, 3, 77, asText);
    // The file exists on disk only once workbook_close has written it, so the close has to come
    // before openSheet.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    const std::unique_ptr<SheetReader> reader = openSheet(path);
    EXPECT_EQ(readAll(*reader), "1: #123=000123|#6901234567892=6901234567892|#42=0000000000042|#77");
    EXPECT_EQ(reader->sheetName(), "商品");
}

TEST(SheetWorkbook, AFormulaWithoutItsValueIsSaidSo) {
    // A formula counts as having a value only when its v element holds text. A1, B1 and F1 have
    // none and show "=?". C1 has the cached 2. D1 is a string formula whose value is empty, so it
    // becomes an empty cell and not "=?".
    const QByteArray rows =
        "<row r=\"1\"><c r=\"A1\"><f>B1*2</f></c><c r=\"B1\"><f>1+1</f><v></v></c>"
        "<c r=\"C1\"><f>1+1</f><v>2</v></c><c r=\"D1\" t=\"str\"><f>\"\"</f><v></v></c>"
        "<c r=\"E1\" t=\"str\"><f>\"a\"</f><v>a</v></c><c r=\"F1\" t=\"b\"><f>TRUE()</f></c></row>";
    EXPECT_EQ(readBytes(zipOf(bookParts(sheetXml(rows)))), "1: =?|=?|#2||a|=?");
}

// Three sheets before the one the shop sees: hidden, very hidden, a chart.
QByteArray workbookWithSheets(const QByteArray& sheets) {
    // The relationships namespace is declared so that the r:id attributes of the given sheet
    // elements resolve against workbook.xml.rels.
    return "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
           sheets + "</sheets></workbook>";
}

TEST(SheetWorkbook, HiddenSheetsArePassedOver) {
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet3.xml\"/></Relationships>";
    // The first two sheets are hidden and very hidden, so the reader passes over them to the
    // visible third, both for its name and for its rows.
    const ZipEntries parts = bookParts(
        sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>旧价</t></is></c></row>"),
        {{"xl/workbook.xml",
          workbookWithSheets("<sheet name=\"旧价\" sheetId=\"1\" state=\"hidden\" r:id=\"rId1\"/>"
                             "<sheet name=\"设置\" sheetId=\"2\" state=\"veryHidden\" r:id=\"rId2\"/>"
                             "<sheet name=\"进货\" sheetId=\"3\" state=\"visible\" r:id=\"rId3\"/>")},
         {"xl/_rels/workbook.xml.rels", rels},
         {"xl/worksheets/sheet2.xml", sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>设置</t></is></c></row>")},
         {"xl/worksheets/sheet3.xml", sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>进货</t></is></c></row>")}});
    const QByteArray bytes = zipOf(parts);
    const std::unique_ptr<SheetReader> reader = openSheetBytes(bytes);
    EXPECT_EQ(reader->sheetName(), "进货");
    EXPECT_EQ(readAll(*reader), "1: 进货");

    ZipEntries allHidden = parts;
    // With the only listed sheet hidden, nothing is left to read, and the file is refused with a
    // message asking for a sheet to be unhidden.
    allHidden[1].second = workbookWithSheets("<sheet name=\"旧价\" sheetId=\"1\" state=\"hidden\" r:id=\"rId1\"/>");
    EXPECT_EQ(refusal(zipOf(allHidden)), "工作簿里的工作表都是隐藏的：请在表格程序里取消隐藏要导入的工作表");
}

// ------------------------------------------------------------ date cells

TEST(SheetDates, SerialNumbersAsExcelCountsThem) {
    // Serials 59 and 60 both give 1900-02-28, so the day the 1900 system counts for a 29 February
    // that never was falls back onto the 28th, and 61 is 1 March. A fraction is rounded to the
    // second, so 45292.999999 (86399.9 s) becomes midnight of the next day. 0.25 is six in the
    // morning of the day before 1900-01-01. 2958465 is the last day allowed; half a day later and
    // negative serials give no date.
    struct Case {
        double serial;
        bool date1904;
        const char* expected;  // "" for no date
    } cases[] = {
        {1, false, "1900-01-01 00:00:00"},
        {59, false, "1900-02-28 00:00:00"},
        {60, false, "1900-02-28 00:00:00"},
        {61, false, "1900-03-01 00:00:00"},
        {45292, false, "2024-01-01 00:00:00"},
        {45292.5, false, "2024-01-01 12:00:00"},
        {45292.999999, false, "2024-01-02 00:00:00"},
        {0.25, false, "1899-12-31 06:00:00"},
        {2958465, false, "9999-12-31 00:00:00"},
        {2958465.5, false, ""},
        {-1, false, ""},
        {0, true, "1904-01-01 00:00:00"},
        {1462, true, "1908-01-02 00:00:00"},
    };
    for (const Case& c : cases) {
        const std::optional<DayTime> at = serialDay(c.serial, c.date1904);
        // A missing date is turned into an empty string, so it is compared against the "" of the
        // table.
        const QString text =
            at ? at->day.toString(Qt::ISODate) + " " + at->time.toString(QStringLiteral("hh:mm:ss")) : QString();
        EXPECT_EQ(text.toStdString(), c.expected) << c.serial << (c.date1904 ? " (1904)" : "");
    }
}

// A code shows a date when it has date or time letters outside quotes and escapes. A locale prefix
// such as [$-804] is passed over, and so is an elapsed-hours bracket such as [h]. A "d" inside
// quotes or after a backslash does not count, and neither do colour names or scientific notation.
TEST(SheetDates, FormatCodesThatShowADate) {
    struct Case {
        const char* code;
        bool date;
    } cases[] = {
        {"yyyy/m/d", true},
        {"YYYY\\-MM\\-DD;@", true},
        {"h:mm AM/PM", true},
        {"[h]:mm:ss", true},
        {"[$-804]yyyy\"年\"m\"月\"", true},
        {"General", false},
        {"0.00", false},
        {"#,##0.00_);[Red](#,##0.00)", false},
        {"\"day\"0", false},
        {"0\\d", false},
        {"_-* #,##0_-;\\-* #,##0_-", false},
        {"0.00E+00", false},
        {"[Red]0", false},
        {"@", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDateFormatCode(QString::fromUtf8(c.code)), c.date) << c.code;
    // The ids sit on both sides of each edge of the built-in date ranges 14–22, 27–36, 45–47,
    // 50–58 and 71–81, plus the first custom id, 164.
    for (int id : {14, 22, 27, 36, 45, 47, 50, 58, 71, 81}) EXPECT_TRUE(isBuiltinDateFormat(id)) << id;
    for (int id : {0, 1, 13, 23, 26, 37, 44, 48, 49, 59, 70, 82, 164}) EXPECT_FALSE(isBuiltinDateFormat(id)) << id;
}

// ------------------------------------------------------------------ CSV

QByteArray utf16(const QString& text, QStringConverter::Encoding encoding) {
    // WriteBom puts the byte order mark first, which is what lets the reader tell UTF-16 and its
    // byte order from other encodings.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

TEST(SheetCsv, EncodingsSeparatorsAndQuotes) {
    // 商品编号 in GB18030 (and GBK), as a Chinese Excel saves "CSV".
    const QByteArray gbHeader = "\xC9\xCC\xC6\xB7\xB1\xE0\xBA\xC5";
    // Several rules are pinned here. The separator is the one of tab, semicolon or comma seen most
    // often outside quotes, and a tie goes to the comma. Row numbers count records, so blank lines
    // still take a number, but a line break inside quotes does not; in "quotes" the last record is
    // row 4. A line of only spaces is kept, while ",," is dropped as empty. A "sep=" first line
    // names the separator and is not a row, unless more text follows it.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string expected;
    } cases[] = {
        {"UTF-8", "商品编号,名称\n001,苹果\n", "1: 商品编号|名称\n2: 001|苹果"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF商品编号,名称\r\n001,苹果", "1: 商品编号|名称\n2: 001|苹果"},
        {"GB18030", gbHeader + ",\xC3\xFB\xB3\xC6\r\n001,\xC6\xBB\xB9\xFB\r\n", "1: 商品编号|名称\n2: 001|苹果"},
        {"GB18030 four-byte", gbHeader + ",\x81\x30\x81\x30\n", "1: 商品编号|\u0080"},
        {"UTF-16LE tabs", utf16(QStringLiteral("商品编号\t名称\r\n001\t苹果, 红\r\n"), QStringConverter::Utf16LE),
         "1: 商品编号|名称\n2: 001|苹果, 红"},
        {"UTF-16BE", utf16(QStringLiteral("a;b\n"), QStringConverter::Utf16BE), "1: a|b"},
        {"semicolon", "a;b;c,d\n1;2;3", "1: a|b|c,d\n2: 1|2|3"},
        {"tab", "a\tb\tc\n1\t2,5\t3\n", "1: a|b|c\n2: 1|2,5|3"},
        {"quoted separators do not count", "\"a,b,c\";d;e\n", "1: a,b,c|d|e"},
        {"a tie is a comma", "a;b,c\n", "1: a;b|c"},
        {"quotes", "名称,备注\r\n\"苹果, 红\",\"他说\"\"好\"\"\"\r\n\"两\r\n行\",x\r\n最后,\"\"\r\n",
         "1: 名称|备注\n2: 苹果, 红|他说\"好\"\n3: 两\n行|x\n4: 最后"},
        {"blank lines skipped", "\n\na,b\n\n,,\n  \nc,d", "3: a|b\n6:   \n7: c|d"},
        {"empty fields", "a,,c,,\n", "1: a||c"},
        {"CR line ends", "a,b\rc,d\r\re", "1: a|b\n2: c|d\n4: e"},
        {"text after a closing quote", "\"ab\"c,d\n", "1: abc|d"},
        {"a quote inside a field", "5\" nail,x\n", "1: 5\" nail|x"},
        {"an unclosed quote ends with the text", "a,\"b\nc", "1: a|b\nc"},
        {"no line break at the end", "only", "1: only"},
        // Excel's own line naming the separator: not a row of the sheet.
        {"sep line", "sep=;\n商品编号;名称\n1;2,5\n", "1: 商品编号|名称\n2: 1|2,5"},
        {"sep line after a BOM, CR LF", "\xEF\xBB\xBFSEP=,\r\na;b,c\r\n", "1: a;b|c"},
        {"quoted sep line", "\"sep=|\"\na|b,c\n", "1: a|b,c"},
        {"sep tab", "sep=\t\na\tb\n", "1: a|b"},
        {"sep line alone", "sep=;\n", ""},
        {"no sep line", "sep=;x,y\n", "1: sep=;x|y"},
    };
    // SCOPED_TRACE puts the case name on any failure inside the loop, since one loop covers every
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBytes(c.bytes), c.expected);
    }
}

TEST(SheetCsv, LongFieldsAndWideRecordsUpToTheLimit) {
    // 16383 repeats of "x," plus "y" make exactly 16384 fields, the widest record allowed.
    QByteArray wide = QByteArray("x,").repeated(16383) + "y\n";
    const std::unique_ptr<SheetReader> reader = openSheetBytes(wide);
    Row row;
    ASSERT_TRUE(reader->next(row));
    EXPECT_EQ(row.cells.size(), 16384u);
    // The field is quoted, so its 32767 characters are counted without the quotes.
    const QByteArray longest = "\"" + QByteArray(32767, 'z') + "\",1\n";
    EXPECT_EQ(refusal(longest), "");
}

TEST(SheetCsv, ReadsAFileByItsPathInChunks) {
    QTemporaryDir dir;
    // Long enough to take several chunks, with quoted line breaks across
    // them; shifted by a byte so that characters split at other places.
    QString text = QStringLiteral("编号,名称\n");
    // Each record's second field is quoted and holds a CR LF, so records cross line breaks and, in
    // a file this size, chunk boundaries too.
    for (int i = 0; i < 20000; ++i) text += QString::number(i) + ",\"商品\r\n" + QString::number(i) + "\"\n";
    for (const char* encoding : {"UTF-8", "GB18030"}) {
        // The leading space moves every byte after it by one place, so multibyte characters split
        // at different chunk boundaries than in the unshifted file.
        for (const char* shift : {"", " "}) {
            SCOPED_TRACE(std::string(encoding) + (*shift ? " shifted" : ""));
            QStringEncoder encoder(encoding);
            // If Qt cannot encode under this name, the case stops here instead of writing an empty
            // file.
            ASSERT_TRUE(encoder.isValid());
            QFile file(dir.filePath(QStringLiteral("商品.csv")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(shift) + QByteArray(encoder.encode(text)));
            file.close();
            const std::unique_ptr<SheetReader> reader = openSheet(file.fileName());
            Row row;
            int rows = 0;
            double progress = 0;
            while (reader->next(row)) {
                if (rows > 0) {
                    // A record is one row, whatever line breaks its fields hold.
                    ASSERT_EQ(row.number, rows + 1) << rows;
                    // The quoted CR LF comes back as a single "\n", and the number after it is the
                    // record's own index, rows - 1.
                    ASSERT_EQ(row.cells.at(1).text, "商品\n" + QString::number(rows - 1));
                }
                EXPECT_GE(reader->progress(), progress);
                progress = reader->progress();
                ++rows;
            }
            // 20000 records plus the header make 20001 rows.
            EXPECT_EQ(rows, 20001);
            EXPECT_DOUBLE_EQ(reader->progress(), 1.0);
        }
    }
}

// ------------------------------------------------------------ refusals

const std::string kNotASheet =
    "这个文件既不是 Excel 工作簿（.xlsx），也不是 CSV 文本文件。旧的 .xls 工作簿请先在 Excel 或 WPS 里另存为 .xlsx";

QByteArray nested(int depth) {
    // The extra depth sits after the first cell of row 1, inside the worksheet, sheetData and row
    // elements.
    return sheetXml(QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c>") + QByteArray("<x>").repeated(depth) +
                    QByteArray("</x>").repeated(depth) + "</row>");
}

// Nine levels of entities, each ten of the one before: 10^9 characters.
QByteArray laughs() {
    QByteArray dtd = "<!DOCTYPE worksheet [<!ENTITY e0 \"aaaaaaaaaa\">";
    // Each entity e1 to e8 is ten references to the one before, so the single &e8; in the cell
    // would grow to 10^9 characters.
    for (int i = 1; i < 9; ++i)
        dtd += "<!ENTITY e" + QByteArray::number(i) + " \"" + ("&e" + QByteArray::number(i - 1) + ";").repeated(10) +
               "\">";
    return "<?xml version=\"1.0\"?>" + dtd +
           "]><worksheet><sheetData><row><c t=\"str\"><v>&e8;</v></c></row>"
           "</sheetData></worksheet>";
}

TEST(SheetRefusal, BadFilesSayWhy) {
    const QByteArray book = zipOf(libreOfficeBook());
    ZipEntries noSheets = libreOfficeBook();
    // Taking out the one sheet element leaves a workbook whose sheet list is empty.
    noSheets[1].second.replace(QByteArray("<sheet name=\"商品\" sheetId=\"1\" r:id=\"rId1\"/>"), "");
    ZipEntries missingSheet = libreOfficeBook();
    // Index 3 is the worksheet, so the workbook still names a part the zip no longer holds.
    missingSheet.erase(missingSheet.begin() + 3);
    // A byte changed inside a stored entry: the zip's checksum catches it.
    QByteArray changed = zipOf(bookParts(sheetXml("<row><c t=\"str\"><v>ABCDEF</v></c></row>")), true);
    // The assert proves the text lies in the bytes as written, uncompressed. Otherwise the replace
    // below would change nothing and the checksum would still match.
    ASSERT_TRUE(changed.contains("ABCDEF"));
    changed.replace("ABCDEF", "ABCDEG");
    // %1 is replaced with a shared-string index; with the four strings of kSharedStrings, index 4
    // is one past the last.
    const QByteArray stringsOnly = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>%1</v></c></row>";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string message;  // the whole message, or a part in brackets
    } cases[] = {
        {"empty", "", "文件是空的"},
        {"only a BOM and blanks", "\xEF\xBB\xBF \r\n\t\n", "文件是空的"},
        {"only a UTF-16 BOM", "\xFF\xFE", "文件是空的"},
        {"a picture", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), kNotASheet},
        {"an old Excel file", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), kNotASheet},
        {"neither UTF-8 nor GB18030", "a,b\n\x80\xFF\n", kNotASheet},
        {"a cut GB18030 character", "a,\xC9", kNotASheet},
        {"odd UTF-16",
         QByteArray("\xFF\xFE"
                    "a\0b",
                    5),
         kNotASheet},
        {"a zip that is no workbook", zipOf({{"readme.txt", "hello"}}),
         "这个压缩文件不是 Excel 工作簿（.xlsx）：里面没有 xl/workbook.xml"},
        {"a workbook without a worksheet", zipOf(noSheets), "工作簿里没有工作表"},
        {"a worksheet missing from the zip", zipOf(missingSheet), "[找不到工作表 xl/worksheets/sheet1.xml]"},
        {"a truncated zip", book.left(book.size() / 2), "[这个 Excel 工作簿已损坏，读不出来]"},
        {"a changed byte", changed, "[xl/worksheets/sheet1.xml：]"},
        {"a shared string past the end",
         zipOf(bookParts(sheetXml(QByteArray(stringsOnly).replace("%1", "4")),
                         {{"xl/sharedStrings.xml", kSharedStrings}})),
         "[单元格指向不存在的文字]"},
        {"a column past XFD", zipOf(bookParts(sheetXml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"))),
         "工作表超过 16384 列（单元格 XFE1），不能读取"},
        {"a cell past the last row", zipOf(bookParts(sheetXml("<row><c r=\"A99999999\"><v>1</v></c></row>"))),
         "工作表超过 1048576 行（单元格 A99999999），不能读取"},
        {"a row past the last", zipOf(bookParts(sheetXml("<row r=\"1048577\"><c><v>1</v></c></row>"))),
         "工作表超过 1048576 行（第 1048577 行），不能读取"},
        {"cells without a place past XFD",
         zipOf(bookParts(sheetXml("<row><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>"))),
         "工作表超过 16384 列，不能读取"},
        {"a nonsense cell place", zipOf(bookParts(sheetXml("<row><c r=\"1A\"><v>1</v></c></row>"))),
         "[单元格位置“1A”不对]"},
        {"XML nested 100 deep", zipOf(bookParts(nested(100))), "[层次太深]"},
        {"entities that expand a billion times", zipOf(bookParts(laughs())), "[这个 Excel 工作簿已损坏，读不出来]"},
        {"XML that is not well formed", zipOf(bookParts(sheetXml("<row><c><v>1</c></row>"))),
         "[这个 Excel 工作簿已损坏，读不出来]"},
        {"a sheet cut short", zipOf(bookParts("<worksheet><sheetData><row><c><v>1</v></c>")), "[内容不完整]"},
        {"a cell text past Excel's limit",
         zipOf(bookParts(sheetXml("<row><c t=\"inlineStr\"><is><t>" + QByteArray(32768, 'a') + "</t></is></c></row>"))),
         "工作簿里有一格的文字超过 32767 个字"},
        {"a shared string past Excel's limit",
         zipOf(bookParts(sheetXml(""),
                         {{"xl/sharedStrings.xml", "<sst><si><r><t>" + QByteArray(20000, 'a') + "</t></r><r><t>" +
                                                       QByteArray(20000, 'b') + "</t></r></si></sst>"}})),
         "工作簿里有一格的文字超过 32767 个字"},
        // Many megabytes of blanks pack into a few kilobytes; the XML reader
        // would hold them all as one token.
        {"a flood of blanks", zipOf(bookParts(sheetXml(QByteArray(8 << 20, ' ')))), "[其中一段内容长得不正常]"},
        {"a CSV field past Excel's limit", "a," + QByteArray(32768, 'b') + "\n", "第 1 行有一格的文字超过 32767 个字"},
        {"a CSV record past the last column", "\n" + QByteArray(16384, ',') + "x\n", "第 2 行超过 16384 列"},
        {"a CSV field past the limit after a quoted break", "\"a\nb\"\nc," + QByteArray(32768, 'd') + "\n",
         "第 2 行有一格的文字超过 32767 个字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = refusal(c.bytes);
        // A message in brackets only has to appear somewhere in what was thrown: the brackets are
        // stripped and the rest is searched for. Any other message must match whole.
        if (c.message.front() == '[')
            EXPECT_NE(got.find(c.message.substr(1, c.message.size() - 2)), std::string::npos) << got;
        else EXPECT_EQ(got, c.message);
    }
}

TEST(SheetRefusal, NestingUpToTheLimitIsRead) {
    // worksheet, sheetData, row and the nested elements: 64 in all.
    EXPECT_EQ(refusal(zipOf(bookParts(nested(61)))), "");
    // One more level of nesting, 65 in all, must be refused.
    EXPECT_NE(refusal(zipOf(bookParts(nested(62)))), "");
}

TEST(SheetRefusal, LimitsOnWhatAWorkbookUnpacksTo) {
    // A zip bomb: the sheet unpacks to far more than its size in the zip.
    QByteArray rows;
    // The same row text repeats 40000 times, so it compresses to a small fraction of its unpacked
    // size.
    for (int i = 1; i <= 40000; ++i) rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A1\" s=\"0\"/></row>";
    const QByteArray bomb = zipOf(bookParts(sheetXml(rows)));
    // The zip stays under 200 KiB, so a refusal below can only come from the unpacked size.
    ASSERT_LT(bomb.size(), 200 * 1024);
    Limits small;
    // With a limit of 1 MiB per unpacked entry, the sheet is refused. With the default limits, the
    // same file reads to the end.
    small.entryBytes = 1 << 20;
    EXPECT_EQ(refusal(bomb, small), "这个 Excel 工作簿解压后超过 1 MB，不像是正常的工作簿，不能读取");
    EXPECT_EQ(refusal(bomb), "");

    QByteArray strings = "<sst>";
    // Three strings of four characters each come to 12 characters, over both the limit of 2
    // strings and the limit of 10 characters below.
    for (int i = 0; i < 3; ++i) strings += "<si><t>abcd</t></si>";
    const QByteArray book = zipOf(bookParts(sheetXml(""), {{"xl/sharedStrings.xml", strings + "</sst>"}}));
    Limits fewStrings;
    fewStrings.sharedStrings = 2;
    EXPECT_EQ(refusal(book, fewStrings), "工作簿里的文字超过 2 条，不能读取");
    Limits fewChars;
    fewChars.sharedChars = 10;
    EXPECT_EQ(refusal(book, fewChars), "工作簿里的文字超过 10 个字，不能读取");
    EXPECT_EQ(refusal(book), "");
}

TEST(SheetRefusal, FilesThatCannotBeOpenedSayWhy) {
    QTemporaryDir dir;
    struct Case {
        QString path;
        std::string message;
    } cases[] = {
        {dir.filePath(QStringLiteral("没有.csv")),
         "无法读取文件“" + dir.filePath(QStringLiteral("没有.csv")).toStdString() + "”：文件不存在"},
        {dir.path(), "无法读取文件“" + dir.path().toStdString() + "”：这是一个文件夹"},
    };
    for (const Case& c : cases) {
        try {
            // openSheet has to throw for a path that is missing or is a folder; reaching the next
            // line is itself the failure.
            openSheet(c.path);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const EBadSheet& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
    // A zero-byte file is refused as empty, whatever its .xlsx name says it should be.
    QFile empty(dir.filePath(QStringLiteral("空.xlsx")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    try {
        openSheet(empty.fileName());
        ADD_FAILURE() << "opened an empty file";
    } catch (const EBadSheet& e) {
        EXPECT_EQ(e.message().toStdString(), "文件是空的");
    }
}

}  // namespace
