#pragma once

#include <cstdint>
#include <vector>

namespace MediaStream {
namespace Testing {

// A planar 8-bit 4:2:0 picture with tight planes: Y (w × h), then Cb and Cr (w/2 × h/2 each).
struct Yuv420Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// H.264 units made by ffmpeg's libx264 encoder at test time: one Annex B unit per picture of a
// moving pattern, a key frame every `gop` pictures, no B frames, parameter sets in band.
std::vector<std::vector<std::uint8_t>> encodeH264(int width, int height, int frames, int gop, int seed = 0);

// ffmpeg's own decode of a sequence of units, one picture per unit (the reference for the graph).
std::vector<Yuv420Picture> decodeH264(const std::vector<std::vector<std::uint8_t>>& units);

// The BGRA picture (alpha 0) of pictures of one size placed side by side, left to right, each
// converted by libyuv (the reference for the graph's conversion).
std::vector<std::uint8_t> sideBySideBgra(const std::vector<const Yuv420Picture*>& pictures);

// A unit of a sliced stream: the slice's bytes followed by its 32-byte trailer.
std::vector<std::uint8_t> withTrailer(const std::vector<std::uint8_t>& unit, std::int32_t x, std::int32_t y,
                                      std::uint32_t width, std::uint32_t height, std::uint32_t index,
                                      std::uint32_t frameNumber);

} // namespace Testing
} // namespace MediaStream
