#pragma once

// The position of a colour in a block's palette of at most eight colours, or the palette's size
// when it is not there. Inline in the encoder's block loop: one search per mispredicted pixel and
// one per coded event.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZaDoreEncoderKernels {

// The reference: the first of the `count` entries equal to c.
inline int paletteIndexSerial(const uint32_t* palette, int count, uint32_t c)
{
    int i = 0;
    while (i < count && palette[i] != c)
        ++i;
    return i;
}

// The same over all eight entries at once; palette must hold eight readable entries, of which
// those from count on are ignored.
inline int paletteIndex(const uint32_t* palette, int count, uint32_t c)
{
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi32(static_cast<int>(c));
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(palette));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + 4));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(p0, want)))) |
                          static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(p1, want)))) << 4;
    // A bit above the palette stops the search at its size.
    return __builtin_ctz((hits & ((1u << count) - 1)) | 1u << count);
#else
    return paletteIndexSerial(palette, count, c);
#endif
}

} // namespace ZaDoreEncoderKernels
