#include "SenderWireValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SenderWireValues {

std::uint8_t quality(int requested)
{
    return static_cast<std::uint8_t>(std::clamp(requested, 0, kMaxQuality));
}

std::optional<std::uint16_t> rate(float requested)
{
    if (std::isnan(requested))
        return std::nullopt;
    // Compared as floats before any conversion: a float beyond the integer range has no defined
    // conversion to an integer.
    if (requested < static_cast<float>(kMinRate))
        return kMinRate;
    if (requested >= static_cast<float>(kMaxRate))
        return kMaxRate;
    return static_cast<std::uint16_t>(std::trunc(requested));
}

std::int16_t coordinate(int value)
{
    return static_cast<std::int16_t>(
        std::clamp<int>(value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

} // namespace SenderWireValues
