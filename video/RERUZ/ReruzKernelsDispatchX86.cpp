// Picks the RERUZ cell kernels on x86-64: SSE2 is always there, AVX2 when the processor says so.
#include "video/RERUZ/ReruzKernelsX86.h"

namespace ReruzKernels {

const std::vector<Variant<InverseDct>>& inverseDctVariants()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order matters: inverseDct() takes the front entry.
    static const std::vector<Variant<InverseDct>> variants =
        __builtin_cpu_supports("avx2")
            ? std::vector<Variant<InverseDct>>{{"avx2", inverseDctAvx2}, {"sse2", inverseDctSse2}}
            : std::vector<Variant<InverseDct>>{{"sse2", inverseDctSse2}};
    return variants;
}

const std::vector<Variant<Color>>& colorVariants()
{
    static const std::vector<Variant<Color>> variants =
        __builtin_cpu_supports("avx2") ? std::vector<Variant<Color>>{{"avx2", colorAvx2}, {"sse2", colorSse2}}
                                       : std::vector<Variant<Color>>{{"sse2", colorSse2}};
    return variants;
}

InverseDct inverseDct()
{
    // The list always ends with the SSE2 form, so front() has an entry and the result is never
    // null here.
    static const InverseDct best = inverseDctVariants().front().fn;
    return best;
}

Color color()
{
    static const Color best = colorVariants().front().fn;
    return best;
}

} // namespace ReruzKernels
