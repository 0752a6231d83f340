#include "db/import/ImportCells.h"

#include "core/NumberText.h"
#include "core/Regional.h"
#include "db/import/DateCells.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace productimport {

namespace {

constexpr int kFirstYear = 1900, kLastYear = 9999;

// A day number in a column of dates that the sheet did not style as one: the
// spreadsheets' usual 1900 date system.
QDate dayOfSerial(double serial) {
    const std::optional<sheet::DayTime> d = sheet::serialDay(serial, false);
    return d ? d->day : QDate();
}

bool inRange(const QDate& d) { return d.isValid() && d.year() >= kFirstYear && d.year() <= kLastYear; }

QDate dayOfText(const QString& text) {
    static const QRegularExpression written(QStringLiteral(
        R"(^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:[ T]+\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?)?$)"));
    if (const auto m = written.match(text); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return regional::parseDisplayText(text).day;
}

}  // namespace

QString textOf(const sheet::Cell& cell) {
    switch (cell.kind) {
    case sheet::Cell::Kind::Empty: return {};
    case sheet::Cell::Kind::Text: return cell.text.trimmed();
    case sheet::Cell::Kind::Number: {
        long double v = 0;
        return TryTextToFloat(cell.text, v) ? FloatToStr(v) : cell.text.trimmed();
    }
    case sheet::Cell::Kind::Date:
        return cell.time.isValid() && cell.time != QTime(0, 0)
                   ? cell.day.toString(QStringLiteral("yyyy-MM-dd ")) + cell.time.toString(QStringLiteral("HH:mm:ss"))
                   : cell.day.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return {};
}

CellText numberOf(const sheet::Cell& cell, const QString& column) {
    if (cell.kind == sheet::Cell::Kind::Date) return {{}, column + "是日期，不是数字"};
    const QString text = cell.text.trimmed();
    if (cell.kind == sheet::Cell::Kind::Empty || text.isEmpty()) return {QStringLiteral("0"), {}};
    long double v = 0;
    if (!TryTextToFloat(text, v) || !std::isfinite(double(v))) {
        QString why = column + "“" + text + "”不是数字";
        if (text.contains(u',') || text.contains(u'，')) why += QStringLiteral("：小数点请用“.”，数字里不要用逗号");
        return {{}, why};
    }
    if (v < 0) return {{}, column + "“" + text + "”是负数"};
    return {FloatToStr(v), {}};
}

bool noSales(const sheet::Cell& cell) {
    if (cell.kind == sheet::Cell::Kind::Empty) return true;
    if (cell.kind == sheet::Cell::Kind::Date) return false;
    const QString text = cell.text.trimmed();
    long double v = 0;
    return text.isEmpty() || (TryTextToFloat(text, v) && v == 0);
}

CellDay dayOf(const sheet::Cell& cell, const QDate& today) {
    QDate day;
    switch (cell.kind) {
    case sheet::Cell::Kind::Empty: return {today, {}};
    case sheet::Cell::Kind::Date: day = cell.day; break;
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
    if (!inRange(day)) return {{}, "进货日期“" + textOf(cell) + "”不是日期"};
    return {day, {}};
}

}  // namespace productimport
