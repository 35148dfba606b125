// The AVX2 quantiser of the ZaDore encoder on narrowed steps: sixteen coefficients a step. Every
// function carries the target attribute, so the rest of the program keeps the baseline
// instruction set and this runs only where the processor reports AVX2.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreQuantiser.h"

#include "video/ZaDore/ZaDoreTables.h"

#include <immintrin.h>

#define TELVANE_AVX2 __attribute__((target("avx2")))

namespace ZaDoreEncoderKernels {

namespace {

// The byte shuffles that gather the scan order from the four groups of 16 coefficients, each group
// in both halves of a register: lanes[h][g] fills scan positions 32 h .. 32 h + 31 from group g,
// each byte the place of its coefficient in the group, or 0x80 (a 0 byte) when the coefficient is
// in another group.
struct ScanShuffles {
    alignas(32) uint8_t lanes[2][4][32];
    ScanShuffles()
    {
        for (int z = 0; z < 64; ++z) {
            const int index = ZaDoreTables::disorder_[z];
            for (int g = 0; g < 4; ++g)
                lanes[z / 32][g][z % 32] = index / 16 == g ? static_cast<uint8_t>(index % 16) : 0x80;
        }
    }
};

} // namespace

TELVANE_AVX2 uint64_t quantiseNarrowAvx2(const int16_t* coefficients, const uint16_t* steps, uint32_t* levels,
                                         bool* negative)
{
    static const ScanShuffles shuffles;
    const __m256i zero = _mm256_setzero_si256();
    // Per group of 16 coefficients, a byte each in index order, all ones for a level of 0.
    __m256i isZero[4];
    for (int i = 0; i < 64; i += 16) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + i));
        // |c|, with -32768 saturating to 32767 as the scalar form's clamp does.
        const __m256i magnitude = _mm256_max_epi16(c, _mm256_subs_epi16(zero, c));
        const __m256i step = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps + i));
        const __m256i level =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(magnitude, step), _mm256_set1_epi16(2)), 3);
        // Widened in order: each 128-bit half of eight levels to eight 32-bit ones.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + i),
                            _mm256_cvtepu16_epi32(_mm256_castsi256_si128(level)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + i + 8),
                            _mm256_cvtepu16_epi32(_mm256_extracti128_si256(level, 1)));
        // One byte per coefficient, in order, from the sign and from the level being 0.
        const __m256i sign = _mm256_srli_epi16(c, 15);
        const __m128i signs = _mm_packs_epi16(_mm256_castsi256_si128(sign), _mm256_extracti128_si256(sign, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(negative + i), signs);
        const __m256i zeros = _mm256_cmpeq_epi16(level, zero);
        const __m128i zeroBytes = _mm_packs_epi16(_mm256_castsi256_si128(zeros), _mm256_extracti128_si256(zeros, 1));
        isZero[i / 16] = _mm256_broadcastsi128_si256(zeroBytes);
    }
    uint64_t zeros = 0;
    for (int h = 0; h < 2; ++h) {
        __m256i gathered = _mm256_setzero_si256();
        for (int g = 0; g < 4; ++g)
            gathered = _mm256_or_si256(
                gathered, _mm256_shuffle_epi8(
                              isZero[g], _mm256_load_si256(reinterpret_cast<const __m256i*>(shuffles.lanes[h][g]))));
        zeros |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(gathered))) << (32 * h);
    }
    return ~zeros;
}

} // namespace ZaDoreEncoderKernels
