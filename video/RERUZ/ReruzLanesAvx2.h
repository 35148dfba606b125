#pragma once

// Lane helpers shared by the AVX2 forms of the RERUZ transforms (decoder and encoder): eight
// 32-bit lanes, one register a line of a cell. Every function carries the target attribute, so
// including this keeps the rest of a file on the baseline instruction set.
#include <immintrin.h>

#include <cstdint>

#define TELVANE_AVX2 __attribute__((target("avx2")))

namespace ReruzLanes {

TELVANE_AVX2 inline __m256i multiply(__m256i v, int32_t k)
{
    return _mm256_mullo_epi32(_mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(2048)), 12),
                              _mm256_set1_epi32(k));
}

TELVANE_AVX2 inline void transpose(__m256i* m)
{
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(m[i], m[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(m[i], m[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        m[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        m[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

} // namespace ReruzLanes
