#pragma once
// Workbooks made for the reader's tests: zipped by hand in memory (the
// shapes other programs write), by libxlsxwriter as the program's export
// writes them, and by openpyxl.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <utility>
#include <vector>

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// A zip file holding `entries`, deflated (or stored as they are), built in memory.
inline QByteArray zipOf(const ZipEntries& entries, bool stored = false) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        ADD_FAILURE() << "zip: " << zip_error_strerror(&error);
        zip_source_free(buffer);
        return {};
    }
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            ADD_FAILURE() << "zip: " << zip_strerror(archive);
            zip_source_free(source);
        } else if (stored) {
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
    }
    if (zip_close(archive) != 0) ADD_FAILURE() << "zip: " << zip_strerror(archive);
    QByteArray out;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(stat.size));
        out.truncate(qsizetype(qMax<zip_int64_t>(0, zip_source_read(buffer, out.data(), stat.size))));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// The parts every workbook has, around a first worksheet's XML; `extra`
// adds or replaces parts (shared strings, styles, ...).
inline ZipEntries bookParts(const QByteArray& sheetXml, const ZipEntries& extra = {}) {
    ZipEntries parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"商品\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
         "Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
         "Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    for (const auto& [name, data] : extra) {
        bool replaced = false;
        for (auto& part : parts)
            if (part.first == name) {
                part.second = data;
                replaced = true;
            }
        if (!replaced) parts.emplace_back(name, data);
    }
    return parts;
}

// A worksheet whose <sheetData> holds `rows`.
inline QByteArray sheetXml(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

// A workbook as the program's export writes it: libxlsxwriter in constant
// memory mode, inline strings, numbers, a date with format "yyyy/m/d".
inline bool writeExportLikeBook(const QString& path) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "商品");
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy/m/d");
    worksheet_write_string(sheet, 0, 0, "商品编号", nullptr);
    worksheet_write_string(sheet, 0, 1, "名称", nullptr);
    worksheet_write_string(sheet, 0, 2, "进价", nullptr);
    worksheet_write_string(sheet, 0, 3, "日期", nullptr);
    worksheet_write_string(sheet, 1, 0, "001", nullptr);
    worksheet_write_string(sheet, 1, 1, "苹果 <红> & \"甜\"", nullptr);
    worksheet_write_number(sheet, 1, 2, 3.5, nullptr);
    lxw_datetime day = {2024, 3, 5, 0, 0, 0};
    worksheet_write_datetime(sheet, 1, 3, &day, dateFormat);
    worksheet_write_string(sheet, 3, 1, "梨", nullptr);
    worksheet_write_number(sheet, 3, 2, -12, nullptr);
    return workbook_close(book) == LXW_NO_ERROR;
}

// Runs `script` with Debian's python3 and its openpyxl, the file's path as
// its argument.
inline bool runOpenpyxl(const char* script, const QString& path) {
    // Debian's own interpreter, which the python3-openpyxl package serves.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not write " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// A workbook written by openpyxl (shared strings, a date-time, a boolean,
// a formula without a cached value).
inline bool writeOpenpyxlBook(const QString& path) {
    static const char* script = R"(
import datetime, sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "商品"
sheet.append(["商品编号", "名称", "单价", "日期", "有货"])
sheet.append(["001", "苹果", 3.25, datetime.datetime(2024, 3, 5, 10, 20, 30), True])
sheet.append([])
sheet.append([None, "梨", 7, datetime.date(1999, 12, 31), False, "=C2*2"])
book.save(sys.argv[1])
)";
    return runOpenpyxl(script, path);
}
