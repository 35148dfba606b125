// The scalar reference form of the RERUZ encoder's forward transform, in 64-bit arithmetic.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"

namespace {

// Transforms an 8 x 8 cell in place by running one 8-point pass down the eight columns and then
// the same pass along the eight rows. The outputs are not normalised: a flat cell ends with 64
// times its value in the first position and zero elsewhere, so a later step has to take the factor
// out.
inline int64_t multiply(int64_t v, int64_t k)
{
    // Rounds away 12 bits before the product, so k counts in 4096ths: v = 65536 and k = 2896 give
    // 16 * 2896 = 46336, about 0.707 of v.
    return ((v + 2048) >> 12) * k;
}

// One 8-point pass of the scaled forward transform, in place with the given stride.
void forward_pass(int64_t* d, int stride)
{
    const int64_t tmp0 = d[0] + d[7 * stride], tmp7 = d[0] - d[7 * stride];
    const int64_t tmp1 = d[stride] + d[6 * stride], tmp6 = d[stride] - d[6 * stride];
    const int64_t tmp2 = d[2 * stride] + d[5 * stride], tmp5 = d[2 * stride] - d[5 * stride];
    const int64_t tmp3 = d[3 * stride] + d[4 * stride], tmp4 = d[3 * stride] - d[4 * stride];
    const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    d[0] = tmp10 + tmp11;
    d[4 * stride] = tmp10 - tmp11;
    const int64_t z1 = multiply(tmp12 + tmp13, 2896);
    d[2 * stride] = tmp13 + z1;
    d[6 * stride] = tmp13 - z1;
    const int64_t odd10 = tmp4 + tmp5, odd11 = tmp5 + tmp6, odd12 = tmp6 + tmp7;
    const int64_t z5 = multiply(odd10 - odd12, 1567);
    const int64_t z2 = multiply(odd10, 2217) + z5;
    const int64_t z4 = multiply(odd12, 5352) + z5;
    const int64_t z3 = multiply(odd11, 2896);
    const int64_t z11 = tmp7 + z3, z13 = tmp7 - z3;
    d[5 * stride] = z13 + z2;
    d[3 * stride] = z13 - z2;
    d[stride] = z11 + z4;
    d[7 * stride] = z11 - z4;
}

} // namespace

namespace ReruzEncoderKernels {

void forwardDctScalar(int64_t* values)
{
    for (int c = 0; c < 8; ++c)
        forward_pass(values + c, 8);
    for (int r = 0; r < 8; ++r)
        forward_pass(values + 8 * r, 1);
}

} // namespace ReruzEncoderKernels
