#pragma once

// The x86-64 forms of the RERUZ encoder kernels; callers use ReruzEncoderKernels.h.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"

namespace ReruzEncoderKernels {

void forwardDctSse2(int32_t* values);
void forwardDctAvx2(int32_t* values);
bool quantisedDctAvx2(const int32_t* table, int32_t* plane);
const CellKernels& cellKernelsSse2();
void zoneCountsSse2(const int32_t* coefficients, uint32_t* counts);
// Per zone (64 bytes each, one after another) and raster position of a cell, the largest path
// slot of the zone there, or 0.
const uint8_t* zoneRanks();
void binsInUseSse2(const uint8_t* counts, uint64_t* used);
const CellKernels& cellKernelsAvx2();

} // namespace ReruzEncoderKernels
