#include "core/ExactFigure.h"

#include "core/Errors.h"
#include "core/NumberText.h"

#include <cmath>

bool AmountHeldExactly(long double value) { return std::isfinite(value) && std::fabs(value) < kFigureBound; }

bool FigureHeldExactly(long double value) {
    if (!AmountHeldExactly(value)) return false;
    // The general number text carries 15 significant digits: a figure that
    // reads back from it unchanged had no more.
    long double back = 0;
    return TryTextToFloat(FloatToStr(value), back) && back == value;
}

QString FigureBeyondBooks(const QString& what) {
    return what + QStringLiteral("超出账本能精确记下的范围（最多 15 位有效数字）");
}

void CheckEnteredFigure(const QString& what, QStringView text) {
    long double value = 0;
    if (TryTextToFloat(text, value) && !FigureHeldExactly(value)) throw EConvertError(FigureBeyondBooks(what));
}

void CheckAmount(const QString& what, long double value) {
    if (!AmountHeldExactly(value)) throw EConvertError(FigureBeyondBooks(what));
}
