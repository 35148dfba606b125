/*
 * Checks a rectangle against the line step before an encoder computes addresses from it, and logs
 * the first field that fails.
 */
#include "IEncoder.h"

#include "utilities/Log/LogStream.h"

namespace Encoders {

bool IEncoder::validRectangle(const char* where, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, std::int32_t stride)
{
    // Stays null while each check passes. The right edge is summed in 64 bits so it cannot wrap: x
    // 10 with width 100 passes at stride 110 and fails at 109.
    const char* field = nullptr;
    if (x < 0)
        field = "x";
    else if (y < 0)
        field = "y";
    else if (width <= 0 || std::int64_t(x) + width > stride)
        field = "width";
    else if (height <= 0)
        field = "height";
    if (field == nullptr)
        return true;
    LOG_ERROR(where << " - rectangle (" << x << ", " << y << ", " << width << " x " << height << ") refused: its "
                    << field << " does not fit lines of " << stride << " pixels");
    return false;
}

} // namespace Encoders
