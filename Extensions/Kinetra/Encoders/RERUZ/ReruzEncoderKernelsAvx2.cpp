// The AVX2 form of the RERUZ forward transform: eight 32-bit lanes, one register a line of a cell.
// Every function carries the target attribute, so the rest of the program keeps the baseline
// instruction set and this runs only where the processor reports AVX2.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernelsX86.h"
#include "video/RERUZ/ReruzLanesAvx2.h"

#include <immintrin.h>

#include <cstdint>

namespace {

using ReruzLanes::multiply;
using ReruzLanes::transpose;

TELVANE_AVX2 inline void forward_pass(__m256i* d)
{
    const __m256i tmp0 = _mm256_add_epi32(d[0], d[7]), tmp7 = _mm256_sub_epi32(d[0], d[7]);
    const __m256i tmp1 = _mm256_add_epi32(d[1], d[6]), tmp6 = _mm256_sub_epi32(d[1], d[6]);
    const __m256i tmp2 = _mm256_add_epi32(d[2], d[5]), tmp5 = _mm256_sub_epi32(d[2], d[5]);
    const __m256i tmp3 = _mm256_add_epi32(d[3], d[4]), tmp4 = _mm256_sub_epi32(d[3], d[4]);
    const __m256i tmp10 = _mm256_add_epi32(tmp0, tmp3), tmp13 = _mm256_sub_epi32(tmp0, tmp3);
    const __m256i tmp11 = _mm256_add_epi32(tmp1, tmp2), tmp12 = _mm256_sub_epi32(tmp1, tmp2);
    d[0] = _mm256_add_epi32(tmp10, tmp11);
    d[4] = _mm256_sub_epi32(tmp10, tmp11);
    const __m256i z1 = multiply(_mm256_add_epi32(tmp12, tmp13), 2896);
    d[2] = _mm256_add_epi32(tmp13, z1);
    d[6] = _mm256_sub_epi32(tmp13, z1);
    const __m256i odd10 = _mm256_add_epi32(tmp4, tmp5), odd11 = _mm256_add_epi32(tmp5, tmp6);
    const __m256i odd12 = _mm256_add_epi32(tmp6, tmp7);
    const __m256i z5 = multiply(_mm256_sub_epi32(odd10, odd12), 1567);
    const __m256i z2 = _mm256_add_epi32(multiply(odd10, 2217), z5);
    const __m256i z4 = _mm256_add_epi32(multiply(odd12, 5352), z5);
    const __m256i z3 = multiply(odd11, 2896);
    const __m256i z11 = _mm256_add_epi32(tmp7, z3), z13 = _mm256_sub_epi32(tmp7, z3);
    d[5] = _mm256_add_epi32(z13, z2);
    d[3] = _mm256_sub_epi32(z13, z2);
    d[1] = _mm256_add_epi32(z11, z4);
    d[7] = _mm256_sub_epi32(z11, z4);
}

// Each 64-bit lane limited to the 32-bit range.
TELVANE_AVX2 inline __m256i clamp32(__m256i v)
{
    const __m256i high = _mm256_set1_epi64x(INT32_MAX), low = _mm256_set1_epi64x(INT32_MIN);
    v = _mm256_blendv_epi8(v, high, _mm256_cmpgt_epi64(v, high));
    return _mm256_blendv_epi8(v, low, _mm256_cmpgt_epi64(low, v));
}

// The largest of the eight unsigned lanes.
TELVANE_AVX2 inline uint32_t horizontalMax(__m256i v)
{
    __m128i m = _mm_max_epu32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(m));
}

} // namespace

namespace ReruzEncoderKernels {

TELVANE_AVX2 void forwardDctAvx2(int32_t* values)
{
    __m256i m[8];
    for (int r = 0; r < 8; ++r)
        m[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 8 * r));
    // Lanes are columns for the column pass, then rows for the row pass.
    forward_pass(m);
    transpose(m);
    forward_pass(m);
    transpose(m);
    for (int r = 0; r < 8; ++r)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + 8 * r), m[r]);
}

TELVANE_AVX2 bool quantisedDctAvx2(const int32_t* table, int32_t* plane)
{
    const __m256i limit = _mm256_set1_epi32(kForwardSampleLimit), negative = _mm256_set1_epi32(-kForwardSampleLimit);
    __m256i m[8];
    __m256i outside = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r) {
        m[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plane + 8 * r));
        outside = _mm256_or_si256(outside,
                                  _mm256_or_si256(_mm256_cmpgt_epi32(m[r], limit), _mm256_cmpgt_epi32(negative, m[r])));
    }
    if (!_mm256_testz_si256(outside, outside))
        return false;
    forward_pass(m);
    transpose(m);
    forward_pass(m);
    transpose(m);
    const __m256i one = _mm256_set1_epi32(1);
    __m256i rounded[8], steps[8];
    __m256i largest = _mm256_setzero_si256(), widest = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r) {
        // (x + 0x8000) >> 16 without the sum's overflow.
        rounded[r] = _mm256_add_epi32(_mm256_srai_epi32(m[r], 16), _mm256_and_si256(_mm256_srai_epi32(m[r], 15), one));
        steps[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 8 * r));
        largest = _mm256_max_epu32(largest, _mm256_abs_epi32(rounded[r]));
        widest = _mm256_max_epu32(widest, _mm256_abs_epi32(steps[r]));
    }
    // Where no product can leave 31 bits, as in every cell of the usual qualities, the 32-bit
    // product is the clamped 64-bit one.
    const uint64_t bound = static_cast<uint64_t>(horizontalMax(largest)) * horizontalMax(widest);
    if (bound < (uint64_t(1) << 31)) {
        for (int r = 0; r < 8; ++r)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(plane + 8 * r), _mm256_mullo_epi32(rounded[r], steps[r]));
        return true;
    }
    for (int r = 0; r < 8; ++r) {
        const __m256i even = clamp32(_mm256_mul_epi32(rounded[r], steps[r]));
        const __m256i odd =
            clamp32(_mm256_mul_epi32(_mm256_srli_epi64(rounded[r], 32), _mm256_srli_epi64(steps[r], 32)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(plane + 8 * r),
                            _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA));
    }
    return true;
}

} // namespace ReruzEncoderKernels
