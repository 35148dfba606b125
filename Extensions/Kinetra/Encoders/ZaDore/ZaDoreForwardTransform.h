#pragma once

// The 8x8 forward integer transform of the ZaDore encoder: samples 8 * y + x in, coefficients
// 8 * h + v out. The scalar form is the reference; the vector forms match it bit for bit on every
// input. A block row is one 128-bit register; the wider form transforms two blocks at once.
#include "video/ZaDore/ZaDoreKernels.h"

#include <cstdint>
#include <vector>

namespace ZaDoreEncoderKernels {

using ForwardTransform = void (*)(const int16_t* samples, int16_t* coefficients);
void forwardTransformScalar(const int16_t* samples, int16_t* coefficients);
#if defined(__x86_64__) || defined(_M_X64)
void forwardTransformSse2(const int16_t* samples, int16_t* coefficients);
#endif

// The largest sample magnitude the vector forms transform in 16-bit lanes: every intermediate that
// is shifted stays within 16 bits below it (the image path's samples reach 512). Blocks with a
// larger sample take the scalar form.
constexpr int kVectorSampleLimit = 512;

// Every form this processor runs, best first; the best chosen once.
const std::vector<ZaDoreKernels::Variant<ForwardTransform>>& forwardTransformVariants();
ForwardTransform forwardTransform();

// Two blocks, each as the single form does it.
using ForwardTransformPair = void (*)(const int16_t* first, const int16_t* second, int16_t* firstCoefficients,
                                      int16_t* secondCoefficients);
// The best single form twice: the form where there is no wider one.
void forwardTransformPairOfSingles(const int16_t* first, const int16_t* second, int16_t* firstCoefficients,
                                   int16_t* secondCoefficients);
#if defined(__x86_64__) || defined(_M_X64)
// Runs only where the processor reports AVX2.
void forwardTransformPairAvx2(const int16_t* first, const int16_t* second, int16_t* firstCoefficients,
                              int16_t* secondCoefficients);
#endif
const std::vector<ZaDoreKernels::Variant<ForwardTransformPair>>& forwardTransformPairVariants();
ForwardTransformPair forwardTransformPair();

} // namespace ZaDoreEncoderKernels
