// The scalar reference forms of the ZaDore block kernels.
#include "video/ZaDore/ZaDoreKernels.h"

#include <algorithm>

namespace {

// Computes in 32-bit integers and cuts each result back to 16 bits with wrap16, which gives the
// same bits as vector lanes that wrap at every addition. The inverse transform applies inverse_1d
// to the columns and then the rows through a local array, and colorScalar turns the three sample
// blocks into packed pixels one at a time.
inline int16_t wrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// The high half of the signed product, rounded down: 1000 with 26345 gives 401, and -1000 gives
// -402.
inline int16_t mulhi(int16_t a, int16_t k)
{
    return static_cast<int16_t>((static_cast<int32_t>(a) * k) >> 16);
}

inline uint32_t clamp_byte(int32_t v)
{
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// The one-dimensional 8-point inverse transform of the 8x8 integer transform, in 16-bit lanes.
void inverse_1d(const int16_t* d, int stride, int16_t* out, int outStride)
{
    const int32_t d0 = d[0], d1 = d[stride], d2 = d[2 * stride], d3 = d[3 * stride];
    const int32_t d4 = d[4 * stride], d5 = d[5 * stride], d6 = d[6 * stride], d7 = d[7 * stride];
    const int16_t a0 = wrap16(d0 + d4), a4 = wrap16(d0 - d4);
    const int16_t a2 = wrap16((d2 >> 1) - d6), a6 = wrap16(d2 + (d6 >> 1));
    const int16_t b0 = wrap16(a0 + a6), b2 = wrap16(a4 + a2), b4 = wrap16(a4 - a2), b6 = wrap16(a0 - a6);
    const int16_t a1 = wrap16(d5 - d3 - d7 - (d7 >> 1));
    const int16_t a3 = wrap16(d1 + d7 - d3 - (d3 >> 1));
    const int16_t a5 = wrap16(d7 - d1 + d5 + (d5 >> 1));
    const int16_t a7 = wrap16(d3 + d5 + d1 + (d1 >> 1));
    // a1 and a7 must be wrapped before these shifts, which would otherwise bring bits above the
    // 16th down into the result.
    const int16_t b1 = wrap16(a1 + (a7 >> 2)), b7 = wrap16(a7 - (a1 >> 2));
    const int16_t b3 = wrap16(a3 + (a5 >> 2)), b5 = wrap16((a3 >> 2) - a5);
    out[0] = wrap16(b0 + b7);
    out[outStride] = wrap16(b2 + b5);
    out[2 * outStride] = wrap16(b4 + b3);
    out[3 * outStride] = wrap16(b6 + b1);
    out[4 * outStride] = wrap16(b6 - b1);
    out[5 * outStride] = wrap16(b4 - b3);
    out[6 * outStride] = wrap16(b2 - b5);
    out[7 * outStride] = wrap16(b0 - b7);
}

} // namespace

namespace ZaDoreKernels {

void inverseTransformScalar(const int16_t* coefficients, int16_t* samples)
{
    // Over u for each v first (intermediate[8 * x + v]), then over v for each x.
    int16_t intermediate[64];
    for (int v = 0; v < 8; ++v)
        inverse_1d(coefficients + v, 8, intermediate + v, 8);
    for (int x = 0; x < 8; ++x)
        inverse_1d(intermediate + 8 * x, 1, samples + x, 8);
}

void colorScalar(const int16_t* luma, const int16_t* blue, const int16_t* red, uint32_t* out, ptrdiff_t pitch)
{
    for (int i = 0; i < 64; ++i) {
        // 4096 is 128 << 5, so three zero samples come out as mid grey, 128 in each channel.
        const int16_t y = wrap16(luma[i] + 4096);
        const int16_t cb = blue[i];
        const int16_t cr = red[i];
        // The multiplier is a fraction of 65536: cr + 0.402 * cr makes 1.402 * cr. The sum wraps
        // before the shift, and clamping comes last.
        const int32_t r = wrap16(cr + y + mulhi(cr, 26345)) >> 5;
        const int32_t g = wrap16(y - cr - mulhi(cb, 22553) + mulhi(cr, 18734)) >> 5;
        const int32_t b = wrap16(2 * cb + y - mulhi(cb, 14942)) >> 5;
        out[static_cast<ptrdiff_t>(i >> 3) * pitch + (i & 7)] =
            clamp_byte(r) << 16 | clamp_byte(g) << 8 | clamp_byte(b);
    }
}

} // namespace ZaDoreKernels
