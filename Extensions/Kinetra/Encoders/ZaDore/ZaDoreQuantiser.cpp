// The scalar quantiser of the ZaDore encoder, and the choice among its forms.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreQuantiser.h"

#include <algorithm>
#include <cstdlib>

namespace ZaDoreEncoderKernels {

uint64_t quantiseScalar(const int16_t* coefficients, const int32_t* table, uint32_t* levels, bool* negative)
{
    uint64_t nonzero = 0;
    for (int i = 0; i < 64; ++i) {
        const int32_t magnitude = std::min(std::abs(static_cast<int32_t>(coefficients[i])), 32767);
        // The image tables fit 16 bits; the planar ones at the top qualities do not, so the
        // product is formed wide.
        levels[i] = static_cast<uint32_t>((((static_cast<int64_t>(magnitude) * table[i]) >> 16) + 2) >> 3);
        negative[i] = coefficients[i] < 0;
        if (levels[i] != 0)
            nonzero |= uint64_t(1) << i;
    }
    return nonzero;
}

const std::vector<ZaDoreKernels::Variant<Quantise>>& quantiseVariants()
{
#if defined(__x86_64__) || defined(_M_X64)
    static const std::vector<ZaDoreKernels::Variant<Quantise>> variants{{"sse2", quantiseSse2}};
#else
    static const std::vector<ZaDoreKernels::Variant<Quantise>> variants;
#endif
    return variants;
}

Quantise quantise()
{
    static const Quantise best = quantiseVariants().empty() ? quantiseScalar : quantiseVariants().front().fn;
    return best;
}

} // namespace ZaDoreEncoderKernels
