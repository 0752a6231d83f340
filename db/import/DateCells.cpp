/*
 * Decides whether a cell's number format shows a date or time, either by built-in id or by
 * scanning the format code. It also turns a serial number into a day and time in the 1900 or 1904
 * system, parses ISO text into the same DayTime, and checks for plain number text. The functions
 * share no state.
 */
#include "db/import/DateCells.h"

#include <QRegularExpression>

#include <cmath>

namespace sheet {

bool isBuiltinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
           (id >= 71 && id <= 81);
}

bool isDateFormatCode(const QString& code) {
    // "General" holds none of the letters, so it needs no rule of its own.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Quoted literal text is skipped whole; an unclosed quote makes the code no date.
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) return false;
            i = close;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) return false;
            // Elapsed time ([h]:mm, [ss]) is a time; a colour or locale is not.
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            // True only when the bracket holds one repeated letter among h, m and s: "[hh]" or
            // "[mm]" counts, "[Red]" does not.
            if (!inside.isEmpty() && (inside.count(inside.at(0)) == inside.size()) &&
                QStringLiteral("hms").contains(inside.at(0)))
                return true;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after an escape or a fill or padding mark is skipped, so "\d" shows no
            // date.
            ++i;
        } else if (QStringLiteral("ymdhsYMDHS").contains(c)) {
            return true;
        }
    }
    return false;
}

std::optional<DayTime> serialDay(double serial, bool date1904) {
    // NaN, infinity, negative numbers and serials above the limit give nothing.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0) return std::nullopt;
    double whole = std::floor(serial);
    // Rounding can reach a whole day: 0.999999 × 86400 ≈ 86399.91 rounds to 86400, which rolls
    // over to midnight of the next day.
    qint64 seconds = std::llround((serial - whole) * 86400.0);
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    const auto days = qint64(whole);
    // In the 1900 system, 59 gives 1900-02-28 and 61 gives 1900-03-01, while 60 also lands on
    // 1900-02-28 because no 1900-02-29 exists in QDate.
    QDate day;
    if (date1904) day = QDate(1904, 1, 1).addDays(days);
    // Excel counts a 1900-02-29 (serial 60); before it, days are one later.
    else if (days < 60) day = QDate(1899, 12, 31).addDays(days);
    else day = QDate(1899, 12, 30).addDays(days);
    return DayTime{day, QTime(0, 0).addSecs(int(seconds))};
}

std::optional<DayTime> isoDay(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{2})-(\d{2}))?(?:[T ]?(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
    const QRegularExpressionMatch m = iso.match(text);
    // Every part of the pattern is optional, so text with neither a date nor a time, such as "" or
    // "Z", is turned down here.
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0)) return std::nullopt;
    DayTime out;
    if (m.capturedLength(1) > 0) {
        out.day = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!out.day.isValid()) return std::nullopt;
    } else {
        // A time alone takes the day that serial 0 gives in the 1900 system.
        out.day = QDate(1899, 12, 31);
    }
    out.time = QTime(0, 0);
    if (m.capturedLength(4) > 0) {
        // A missing seconds group reads as 0. Hours or minutes out of range, such as 25:00, make
        // the time invalid.
        QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid()) return std::nullopt;
        // Fractions of a second round to the second, as serial numbers do.
        if (m.capturedLength(7) > 0 && m.captured(7).at(0) >= u'5') {
            if (time == QTime(23, 59, 59)) out.day = out.day.addDays(1);
            time = time.addSecs(1);
        }
        out.time = time;
    }
    return out;
}

bool isNumberText(const QString& text) {
    // Accepts "12", "1.", ".5" and "-1.5E-3". Rejects spaces, thousands separators and words such
    // as "inf".
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$)"));
    return number.match(text).hasMatch();
}

}  // namespace sheet
