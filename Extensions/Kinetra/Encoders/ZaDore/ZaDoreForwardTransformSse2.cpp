// The SSE2 forward transform of the ZaDore encoder: eight 16-bit lanes, a block row a register.
// The scalar form shifts 32-bit intermediates; in 16-bit lanes the sums wrap alike, and the
// shifted terms keep their value while the samples stay within kVectorSampleLimit (the first pass
// grows them at most 8.75 times, the widest shifted term of the second is 7 times its input).
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreForwardTransform.h"
#include "video/ZaDore/ZaDoreTransposeSse2.h"

#include <emmintrin.h>

namespace {

// One 8-point pass over eight registers x[0..7], each lane an independent line, into y[0..7].
inline void forward_1d(const __m128i* x, __m128i* y)
{
    const __m128i a0 = _mm_add_epi16(x[0], x[7]), a1 = _mm_add_epi16(x[1], x[6]);
    const __m128i a2 = _mm_add_epi16(x[2], x[5]), a3 = _mm_add_epi16(x[3], x[4]);
    const __m128i a4 = _mm_sub_epi16(x[0], x[7]), a5 = _mm_sub_epi16(x[1], x[6]);
    const __m128i a6 = _mm_sub_epi16(x[2], x[5]), a7 = _mm_sub_epi16(x[3], x[4]);
    const __m128i even = _mm_add_epi16(a0, a3), evenDifference = _mm_sub_epi16(a0, a3);
    const __m128i odd = _mm_add_epi16(a1, a2), oddDifference = _mm_sub_epi16(a1, a2);
    y[0] = _mm_add_epi16(even, odd);
    y[4] = _mm_sub_epi16(even, odd);
    y[2] = _mm_add_epi16(evenDifference, _mm_srai_epi16(oddDifference, 1));
    y[6] = _mm_sub_epi16(_mm_srai_epi16(evenDifference, 1), oddDifference);
    const __m128i b4 = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(a5, a6), a4), _mm_srai_epi16(a4, 1));
    const __m128i b7 = _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(a5, a6), a7), _mm_srai_epi16(a7, 1));
    const __m128i b5 = _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(a4, a7), a6), _mm_srai_epi16(a6, 1));
    const __m128i b6 = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(a4, a7), a5), _mm_srai_epi16(a5, 1));
    y[1] = _mm_add_epi16(b4, _mm_srai_epi16(b7, 2));
    y[3] = _mm_add_epi16(b5, _mm_srai_epi16(b6, 2));
    y[5] = _mm_sub_epi16(b6, _mm_srai_epi16(b5, 2));
    y[7] = _mm_sub_epi16(_mm_srai_epi16(b4, 2), b7);
}

} // namespace

namespace ZaDoreEncoderKernels {

void forwardTransformSse2(const int16_t* samples, int16_t* coefficients)
{
    __m128i m[8], t[8];
    __m128i high = _mm_set1_epi16(INT16_MIN), low = _mm_set1_epi16(INT16_MAX);
    for (int r = 0; r < 8; ++r) {
        m[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 8 * r));
        high = _mm_max_epi16(high, m[r]);
        low = _mm_min_epi16(low, m[r]);
    }
    const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi16(high, _mm_set1_epi16(kVectorSampleLimit)),
                                        _mm_cmplt_epi16(low, _mm_set1_epi16(-kVectorSampleLimit)));
    if (_mm_movemask_epi8(beyond) != 0) {
        forwardTransformScalar(samples, coefficients);
        return;
    }
    // The first pass runs down the columns, which lie across the registers already; the second
    // runs along the rows, so those become columns first.
    forward_1d(m, t);
    ZaDoreKernels::transpose8x8Epi16(t, m);
    forward_1d(m, t);
    for (int r = 0; r < 8; ++r)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + 8 * r), t[r]);
}

} // namespace ZaDoreEncoderKernels
