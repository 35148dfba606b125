#pragma once

// The predicted pixels of a palette block row: each takes its upper neighbour, or its left one
// where the upper row repeats (upper == upper-left). Inline in the decoder's pixel loop.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZaDoreKernels {

// The running state of one row: d is the previous pixel's upper neighbour as it was before the
// row was written, l the previous pixel.
struct PredictionState {
    uint32_t d;
    uint32_t l;
};

// The reference: one pixel after the other. Writes n pixels to line and to columns (the upper
// neighbours, which become this row's pixels).
inline void predictSerial(uint32_t* columns, uint32_t* line, int n, PredictionState& s)
{
    for (int j = 0; j < n; ++j) {
        const uint32_t u = columns[j];
        const uint32_t pixel = u == s.d ? s.l : u;
        line[j] = pixel;
        columns[j] = pixel;
        s.d = u;
        s.l = pixel;
    }
}

// The same without the chain from pixel to pixel: once an upper neighbour differs from the one
// before it, every later pixel of the stretch equals its upper neighbour (a repeat of the upper
// row predicts the left pixel, which is that same colour). So the stretch is a run of the left
// colour while the upper row repeats d, then a copy of the upper row.
inline void predict(uint32_t* columns, uint32_t* line, int n, PredictionState& s)
{
    int k = 0;
#if defined(__SSE2__)
    if (n == 8) {
        const __m128i d = _mm_set1_epi32(static_cast<int>(s.d));
        const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns));
        const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 4));
        const unsigned same = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(u0, d)))) |
                              static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(u1, d)))) << 4;
        // The run of the left colour is the leading lanes equal to d.
        k = __builtin_ctz(~same);
        if (k == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line), u0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4), u1);
            s.d = s.l = columns[7];
            return;
        }
        const __m128i l = _mm_set1_epi32(static_cast<int>(s.l));
        if (k == 8) {
            // The usual row of a flat area: the left colour throughout.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line), l);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4), l);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns), l);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + 4), l);
            return;
        }
        const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
        const __m128i limit = _mm_set1_epi32(k);
        const __m128i run0 = _mm_cmplt_epi32(lane, limit);
        const __m128i run1 = _mm_cmplt_epi32(_mm_add_epi32(lane, _mm_set1_epi32(4)), limit);
        const __m128i p0 = _mm_or_si128(_mm_and_si128(run0, l), _mm_andnot_si128(run0, u0));
        const __m128i p1 = _mm_or_si128(_mm_and_si128(run1, l), _mm_andnot_si128(run1, u1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line), p0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4), p1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns), p0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + 4), p1);
        s.d = s.l = columns[7];
        return;
    }
#endif
    for (; k < n && columns[k] == s.d; ++k) {
        line[k] = s.l;
        columns[k] = s.l;
    }
    if (k == n)
        return;
    std::memcpy(line + k, columns + k, static_cast<size_t>(n - k) * sizeof(uint32_t));
    s.d = s.l = columns[n - 1];
}

} // namespace ZaDoreKernels
