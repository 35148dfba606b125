// The AVX2 form of the ZaDore colour transform: two block rows a register. Every function carries
// the target attribute, so the rest of the program keeps the baseline instruction set and this
// runs only where the processor reports AVX2.
#include "video/ZaDore/ZaDoreKernelsX86.h"

#include <immintrin.h>

#define TELVANE_AVX2 __attribute__((target("avx2")))

namespace ZaDoreKernels {

TELVANE_AVX2 void colorAvx2(const int16_t* luma, const int16_t* blue, const int16_t* red, uint32_t* out,
                            ptrdiff_t pitch)
{
    for (int r = 0; r < 8; r += 2) {
        const __m256i y = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma + 8 * r)),
                                           _mm256_set1_epi16(4096));
        const __m256i cb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blue + 8 * r));
        const __m256i cr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(red + 8 * r));
        const __m256i vr = _mm256_srai_epi16(
            _mm256_add_epi16(_mm256_add_epi16(cr, y), _mm256_mulhi_epi16(cr, _mm256_set1_epi16(26345))), 5);
        const __m256i vg =
            _mm256_srai_epi16(_mm256_add_epi16(_mm256_sub_epi16(_mm256_sub_epi16(y, cr),
                                                                _mm256_mulhi_epi16(cb, _mm256_set1_epi16(22553))),
                                               _mm256_mulhi_epi16(cr, _mm256_set1_epi16(18734))),
                              5);
        const __m256i vb = _mm256_srai_epi16(_mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(cb, cb), y),
                                                              _mm256_mulhi_epi16(cb, _mm256_set1_epi16(14942))),
                                             5);
        // Packs and unpacks work within each 128-bit half, so each half builds one block row.
        const __m256i blueRed = _mm256_packus_epi16(vb, vr);
        const __m256i green = _mm256_packus_epi16(vg, _mm256_setzero_si256());
        const __m256i blueGreen = _mm256_unpacklo_epi8(blueRed, green);
        const __m256i redZero = _mm256_unpackhi_epi8(blueRed, _mm256_setzero_si256());
        const __m256i low = _mm256_unpacklo_epi16(blueGreen, redZero);
        const __m256i high = _mm256_unpackhi_epi16(blueGreen, redZero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + r * pitch), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (r + 1) * pitch),
                            _mm256_permute2x128_si256(low, high, 0x31));
    }
}

} // namespace ZaDoreKernels
