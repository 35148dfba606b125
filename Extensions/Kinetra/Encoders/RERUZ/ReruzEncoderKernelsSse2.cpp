// The SSE2 form of the RERUZ forward transform: four 32-bit lanes, a cell as two halves of 4 columns.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernelsX86.h"

#include <emmintrin.h>

namespace {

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

// One 8-point pass over eight registers, each lane an independent line.
inline void forward_pass(__m128i* d)
{
    const __m128i tmp0 = _mm_add_epi32(d[0], d[7]), tmp7 = _mm_sub_epi32(d[0], d[7]);
    const __m128i tmp1 = _mm_add_epi32(d[1], d[6]), tmp6 = _mm_sub_epi32(d[1], d[6]);
    const __m128i tmp2 = _mm_add_epi32(d[2], d[5]), tmp5 = _mm_sub_epi32(d[2], d[5]);
    const __m128i tmp3 = _mm_add_epi32(d[3], d[4]), tmp4 = _mm_sub_epi32(d[3], d[4]);
    const __m128i tmp10 = _mm_add_epi32(tmp0, tmp3), tmp13 = _mm_sub_epi32(tmp0, tmp3);
    const __m128i tmp11 = _mm_add_epi32(tmp1, tmp2), tmp12 = _mm_sub_epi32(tmp1, tmp2);
    d[0] = _mm_add_epi32(tmp10, tmp11);
    d[4] = _mm_sub_epi32(tmp10, tmp11);
    const __m128i z1 = multiply(_mm_add_epi32(tmp12, tmp13), 2896);
    d[2] = _mm_add_epi32(tmp13, z1);
    d[6] = _mm_sub_epi32(tmp13, z1);
    const __m128i odd10 = _mm_add_epi32(tmp4, tmp5), odd11 = _mm_add_epi32(tmp5, tmp6);
    const __m128i odd12 = _mm_add_epi32(tmp6, tmp7);
    const __m128i z5 = multiply(_mm_sub_epi32(odd10, odd12), 1567);
    const __m128i z2 = _mm_add_epi32(multiply(odd10, 2217), z5);
    const __m128i z4 = _mm_add_epi32(multiply(odd12, 5352), z5);
    const __m128i z3 = multiply(odd11, 2896);
    const __m128i z11 = _mm_add_epi32(tmp7, z3), z13 = _mm_sub_epi32(tmp7, z3);
    d[5] = _mm_add_epi32(z13, z2);
    d[3] = _mm_sub_epi32(z13, z2);
    d[1] = _mm_add_epi32(z11, z4);
    d[7] = _mm_sub_epi32(z11, z4);
}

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

} // namespace

namespace ReruzEncoderKernels {

void forwardDctSse2(int32_t* values)
{
    Halves m;
    for (int r = 0; r < 8; ++r) {
        m.left[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * r));
        m.right[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * r + 4));
    }
    // Lanes are columns for the column pass, then rows for the row pass.
    forward_pass(m.left);
    forward_pass(m.right);
    Halves t = transpose(m);
    forward_pass(t.left);
    forward_pass(t.right);
    m = transpose(t);
    for (int r = 0; r < 8; ++r) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 8 * r), m.left[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 8 * r + 4), m.right[r]);
    }
}

} // namespace ReruzEncoderKernels
