// The SSE2 colour transform of the ZaDore encoder: one block row of eight 16-bit lanes at a time.
// Every product is of a channel times 4 (at most 1020) and a constant below 2^15, so the signed
// high-half multiply is the scalar form's shift by 16.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreColorPlanes.h"

#include <emmintrin.h>

namespace ZaDoreEncoderKernels {

void colorPlanesSse2(const uint32_t* pixels, ptrdiff_t pitch, int16_t* y, int16_t* cb, int16_t* cr)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    for (int row = 0; row < 8; ++row) {
        const uint32_t* line = pixels + row * pitch;
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4));
        // The channels times 4, eight lanes each.
        const __m128i b = _mm_slli_epi16(_mm_packs_epi32(_mm_and_si128(p0, byte), _mm_and_si128(p1, byte)), 2);
        const __m128i g = _mm_slli_epi16(
            _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 8), byte), _mm_and_si128(_mm_srli_epi32(p1, 8), byte)), 2);
        const __m128i r = _mm_slli_epi16(
            _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 16), byte), _mm_and_si128(_mm_srli_epi32(p1, 16), byte)),
            2);
        const __m128i luma = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(b, _mm_set1_epi16(7471)),
                                                                       _mm_mulhi_epi16(r, _mm_set1_epi16(19595))),
                                                         _mm_sub_epi16(g, _mm_mulhi_epi16(g, _mm_set1_epi16(27066)))),
                                           _mm_set1_epi16(512));
        const __m128i blue =
            _mm_sub_epi16(_mm_sub_epi16(_mm_srai_epi16(b, 1), _mm_mulhi_epi16(r, _mm_set1_epi16(11059))),
                          _mm_mulhi_epi16(g, _mm_set1_epi16(21709)));
        const __m128i red =
            _mm_sub_epi16(_mm_sub_epi16(_mm_srai_epi16(r, 1), _mm_mulhi_epi16(g, _mm_set1_epi16(27439))),
                          _mm_mulhi_epi16(b, _mm_set1_epi16(5329)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 8 * row), luma);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + 8 * row), blue);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + 8 * row), red);
    }
}

} // namespace ZaDoreEncoderKernels
