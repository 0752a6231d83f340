#pragma once
// A total held the way a currency total is: each value rounded to four
// decimals and then added exactly, so long columns of decimal fractions do
// not drift, and a sum worked out while reading rows equals one worked out
// from the rows later, or kept by the store as rows are written.
#include <cmath>

namespace tenthousandths {

// Values below this round to a whole count; above it, ten thousand times
// the value has no fraction left to round. The store's kept sums round
// with the same arithmetic in SQL.
inline constexpr double kRoundedBelow = 4e11;

// A value as a whole count of ten-thousandths in a long double: no figure a
// number column can hold overflows it, and counts up to 2^64 add exactly.
// Not finite: nothing. Halves go away from zero (四舍五入). The arithmetic
// is SQL's own, step by step: the product in double, a half added, the
// fraction cut off, so that SQLite working out the same value gets the
// same count. No rounding function: nearbyint saves and restores the whole
// floating point environment on every call, which at a million lines cost
// several hundred milliseconds per sum.
inline long double of(double value) {
    if (!std::isfinite(value)) return 0;
    const double scaled = value * 10000.0;
    if (std::fabs(value) >= kRoundedBelow) return scaled;
    return static_cast<long double>(static_cast<long long>(scaled + (scaled < 0 ? -0.5 : 0.5)));
}

}  // namespace tenthousandths
