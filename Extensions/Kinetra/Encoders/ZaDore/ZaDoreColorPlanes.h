#pragma once

// The colour transform of the ZaDore encoder: an 8x8 block of 0xRRGGBB pixels (row r at
// pixels + r * pitch, the top byte ignored) to its luma, blue- and red-difference planes of 64
// samples. The scalar form is the reference; the vector forms match it bit for bit on every input.
#include "video/ZaDore/ZaDoreKernels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZaDoreEncoderKernels {

using ColorPlanes = void (*)(const uint32_t* pixels, ptrdiff_t pitch, int16_t* y, int16_t* cb, int16_t* cr);
void colorPlanesScalar(const uint32_t* pixels, ptrdiff_t pitch, int16_t* y, int16_t* cb, int16_t* cr);
#if defined(__x86_64__) || defined(_M_X64)
void colorPlanesSse2(const uint32_t* pixels, ptrdiff_t pitch, int16_t* y, int16_t* cb, int16_t* cr);
void colorPlanesAvx2(const uint32_t* pixels, ptrdiff_t pitch, int16_t* y, int16_t* cb, int16_t* cr);
#endif

// Every form this processor runs, best first; the best chosen once.
const std::vector<ZaDoreKernels::Variant<ColorPlanes>>& colorPlanesVariants();
ColorPlanes colorPlanes();

} // namespace ZaDoreEncoderKernels
