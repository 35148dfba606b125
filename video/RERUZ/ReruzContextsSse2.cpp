// The context step in SSE2, the baseline of every x86-64 processor, so it needs no run-time choice.
#include "video/RERUZ/ReruzContexts.h"

#include "video/RERUZ/RERUZ_Base.h"

#include <emmintrin.h>

namespace ReruzContexts {
namespace {

// Four entries, each replaced by the palette colour of its first match in the low 24 bits; a lane
// with no match takes the distance search. Out of line: the common case never comes here.
template <uint32_t M> __attribute__((noinline)) void matchFour(uint32_t* q, const uint32_t* palette)
{
    const __m128i low = _mm_set1_epi32(0xFFFFFF);
    const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), low);
    // Last palette entry first, so the first match is the one left standing.
    __m128i full = _mm_set1_epi32(static_cast<int>(palette[M - 1]));
    __m128i eq = _mm_cmpeq_epi32(c, _mm_and_si128(full, low));
    __m128i found = eq;
    __m128i result = _mm_and_si128(eq, full);
    for (uint32_t k = M - 1; k-- > 0;) {
        full = _mm_set1_epi32(static_cast<int>(palette[k]));
        eq = _mm_cmpeq_epi32(c, _mm_and_si128(full, low));
        result = _mm_xor_si128(result, _mm_and_si128(_mm_xor_si128(result, full), eq));
        found = _mm_or_si128(found, eq);
    }
    const int hits = _mm_movemask_ps(_mm_castsi128_ps(found));
    if (hits != 0xF) {
        alignas(16) uint32_t values[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), result);
        // Misses come in runs too: a repeat takes the answer of the one before.
        for (uint32_t l = 0; l < 4; ++l)
            if (!(hits & (1 << l)))
                values[l] = l != 0 && !(hits & (1 << (l - 1))) && q[l] == q[l - 1]
                                ? values[l - 1]
                                : palette[RERUZ_Base::nearest_color(M, palette, q[l])];
        result = _mm_load_si128(reinterpret_cast<const __m128i*>(values));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), result);
}

// Four entries at a time. Almost every entry is already one of the palette colours, all 32 bits
// of it; when the palette colours agree in their top byte, such an entry is its own first match
// and stays as it is, so a group of four of them costs one compare per palette colour and no
// store. Any other group takes matchFour. The palette size is a template argument so the
// compares unroll; a block's two context lines share the set-up.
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
                matchFour<M>(p + i, m_palette);
        } else {
            for (; i + 4 <= n; i += 4) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                __m128i found = _mm_cmpeq_epi32(c, m_full[0]);
                for (uint32_t k = 1; k < M; ++k)
                    found = _mm_or_si128(found, _mm_cmpeq_epi32(c, m_full[k]));
                if (_mm_movemask_ps(_mm_castsi128_ps(found)) != 0xF)
                    matchFour<M>(p + i, m_palette);
            }
        }
        if (i < n)
            nearestColorsScalar(n - i, p + i, M, m_palette);
    }

private:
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

} // namespace

void nearestColors(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette)
{
    nearestColors(n, p, 0, nullptr, m, palette);
}

void nearestColors(uint32_t n0, uint32_t* p0, uint32_t n1, uint32_t* p1, uint32_t m, const uint32_t* palette)
{
    switch (m) {
    case 1:
        return linesOf<1>(n0, p0, n1, p1, palette);
    case 2:
        return linesOf<2>(n0, p0, n1, p1, palette);
    case 3:
        return linesOf<3>(n0, p0, n1, p1, palette);
    case 4:
        return linesOf<4>(n0, p0, n1, p1, palette);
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

} // namespace ReruzContexts
