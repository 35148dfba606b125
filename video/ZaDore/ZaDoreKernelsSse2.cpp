// The SSE2 forms of the ZaDore block kernels: eight wrapping 16-bit lanes, a block row a register.
#include "video/ZaDore/ZaDoreKernelsX86.h"
#include "video/ZaDore/ZaDoreTransposeSse2.h"

#include <emmintrin.h>

namespace {

// One 8-point pass over eight registers d[0..7], each lane an independent line, into out[0..7].
inline void inverse_1d(const __m128i* d, __m128i* out)
{
    // Lane additions wrap modulo 2^16, so no widening is needed to match the scalar form. The
    // right shifts are arithmetic and act on lanes already wrapped, as there.
    const __m128i a0 = _mm_add_epi16(d[0], d[4]), a4 = _mm_sub_epi16(d[0], d[4]);
    const __m128i a2 = _mm_sub_epi16(_mm_srai_epi16(d[2], 1), d[6]);
    const __m128i a6 = _mm_add_epi16(d[2], _mm_srai_epi16(d[6], 1));
    const __m128i b0 = _mm_add_epi16(a0, a6), b2 = _mm_add_epi16(a4, a2);
    const __m128i b4 = _mm_sub_epi16(a4, a2), b6 = _mm_sub_epi16(a0, a6);
    // x + (x >> 1) is one and a half times x, rounded down: 5 gives 7 and -5 gives -8.
    const __m128i a1 = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(d[5], d[3]), d[7]), _mm_srai_epi16(d[7], 1));
    const __m128i a3 = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(d[1], d[7]), d[3]), _mm_srai_epi16(d[3], 1));
    const __m128i a5 = _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(d[7], d[1]), d[5]), _mm_srai_epi16(d[5], 1));
    const __m128i a7 = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(d[3], d[5]), d[1]), _mm_srai_epi16(d[1], 1));
    // b5 subtracts a5 from the shifted a3, the reverse of b7's order; the outputs below count on
    // that sign.
    const __m128i b1 = _mm_add_epi16(a1, _mm_srai_epi16(a7, 2)), b7 = _mm_sub_epi16(a7, _mm_srai_epi16(a1, 2));
    const __m128i b3 = _mm_add_epi16(a3, _mm_srai_epi16(a5, 2)), b5 = _mm_sub_epi16(_mm_srai_epi16(a3, 2), a5);
    out[0] = _mm_add_epi16(b0, b7);
    out[1] = _mm_add_epi16(b2, b5);
    out[2] = _mm_add_epi16(b4, b3);
    out[3] = _mm_add_epi16(b6, b1);
    out[4] = _mm_sub_epi16(b6, b1);
    out[5] = _mm_sub_epi16(b4, b3);
    out[6] = _mm_sub_epi16(b2, b5);
    out[7] = _mm_sub_epi16(b0, b7);
}

} // namespace

namespace ZaDoreKernels {

// Loads and stores are unaligned, and every row is loaded before the first is stored.
void inverseTransformSse2(const int16_t* coefficients, int16_t* samples)
{
    __m128i m[8], t[8];
    for (int r = 0; r < 8; ++r)
        m[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * r));
    // The first pass runs down the columns, which lie across the registers already; the second
    // runs along the rows, so those become columns first.
    inverse_1d(m, t);
    ZaDoreKernels::transpose8x8Epi16(t, m);
    // This pass leaves output row y in t[y] with x across the lanes, which is already the sample
    // order, so no second transpose follows.
    inverse_1d(m, t);
    for (int r = 0; r < 8; ++r)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + 8 * r), t[r]);
}

void colorSse2(const int16_t* luma, const int16_t* blue, const int16_t* red, uint32_t* out, ptrdiff_t pitch)
{
    for (int r = 0; r < 8; ++r) {
        const __m128i y =
            _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 8 * r)), _mm_set1_epi16(4096));
        const __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + 8 * r));
        const __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + 8 * r));
        // The multiplier lanes are signed, so constants must stay below 32768. Factors above 1 are
        // therefore built from whole additions plus a fraction, here cr + 0.402 * cr.
        const __m128i vr =
            _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(cr, y), _mm_mulhi_epi16(cr, _mm_set1_epi16(26345))), 5);
        const __m128i vg = _mm_srai_epi16(
            _mm_add_epi16(_mm_sub_epi16(_mm_sub_epi16(y, cr), _mm_mulhi_epi16(cb, _mm_set1_epi16(22553))),
                          _mm_mulhi_epi16(cr, _mm_set1_epi16(18734))),
            5);
        // 2 * cb less 0.228 * cb makes 1.772 * cb.
        const __m128i vb = _mm_srai_epi16(
            _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(cb, cb), y), _mm_mulhi_epi16(cb, _mm_set1_epi16(14942))), 5);
        // Saturating packs are the clamps to 0..255.
        const __m128i blueRed = _mm_packus_epi16(vb, vr);
        const __m128i green = _mm_packus_epi16(vg, _mm_setzero_si128());
        // Blue sits in the low eight bytes of blueRed and red in the high eight, so the low unpack
        // pairs blue with green and the high one red with zero.
        const __m128i blueGreen = _mm_unpacklo_epi8(blueRed, green);
        const __m128i redZero = _mm_unpackhi_epi8(blueRed, _mm_setzero_si128());
        uint32_t* line = out + r * pitch;
        // Interleaving the pairs gives bytes blue, green, red, 0 for each pixel: 1, 2, 3 reads
        // back as 0x00030201 in little-endian order. Each store holds four pixels, so a full row
        // of eight is written whatever the pitch.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line), _mm_unpacklo_epi16(blueGreen, redZero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4), _mm_unpackhi_epi16(blueGreen, redZero));
    }
}

} // namespace ZaDoreKernels
