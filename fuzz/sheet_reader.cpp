// Spreadsheets a shop brings in: any bytes are read to the end or refused
// with the reader's own error, never crash it, and no row is wider than a
// worksheet. The same bytes are also read as the worksheet of a workbook,
// so that the XML behind the zip gets mutated too.
#include "db/import/SheetFile.h"
#include "fuzz/Property.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>

namespace {

// Reading stops when next() reports no more rows. sheet::EBadSheet is the reader's refusal and is
// swallowed; any other exception, or a failed require, ends the run as a crash. 16384 is the
// column count of a worksheet.
void readAll(const QByteArray& bytes) {
    try {
        const std::unique_ptr<sheet::SheetReader> reader = sheet::openSheetBytes(bytes);
        sheet::Row row;
        while (reader->next(row)) {
            require(!row.cells.empty(), "a row holds a cell");
            require(row.cells.size() <= 16384, "a row is no wider than a worksheet", QString::number(row.cells.size()));
            const double progress = reader->progress();
            require(progress >= 0 && progress <= 1, "progress is a fraction");
        }
    } catch (const sheet::EBadSheet&) {}
}

// One sheet, whose r:id rId1 kRels resolves to worksheets/sheet1.xml, the part that workbookAround
// fills with the input.
const QByteArray kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<workbookPr date1904=\"0\"/><sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>";
// Shared strings in three forms: plain text, rich text runs, and a phonetic run beside them.
const QByteArray kStrings = "<sst><si><t>a</t></si><si><r><t>b</t></r><rPh><t>c</t></rPh></si></sst>";
// Style indices 1 and 2 give date formats, a custom one numbered 164 and built-in 22, so a mutated
// cell can carry a date style.
const QByteArray kStyles =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";

// A workbook, its parts stored unpacked, whose worksheet is `sheet`.
QByteArray workbookAround(const QByteArray& sheet) {
    // A growable empty buffer. zip_source_keep adds a reference, so the buffer survives zip_close,
    // which releases the sources it was given, and can be read back afterwards.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    if (!buffer) return {};
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    QByteArray out;
    if (archive) {
        const std::pair<const char*, const QByteArray*> parts[] = {{"xl/workbook.xml", &kWorkbook},
                                                                   {"xl/_rels/workbook.xml.rels", &kRels},
                                                                   {"xl/sharedStrings.xml", &kStrings},
                                                                   {"xl/styles.xml", &kStyles},
                                                                   {"xl/worksheets/sheet1.xml", &sheet}};
        for (const auto& [name, data] : parts) {
            // zip_source_buffer does not copy, so each part's bytes must live until zip_close
            // writes them; they do, being constants or the caller's `sheet`.
            zip_source_t* source = zip_source_buffer(archive, data->constData(), zip_uint64_t(data->size()), 0);
            const zip_int64_t index = zip_file_add(archive, name, source, 0);
            // A source that was not added is still ours to free; an added one belongs to the
            // archive and is set to be stored unpacked.
            if (index < 0) zip_source_free(source);
            else zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        // zip_close writes the archive into the buffer; on failure zip_discard frees it unwritten.
        if (zip_close(archive) != 0) zip_discard(archive);
        zip_stat_t stat;
        if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
            out.resize(qsizetype(stat.size));
            // A failed read returns -1, which is clamped to 0 and leaves the result empty.
            out.truncate(qsizetype(qMax<zip_int64_t>(0, zip_source_read(buffer, out.data(), stat.size))));
            zip_source_close(buffer);
        }
    }
    zip_source_free(buffer);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readAll(bytes);
    readAll(workbookAround(bytes));
    return 0;
}
