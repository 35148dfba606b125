#pragma once

#include <cstdint>
#include <string>

// The largest remote desktop the receiver takes from a sender. A side is bounded by the scene its
// compositor can draw (utilities/Rendering's SingleOutputCompositor), which refuses what no
// layout of displays has (65536 x 65536, a side of 2147483647). The area is bounded by what
// showing a desktop costs: the receiver holds about 60 bytes a pixel of the desktop (the primary
// surface, the compositor's scene and its textures, the display window's buffers; a little more
// once pictures arrive), so 16384 x 8192, four 7680 x 4320 displays, takes about 8 GB. A desktop
// may cost at most half of the machine's memory, and never more than 16384 x 8192 pixels: a
// machine of 16 GB or more takes every real layout of displays, one of 8 GB takes 16384 x 4096
// (two 7680 x 4320 displays side by side or one above the other). Any thread.
namespace Receiver {

class DesktopSizeLimit {
public:
    static constexpr std::int64_t kMaxSide = 32768;
    // The largest desktop taken on any machine: every real layout of displays.
    static constexpr std::int64_t kMaxPixels = std::int64_t{16384} * 8192;
    // The memory the receiver holds per pixel of a desktop it shows, rounded up: what the limit
    // and the refusal count.
    static constexpr std::int64_t kBytesPerPixel = 64;

    // Empty when a desktop of width x height is within the limit on this machine (or not a size
    // at all, which the callers refuse on their own); otherwise why it is refused, naming the size
    // and the limit.
    static std::string refusal(std::int64_t width, std::int64_t height);
    // The same for a machine of memoryBytes of physical memory (0: not known, which bounds by
    // kMaxPixels alone).
    static std::string refusal(std::int64_t width, std::int64_t height, std::uint64_t memoryBytes);
    // The most pixels a desktop may have on a machine of memoryBytes (0: not known).
    static std::int64_t maxPixels(std::uint64_t memoryBytes);
};

} // namespace Receiver
