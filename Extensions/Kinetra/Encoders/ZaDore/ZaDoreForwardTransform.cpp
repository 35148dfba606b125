// The scalar forward transform of the ZaDore encoder, and the choice among its forms.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreForwardTransform.h"

namespace {

// Transforms 8x8 blocks with additions, subtractions and shifts alone, one dimension at a time,
// and chooses the forms that the encoder runs for one block or for two at once. Sums are formed in
// 32 bits and wrapped to 16 only when stored. Each choice is made on first use and kept, and the
// pair falls back on two single transforms.
inline int16_t wrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// Folds the input about its middle: the sums a0 to a3 give the even outputs, the differences a4 to
// a7 the odd ones. Eight samples of 10 give 80 in y[0] and 0 elsewhere. The shifts round down and
// come before the wrap, so regrouping the terms would change results.
void forward_1d(const int16_t* x, int stride, int16_t* y, int outStride)
{
    const int32_t a0 = x[0] + x[7 * stride], a1 = x[stride] + x[6 * stride];
    const int32_t a2 = x[2 * stride] + x[5 * stride], a3 = x[3 * stride] + x[4 * stride];
    const int32_t a4 = x[0] - x[7 * stride], a5 = x[stride] - x[6 * stride];
    const int32_t a6 = x[2 * stride] - x[5 * stride], a7 = x[3 * stride] - x[4 * stride];
    y[0] = wrap16(a0 + a3 + a1 + a2);
    y[4 * outStride] = wrap16(a0 + a3 - a1 - a2);
    y[2 * outStride] = wrap16((a0 - a3) + ((a1 - a2) >> 1));
    y[6 * outStride] = wrap16(((a0 - a3) >> 1) - (a1 - a2));
    const int32_t b4 = a5 + a6 + a4 + (a4 >> 1);
    const int32_t b7 = a5 - a6 + a7 + (a7 >> 1);
    const int32_t b5 = a4 - a7 - a6 - (a6 >> 1);
    const int32_t b6 = a4 + a7 - a5 - (a5 >> 1);
    y[outStride] = wrap16(b4 + (b7 >> 2));
    y[3 * outStride] = wrap16(b5 + (b6 >> 2));
    y[5 * outStride] = wrap16(b6 - (b5 >> 2));
    y[7 * outStride] = wrap16((b4 >> 2) - b7);
}

} // namespace

namespace ZaDoreEncoderKernels {

void forwardTransformScalar(const int16_t* samples, int16_t* coefficients)
{
    // Along columns first (t[8 * v + x]), then along rows into 8 * h + v.
    int16_t t[64];
    for (int x = 0; x < 8; ++x)
        forward_1d(samples + x, 8, t + x, 8);
    // Output v of every column lies in row v of t. Writing with stride 8 from coefficients + v
    // transposes the result, and a flat block of 10 ends as 640 at index 0.
    for (int v = 0; v < 8; ++v)
        forward_1d(t + 8 * v, 1, coefficients + v, 8);
}

const std::vector<ZaDoreKernels::Variant<ForwardTransform>>& forwardTransformVariants()
{
#if defined(__x86_64__) || defined(_M_X64)
    static const std::vector<ZaDoreKernels::Variant<ForwardTransform>> variants{{"sse2", forwardTransformSse2}};
#else
    static const std::vector<ZaDoreKernels::Variant<ForwardTransform>> variants;
#endif
    return variants;
}

ForwardTransform forwardTransform()
{
    static const ForwardTransform best =
        forwardTransformVariants().empty() ? forwardTransformScalar : forwardTransformVariants().front().fn;
    return best;
}

void forwardTransformPairOfSingles(const int16_t* first, const int16_t* second, int16_t* firstCoefficients,
                                   int16_t* secondCoefficients)
{
    static const ForwardTransform single = forwardTransform();
    single(first, firstCoefficients);
    single(second, secondCoefficients);
}

const std::vector<ZaDoreKernels::Variant<ForwardTransformPair>>& forwardTransformPairVariants()
{
#if defined(__x86_64__) || defined(_M_X64)
    // AVX2 is not part of the x86-64 baseline as SSE2 is, so it is asked of the processor at run
    // time.
    static const std::vector<ZaDoreKernels::Variant<ForwardTransformPair>> variants =
        __builtin_cpu_supports("avx2")
            ? std::vector<ZaDoreKernels::Variant<ForwardTransformPair>>{{"avx2", forwardTransformPairAvx2}}
            : std::vector<ZaDoreKernels::Variant<ForwardTransformPair>>{};
#else
    static const std::vector<ZaDoreKernels::Variant<ForwardTransformPair>> variants;
#endif
    return variants;
}

ForwardTransformPair forwardTransformPair()
{
    // An empty list, on another architecture or without AVX2, selects the two single transforms,
    // which may themselves be SSE2.
    static const ForwardTransformPair best = forwardTransformPairVariants().empty()
                                                 ? forwardTransformPairOfSingles
                                                 : forwardTransformPairVariants().front().fn;
    return best;
}

} // namespace ZaDoreEncoderKernels
