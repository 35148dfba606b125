#pragma once

#include "utilities/Exception.h"

#include <cstdint>
#include <limits>
#include <string>

// Checked narrowing of integers that a peer supplied. A value that does not fit is rejected with
// an exception naming the field and the limit, never wrapped: a wrapped coordinate or enumerator
// would silently address something else.
namespace LegacyProtocol {

class RangeException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

// Throws RangeException "<field> <value> is outside <min>..<max>".
[[noreturn]] void throwOutOfRange(const char* field, std::int64_t value, std::int64_t minimum, std::int64_t maximum);

inline std::int64_t checkRange(const char* field, std::int64_t value, std::int64_t minimum, std::int64_t maximum)
{
    if (value < minimum || value > maximum) {
        throwOutOfRange(field, value, minimum, maximum);
    }
    return value;
}

// To a 16-bit signed value, as the image and copy callbacks carry coordinates and sizes.
inline std::int16_t narrowToShort(const char* field, std::int64_t value)
{
    return static_cast<std::int16_t>(
        checkRange(field, value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

} // namespace LegacyProtocol
