// The AVX2 forms of the RERUZ cell kernels: eight 32-bit lanes, one register a line of a cell.
// Every function carries the target attribute, so the rest of the program keeps the baseline
// instruction set and these run only where the processor reports AVX2.
#include "video/RERUZ/ReruzKernelsX86.h"
#include "video/RERUZ/ReruzLanesAvx2.h"

#include <immintrin.h>

namespace {

using ReruzLanes::multiply;
using ReruzLanes::transpose;

// One 8-point pass in place: register k holds point k of eight separate lines, one per lane. The
// steps and roundings follow the scalar butterfly one for one, because both forms must agree bit
// for bit.
TELVANE_AVX2 inline void butterfly(__m256i* x)
{
    const __m256i a0 = _mm256_add_epi32(x[0], x[4]), a1 = _mm256_sub_epi32(x[0], x[4]);
    const __m256i a3 = _mm256_add_epi32(x[2], x[6]);
    const __m256i a2 = _mm256_sub_epi32(multiply(_mm256_sub_epi32(x[2], x[6]), 5793), a3);
    const __m256i e0 = _mm256_add_epi32(a0, a3), e3 = _mm256_sub_epi32(a0, a3);
    const __m256i e1 = _mm256_add_epi32(a1, a2), e2 = _mm256_sub_epi32(a1, a2);
    const __m256i z13 = _mm256_add_epi32(x[5], x[3]), z10 = _mm256_sub_epi32(x[5], x[3]);
    const __m256i z11 = _mm256_add_epi32(x[1], x[7]), z12 = _mm256_sub_epi32(x[1], x[7]);
    const __m256i t7 = _mm256_add_epi32(z11, z13);
    const __m256i z5 = multiply(_mm256_sub_epi32(z10, z12), 3135);
    // t7, t6, t5 and t4 form a chain in which each needs the one before, so their order is fixed;
    // z5 serves both t6 and t4.
    const __m256i t6 = _mm256_sub_epi32(_mm256_sub_epi32(multiply(z12, 4433), z5), t7);
    const __m256i t5 = _mm256_sub_epi32(multiply(_mm256_sub_epi32(z11, z13), 5793), t6);
    const __m256i t4 = _mm256_add_epi32(_mm256_add_epi32(multiply(z10, -10703), z5), t5);
    x[0] = _mm256_add_epi32(e0, t7);
    x[7] = _mm256_sub_epi32(e0, t7);
    x[1] = _mm256_add_epi32(e1, t6);
    x[6] = _mm256_sub_epi32(e1, t6);
    x[2] = _mm256_add_epi32(e2, t5);
    x[5] = _mm256_sub_epi32(e2, t5);
    // Here the higher point takes the sum and the lower the difference, the reverse of the other
    // three pairs.
    x[4] = _mm256_add_epi32(e3, t4);
    x[3] = _mm256_sub_epi32(e3, t4);
}

// Rounds 16.16 values to whole numbers and clamps them to 0..255. The shift keeps the sign, so
// negative values reach the clamp as negative and become 0; 98304 (1.5) becomes 2.
TELVANE_AVX2 inline __m256i to_byte(__m256i v)
{
    const __m256i shifted = _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(32768)), 16);
    return _mm256_min_epi32(_mm256_max_epi32(shifted, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

} // namespace

namespace ReruzKernels {

// Needs the coefficient sum within kVectorCoefficientSum, or the 32-bit lanes may wrap. The second
// transpose brings the lines back into raster order, so the column pass leaves its results ready
// to store.
TELVANE_AVX2 void inverseDctAvx2(int32_t* values)
{
    __m256i m[8];
    for (int r = 0; r < 8; ++r)
        m[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 8 * r));
    // Lanes are rows for the row pass, then columns for the column pass.
    transpose(m);
    butterfly(m);
    transpose(m);
    butterfly(m);
    for (int r = 0; r < 8; ++r)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + 8 * r), m[r]);
}

TELVANE_AVX2 void colorAvx2(const int32_t* g, const int32_t* rc, const int32_t* bc, uint32_t* pixels)
{
    // The offset is 127.5 in 16.16; with the half that to_byte adds, three zero samples give 128
    // in each channel.
    const __m256i round = _mm256_set1_epi32(2048), offset = _mm256_set1_epi32(8355840);
    const __m256i k6028 = _mm256_set1_epi32(6028), k432 = _mm256_set1_epi32(432), k2799 = _mm256_set1_epi32(2799);
    for (int i = 0; i < 64; i += 8) {
        const __m256i base = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + i)), offset);
        // Dropping 12 fraction bits first keeps the products in 32 bits: with samples at 2^29, r
        // and b reach 2^17 and the red sum stays below 1.4 * 10^9.
        const __m256i r = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rc + i)), round), 12);
        const __m256i b = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bc + i)), round), 12);
        const __m256i red = to_byte(
            _mm256_sub_epi32(_mm256_add_epi32(base, _mm256_mullo_epi32(r, k6028)), _mm256_mullo_epi32(b, k432)));
        const __m256i green = to_byte(_mm256_sub_epi32(base, _mm256_mullo_epi32(_mm256_add_epi32(r, b), k2799)));
        const __m256i blue = to_byte(
            _mm256_sub_epi32(_mm256_add_epi32(base, _mm256_mullo_epi32(b, k6028)), _mm256_mullo_epi32(r, k432)));
        // Each channel is already within 0..255, so the fields cannot overlap and the top byte
        // stays 0.
        const __m256i pixel =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8)), blue);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), pixel);
    }
}

} // namespace ReruzKernels
