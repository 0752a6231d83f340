#pragma once
// How a workbook shows a number cell, so that a code such as 000123 (the
// number 123 under the format "000000") comes in as the sheet shows it. The
// reader follows general, text ("@"), dates and the digit patterns shops
// use (zero padding, decimals, thousands, percent, quoted text around them);
// any other format is said to be unknown, never guessed.
#include <QString>

#include <vector>

namespace sheet {

class NumberFormat {
public:
    enum class Kind {
        General,  // general number text; "@" shows a number the same way
        Date,     // a date or time
        Pattern,  // digit placeholders this reader follows
        Unknown,  // a format whose look the reader cannot tell
    };

    NumberFormat() = default;
    // One of Excel's built-in formats, by its id (0 is General).
    static NumberFormat builtin(int id);
    // A workbook's own format code ("000000", "#,##0.00_ ", "[Red]0;-0").
    static NumberFormat ofCode(const QString& code);

    Kind kind() const { return kind_; }
    // As the workbook writes it, or "内置格式 N" for a built-in one.
    const QString& code() const { return code_; }

    // The text the sheet shows for `value` (kind Pattern; the others leave
    // it to the caller). Worked from the value's 15 significant digits, as
    // spreadsheet programs show numbers, rounding halves away from zero.
    QString show(double value) const;

    struct Piece;
    struct Section {
        std::vector<Piece> integer;   // before the decimal point
        std::vector<Piece> decimals;  // after it
        bool point = false;
        bool grouped = false;  // thousands separated by ","
        int percent = 0;       // each "%" shows the number times 100
        bool general = false;  // "General" stands where the number goes
    };

private:
    Kind kind_ = Kind::General;
    QString code_;
    std::vector<Section> sections_;  // positive, negative, zero
};

// One element of a section: a digit placeholder ('0', '#', '?') or a text
// shown as it is.
struct NumberFormat::Piece {
    QChar placeholder;  // null for text
    QString text;
};

}  // namespace sheet
