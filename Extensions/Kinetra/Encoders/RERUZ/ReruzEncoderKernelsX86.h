#pragma once

// The x86-64 forms of the RERUZ encoder kernels; callers use ReruzEncoderKernels.h.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"

namespace ReruzEncoderKernels {

void forwardDctSse2(int32_t* values);
void forwardDctAvx2(int32_t* values);
bool quantisedDctAvx2(const int32_t* table, int32_t* plane);

} // namespace ReruzEncoderKernels
