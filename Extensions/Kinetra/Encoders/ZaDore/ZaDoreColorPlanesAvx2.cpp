// The AVX2 colour transform of the ZaDore encoder: two block rows a register. Every function
// carries the target attribute, so the rest of the program keeps the baseline instruction set and
// this runs only where the processor reports AVX2.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreColorPlanes.h"

#include <immintrin.h>

#define TELVANE_AVX2 __attribute__((target("avx2")))

namespace {

// One channel (at bit `shift`) of two rows of eight pixels, times 4, in row order.
TELVANE_AVX2 inline __m256i channel(__m256i first, __m256i second, int shift)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i a = _mm256_and_si256(_mm256_srli_epi32(first, shift), byte);
    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(second, shift), byte);
    // The pack interleaves the 128-bit halves of its inputs; the permute puts the rows back.
    return _mm256_slli_epi16(_mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8), 2);
}

} // namespace

namespace ZaDoreEncoderKernels {

TELVANE_AVX2 void colorPlanesAvx2(const uint32_t* pixels, ptrdiff_t pitch, int16_t* y, int16_t* cb, int16_t* cr)
{
    for (int row = 0; row < 8; row += 2) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + row * pitch));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + (row + 1) * pitch));
        const __m256i b = channel(first, second, 0);
        const __m256i g = channel(first, second, 8);
        const __m256i r = channel(first, second, 16);
        const __m256i luma =
            _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(b, _mm256_set1_epi16(7471)),
                                                               _mm256_mulhi_epi16(r, _mm256_set1_epi16(19595))),
                                              _mm256_sub_epi16(g, _mm256_mulhi_epi16(g, _mm256_set1_epi16(27066)))),
                             _mm256_set1_epi16(512));
        const __m256i blue =
            _mm256_sub_epi16(_mm256_sub_epi16(_mm256_srai_epi16(b, 1), _mm256_mulhi_epi16(r, _mm256_set1_epi16(11059))),
                             _mm256_mulhi_epi16(g, _mm256_set1_epi16(21709)));
        const __m256i red =
            _mm256_sub_epi16(_mm256_sub_epi16(_mm256_srai_epi16(r, 1), _mm256_mulhi_epi16(g, _mm256_set1_epi16(27439))),
                             _mm256_mulhi_epi16(b, _mm256_set1_epi16(5329)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + 8 * row), luma);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cb + 8 * row), blue);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cr + 8 * row), red);
    }
}

} // namespace ZaDoreEncoderKernels
