#pragma once

#include <cstdint>
#include <vector>

// The vector kernels of the RERUZ decoder's DCT cells. Each kernel has a portable scalar form, the
// reference every other form must match bit for bit, and vector forms for the processors that
// have them (one source per instruction set; the build picks the sources for its processor). The
// vector forms work in 32-bit lanes, so they are exact only within the bounds stated below; the
// decoder checks the bounds per cell and takes the scalar form outside them.
namespace ReruzKernels {

// The absolute values of a cell's 64 coefficients add up to at most this for the vector inverse
// transform: every intermediate value then stays below 2^30 (the butterfly's largest weight is
// 5.03 per pass, plus rounding) and the samples below 2^29.
constexpr int64_t kVectorCoefficientSum = int64_t(1) << 24;
// The largest sample magnitude the vector colour transform takes.
constexpr int64_t kVectorSampleLimit = int64_t(1) << 29;

// The fixed-point inverse transform, in place on 64 values in raster order (rows, then columns).
void inverseDctScalar(int64_t* values);
using InverseDct = void (*)(int32_t* values);

// The colour transform of a full cell: 64 samples of the green, red-difference and blue-difference
// components (16.16 fixed point) to 64 pixels, red in bits 16-23, green 8-15, blue 0-7.
uint32_t colorScalar(int64_t g, int64_t rc, int64_t bc);
using Color = void (*)(const int32_t* g, const int32_t* rc, const int32_t* bc, uint32_t* pixels);

template <typename Fn> struct Variant {
    const char* name;
    Fn fn;
};

// Every vector form this processor runs, best first; empty where there is none. Chosen once.
const std::vector<Variant<InverseDct>>& inverseDctVariants();
const std::vector<Variant<Color>>& colorVariants();

// The best vector form, or null.
InverseDct inverseDct();
Color color();

} // namespace ReruzKernels
