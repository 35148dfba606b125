#pragma once

// The encoder's side of the palette prediction: which pixels of a block row differ from their
// prediction (the upper neighbour, or the left one where the upper row repeats). Inline in the
// encoder's block loop.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZaDoreEncoderKernels {

// The reference, one pixel after the other. up holds the row above (w entries) and is replaced by
// this row's colours (the low 24 bits of line); d is the upper-left neighbour, l the left one.
// Writes each pixel's prediction to predictions[0..w) and returns bit j set for each pixel j that
// differs from its prediction.
inline uint32_t mispredictionsSerial(uint32_t* up, const uint32_t* line, int w, uint32_t d, uint32_t l,
                                     uint32_t* predictions)
{
    uint32_t missed = 0;
    for (int j = 0; j < w; ++j) {
        const uint32_t u = up[j];
        const uint32_t p = u != d ? u : l;
        const uint32_t pixel = line[j] & 0xFFFFFF;
        predictions[j] = p;
        if (pixel != p)
            missed |= 1u << j;
        up[j] = pixel;
        d = u;
        l = pixel;
    }
    return missed;
}

// The same, eight pixels at once where the row is whole: every prediction depends only on the row
// above and the pixels of this row, both known, so nothing chains from pixel to pixel.
inline uint32_t mispredictions(uint32_t* up, const uint32_t* line, int w, uint32_t d, uint32_t l, uint32_t* predictions)
{
#if defined(__SSE2__)
    if (w == 8) {
        const __m128i colour = _mm_set1_epi32(0xFFFFFF);
        const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up));
        const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + 4));
        const __m128i x0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)), colour);
        const __m128i x1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4)), colour);
        // Each lane's upper-left and left neighbours: the rows moved one pixel on.
        const __m128i upperLeft0 = _mm_or_si128(_mm_slli_si128(u0, 4), _mm_cvtsi32_si128(static_cast<int>(d)));
        const __m128i upperLeft1 = _mm_or_si128(_mm_slli_si128(u1, 4), _mm_srli_si128(u0, 12));
        const __m128i left0 = _mm_or_si128(_mm_slli_si128(x0, 4), _mm_cvtsi32_si128(static_cast<int>(l)));
        const __m128i left1 = _mm_or_si128(_mm_slli_si128(x1, 4), _mm_srli_si128(x0, 12));
        const __m128i repeat0 = _mm_cmpeq_epi32(u0, upperLeft0), repeat1 = _mm_cmpeq_epi32(u1, upperLeft1);
        const __m128i p0 = _mm_or_si128(_mm_and_si128(repeat0, left0), _mm_andnot_si128(repeat0, u0));
        const __m128i p1 = _mm_or_si128(_mm_and_si128(repeat1, left1), _mm_andnot_si128(repeat1, u1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(predictions), p0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(predictions + 4), p1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(up), x0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(up + 4), x1);
        const unsigned hit = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x0, p0)))) |
                             static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x1, p1)))) << 4;
        return ~hit & 0xFFu;
    }
#endif
    return mispredictionsSerial(up, line, w, d, l, predictions);
}

// True when every pixel of a row of eight has the colour c (the low 24 bits compared).
inline bool rowOfColourSerial(const uint32_t* line, uint32_t c)
{
    for (int j = 0; j < 8; ++j)
        if ((line[j] & 0xFFFFFF) != c)
            return false;
    return true;
}

inline bool rowOfColour(const uint32_t* line, uint32_t c)
{
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0xFFFFFF);
    const __m128i want = _mm_set1_epi32(static_cast<int>(c));
    const __m128i x0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)), colour);
    const __m128i x1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4)), colour);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(x0, want), _mm_cmpeq_epi32(x1, want));
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    return rowOfColourSerial(line, c);
#endif
}

} // namespace ZaDoreEncoderKernels
