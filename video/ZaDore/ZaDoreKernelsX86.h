#pragma once

// The x86-64 forms of the ZaDore block kernels; callers use ZaDoreKernels.h, which picks among
// them. A row of the transform is one 128-bit register, so the transform has no wider form.
#include "video/ZaDore/ZaDoreKernels.h"

namespace ZaDoreKernels {

void inverseTransformSse2(const int16_t* coefficients, int16_t* samples);
void colorSse2(const int16_t* y, const int16_t* cb, const int16_t* cr, uint32_t* out, ptrdiff_t pitch);
void colorAvx2(const int16_t* y, const int16_t* cb, const int16_t* cr, uint32_t* out, ptrdiff_t pitch);

} // namespace ZaDoreKernels
