#pragma once

// The quantiser of the ZaDore encoder: 64 transform coefficients and their steps to magnitudes
// (levels) and signs, with a mask of the coefficients whose level is not 0 (bit i for coefficient
// i). The scalar form is the reference; the vector forms match it bit for bit on every input.
#include "video/ZaDore/ZaDoreKernels.h"

#include <cstdint>
#include <vector>

namespace ZaDoreEncoderKernels {

using Quantise = uint64_t (*)(const int16_t* coefficients, const int32_t* table, uint32_t* levels, bool* negative);
uint64_t quantiseScalar(const int16_t* coefficients, const int32_t* table, uint32_t* levels, bool* negative);
#if defined(__x86_64__) || defined(_M_X64)
// Multiplies in 16-bit lanes: tables with a step beyond 16 bits (the planar ones at the top
// qualities) take the scalar form.
uint64_t quantiseSse2(const int16_t* coefficients, const int32_t* table, uint32_t* levels, bool* negative);
#endif

// Every form this processor runs, best first; the best chosen once.
const std::vector<ZaDoreKernels::Variant<Quantise>>& quantiseVariants();
Quantise quantise();

// The same with the steps narrowed to 16 bits once for a table (see narrowSteps), not at every
// block: the image tables are fixed for a quality. Its mask is in scan order instead, bit z for
// the coefficient at scan position z (scanOrder of the other form's mask), which is what the
// coefficient codes walk.
using QuantiseNarrow = uint64_t (*)(const int16_t* coefficients, const uint16_t* steps, uint32_t* levels,
                                    bool* negative);
uint64_t quantiseNarrowScalar(const int16_t* coefficients, const uint16_t* steps, uint32_t* levels, bool* negative);
#if defined(__x86_64__) || defined(_M_X64)
uint64_t quantiseNarrowSse2(const int16_t* coefficients, const uint16_t* steps, uint32_t* levels, bool* negative);
// Runs only where the processor reports AVX2.
uint64_t quantiseNarrowAvx2(const int16_t* coefficients, const uint16_t* steps, uint32_t* levels, bool* negative);
#endif
const std::vector<ZaDoreKernels::Variant<QuantiseNarrow>>& quantiseNarrowVariants();
QuantiseNarrow quantiseNarrow();

// Copies a table's steps into 16 bits; false, with steps unspecified, when one is outside 0..65535.
bool narrowSteps(const int32_t* table, uint16_t* steps);

} // namespace ZaDoreEncoderKernels
