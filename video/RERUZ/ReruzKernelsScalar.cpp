// The scalar reference forms of the RERUZ cell kernels, in 64-bit arithmetic so that any value the
// coefficient decoder accepts is transformed without overflow.
#include "video/RERUZ/ReruzKernels.h"

#include <algorithm>

namespace {

// Rounds off 12 fraction bits before the product, not after, and the vector forms must do the
// same: for v = 2047 and k = 5793 this gives 0, while shifting the product would give 2895.
inline int64_t multiply(int64_t v, int64_t k)
{
    return ((v + 2048) >> 12) * k;
}

inline uint32_t to_byte(int64_t v)
{
    if (v <= 0)
        return 0;
    // 16678912 is 254.5 in 16.16, the first value that rounds to 255.
    if (v > 16678911)
        return 255;
    return static_cast<uint32_t>((v + 32768) >> 16);
}

void butterfly(int64_t* v, int stride)
{
    // All eight points are read before any is written, so the pass can work in place; stride is 1
    // for a row and 8 for a column.
    const int64_t x0 = v[0], x1 = v[stride], x2 = v[2 * stride], x3 = v[3 * stride];
    const int64_t x4 = v[4 * stride], x5 = v[5 * stride], x6 = v[6 * stride], x7 = v[7 * stride];
    const int64_t a0 = x0 + x4, a1 = x0 - x4, a3 = x2 + x6;
    const int64_t a2 = multiply(x2 - x6, 5793) - a3;
    const int64_t e0 = a0 + a3, e3 = a0 - a3, e1 = a1 + a2, e2 = a1 - a2;
    const int64_t z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
    const int64_t t7 = z11 + z13;
    const int64_t z5 = multiply(z10 - z12, 3135);
    const int64_t t6 = multiply(z12, 4433) - z5 - t7;
    const int64_t t5 = multiply(z11 - z13, 5793) - t6;
    const int64_t t4 = multiply(z10, -10703) + z5 + t5;
    v[0] = e0 + t7;
    v[7 * stride] = e0 - t7;
    v[stride] = e1 + t6;
    v[6 * stride] = e1 - t6;
    v[2 * stride] = e2 + t5;
    v[5 * stride] = e2 - t5;
    v[4 * stride] = e3 + t4;
    v[3 * stride] = e3 - t4;
}

} // namespace

namespace ReruzKernels {

void inverseDctScalar(int64_t* values)
{
    for (int r = 0; r < 8; ++r) {
        int64_t* row = values + 8 * r;
        // With only the first value set, the butterfly would give that value at all eight points,
        // so this shortcut changes no result.
        if (!(row[1] | row[2] | row[3] | row[4] | row[5] | row[6] | row[7]))
            std::fill_n(row + 1, 7, row[0]);
        else
            butterfly(row, 1);
    }
    for (int c = 0; c < 8; ++c)
        butterfly(values + c, 8);
}

uint32_t colorScalar(int64_t g, int64_t rc, int64_t bc)
{
    // r and b keep 4 fraction bits; weights scaled by 4096 bring the products back to 16.16.
    const int64_t r = (rc + 2048) >> 12;
    const int64_t b = (bc + 2048) >> 12;
    const int64_t base = g + 8355840;
    return to_byte(base + 6028 * r - 432 * b) << 16 | to_byte(base - 2799 * (r + b)) << 8 |
           to_byte(base + 6028 * b - 432 * r);
}

} // namespace ReruzKernels
