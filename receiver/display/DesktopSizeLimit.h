#pragma once

#include <cstdint>
#include <string>

// The largest remote desktop the receiver takes from a sender: the size of the scene its
// compositor can draw (utilities/Rendering's SingleOutputCompositor), which holds every real
// layout (four 7680 x 4320 displays two by two, 15360 x 8640, or in a row, 30720 x 4320; eight
// 4096 x 2304 displays) and refuses what no layout of displays has (65536 x 65536, a side of
// 2147483647). The primary surface of a desktop at the limit holds 512 MiB. Any thread.
namespace Receiver {

class DesktopSizeLimit {
public:
    static constexpr std::int64_t kMaxSide = 32768;
    static constexpr std::int64_t kMaxPixels = std::int64_t{16384} * 8192;

    // Empty when a desktop of width x height is within the limit (or not a size at all, which
    // the callers refuse on their own); otherwise why it is refused, naming the size and the limit.
    static std::string refusal(std::int64_t width, std::int64_t height);
};

} // namespace Receiver
