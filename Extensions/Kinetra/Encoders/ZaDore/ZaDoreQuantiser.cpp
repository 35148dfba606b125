// The scalar quantiser of the ZaDore encoder, and the choice among its forms.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreQuantiser.h"

#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreScanMask.h"

#include <algorithm>
#include <cstdlib>

namespace ZaDoreEncoderKernels {

// Turns 64 coefficients and their steps into levels, signs and a nonzero mask, and chooses the
// form of that work the encoder calls. The narrow scalar form widens its steps, runs the full
// scalar form and puts the mask in scan order, so both share one arithmetic. Each chooser takes
// the front of its list, or the scalar form where the list is empty, and keeps it for later calls.
uint64_t quantiseScalar(const int16_t* coefficients, const int32_t* table, uint32_t* levels, bool* negative)
{
    uint64_t nonzero = 0;
    for (int i = 0; i < 64; ++i) {
        // The widening comes before abs, so -32768 gives 32768 and is then clamped to 32767.
        const int32_t magnitude = std::min(std::abs(static_cast<int32_t>(coefficients[i])), 32767);
        // The image tables fit 16 bits; the planar ones at the top qualities do not, so the
        // product is formed wide.
        levels[i] = static_cast<uint32_t>((((static_cast<int64_t>(magnitude) * table[i]) >> 16) + 2) >> 3);
        // Set from the coefficient, so a negative one with level 0 is still marked.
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

uint64_t quantiseNarrowScalar(const int16_t* coefficients, const uint16_t* steps, uint32_t* levels, bool* negative)
{
    int32_t table[64];
    std::copy_n(steps, 64, table);
    return scanOrder(quantiseScalar(coefficients, table, levels, negative));
}

const std::vector<ZaDoreKernels::Variant<QuantiseNarrow>>& quantiseNarrowVariants()
{
#if defined(__x86_64__) || defined(_M_X64)
    // The order matters: quantiseNarrow takes the front entry.
    static const std::vector<ZaDoreKernels::Variant<QuantiseNarrow>> variants =
        __builtin_cpu_supports("avx2")
            ? std::vector<ZaDoreKernels::Variant<QuantiseNarrow>>{{"avx2", quantiseNarrowAvx2},
                                                                  {"sse2", quantiseNarrowSse2}}
            : std::vector<ZaDoreKernels::Variant<QuantiseNarrow>>{{"sse2", quantiseNarrowSse2}};
#else
    static const std::vector<ZaDoreKernels::Variant<QuantiseNarrow>> variants;
#endif
    return variants;
}

QuantiseNarrow quantiseNarrow()
{
    static const QuantiseNarrow best =
        quantiseNarrowVariants().empty() ? quantiseNarrowScalar : quantiseNarrowVariants().front().fn;
    return best;
}

bool narrowSteps(const int32_t* table, uint16_t* steps)
{
    for (int i = 0; i < 64; ++i) {
        // Without this test the cast would turn -1 into 65535 and 65536 into 0.
        if (table[i] < 0 || table[i] > 65535)
            return false;
        steps[i] = static_cast<uint16_t>(table[i]);
    }
    return true;
}

} // namespace ZaDoreEncoderKernels
