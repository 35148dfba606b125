#pragma once

// Lane helpers shared by the SSE2 forms of the RERUZ transforms (decoder and encoder): four 32-bit
// lanes, a cell held as two halves of 4 columns.
#include <emmintrin.h>

#include <cstdint>

namespace ReruzLanes {

// The low 32 bits of the lane products; SSE2 multiplies only two lanes at a time, into 64 bits.
inline __m128i mullo(__m128i a, __m128i k)
{
    const __m128i even = _mm_mul_epu32(a, k);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), k);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128i multiply(__m128i v, int32_t k)
{
    return mullo(_mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(2048)), 12), _mm_set1_epi32(k));
}

// Transposes the 4x4 block in[0..3] into out[0..3].
inline void transpose4(const __m128i* in, __m128i* out)
{
    const __m128i t0 = _mm_unpacklo_epi32(in[0], in[1]), t1 = _mm_unpacklo_epi32(in[2], in[3]);
    const __m128i t2 = _mm_unpackhi_epi32(in[0], in[1]), t3 = _mm_unpackhi_epi32(in[2], in[3]);
    out[0] = _mm_unpacklo_epi64(t0, t1);
    out[1] = _mm_unpackhi_epi64(t0, t1);
    out[2] = _mm_unpacklo_epi64(t2, t3);
    out[3] = _mm_unpackhi_epi64(t2, t3);
}

// An 8x8 matrix as two halves: left[r] holds columns 0-3 of line r, right[r] columns 4-7.
struct Halves {
    __m128i left[8];
    __m128i right[8];
};

inline Halves transpose(const Halves& m)
{
    Halves t;
    transpose4(m.left, t.left);
    transpose4(m.right, t.left + 4);
    transpose4(m.left + 4, t.right);
    transpose4(m.right + 4, t.right + 4);
    return t;
}

} // namespace ReruzLanes
