/*
 * Parses a spreadsheet number format code into sections of pieces, then renders a double through
 * them as the sheet displays it. ofCode sorts a code into General, Date, Unknown or Pattern. For a
 * pattern it splits the code at unquoted semicolons, drops a fourth (text) section and parses each
 * remaining section with parseSection; any failure makes the whole format Unknown. show picks the
 * positive, negative or zero section. showSection then turns the value into decimal digits with
 * decimalOf, scales them for percent, rounds them with roundTo and lays them onto the
 * placeholders. Calls share nothing but constant tables.
 */
#include "db/import/NumberFormat.h"

#include "core/NumberText.h"
#include "db/import/DateCells.h"

#include <cmath>
#include <optional>
#include <string>

namespace sheet {

namespace {

using Section = NumberFormat::Section;
using Piece = NumberFormat::Piece;

// Stored as the placeholder of the piece where "General" stood; showSection writes the value in
// general text there.
const QChar kGeneral = u'G';  // the placeholder "General" stands for

bool isPlaceholder(QChar c) { return c == u'0' || c == u'#' || c == u'?'; }

// Characters a format shows as they are without quotes.
bool isPlainLiteral(QChar c) { return c.unicode() >= 128 || QStringLiteral(" $-+():!^&'~{}<>=").contains(c); }

// The format split at its ";" (outside quotes, brackets and escapes).
std::vector<QString> splitSections(const QString& code) {
    // Starts with one empty section, so a code with no ";" yields exactly one section, and a
    // trailing ";" yields an empty last one.
    std::vector<QString> out(1);
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
        // A "\", "_" or "*" keeps the character after it in the same section, so "\;" does not
        // split.
        if (c == u'\\' || c == u'_' || c == u'*') {
            if (i + 1 < code.size()) out.back() += code.at(++i);
        } else if (c == u'"' || c == u'[') {
            // Quoted or bracketed text is copied whole, with its closing mark; an unclosed one
            // gives an empty result, which ofCode treats as Unknown.
            const qsizetype close = code.indexOf(c == u'"' ? u'"' : u']', i + 1);
            if (close < 0) return {};
            out.back() += code.mid(i + 1, close - i);
            i = close;
        }
    }
    return out;
}

void addText(std::vector<Piece>& pieces, const QString& text) {
    if (text.isEmpty()) return;
    // Adjacent literal text joins the last text piece, so at most one text piece stands between
    // placeholders.
    if (!pieces.empty() && pieces.back().placeholder.isNull()) pieces.back().text += text;
    else pieces.push_back({QChar(), text});
}

// A bracketed part: a colour or a locale (with its currency sign) shows
// nothing of the number; a condition, a number system and the rest are
// looks the reader does not follow.
bool bracket(const QString& inside, QString& shown) {
    static const QStringList colours = {QStringLiteral("black"), QStringLiteral("blue"),    QStringLiteral("cyan"),
                                        QStringLiteral("green"), QStringLiteral("magenta"), QStringLiteral("red"),
                                        QStringLiteral("white"), QStringLiteral("yellow")};
    const QString lower = inside.toLower();
    // A named colour, or "ColorN" with a numeric N, shows nothing and is accepted: "Color10"
    // passes, "Colorful" does not.
    if (colours.contains(lower)) return true;
    if (lower.startsWith(QLatin1String("color"))) {
        bool ok = false;
        lower.mid(5).toInt(&ok);
        return ok;
    }
    // A "$" bracket shows its text up to the first "-", or all of it when there is none: "[$€-x]"
    // and "[$€]" both show "€".
    if (inside.startsWith(u'$')) {
        const qsizetype dash = inside.indexOf(u'-');
        shown = inside.mid(1, dash < 0 ? -1 : dash - 1);
        return true;
    }
    // Conditions, number systems and any other bracket make the section unreadable.
    return false;
}

std::optional<Section> parseSection(const QString& s) {
    Section out;
    bool anyPlaceholder = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Pieces go to the integer side until the point is seen, then to the decimals side.
        std::vector<Piece>& pieces = out.point ? out.decimals : out.integer;
        const QChar c = s.at(i);
        if (isPlaceholder(c)) {
            // A placeholder after General is not followed; neither is a second point, nor a point
            // after General.
            if (out.general) return std::nullopt;
            pieces.push_back({c, {}});
            anyPlaceholder = true;
        } else if (c == u'.') {
            if (out.point || out.general) return std::nullopt;
            out.point = true;
        } else if (c == u',') {
            // Between digit placeholders it groups thousands; anywhere else
            // it scales the number, which the reader does not follow.
            const bool between = !pieces.empty() && !pieces.back().placeholder.isNull() && !out.point &&
                                 i + 1 < s.size() && isPlaceholder(s.at(i + 1));
            // "#,##0" groups; "0," and "0.0,0" would scale the value and are refused.
            if (!between) return std::nullopt;
            out.grouped = true;
        } else if (c == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 1);
            if (close < 0) return std::nullopt;
            // The quoted text, without its quotes.
            addText(pieces, s.mid(i + 1, close - i - 1));
            i = close;
        } else if (c == u'\\') {
            // The escaped character shows as written; a lone trailing backslash adds nothing.
            if (i + 1 < s.size()) addText(pieces, s.at(++i));
        } else if (c == u'_') {
            // Room as wide as the next character: a space.
            ++i;
            addText(pieces, QStringLiteral(" "));
        } else if (c == u'*') {
            ++i;  // fills the column's width: nothing of the number
        } else if (c == u'[') {
            const qsizetype close = s.indexOf(u']', i + 1);
            QString shown;
            if (close < 0 || !bracket(s.mid(i + 1, close - i - 1), shown)) return std::nullopt;
            addText(pieces, shown);
            i = close;
        } else if (c == u'%') {
            // Each "%" multiplies the value by 100 in showSection and is also shown as text where
            // it stands.
            ++out.percent;
            addText(pieces, QStringLiteral("%"));
        } else if (s.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            if (anyPlaceholder || out.general || out.point) return std::nullopt;
            out.general = true;
            pieces.push_back({kGeneral, {}});
            i += 6;
        } else if (isPlainLiteral(c)) {
            addText(pieces, c);
        } else {
            // Letters (scientific E, words), fractions, "@" in a number section.
            return std::nullopt;
        }
    }
    if (out.grouped) {
        // Grouping with text between the digits is a look the reader does not follow.
        int first = -1, last = -1;
        // `first` and `last` bound the run of integer placeholders; a text piece inside that run,
        // as in "#,##"-"0", refuses the section.
        for (int k = 0; k < int(out.integer.size()); ++k)
            if (!out.integer[size_t(k)].placeholder.isNull()) {
                if (first < 0) first = k;
                last = k;
            }
        for (int k = first; k <= last; ++k)
            if (out.integer[size_t(k)].placeholder.isNull()) return std::nullopt;
    }
    return out;
}

// A non-negative value as decimal digits: value = 0.digits × 10^point,
// from its 15 significant digits.
struct Decimal {
    // Significant digits without leading or trailing zeros; empty for 0.
    std::string digits;
    int point = 0;
};

// Reads FloatToStr's general text rather than the double's binary digits, so the digits are the
// ones the sheet shows: "123.45" gives digits 12345 with point 3, and "1.5E-7" gives digits 15
// with point -6.
Decimal decimalOf(double value) {
    Decimal d;
    if (value == 0) return d;
    const QString text = FloatToStr(value);  // "123.45", "1E+20", "1.5E-7"
    const qsizetype e = text.indexOf(u'E');
    const QString mantissa = e < 0 ? text : text.left(e);
    const int exponent = e < 0 ? 0 : text.mid(e + 1).toInt();
    const qsizetype dot = mantissa.indexOf(u'.');
    const QString whole = dot < 0 ? mantissa : mantissa.left(dot);
    const QString fraction = dot < 0 ? QString() : mantissa.mid(dot + 1);
    d.digits = (whole + fraction).toStdString();
    d.point = int(whole.size()) + exponent;
    // Leading zeros, as in "0.05" (digits 005, point 1), are stripped and the point moved down:
    // digits 5, point -1.
    const size_t zeros = d.digits.find_first_not_of('0');
    // All zeros is treated as the value 0.
    if (zeros == std::string::npos) return {};
    d.digits.erase(0, zeros);
    d.point -= int(zeros);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Rounded half away from zero to `decimals` places.
void roundTo(Decimal& d, int decimals) {
    // `keep` is how many digits stay: digits 12345, point 3 at 1 decimal give keep 4, and the
    // dropped 5 rounds up to 1235, that is 123.5.
    const int keep = d.point + decimals;
    if (keep >= int(d.digits.size())) return;
    // A value whose first digit lies past the rounding position becomes 0: 0.0004 (digits 4, point
    // -3) at 2 decimals gives keep -1.
    if (keep < 0) {
        d = {};
        return;
    }
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int k = keep - 1;
        while (k >= 0 && d.digits[size_t(k)] == '9') d.digits[size_t(k--)] = '0';
        if (k >= 0) ++d.digits[size_t(k)];
        else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
}

QString groupThousands(const QString& digits) {
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that starts a group of three counted from the right:
        // "1234567" becomes "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
        out += digits.at(i);
    }
    return out;
}

QString showSection(const Section& s, double value) {
    // A General section shows the value in general text where the word stood, with its literal
    // text around it.
    if (s.general) {
        QString out;
        for (const Piece& p : s.integer) out += p.placeholder.isNull() ? p.text : FloatToStr(value);
        return out;
    }
    int decimals = 0;
    for (const Piece& p : s.decimals)
        if (!p.placeholder.isNull()) ++decimals;
    Decimal d = decimalOf(value);
    // Each "%" moves the point two places right before rounding, so 0.125 under "0%" shows 13.
    d.point += 2 * s.percent;
    roundTo(d, decimals);
    QString whole, fraction;
    // `whole` is padded with zeros past the kept digits (digits 12 with point 4 give 1200); a
    // point of 0 or below leaves it empty.
    for (int k = 0; k < d.point; ++k) whole += k < int(d.digits.size()) ? QChar(d.digits[size_t(k)]) : u'0';
    // `fraction` reads the digits after the point, with zeros where the value has none: 0.05 at 2
    // decimals gives "05".
    for (int k = d.point; k < d.point + decimals; ++k)
        fraction += k >= 0 && k < int(d.digits.size()) ? QChar(d.digits[size_t(k)]) : u'0';

    // The integer digits fill the placeholders from the right; the leftmost
    // takes every digit left over.
    std::vector<QString> filled(s.integer.size());
    int placeholders = 0;
    for (const Piece& p : s.integer)
        if (!p.placeholder.isNull()) ++placeholders;
    // `left` counts the whole digits not yet placed, taken from the right end.
    qsizetype left = whole.size();
    int seen = 0;
    for (int k = int(s.integer.size()) - 1; k >= 0; --k) {
        const Piece& p = s.integer[size_t(k)];
        if (p.placeholder.isNull()) {
            filled[size_t(k)] = p.text;
            continue;
        }
        ++seen;
        // The leftmost placeholder takes every remaining digit, so 1234567 under "000" shows all
        // seven; with none left, "0" shows 0, "?" a space and "#" nothing.
        if (seen == placeholders) {
            filled[size_t(k)] = left > 0                ? whole.left(left)
                                : p.placeholder == u'0' ? QStringLiteral("0")
                                : p.placeholder == u'?' ? QStringLiteral(" ")
                                                        : QString();
            left = 0;
        } else if (left > 0) {
            filled[size_t(k)] = whole.at(--left);
        } else {
            // Placeholders beyond the value's digits pad: 123 under "000000" gives 000123.
            filled[size_t(k)] = p.placeholder == u'0'   ? QStringLiteral("0")
                                : p.placeholder == u'?' ? QStringLiteral(" ")
                                                        : QString();
        }
    }
    QString out;
    if (s.grouped) {
        // The placeholders stand together: group the digits they show.
        QString digits;
        bool inDigits = false, grouped = false;
        for (size_t k = 0; k < s.integer.size(); ++k) {
            if (!s.integer[k].placeholder.isNull()) {
                digits += filled[k];
                inDigits = true;
                continue;
            }
            if (inDigits && !grouped) {
                out += groupThousands(digits.trimmed());
                grouped = true;
            }
            out += filled[k];
        }
        if (!grouped) out += groupThousands(digits.trimmed());
    } else {
        for (const QString& f : filled) out += f;
        // With no placeholder at all, the whole digits are written after the section's text.
        if (placeholders == 0) out += whole;
    }

    if (s.point) {
        // Trailing zeros under "#" go, under "?" become spaces.
        QString shown = fraction;
        int k = int(s.decimals.size()) - 1;
        int digit = decimals - 1;
        for (; k >= 0 && digit >= 0; --k) {
            const Piece& p = s.decimals[size_t(k)];
            if (p.placeholder.isNull()) continue;
            if (shown.at(digit) != u'0' || p.placeholder == u'0') break;
            shown[digit] = p.placeholder == u'?' ? u' ' : QChar(u'\x01');
            --digit;
        }
        // The point is written even when every decimal was dropped: 2 under "#.#" shows "2.".
        out += u'.';
        int at = 0;
        for (const Piece& p : s.decimals) {
            if (p.placeholder.isNull()) {
                out += p.text;
            } else {
                const QChar c = shown.at(at++);
                if (c != QChar(u'\x01')) out += c;
            }
        }
    } else if (decimals == 0) {
        for (const Piece& p : s.decimals) out += p.text;
    }
    return out;
}

}  // namespace

// Only 0, 49 and the ids in the table become followed formats; any other id is Date when
// isBuiltinDateFormat says so, and Unknown otherwise, with a code naming the id for messages.
NumberFormat NumberFormat::builtin(int id) {
    static const std::pair<int, const char*> known[] = {
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {9, "0%"},
        {10, "0.00%"},
        {37, "#,##0 ;(#,##0)"},
        {38, "#,##0 ;[Red](#,##0)"},
        {39, "#,##0.00;(#,##0.00)"},
        {40, "#,##0.00;[Red](#,##0.00)"},
    };
    // A default NumberFormat is General with an empty code.
    if (id == 0) return {};
    if (id == 49) return ofCode(QStringLiteral("@"));
    for (const auto& [builtinId, code] : known)
        if (builtinId == id) return ofCode(QString::fromLatin1(code));
    NumberFormat f;
    f.code_ = QStringLiteral("内置格式 %1").arg(id);
    f.kind_ = isBuiltinDateFormat(id) ? Kind::Date : Kind::Unknown;
    return f;
}

NumberFormat NumberFormat::ofCode(const QString& code) {
    NumberFormat f;
    f.code_ = code;
    const QString trimmed = code.trimmed();
    // "G/通用格式" is General as Chinese spreadsheet programs write it.
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || trimmed == u"@" ||
        trimmed == QStringLiteral("G/通用格式"))
        return f;
    // Date codes are tested before any section is parsed, since their letters would make a section
    // Unknown.
    if (isDateFormatCode(code)) {
        f.kind_ = Kind::Date;
        return f;
    }
    std::vector<QString> sections = splitSections(code);
    // A fourth section shows text cells; numbers never use it.
    if (sections.size() == 4) sections.pop_back();
    f.kind_ = Kind::Unknown;
    // More than three sections, or an empty split caused by an unclosed quote or bracket, gives
    // Unknown.
    if (sections.empty() || sections.size() > 3) return f;
    for (const QString& s : sections) {
        const std::optional<Section> parsed = parseSection(s);
        if (!parsed) {
            // Cleared on failure, so an Unknown format never keeps part of its sections.
            f.sections_.clear();
            return f;
        }
        f.sections_.push_back(*parsed);
    }
    f.kind_ = Kind::Pattern;
    return f;
}

QString NumberFormat::show(double value) const {
    // Non-Pattern kinds, infinity and NaN fall back to general text.
    if (kind_ != Kind::Pattern || sections_.empty() || !std::isfinite(value)) return FloatToStr(value);
    // The negative section gets the value without its sign and shows any sign or brackets itself:
    // -5 under "0;(0)" shows (5).
    if (value < 0 && sections_.size() >= 2) return showSection(sections_[1], -value);
    // A third section is used only for exactly 0.
    if (value == 0 && sections_.size() >= 3) return showSection(sections_[2], 0);
    const QString shown = showSection(sections_[0], std::fabs(value));
    // With a single section, a minus is put in front: -5 under "0.0" shows -5.0.
    return value < 0 ? "-" + shown : shown;
}

}  // namespace sheet
