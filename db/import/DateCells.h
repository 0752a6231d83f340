#pragma once
// Which number formats show a date or time, and the day and time a date
// cell's serial number stands for.
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace sheet {

// Excel's built-in format ids that show a date or a time.
bool isBuiltinDateFormat(int id);
// A format code that shows a date or a time: y, m, d, h or s outside quoted
// text, [brackets], escapes and fill or padding characters.
bool isDateFormatCode(const QString& code);

struct DayTime {
    QDate day;
    QTime time;
};
// The day and time of a serial number in the 1900 (as Excel counts, with
// its 1900-02-29) or the 1904 date system; nothing for one out of range.
std::optional<DayTime> serialDay(double serial, bool date1904);
// An ISO 8601 date, date and time, or time (a cell of type "d").
std::optional<DayTime> isoDay(const QString& text);
// The text as a plain decimal or scientific number ("12", "-1.5E-3").
bool isNumberText(const QString& text);

}  // namespace sheet
