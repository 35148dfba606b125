// The SSE2 forms of the RERUZ cell kernels: four 32-bit lanes, a cell as two halves of 4 columns.
#include "video/RERUZ/ReruzKernelsX86.h"
#include "video/RERUZ/ReruzLanesSse2.h"

#include <emmintrin.h>

namespace {

using ReruzLanes::Halves;
using ReruzLanes::mullo;
using ReruzLanes::multiply;
using ReruzLanes::transpose;

// One 8-point pass over eight registers, each lane an independent line.
inline void butterfly(__m128i* x)
{
    const __m128i a0 = _mm_add_epi32(x[0], x[4]), a1 = _mm_sub_epi32(x[0], x[4]);
    const __m128i a3 = _mm_add_epi32(x[2], x[6]);
    // As in the scalar form, the difference is rounded before it is weighted, and a3 is subtracted
    // only afterwards; merging the two steps would change low bits.
    const __m128i a2 = _mm_sub_epi32(multiply(_mm_sub_epi32(x[2], x[6]), 5793), a3);
    const __m128i e0 = _mm_add_epi32(a0, a3), e3 = _mm_sub_epi32(a0, a3);
    const __m128i e1 = _mm_add_epi32(a1, a2), e2 = _mm_sub_epi32(a1, a2);
    const __m128i z13 = _mm_add_epi32(x[5], x[3]), z10 = _mm_sub_epi32(x[5], x[3]);
    const __m128i z11 = _mm_add_epi32(x[1], x[7]), z12 = _mm_sub_epi32(x[1], x[7]);
    const __m128i t7 = _mm_add_epi32(z11, z13);
    const __m128i z5 = multiply(_mm_sub_epi32(z10, z12), 3135);
    // Shared by t6 and t4, which lie at the two ends of the chain t7, t6, t5, t4.
    const __m128i t6 = _mm_sub_epi32(_mm_sub_epi32(multiply(z12, 4433), z5), t7);
    const __m128i t5 = _mm_sub_epi32(multiply(_mm_sub_epi32(z11, z13), 5793), t6);
    const __m128i t4 = _mm_add_epi32(_mm_add_epi32(multiply(z10, -10703), z5), t5);
    // Every input has been read by now, so the registers can be overwritten with the mirrored sums
    // and differences.
    x[0] = _mm_add_epi32(e0, t7);
    x[7] = _mm_sub_epi32(e0, t7);
    x[1] = _mm_add_epi32(e1, t6);
    x[6] = _mm_sub_epi32(e1, t6);
    x[2] = _mm_add_epi32(e2, t5);
    x[5] = _mm_sub_epi32(e2, t5);
    x[4] = _mm_add_epi32(e3, t4);
    x[3] = _mm_sub_epi32(e3, t4);
}

// Joins two groups of four 16.16 values into eight 16-bit lanes, a in the low half, rounded and
// clamped to 0..255. After the shift by 16 each value fits 16 bits, so the pack loses nothing, and
// SSE2 has the signed minimum and maximum for 16-bit lanes but not for 32-bit ones.
inline __m128i to_byte(__m128i a, __m128i b)
{
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i v =
        _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(a, half), 16), _mm_srai_epi32(_mm_add_epi32(b, half), 16));
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}

// Four pixels, one register per channel, still in 16.16 and not yet clamped; to_byte does the
// rest.
struct Channels {
    __m128i red, green, blue;
};

// Reads four samples of each component. The samples must stay within kVectorSampleLimit, since
// mullo keeps only the low 32 bits of a product.
inline Channels channels(const int32_t* g, const int32_t* rc, const int32_t* bc)
{
    const __m128i round = _mm_set1_epi32(2048);
    const __m128i base = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g)), _mm_set1_epi32(8355840));
    const __m128i r = _mm_srai_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rc)), round), 12);
    const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bc)), round), 12);
    const __m128i k6028 = _mm_set1_epi32(6028), k432 = _mm_set1_epi32(432);
    return {_mm_sub_epi32(_mm_add_epi32(base, mullo(r, k6028)), mullo(b, k432)),
            _mm_sub_epi32(base, mullo(_mm_add_epi32(r, b), _mm_set1_epi32(2799))),
            _mm_sub_epi32(_mm_add_epi32(base, mullo(b, k6028)), mullo(r, k432))};
}

} // namespace

namespace ReruzKernels {

void inverseDctSse2(int32_t* values)
{
    Halves m;
    for (int r = 0; r < 8; ++r) {
        m.left[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * r));
        m.right[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * r + 4));
    }
    // Lanes are rows for the row pass, then columns for the column pass.
    Halves t = transpose(m);
    // t.left holds all eight points of rows 0-3 and t.right those of rows 4-7, so the two calls
    // are independent. Both must finish before the transpose back, which mixes the halves.
    butterfly(t.left);
    butterfly(t.right);
    m = transpose(t);
    butterfly(m.left);
    butterfly(m.right);
    for (int r = 0; r < 8; ++r) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 8 * r), m.left[r]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 8 * r + 4), m.right[r]);
    }
}

void colorSse2(const int32_t* g, const int32_t* rc, const int32_t* bc, uint32_t* pixels)
{
    for (int i = 0; i < 64; i += 8) {
        const Channels lo = channels(g + i, rc + i, bc + i);
        const Channels hi = channels(g + i + 4, rc + i + 4, bc + i + 4);
        const __m128i red = to_byte(lo.red, hi.red);
        // Blue and green share a 16-bit lane, and interleaving with red puts red in the upper half
        // of each pixel: blue 0x56, green 0x34 and red 0x12 give 0x3456 and 0x0012, joined as
        // 0x00123456.
        const __m128i blueGreen =
            _mm_or_si128(to_byte(lo.blue, hi.blue), _mm_slli_epi16(to_byte(lo.green, hi.green), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_unpacklo_epi16(blueGreen, red));
        // The high lanes came from hi, so these are pixels 4-7 of the group.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i + 4), _mm_unpackhi_epi16(blueGreen, red));
    }
}

} // namespace ReruzKernels
