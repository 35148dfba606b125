// The SSE2 edge strengths of the ZaDore encoder's boost test: a block row a register.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEdgeBins.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreForwardTransform.h"

#include <emmintrin.h>

namespace {

// (|a - b| + 2) >> 2 capped at 255, for differences that fit 16 bits.
inline __m128i bins(__m128i a, __m128i b)
{
    const __m128i d = _mm_sub_epi16(a, b);
    const __m128i magnitude = _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
    return _mm_min_epi16(_mm_srai_epi16(_mm_add_epi16(magnitude, _mm_set1_epi16(2)), 2), _mm_set1_epi16(255));
}

} // namespace

namespace ZaDoreEncoderKernels {

int edgeBinsSse2(const int16_t* plane, uint8_t* out)
{
    __m128i rows[8];
    __m128i high = _mm_set1_epi16(INT16_MIN), low = _mm_set1_epi16(INT16_MAX);
    for (int r = 0; r < 8; ++r) {
        rows[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + 8 * r));
        high = _mm_max_epi16(high, rows[r]);
        low = _mm_min_epi16(low, rows[r]);
    }
    const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi16(high, _mm_set1_epi16(kVectorSampleLimit)),
                                        _mm_cmplt_epi16(low, _mm_set1_epi16(-kVectorSampleLimit)));
    if (_mm_movemask_epi8(beyond) != 0)
        return edgeBinsScalar(plane, out);
    // The eighth lane of a horizontal row pairs a sample with nothing: left out of the maximum,
    // and overwritten by the next row's store.
    const __m128i seven = _mm_set_epi16(0, -1, -1, -1, -1, -1, -1, -1);
    __m128i largest = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        const __m128i b = _mm_and_si128(bins(rows[r], _mm_srli_si128(rows[r], 2)), seven);
        largest = _mm_max_epi16(largest, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 7 * r), _mm_packus_epi16(b, b));
    }
    for (int r = 0; r < 7; ++r) {
        const __m128i b = bins(rows[r], rows[r + 1]);
        largest = _mm_max_epi16(largest, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 56 + 8 * r), _mm_packus_epi16(b, b));
    }
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 8));
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 4));
    largest = _mm_max_epi16(largest, _mm_srli_si128(largest, 2));
    return _mm_cvtsi128_si32(largest) & 0xFFFF;
}

} // namespace ZaDoreEncoderKernels
