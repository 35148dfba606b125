#include "receiver/display/DesktopSizeLimit.h"

namespace Receiver {

std::string DesktopSizeLimit::refusal(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0) {
        return std::string();
    }
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > kMaxSide || height > kMaxSide) {
        return "a desktop of " + size + " exceeds the largest side of " + std::to_string(kMaxSide);
    }
    if (width * height > kMaxPixels) {
        const auto mebibytes = [](std::int64_t pixels) {
            return std::to_string(pixels * kBytesPerPixel / (std::int64_t{1} << 20)) + " MiB";
        };
        return "a desktop of " + size + " (" + std::to_string(width * height) + " pixels, about " +
               mebibytes(width * height) + " to show) exceeds the limit of " + std::to_string(kMaxPixels) +
               " pixels (" + mebibytes(kMaxPixels) + ")";
    }
    return std::string();
}

} // namespace Receiver
