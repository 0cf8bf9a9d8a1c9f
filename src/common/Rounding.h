#pragma once
// Rounding helpers. "Round" in this program means to the nearest integer with
// halves going to the even neighbour, which is what nearbyint does in the
// default rounding mode (the program never changes it).

#include <cmath>
#include <cstdint>
#include <limits>

namespace mixalys {

inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Round half to even into an integer, saturating at the type's limits; a NaN
// gives 0 so that a degenerate value can never become undefined behaviour.
template <class Int = std::int64_t>
inline Int RoundToInt(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(r);
}

// The one place where a value computed in double is rounded to a 32-bit float.
inline float ToSingle(double v) { return static_cast<float>(v); }

}  // namespace mixalys
