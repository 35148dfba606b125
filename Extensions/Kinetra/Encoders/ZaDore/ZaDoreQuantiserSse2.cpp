// The SSE2 quantiser of the ZaDore encoder: eight coefficients a step. Magnitudes are at most
// 32767 and steps below 2^16, so the unsigned high-half multiply is the scalar form's product
// shifted by 16.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreQuantiser.h"

#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreScanMask.h"

#include <emmintrin.h>

namespace ZaDoreEncoderKernels {

namespace {

// Eight coefficients with their eight steps: stores their levels and signs and returns a bit a
// coefficient that has a level.
inline uint32_t quantiseEight(__m128i c, __m128i step, uint32_t* levels, bool* negative)
{
    const __m128i zero = _mm_setzero_si128();
    // |c|, with -32768 saturating to 32767 as the scalar form's clamp does.
    const __m128i magnitude = _mm_max_epi16(c, _mm_subs_epi16(zero, c));
    const __m128i level = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(magnitude, step), _mm_set1_epi16(2)), 3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels), _mm_unpacklo_epi16(level, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + 4), _mm_unpackhi_epi16(level, zero));
    const __m128i sign = _mm_packs_epi16(_mm_srli_epi16(c, 15), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(negative), sign);
    const unsigned zeros =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(level, zero), zero))) & 0xFF;
    return ~zeros & 0xFF;
}

} // namespace

uint64_t quantiseSse2(const int16_t* coefficients, const int32_t* table, uint32_t* levels, bool* negative)
{
    __m128i wide = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 4)
        wide = _mm_or_si128(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + i)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi32(wide, 16), _mm_setzero_si128())) != 0xFFFF)
        return quantiseScalar(coefficients, table, levels, negative);
    uint64_t nonzero = 0;
    for (int i = 0; i < 64; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + i));
        // The low 16 bits of each step, sign-extended so that the saturating pack keeps them.
        const __m128i t0 =
            _mm_srai_epi32(_mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + i)), 16), 16);
        const __m128i t1 =
            _mm_srai_epi32(_mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + i + 4)), 16), 16);
        nonzero |= static_cast<uint64_t>(quantiseEight(c, _mm_packs_epi32(t0, t1), levels + i, negative + i)) << i;
    }
    return nonzero;
}

uint64_t quantiseNarrowSse2(const int16_t* coefficients, const uint16_t* steps, uint32_t* levels, bool* negative)
{
    uint64_t nonzero = 0;
    for (int i = 0; i < 64; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + i));
        const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + i));
        nonzero |= static_cast<uint64_t>(quantiseEight(c, step, levels + i, negative + i)) << i;
    }
    // SSE2 has no byte shuffle to put the mask in scan order.
    return scanOrder(nonzero);
}

} // namespace ZaDoreEncoderKernels
