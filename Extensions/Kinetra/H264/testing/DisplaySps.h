#pragma once

#include "Extensions/Kinetra/H264/testing/BitWriter.h"

#include <cstdint>
#include <vector>

namespace H264Testing {

// A display's SPS alone as x264 writes it with its default preset: High profile, 8-bit 4:2:0,
// four references and two pictures reordered (the VUI's bitstream restriction), cropped to the
// display's height.
inline std::vector<std::uint8_t> displaySps(std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t heightInMbs = (height + 15) / 16;
    BitWriter w;
    w.bits(100, 8).zeros(8).bits(51, 8).ue(0).ue(1).ue(0).ue(0).bit(false).bit(false);
    w.ue(0).ue(0).ue(2).ue(4).bit(false).ue((width + 15) / 16 - 1).ue(heightInMbs - 1).bit(true).bit(true);
    const std::uint32_t cropBottom = (heightInMbs * 16 - height) / 2;
    w.bit(cropBottom != 0);
    if (cropBottom != 0)
        w.ue(0).ue(0).ue(0).ue(cropBottom);
    w.bit(true).bit(false).bit(false).bit(false).bit(false).bit(false).bit(false).bit(false).bit(false);
    w.bit(true).bit(true).ue(0).ue(0).ue(15).ue(15).ue(2).ue(4);
    return w.unit(3, 7);
}

} // namespace H264Testing
