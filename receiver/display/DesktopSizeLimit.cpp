#include "receiver/display/DesktopSizeLimit.h"

#include "platform/SystemInfo/SystemDescription.h"

#include <algorithm>

namespace Receiver {

namespace {

std::string mebibytes(std::int64_t pixels)
{
    return std::to_string(pixels * DesktopSizeLimit::kBytesPerPixel / (std::int64_t{1} << 20)) + " MiB";
}

} // namespace

std::int64_t DesktopSizeLimit::maxPixels(std::uint64_t memoryBytes)
{
    if (memoryBytes == 0) {
        return kMaxPixels;
    }
    const std::uint64_t affordable = memoryBytes / 2 / kBytesPerPixel;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(affordable, kMaxPixels));
}

std::string DesktopSizeLimit::refusal(std::int64_t width, std::int64_t height)
{
    return refusal(width, height, Platform::physicalMemoryBytes());
}

std::string DesktopSizeLimit::refusal(std::int64_t width, std::int64_t height, std::uint64_t memoryBytes)
{
    if (width <= 0 || height <= 0) {
        return std::string();
    }
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > kMaxSide || height > kMaxSide) {
        return "a desktop of " + size + " exceeds the largest side of " + std::to_string(kMaxSide);
    }
    const std::int64_t limit = maxPixels(memoryBytes);
    if (width * height > limit) {
        std::string reason = "a desktop of " + size + " (" + std::to_string(width * height) + " pixels, about " +
                             mebibytes(width * height) + " to show) exceeds the limit of " + std::to_string(limit) +
                             " pixels (" + mebibytes(limit);
        if (limit < kMaxPixels) {
            reason += ", half of this machine's memory";
        }
        return reason + ")";
    }
    return std::string();
}

} // namespace Receiver
