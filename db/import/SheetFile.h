#pragma once
// Rows read from a spreadsheet a shop brings in: the first visible worksheet
// of an Excel 2007+ workbook (.xlsx), or a CSV text file. Rows are pulled one at a
// time, so a file of any length is read in bounded memory; every size read
// from the file (entries, strings, rows, columns, nesting) has a limit, and
// a file past one is refused, never followed.
#include "core/Errors.h"
#include "db/import/NumberFormat.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <memory>
#include <vector>

namespace sheet {

// A file that cannot be read as a spreadsheet; the message says why, in the
// shop's words ("不是 Excel 工作簿…", "文件是空的", …).
class EBadSheet : public EJxcError {
public:
    using EJxcError::EJxcError;
};

struct Cell {
    // Formula: a formula the file holds no value for (a program that writes
    // workbooks without working them out, such as openpyxl).
    enum class Kind { Empty, Text, Number, Date, Formula };
    Kind kind = Kind::Empty;
    // Text: the text as written (a CSV field always is one). Number: the
    // number as the file writes it, with "." ("12.5", "1.5E-3"). Date: empty.
    QString text;
    // Number: the number format the sheet shows it with ("000000" shows
    // 123 as 000123), owned by the reader and valid while it is; null for
    // general number text. Worked out only for the columns that need it.
    const NumberFormat* format = nullptr;
    // Date: a number cell whose style shows a date or a time, as the day and
    // time of day it stands for (the workbook's 1900 or 1904 date system).
    QDate day;
    QTime time;
    bool empty() const { return kind == Kind::Empty; }
};

// One row: cells from the first column; missing cells at its end are empty.
struct Row {
    int number = 0;  // 1-based row number in the sheet (a CSV's record, as a spreadsheet program numbers it)
    std::vector<Cell> cells;
};

class SheetReader {
public:
    virtual ~SheetReader() = default;
    // The next row that holds any cell; false at the end. Throws EBadSheet.
    virtual bool next(Row& row) = 0;
    // How far through the file the reading is, 0 to 1.
    virtual double progress() const = 0;
    // The worksheet read, for messages; empty for a CSV file.
    virtual QString sheetName() const { return {}; }
};

// Opens `path` by its content (not its name): a zip file as a workbook (its
// first worksheet not hidden), anything else as CSV (UTF-8 with or without
// BOM, UTF-16 with a BOM, else GB18030; comma, semicolon or tab, guessed from
// the first line unless that line is "sep=X"; fields quoted with '"' may
// hold separators, quotes doubled and line breaks).
// Throws EBadSheet: no such file, an empty file, a workbook without a
// visible worksheet, a text that is not one of those encodings, a limit passed.
std::unique_ptr<SheetReader> openSheet(const QString& path);

// The same from bytes in memory (tests, fuzzing); `data` must outlive the reader.
std::unique_ptr<SheetReader> openSheetBytes(const QByteArray& data);

}  // namespace sheet
