#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest picture that the sequence parameter sets among the first length bytes of an Annex B
// buffer ask a decoder to make: their coded size, and the pixels they cost it
// (H264NalUnit::decodedPixels). All zero without one. Only the parameter sets are parsed, so a
// unit costs one scan for start codes; whoever holds a decoder to a pixel budget charges this
// before the decoder sees the unit.
struct H264DeclaredPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t pixels = 0;

    // Throws H264ParseError naming the byte of a set that cannot be read, whose size is then
    // unknown.
    static H264DeclaredPicture largestIn(const std::vector<std::uint8_t>& data, std::size_t length);
};
