#pragma once

#include "Extensions/Kinetra/H264/testing/BitWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace H264Testing {

// A sequence parameter set of 19 bytes (behind a four-byte start code) whose two readings differ by
// the emulation prevention byte it carries. With the byte dropped (the budget's reader, and
// libavcodec's first try) it is a 16x32 picture whose VUI runs past the set's end, which libavcodec
// refuses; libavcodec then reads it again with the byte kept as data, and so it is the 8K set of
// x264's ultrafast preset in picture order type 1 (every picture a reference, counted 3 and 4
// apart): the 03 falls inside a 24-zero Exp-Golomb code of offset_for_non_ref_pic, which no
// reference picture uses.
inline std::vector<std::uint8_t> twoReadingSet()
{
    BitWriter set;
    set.bits(66, 8).bits(0xC0, 8).bits(60, 8).ue(0).ue(0).ue(1).bit(true);
    // 30 bits so far: 24 zeros reach through two zero bytes into the third byte's first six bits,
    // whose last two are then 1 1: the bytes 00 00 03.
    set.zeros(24).bit(true).bits(0xE08093, 24);
    set.se(1).ue(2).se(3).se(4).ue(1).bit(false).ue(479).ue(269).bit(true).bit(true).bit(false).bit(false);
    return set.unescapedUnit(3, 7, true);
}

// The stream with every sequence parameter set replaced by set.
inline std::vector<std::uint8_t> withSet(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& set)
{
    std::vector<std::size_t> codes;
    for (std::size_t at = 0; at + 3 < stream.size(); ++at) {
        if (stream[at] == 0 && stream[at + 1] == 0 && stream[at + 2] == 1)
            codes.push_back(at);
    }
    std::vector<std::uint8_t> out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(codes.front()));
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::size_t end = i + 1 < codes.size() ? codes[i + 1] : stream.size();
        if ((stream[codes[i] + 3] & 0x1F) == 7)
            out.insert(out.end(), set.begin(), set.end());
        else
            out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(codes[i]),
                       stream.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return out;
}

} // namespace H264Testing
