// The AVX2 forward transform of the ZaDore encoder: two blocks at once, one in each 128-bit half,
// with the SSE2 form's lanes and limits. Every function carries the target attribute, so the rest
// of the program keeps the baseline instruction set and this runs only where the processor
// reports AVX2.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreForwardTransform.h"

#include <immintrin.h>

#define TELVANE_AVX2 __attribute__((target("avx2")))

namespace {

TELVANE_AVX2 inline void forward_1d(const __m256i* x, __m256i* y)
{
    const __m256i a0 = _mm256_add_epi16(x[0], x[7]), a1 = _mm256_add_epi16(x[1], x[6]);
    const __m256i a2 = _mm256_add_epi16(x[2], x[5]), a3 = _mm256_add_epi16(x[3], x[4]);
    const __m256i a4 = _mm256_sub_epi16(x[0], x[7]), a5 = _mm256_sub_epi16(x[1], x[6]);
    const __m256i a6 = _mm256_sub_epi16(x[2], x[5]), a7 = _mm256_sub_epi16(x[3], x[4]);
    const __m256i even = _mm256_add_epi16(a0, a3), evenDifference = _mm256_sub_epi16(a0, a3);
    const __m256i odd = _mm256_add_epi16(a1, a2), oddDifference = _mm256_sub_epi16(a1, a2);
    y[0] = _mm256_add_epi16(even, odd);
    y[4] = _mm256_sub_epi16(even, odd);
    y[2] = _mm256_add_epi16(evenDifference, _mm256_srai_epi16(oddDifference, 1));
    y[6] = _mm256_sub_epi16(_mm256_srai_epi16(evenDifference, 1), oddDifference);
    const __m256i b4 = _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(a5, a6), a4), _mm256_srai_epi16(a4, 1));
    const __m256i b7 = _mm256_add_epi16(_mm256_add_epi16(_mm256_sub_epi16(a5, a6), a7), _mm256_srai_epi16(a7, 1));
    const __m256i b5 = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_sub_epi16(a4, a7), a6), _mm256_srai_epi16(a6, 1));
    const __m256i b6 = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(a4, a7), a5), _mm256_srai_epi16(a5, 1));
    y[1] = _mm256_add_epi16(b4, _mm256_srai_epi16(b7, 2));
    y[3] = _mm256_add_epi16(b5, _mm256_srai_epi16(b6, 2));
    y[5] = _mm256_sub_epi16(b6, _mm256_srai_epi16(b5, 2));
    y[7] = _mm256_sub_epi16(_mm256_srai_epi16(b4, 2), b7);
}

// The unpacks work within each 128-bit half, so this is the 8x8 transpose of both blocks.
TELVANE_AVX2 inline void transpose(const __m256i* m, __m256i* t)
{
    const __m256i a0 = _mm256_unpacklo_epi16(m[0], m[1]), a1 = _mm256_unpackhi_epi16(m[0], m[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(m[2], m[3]), a3 = _mm256_unpackhi_epi16(m[2], m[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(m[4], m[5]), a5 = _mm256_unpackhi_epi16(m[4], m[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(m[6], m[7]), a7 = _mm256_unpackhi_epi16(m[6], m[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    t[0] = _mm256_unpacklo_epi64(b0, b4);
    t[1] = _mm256_unpackhi_epi64(b0, b4);
    t[2] = _mm256_unpacklo_epi64(b1, b5);
    t[3] = _mm256_unpackhi_epi64(b1, b5);
    t[4] = _mm256_unpacklo_epi64(b2, b6);
    t[5] = _mm256_unpackhi_epi64(b2, b6);
    t[6] = _mm256_unpacklo_epi64(b3, b7);
    t[7] = _mm256_unpackhi_epi64(b3, b7);
}

} // namespace

namespace ZaDoreEncoderKernels {

TELVANE_AVX2 void forwardTransformPairAvx2(const int16_t* first, const int16_t* second, int16_t* firstCoefficients,
                                           int16_t* secondCoefficients)
{
    __m256i m[8], t[8];
    __m256i high = _mm256_set1_epi16(INT16_MIN), low = _mm256_set1_epi16(INT16_MAX);
    for (int r = 0; r < 8; ++r) {
        m[r] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 8 * r))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 8 * r)), 1);
        high = _mm256_max_epi16(high, m[r]);
        low = _mm256_min_epi16(low, m[r]);
    }
    const __m256i beyond = _mm256_or_si256(_mm256_cmpgt_epi16(high, _mm256_set1_epi16(kVectorSampleLimit)),
                                           _mm256_cmpgt_epi16(_mm256_set1_epi16(-kVectorSampleLimit), low));
    if (_mm256_movemask_epi8(beyond) != 0) {
        // Each block on its own, where the single form hands one beyond the limit to the scalar form.
        static const ForwardTransform single = forwardTransform();
        single(first, firstCoefficients);
        single(second, secondCoefficients);
        return;
    }
    forward_1d(m, t);
    transpose(t, m);
    forward_1d(m, t);
    for (int r = 0; r < 8; ++r) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(firstCoefficients + 8 * r), _mm256_castsi256_si128(t[r]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(secondCoefficients + 8 * r), _mm256_extracti128_si256(t[r], 1));
    }
}

} // namespace ZaDoreEncoderKernels
