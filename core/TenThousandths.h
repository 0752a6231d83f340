#pragma once
// A total held the way a currency total is: each value rounded to four
// decimals and then added exactly, so long columns of decimal fractions do
// not drift, and a sum worked out while reading rows equals one worked out
// from the rows later.
#include <cmath>

namespace tenthousandths {

// A value as a whole count of ten-thousandths in a long double: no figure a
// number column can hold overflows it, and counts up to 2^64 add exactly.
// Not finite: nothing. To nearest, ties to even, as the program never
// changes the rounding mode. rint, not nearbyint: nearbyint saves and
// restores the whole floating point environment on every call, which at a
// million lines cost several hundred milliseconds per sum.
inline long double of(double value) {
    if (!std::isfinite(value)) return 0;
    return std::rint(static_cast<long double>(value) * 10000.0L);
}

}  // namespace tenthousandths
