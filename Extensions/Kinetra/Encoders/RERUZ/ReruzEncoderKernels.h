#pragma once

#include <cstdint>
#include <vector>

// The vector kernels of the RERUZ encoder's DCT cells. The portable scalar form is the reference
// the vector forms match bit for bit; those work in 32-bit lanes, exact for every cell the colour
// transform can produce (samples of at most 2^23 in magnitude keep every intermediate below 2^30,
// the two passes' largest gain being about 101). One source per instruction set, picked by the build.
namespace ReruzEncoderKernels {

constexpr int32_t kForwardSampleLimit = int32_t(1) << 23;

// The scaled forward transform, in place on 64 values in raster order (columns, then rows), before
// quantisation.
void forwardDctScalar(int64_t* values);
using ForwardDct = void (*)(int32_t* values);

template <typename Fn> struct Variant {
    const char* name;
    Fn fn;
};

// Every vector form this processor runs, best first; empty where there is none.
const std::vector<Variant<ForwardDct>>& forwardDctVariants();
// The best vector form, or null. Chosen once.
ForwardDct forwardDct();

// The forward transform and the quantiser step in one: each coefficient rounded to units of 65536,
// times its table entry, clamped to 32 bits. False, with the plane unchanged, when a sample lies
// beyond kForwardSampleLimit.
using QuantisedDct = bool (*)(const int32_t* table, int32_t* plane);
const std::vector<Variant<QuantisedDct>>& quantisedDctVariants();
QuantisedDct quantisedDct();

} // namespace ReruzEncoderKernels
