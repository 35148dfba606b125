#pragma once

#include <cstdint>
#include <string>

// The largest remote desktop the receiver takes from a sender. A side is bounded by the scene its
// compositor can draw (utilities/Rendering's SingleOutputCompositor), which refuses what no
// layout of displays has (65536 x 65536, a side of 2147483647). The area is bounded by what
// showing a desktop costs: the receiver holds about 60 bytes a pixel of the desktop (the primary
// surface, the compositor's scene and its textures, the display window's buffers; a little more
// once pictures arrive), so 16384 x 8192 would take about 8 GB and 16384 x 4096, the limit, about
// 4 GB. The limit holds two 7680 x 4320 displays side by side or one above the other, three
// 5120 x 2880 in a row and six 3840 x 2160 three by two; four 7680 x 4320 displays are refused.
// Any thread.
namespace Receiver {

class DesktopSizeLimit {
public:
    static constexpr std::int64_t kMaxSide = 32768;
    static constexpr std::int64_t kMaxPixels = std::int64_t{16384} * 4096;
    // The memory the receiver holds per pixel of a desktop it shows, rounded up: what the refusal
    // tells.
    static constexpr std::int64_t kBytesPerPixel = 64;

    // Empty when a desktop of width x height is within the limit (or not a size at all, which
    // the callers refuse on their own); otherwise why it is refused, naming the size and the limit.
    static std::string refusal(std::int64_t width, std::int64_t height);
};

} // namespace Receiver
