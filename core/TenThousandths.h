#pragma once
// A total held the way a currency total is: each value rounded to four
// decimals and then added exactly, so long columns of decimal fractions do
// not drift, and a sum worked out while reading rows equals one worked out
// from the rows later, or kept by the store as rows are written.
#include <cmath>

namespace tenthousandths {

// Values below this are rounded as SQL rounds them, and only these does the
// store count into the sums it keeps.
inline constexpr double kRoundedBelow = 4e11;

// A value as a whole count of ten-thousandths in a long double: no figure a
// number column can hold overflows it, and counts up to 2^64 add exactly.
// Not finite: nothing. Halves go away from zero (四舍五入), by SQL's own
// arithmetic step by step (the product in double, a half added, the
// fraction cut off), so that the store working out the same value gets the
// same count. No rounding function below the bound: nearbyint saves and
// restores the whole floating point environment on every call, which at a
// million lines cost several hundred milliseconds per sum.
inline long double of(double value) {
    if (!std::isfinite(value)) return 0;
    if (std::fabs(value) >= kRoundedBelow) return std::rint(static_cast<long double>(value) * 10000.0L);
    const double scaled = value * 10000.0;
    return static_cast<long double>(static_cast<long long>(scaled + (scaled < 0 ? -0.5 : 0.5)));
}

}  // namespace tenthousandths
