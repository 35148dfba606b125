#pragma once

// The x86-64 forms of the RERUZ cell kernels; callers use ReruzKernels.h, which picks among them.
#include "video/RERUZ/ReruzKernels.h"

namespace ReruzKernels {

void inverseDctSse2(int32_t* values);
void colorSse2(const int32_t* g, const int32_t* rc, const int32_t* bc, uint32_t* pixels);
void inverseDctAvx2(int32_t* values);
void colorAvx2(const int32_t* g, const int32_t* rc, const int32_t* bc, uint32_t* pixels);

} // namespace ReruzKernels
