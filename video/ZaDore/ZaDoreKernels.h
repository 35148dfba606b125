#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The vector kernels of the ZaDore decoder's DCT blocks. Each kernel has a portable scalar form,
// the reference every other form matches bit for bit on any input (the format's arithmetic is in
// wrapping 16-bit lanes), and vector forms for the processors that have them (one source per
// instruction set; the build picks the sources for its processor).
namespace ZaDoreKernels {

// The 8x8 integer inverse transform: coefficients 8 * u + v in, samples 8 * y + x out.
using InverseTransform = void (*)(const int16_t* coefficients, int16_t* samples);
void inverseTransformScalar(const int16_t* coefficients, int16_t* samples);

// The colour transform of one block: 64 luma, blue- and red-difference samples to an 8x8 block of
// pixels at out, row r at out + r * pitch; red in bits 16-23, green 8-15, blue 0-7, the top byte 0.
using Color = void (*)(const int16_t* y, const int16_t* cb, const int16_t* cr, uint32_t* out, ptrdiff_t pitch);
void colorScalar(const int16_t* y, const int16_t* cb, const int16_t* cr, uint32_t* out, ptrdiff_t pitch);

template <typename Fn> struct Variant {
    const char* name;
    Fn fn;
};

// Every vector form this processor runs, best first; empty where there is none.
const std::vector<Variant<InverseTransform>>& inverseTransformVariants();
const std::vector<Variant<Color>>& colorVariants();

// The best form for this processor, the scalar one where there is no other. Chosen once.
InverseTransform inverseTransform();
Color color();

} // namespace ZaDoreKernels
