#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

namespace OrvDisplayInt {

// A sum of display coordinates, taken in 64 bits so that it cannot overflow, brought back to an
// int at the nearest end of the range rather than wrapped.
inline int saturate(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace OrvDisplayInt
