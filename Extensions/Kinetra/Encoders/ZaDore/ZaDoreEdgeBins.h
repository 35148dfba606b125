#pragma once

// The edge strengths of the encoder's boost test: for each pair of neighbouring luma samples of a
// block, (|a - b| + 2) >> 2 capped at 255; the 56 horizontal pairs row by row, then the 56 vertical
// ones. Returns the largest. The scalar form is the reference; the vector forms match it bit for
// bit on every input.
#include "video/ZaDore/ZaDoreKernels.h"

#include <cstdint>
#include <vector>

namespace ZaDoreEncoderKernels {

constexpr int kEdgeCount = 112;

// bins has room for kEdgeCount + 1 entries (the vector forms store a row's eighth entry early).
using EdgeBins = int (*)(const int16_t* plane, uint8_t* bins);
int edgeBinsScalar(const int16_t* plane, uint8_t* bins);
#if defined(__x86_64__) || defined(_M_X64)
// Differences in 16-bit lanes: blocks with a sample beyond kVectorSampleLimit take the scalar form.
int edgeBinsSse2(const int16_t* plane, uint8_t* bins);
#endif

// Every form this processor runs, best first; the best chosen once.
const std::vector<ZaDoreKernels::Variant<EdgeBins>>& edgeBinsVariants();
EdgeBins edgeBins();

} // namespace ZaDoreEncoderKernels
