// The SSE2 form of the RERUZ forward transform: four 32-bit lanes, a cell as two halves of 4 columns.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernelsX86.h"
#include "video/RERUZ/ReruzLanesSse2.h"

#include <emmintrin.h>

namespace {

using ReruzLanes::Halves;
using ReruzLanes::multiply;
using ReruzLanes::transpose;

// One 8-point pass over eight registers, each lane an independent line.
inline void forward_pass(__m128i* d)
{
    // The sums and differences take in all eight inputs before the first store to d, which is what
    // lets the pass overwrite its own input.
    const __m128i tmp0 = _mm_add_epi32(d[0], d[7]), tmp7 = _mm_sub_epi32(d[0], d[7]);
    const __m128i tmp1 = _mm_add_epi32(d[1], d[6]), tmp6 = _mm_sub_epi32(d[1], d[6]);
    const __m128i tmp2 = _mm_add_epi32(d[2], d[5]), tmp5 = _mm_sub_epi32(d[2], d[5]);
    const __m128i tmp3 = _mm_add_epi32(d[3], d[4]), tmp4 = _mm_sub_epi32(d[3], d[4]);
    const __m128i tmp10 = _mm_add_epi32(tmp0, tmp3), tmp13 = _mm_sub_epi32(tmp0, tmp3);
    const __m128i tmp11 = _mm_add_epi32(tmp1, tmp2), tmp12 = _mm_sub_epi32(tmp1, tmp2);
    d[0] = _mm_add_epi32(tmp10, tmp11);
    d[4] = _mm_sub_epi32(tmp10, tmp11);
    const __m128i z1 = multiply(_mm_add_epi32(tmp12, tmp13), 2896);
    d[2] = _mm_add_epi32(tmp13, z1);
    d[6] = _mm_sub_epi32(tmp13, z1);
    const __m128i odd10 = _mm_add_epi32(tmp4, tmp5), odd11 = _mm_add_epi32(tmp5, tmp6);
    const __m128i odd12 = _mm_add_epi32(tmp6, tmp7);
    const __m128i z5 = multiply(_mm_sub_epi32(odd10, odd12), 1567);
    const __m128i z2 = _mm_add_epi32(multiply(odd10, 2217), z5);
    const __m128i z4 = _mm_add_epi32(multiply(odd12, 5352), z5);
    const __m128i z3 = multiply(odd11, 2896);
    const __m128i z11 = _mm_add_epi32(tmp7, z3), z13 = _mm_sub_epi32(tmp7, z3);
    d[5] = _mm_add_epi32(z13, z2);
    d[3] = _mm_sub_epi32(z13, z2);
    d[1] = _mm_add_epi32(z11, z4);
    d[7] = _mm_sub_epi32(z11, z4);
}

} // namespace

namespace ReruzEncoderKernels {

// Transforms 64 values in raster order in place; the unaligned loads and stores put no alignment
// demand on the caller. Lanes wrap at 32 bits, so the input range matters: a flat cell of 40 << 16
// grows to 2560 << 16 and fits, while one of 512 << 16 would reach 2^31.
void forwardDctSse2(int32_t* values)
{
    Halves m;
    for (int r = 0; r < 8; ++r) {
        // Register r of each half holds one row: for r = 2, left takes values[16..19] and right
        // takes values[20..23].
        m.left[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * r));
        m.right[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * r + 4));
    }
    // Lanes are columns for the column pass, then rows for the row pass.
    forward_pass(m.left);
    forward_pass(m.right);
    // The pass only combines whole registers, never lanes within one, so rows must become lanes
    // before it can run along them.
    Halves t = transpose(m);
    forward_pass(t.left);
    forward_pass(t.right);
    // Back to raster order; otherwise the coefficient of row 1, column 0 would be stored at
    // values[1] instead of values[8].
    m = transpose(t);
    for (int r = 0; r < 8; ++r) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 8 * r), m.left[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 8 * r + 4), m.right[r]);
    }
}

} // namespace ReruzEncoderKernels
