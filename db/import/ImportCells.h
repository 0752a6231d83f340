#pragma once
// A spreadsheet cell as a product row's value, by the program's own rules:
// numbers by the entry fields' number rule ("." as the decimal point) and
// written back as general number text, dates as calendar days. What a cell
// cannot be is said in the shop's words, for the row's refusal.
#include "db/import/SheetFile.h"

#include <QDate>
#include <QString>

namespace productimport {

// The value, or why the cell cannot give one (`fault` not empty).
struct CellText {
    QString text;
    QString fault;
};
struct CellDay {
    QDate day;
    QString fault;
};

// A cell as a message quotes it: the text without surrounding spaces; a
// number as the sheet shows it (general number text when its format is
// unknown); a date as yyyy-MM-dd.
QString textOf(const sheet::Cell& cell);

// A text column's value (`column` names it), as the sheet shows it: a number
// under its number format ("000123" for 123 under "000000"), a whole number
// in all its digits. Refused: a number under a format the reader does not
// follow, or past 15 significant digits (the spreadsheet has already changed
// its last digits).
CellText shownText(const sheet::Cell& cell, const QString& column);

// "<column>是公式，文件里没有它的值，请在表格程序里保存一次", or empty
// when the cell is no such formula.
QString formulaFault(const sheet::Cell& cell, const QString& column);

// A purchase price or quantity (`column` names it): no number is 0, a
// negative one is refused, and so is one the books cannot hold exactly
// (a typed text past 15 significant digits, any figure from 1E15 up).
CellText numberOf(const sheet::Cell& cell, const QString& column);

// Whether a sales figure is none: empty, or a number equal to 0.
bool noSales(const sheet::Cell& cell);

// 进货日期: an empty cell is `today`; a date cell, a serial day number, or a
// text such as 2024-03-05, 2024/3/5, 2024.3.5, 2024年3月5日 or the system's
// short date. The time of day is dropped.
CellDay dayOf(const sheet::Cell& cell, const QDate& today);

}  // namespace productimport
