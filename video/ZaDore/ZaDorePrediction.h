#pragma once

// The predicted pixels of a palette block row: each takes its upper neighbour, or its left one
// where the upper row repeats (upper == upper-left). Inline in the decoder's pixel loop.
#include <algorithm>
#include <cstddef>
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
// colour while the upper row repeats d, then a copy of the upper row. True when the whole stretch
// was that run (the state is then unchanged).
inline bool predict(uint32_t* columns, uint32_t* line, int n, PredictionState& s)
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
            return false;
        }
        const __m128i l = _mm_set1_epi32(static_cast<int>(s.l));
        if (k == 8) {
            // The usual row of a flat area: the left colour throughout.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line), l);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4), l);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns), l);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + 4), l);
            return true;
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
        return false;
    }
#endif
    for (; k < n && columns[k] == s.d; ++k) {
        line[k] = s.l;
        columns[k] = s.l;
    }
    if (k == n)
        return true;
    std::memcpy(line + k, columns + k, static_cast<size_t>(n - k) * sizeof(uint32_t));
    s.d = s.l = columns[n - 1];
    return false;
}

// The same for the n pixels from j of a block row eight pixels wide (columns and line point at
// the row's first pixel), j + n <= 8: the stretch between two palette events, in one step. Only
// the stretch is written; the pixels before it already hold this row's colours in columns.
inline void predictWithinRow8(uint32_t* columns, uint32_t* line, int j, int n, PredictionState& s)
{
#if defined(__SSE2__)
    const __m128i d = _mm_set1_epi32(static_cast<int>(s.d));
    const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns));
    const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 4));
    const unsigned same = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(u0, d)))) |
                          static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(u1, d)))) << 4;
    // Lanes j .. j + k - 1 take the left colour, the rest of the stretch its upper neighbour.
    int k = __builtin_ctz(~(same >> j));
    if (k > n)
        k = n;
    const __m128i lane0 = _mm_set_epi32(3, 2, 1, 0);
    const __m128i lane1 = _mm_set_epi32(7, 6, 5, 4);
    const __m128i first = _mm_set1_epi32(j - 1), runEnd = _mm_set1_epi32(j + k), end = _mm_set1_epi32(j + n);
    const __m128i l = _mm_set1_epi32(static_cast<int>(s.l));
    const __m128i inRun0 = _mm_and_si128(_mm_cmpgt_epi32(lane0, first), _mm_cmplt_epi32(lane0, runEnd));
    const __m128i inRun1 = _mm_and_si128(_mm_cmpgt_epi32(lane1, first), _mm_cmplt_epi32(lane1, runEnd));
    const __m128i p0 = _mm_or_si128(_mm_and_si128(inRun0, l), _mm_andnot_si128(inRun0, u0));
    const __m128i p1 = _mm_or_si128(_mm_and_si128(inRun1, l), _mm_andnot_si128(inRun1, u1));
    // Outside the stretch the line keeps what it holds.
    const __m128i in0 = _mm_and_si128(_mm_cmpgt_epi32(lane0, first), _mm_cmplt_epi32(lane0, end));
    const __m128i in1 = _mm_and_si128(_mm_cmpgt_epi32(lane1, first), _mm_cmplt_epi32(lane1, end));
    const __m128i old0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    const __m128i old1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line),
                     _mm_or_si128(_mm_and_si128(in0, p0), _mm_andnot_si128(in0, old0)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4),
                     _mm_or_si128(_mm_and_si128(in1, p1), _mm_andnot_si128(in1, old1)));
    // Beyond the stretch p holds the upper neighbours unchanged.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(columns), p0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + 4), p1);
    // Without a branch: whether the run ends inside the stretch follows the picture, not a
    // pattern. The index is inside the row even for an empty stretch at 0, whose value is unused.
    const uint32_t last = columns[(j + n - 1) & 7];
    s.d = k < n ? last : s.d;
    s.l = k < n ? last : s.l;
#else
    predict(columns + j, line + j, n, s);
#endif
}

// Every row of a block eight pixels wide and h high without palette events (row r at out + r *
// pitch, its left neighbour left[r], updated; corner the upper-left one). Once a row is one run of
// its left colour, the upper row of the next repeats its upper-left pixel, so that row and every
// later one is its left colour throughout: the rest is a fill.
inline void predictBlock8(uint32_t* columns, uint32_t* out, ptrdiff_t pitch, int h, uint32_t corner, uint32_t* left)
{
    uint32_t previousLeft = corner;
    for (int r = 0; r < h; ++r) {
        PredictionState s{previousLeft, left[r]};
        previousLeft = left[r];
        if (predict(columns, out + r * pitch, 8, s)) {
            for (int q = r + 1; q < h; ++q)
                std::fill_n(out + q * pitch, 8, left[q]);
            if (r + 1 < h)
                std::fill_n(columns, 8, left[h - 1]);
            return;
        }
        left[r] = s.l;
    }
}

} // namespace ZaDoreKernels
