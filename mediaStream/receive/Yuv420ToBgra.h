#pragma once

#include <cstdint>

namespace MediaStream {

// Planar 8-bit YCbCr 4:2:0 (BT.601, video range) to B, G, R, A bytes with a constant alpha, in
// one pass for the alphas 0 and 255. Chroma has
// (w + 1) / 2 samples a row and (h + 1) / 2 rows. False, with nothing written, for a null plane,
// a size below 1 or a step too small for a row; false also when the conversion itself refuses.
bool convertYuv420ToBgra(const std::uint8_t* y, int yStep, const std::uint8_t* cb, int cbStep, const std::uint8_t* cr,
                         int crStep, std::uint8_t* bgra, int bgraStep, int width, int height, std::uint8_t alpha);

} // namespace MediaStream
