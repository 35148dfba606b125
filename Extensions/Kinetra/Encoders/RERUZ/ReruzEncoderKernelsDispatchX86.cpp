// Picks the RERUZ encoder kernels on x86-64: SSE2 is always there, AVX2 when the processor says so.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernelsX86.h"

namespace ReruzEncoderKernels {

const std::vector<Variant<ForwardDct>>& forwardDctVariants()
{
    static const std::vector<Variant<ForwardDct>> variants =
        __builtin_cpu_supports("avx2")
            ? std::vector<Variant<ForwardDct>>{{"avx2", forwardDctAvx2}, {"sse2", forwardDctSse2}}
            : std::vector<Variant<ForwardDct>>{{"sse2", forwardDctSse2}};
    return variants;
}

ForwardDct forwardDct()
{
    static const ForwardDct best = forwardDctVariants().front().fn;
    return best;
}

// Only AVX2 has the 64-bit products and compares the quantiser step needs in lanes.
const std::vector<Variant<QuantisedDct>>& quantisedDctVariants()
{
    static const std::vector<Variant<QuantisedDct>> variants =
        __builtin_cpu_supports("avx2") ? std::vector<Variant<QuantisedDct>>{{"avx2", quantisedDctAvx2}}
                                       : std::vector<Variant<QuantisedDct>>{};
    return variants;
}

QuantisedDct quantisedDct()
{
    static const QuantisedDct best = quantisedDctVariants().empty() ? nullptr : quantisedDctVariants().front().fn;
    return best;
}

const std::vector<CellKernels>& cellKernelVariants()
{
    static const std::vector<CellKernels> variants =
        __builtin_cpu_supports("avx2") ? std::vector<CellKernels>{cellKernelsAvx2(), cellKernelsSse2()}
                                       : std::vector<CellKernels>{cellKernelsSse2()};
    return variants;
}

const CellKernels& cellKernels()
{
    static const CellKernels& best = cellKernelVariants().front();
    return best;
}

} // namespace ReruzEncoderKernels
