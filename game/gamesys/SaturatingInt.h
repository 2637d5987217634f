// Integer sums and products held at the int range: counts a map, a definition or a script gives
// (ammunition, armour, times) stay at the end of the range instead of wrapping round.
#pragma once

#include <climits>
#include <cstdint>

namespace vxSaturatingInt {

inline int Clamp(int64_t value) {
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
}

inline int Add(int a, int b) { return Clamp(static_cast<int64_t>(a) + b); }

inline int Sub(int a, int b) { return Clamp(static_cast<int64_t>(a) - b); }

inline int Mul(int a, int b) { return Clamp(static_cast<int64_t>(a) * b); }

}  // namespace vxSaturatingInt
