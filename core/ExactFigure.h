#pragma once
// What a figure may be: the books keep numbers as 15-significant-digit text
// in a double, so a price, quantity or amount past that would be stored as
// something other than what the cashier typed or the sheet showed. Every
// place a figure enters (sale, correction, product entry, import) refuses
// such a figure before anything is written.
#include <QString>
#include <QStringView>

// Figures at or past this size lose their last digits in the books.
inline constexpr long double kFigureBound = 1e15L;

// An amount worked out from other figures (quantity × price, a stock's
// value): finite and below the bound. Its decimals may be many; they are
// rounded when written, as every amount always was.
bool AmountHeldExactly(long double value);

// A figure as typed: finite, below the bound and with at most 15 significant
// digits, so the text the books write gives back the same number.
bool FigureHeldExactly(long double value);

// The refusal for a figure named `what` ("销售数量", "进货金额"):
// "<what>超出账本能精确记下的范围（最多 15 位有效数字）".
QString FigureBeyondBooks(const QString& what);

// Throws EConvertError with FigureBeyondBooks(what) unless the typed text's
// number is held exactly. A text that is no number is left to the number
// reading rule's own error.
void CheckEnteredFigure(const QString& what, QStringView text);

// Throws EConvertError with FigureBeyondBooks(what) unless the amount is held.
void CheckAmount(const QString& what, long double value);
