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

// A text column's value: the text without surrounding spaces; a number as
// general number text; a date as yyyy-MM-dd.
QString textOf(const sheet::Cell& cell);

// A purchase price or quantity (`column` names it): no number is 0, a
// negative one is refused.
CellText numberOf(const sheet::Cell& cell, const QString& column);

// Whether a sales figure is none: empty, or a number equal to 0.
bool noSales(const sheet::Cell& cell);

// 进货日期: an empty cell is `today`; a date cell, a serial day number, or a
// text such as 2024-03-05, 2024/3/5, 2024.3.5, 2024年3月5日 or the system's
// short date. The time of day is dropped.
CellDay dayOf(const sheet::Cell& cell, const QDate& today);

}  // namespace productimport
