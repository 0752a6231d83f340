/*
 * Turns one sheet::Cell into what a product row needs: text to quote in a message, a text column's
 * shown text, a non-negative number, a "no sales" test or a purchase day. Each function switches
 * on the cell's kind. A number cell's text is parsed with TryTextToFloat and written back either
 * by FloatToStr or through the cell's format when that format is a Pattern. Functions that can
 * fail return CellText or CellDay holding either a value or a fault message, so the caller can
 * refuse a single row without throwing. The functions share no state.
 */
#include "db/import/ImportCells.h"

#include "core/ExactFigure.h"
#include "core/NumberText.h"
#include "core/Regional.h"
#include "db/import/DateCells.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace productimport {

namespace {

// Years dayOf accepts; a day outside them, or an invalid QDate, is refused as not a date.
constexpr int kFirstYear = 1900, kLastYear = 9999;

// A day number in a column of dates that the sheet did not style as one: the
// spreadsheets' usual 1900 date system.
QDate dayOfSerial(double serial) {
    // An empty optional from serialDay becomes an invalid QDate, which inRange then refuses.
    const std::optional<sheet::DayTime> d = sheet::serialDay(serial, false);
    return d ? d->day : QDate();
}

// True only when the cell has a format of the kind the reader follows digit by digit; General,
// Date and Unknown formats leave the number to FloatToStr.
bool patterned(const sheet::Cell& cell) {
    return cell.format && cell.format->kind() == sheet::NumberFormat::Kind::Pattern;
}

bool inRange(const QDate& d) { return d.isValid() && d.year() >= kFirstYear && d.year() <= kLastYear; }

QDate dayOfText(const QString& text) {
    // Year first, then month and day separated by -, /, . or the 年/月 signs, an optional 日, and an
    // optional time of day that is matched but dropped; e.g. "2024年3月5日 08:30" gives 2024-03-05.
    // Static, so the pattern is compiled once.
    static const QRegularExpression written(QStringLiteral(
        R"(^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:[ T]+\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?)?$)"));
    // A matched text with an impossible day such as 2024-02-30 gives an invalid QDate, which
    // inRange refuses; it is not passed on to the regional parser.
    if (const auto m = written.match(text); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Any other text is read as the system's display format; the day it yields may be invalid.
    return regional::parseDisplayText(text).day;
}

}  // namespace

QString textOf(const sheet::Cell& cell) {
    switch (cell.kind) {
        case sheet::Cell::Kind::Empty:
        // A formula's value is not in the file, so it quotes as empty.
        case sheet::Cell::Kind::Formula:
            return {};
        case sheet::Cell::Kind::Text:
            return cell.text.trimmed();
        case sheet::Cell::Kind::Number: {
            long double v = 0;
            // Number text that does not parse is quoted as it stands.
            if (!TryTextToFloat(cell.text, v)) return cell.text.trimmed();
            // Otherwise general text is used, e.g. 123 quotes as 000123 under "000000" but as 123
            // with no format.
            return patterned(cell) ? cell.format->show(double(v)).trimmed() : FloatToStr(v);
        }
        case sheet::Cell::Kind::Date:
            // The time is added only when it is valid and not midnight: "2024-03-05 08:30:00"
            // versus "2024-03-05".
            return cell.time.isValid() && cell.time != QTime(0, 0) ? cell.day.toString(QStringLiteral("yyyy-MM-dd ")) +
                                                                         cell.time.toString(QStringLiteral("HH:mm:ss"))
                                                                   : cell.day.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return {};
}

CellText shownText(const sheet::Cell& cell, const QString& column) {
    // Text, date, empty and formula cells come back as textOf gives them; only number cells can be
    // refused here.
    if (cell.kind != sheet::Cell::Kind::Number) return {textOf(cell), {}};
    long double v = 0;
    if (!TryTextToFloat(cell.text, v)) return {cell.text.trimmed(), {}};
    // Past 15 significant digits the spreadsheet shows (and keeps) other
    // digits than were typed: which ones were meant, nobody can tell.
    if (!FigureHeldExactly(StrToFloat(FloatToStr(v))))
        return {{},
                column + "“" + cell.text.trimmed() +
                    "”是超过 15 位的数字，表格程序已改了它的末几位：请把这一列设为文本后重新输入"};
    // An Unknown format would change the shown text in ways that cannot be told, so the row is
    // refused; a Date format falls through to general text below.
    if (cell.format && cell.format->kind() == sheet::NumberFormat::Kind::Unknown)
        return {{},
                column + "“" + cell.text.trimmed() + "”用的数字格式“" + cell.format->code() +
                    "”本程序不认得，不知道表格里显示成什么：请在表格程序里把这一列设为文本格式"};
    return {patterned(cell) ? cell.format->show(double(v)).trimmed() : FloatToStr(v), {}};
}

QString formulaFault(const sheet::Cell& cell, const QString& column) {
    if (cell.kind != sheet::Cell::Kind::Formula) return {};
    return column + QStringLiteral("是公式，文件里没有它的值，请在表格程序里保存一次");
}

CellText numberOf(const sheet::Cell& cell, const QString& column) {
    // A date cell is refused outright.
    if (cell.kind == sheet::Cell::Kind::Date) return {{}, column + "是日期，不是数字"};
    const QString text = cell.text.trimmed();
    // Empty, formula and blank cells count as 0; the row builder catches formulas earlier through
    // formulaFault.
    if (cell.kind == sheet::Cell::Kind::Empty || cell.kind == sheet::Cell::Kind::Formula || text.isEmpty())
        return {QStringLiteral("0"), {}};
    long double v = 0;
    // Infinity and NaN are refused like text that is not a number.
    if (!TryTextToFloat(text, v) || !std::isfinite(double(v))) {
        QString why = column + "“" + text + "”不是数字";
        // A comma, ASCII or full-width, adds a hint to the message, e.g. for "1,5" or "1，000".
        if (text.contains(u',') || text.contains(u'，')) why += QStringLiteral("：小数点请用“.”，数字里不要用逗号");
        return {{}, why};
    }
    // Negative values are refused; zero passes.
    if (v < 0) return {{}, column + "“" + text + "”是负数"};
    // A number cell's binary noise past 15 digits is the spreadsheet's own
    // (12.499999999999998 for 12.5): it goes as the number rule writes it.
    // A typed text must be held as typed.
    const long double figure = cell.kind == sheet::Cell::Kind::Number ? StrToFloat(FloatToStr(v)) : v;
    // FigureBeyondBooks builds this column's refusal message.
    if (!FigureHeldExactly(figure)) return {{}, FigureBeyondBooks(column)};
    return {FloatToStr(v), {}};
}

// Empty counts as no sales; date and formula cells never do, so a row with one in a sales column
// is refused.
bool noSales(const sheet::Cell& cell) {
    if (cell.kind == sheet::Cell::Kind::Empty) return true;
    if (cell.kind == sheet::Cell::Kind::Date || cell.kind == sheet::Cell::Kind::Formula) return false;
    const QString text = cell.text.trimmed();
    long double v = 0;
    // Blank text, or text that parses to zero such as "0.00", counts as none; text that does not
    // parse does not.
    return text.isEmpty() || (TryTextToFloat(text, v) && v == 0);
}

// The switch leaves `day` invalid for formulas and for number text that does not parse, so both
// reach the refusal below.
CellDay dayOf(const sheet::Cell& cell, const QDate& today) {
    QDate day;
    switch (cell.kind) {
        case sheet::Cell::Kind::Empty:
            // An empty cell defaults to today.
            return {today, {}};
        case sheet::Cell::Kind::Formula:
            break;
        case sheet::Cell::Kind::Date:
            day = cell.day;
            break;
        case sheet::Cell::Kind::Number: {
            long double v = 0;
            if (TryTextToFloat(cell.text, v)) day = dayOfSerial(double(v));
            break;
        }
        case sheet::Cell::Kind::Text:
            if (cell.text.trimmed().isEmpty()) return {today, {}};
            day = dayOfText(cell.text.trimmed());
            break;
    }
    // The message quotes the cell through textOf, so a formula quotes as empty.
    if (!inRange(day)) return {{}, "进货日期“" + textOf(cell) + "”不是日期"};
    return {day, {}};
}

}  // namespace productimport
