// The context step in SSE2, the baseline of every x86-64 processor, so it needs no run-time choice.
#include "video/RERUZ/ReruzContexts.h"

#include <emmintrin.h>

namespace ReruzContexts {
namespace {

// The colour distance of each lane's low 24 bits to a palette colour's (masked alike): the sum of
// the three absolute channel differences, at most 765, in the lane's low 16 bits.
inline __m128i distances(__m128i c, __m128i colour)
{
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(c, colour), _mm_subs_epu8(colour, c));
    const __m128i pairs = _mm_add_epi16(_mm_and_si128(diff, _mm_set1_epi32(0x00FF00FF)), _mm_srli_epi16(diff, 8));
    return _mm_madd_epi16(pairs, _mm_set1_epi16(1));
}

// Four entries at a time. Almost every entry is already one of the palette colours, all 32 bits
// of it; when the palette colours agree in their top byte, such an entry is its own first match
// and stays as it is, so a group of four of them costs one compare per palette colour and no
// store. Any other group takes the distance search in lanes. The palette size is a template
// argument so the compares unroll; a block's two context lines share the set-up.
template <uint32_t M> class Lines {
public:
    explicit Lines(const uint32_t* palette) : m_palette(palette)
    {
        uint32_t tops = 0;
        for (uint32_t k = 1; k < M; ++k)
            tops |= palette[k] ^ palette[0];
        m_agree = (tops >> 24) == 0;
        for (uint32_t k = 0; k < M; ++k)
            m_full[k] = _mm_set1_epi32(static_cast<int>(palette[k]));
    }

    void apply(uint32_t n, uint32_t* p) const
    {
        uint32_t i = 0;
        if (!m_agree) {
            for (; i + 4 <= n; i += 4)
                searchFour(p + i);
        } else {
            for (; i + 4 <= n; i += 4) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                __m128i found = _mm_cmpeq_epi32(c, m_full[0]);
                for (uint32_t k = 1; k < M; ++k)
                    found = _mm_or_si128(found, _mm_cmpeq_epi32(c, m_full[k]));
                if (_mm_movemask_ps(_mm_castsi128_ps(found)) != 0xF)
                    searchFour(p + i);
            }
        }
        if (i < n)
            nearestColorsScalar(n - i, p + i, M, m_palette);
    }

private:
    // Four entries, each replaced by the palette colour at the least distance, the first of equals:
    // an entry that is a palette colour in its low 24 bits is at distance 0 from its first match,
    // so this is the scalar rule without a branch. Out of line: the common case never comes here.
    __attribute__((noinline)) void searchFour(uint32_t* q) const
    {
        const __m128i low = _mm_set1_epi32(0xFFFFFF);
        const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), low);
        __m128i best = distances(c, _mm_and_si128(m_full[0], low));
        __m128i result = m_full[0];
        for (uint32_t k = 1; k < M; ++k) {
            const __m128i d = distances(c, _mm_and_si128(m_full[k], low));
            // Only a strictly smaller distance moves the choice, so the first of equals stays.
            const __m128i closer = _mm_cmpgt_epi32(best, d);
            best = _mm_min_epi16(best, d);
            result = _mm_xor_si128(result, _mm_and_si128(_mm_xor_si128(result, m_full[k]), closer));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), result);
    }

    const uint32_t* m_palette;
    bool m_agree;
    __m128i m_full[M];
};

template <uint32_t M> void linesOf(uint32_t n0, uint32_t* p0, uint32_t n1, uint32_t* p1, const uint32_t* palette)
{
    const Lines<M> lines(palette);
    lines.apply(n0, p0);
    lines.apply(n1, p1);
}

// The rarer palette sizes, out of line so that the common ones are not made into a jump.
__attribute__((noinline)) void otherSizes(uint32_t n0, uint32_t* p0, uint32_t n1, uint32_t* p1, uint32_t m,
                                          const uint32_t* palette)
{
    switch (m) {
    case 1:
        return linesOf<1>(n0, p0, n1, p1, palette);
    case 5:
        return linesOf<5>(n0, p0, n1, p1, palette);
    case 6:
        return linesOf<6>(n0, p0, n1, p1, palette);
    case 7:
        return linesOf<7>(n0, p0, n1, p1, palette);
    case 8:
        return linesOf<8>(n0, p0, n1, p1, palette);
    default:
        nearestColorsScalar(n0, p0, m, palette);
        nearestColorsScalar(n1, p1, m, palette);
    }
}

} // namespace

void nearestColors(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette)
{
    nearestColors(n, p, 0, nullptr, m, palette);
}

void nearestColors(uint32_t n0, uint32_t* p0, uint32_t n1, uint32_t* p1, uint32_t m, const uint32_t* palette)
{
    // Tests rather than a jump by size: the run-coded blocks have four, three or two colours, and
    // each test follows the block kind its caller has just branched on.
    if (m == 4)
        return linesOf<4>(n0, p0, n1, p1, palette);
    if (m == 3)
        return linesOf<3>(n0, p0, n1, p1, palette);
    if (m == 2)
        return linesOf<2>(n0, p0, n1, p1, palette);
    otherSizes(n0, p0, n1, p1, m, palette);
}

} // namespace ReruzContexts
