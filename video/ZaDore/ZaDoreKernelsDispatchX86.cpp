// Picks the ZaDore block kernels on x86-64: SSE2 is always there, AVX2 when the processor says so.
#include "video/ZaDore/ZaDoreKernelsX86.h"

namespace ZaDoreKernels {

const std::vector<Variant<InverseTransform>>& inverseTransformVariants()
{
    static const std::vector<Variant<InverseTransform>> variants{{"sse2", inverseTransformSse2}};
    return variants;
}

const std::vector<Variant<Color>>& colorVariants()
{
    static const std::vector<Variant<Color>> variants =
        __builtin_cpu_supports("avx2") ? std::vector<Variant<Color>>{{"avx2", colorAvx2}, {"sse2", colorSse2}}
                                       : std::vector<Variant<Color>>{{"sse2", colorSse2}};
    return variants;
}

InverseTransform inverseTransform()
{
    static const InverseTransform best = inverseTransformVariants().front().fn;
    return best;
}

Color color()
{
    static const Color best = colorVariants().front().fn;
    return best;
}

} // namespace ZaDoreKernels
