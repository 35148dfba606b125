// The scalar edge strengths of the ZaDore encoder's boost test, and the choice among their forms.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEdgeBins.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Grades how sharply neighbouring samples of an 8x8 block differ, as 112 strengths plus their
// maximum, and picks once which form of that measurement callers get.
inline uint8_t bin(int a, int b)
{
    return static_cast<uint8_t>(std::min((std::abs(a - b) + 2) >> 2, 255));
}

} // namespace

namespace ZaDoreEncoderKernels {

int edgeBinsScalar(const int16_t* plane, uint8_t* bins)
{
    int n = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 7; ++c)
            bins[n++] = bin(plane[8 * r + c], plane[8 * r + c + 1]);
    // n is 56 here, so the vertical pairs follow the horizontal ones; the added 8 reaches the
    // sample one row below.
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 8; ++c)
            bins[n++] = bin(plane[8 * r + c], plane[8 * r + c + 8]);
    return *std::max_element(bins, bins + kEdgeCount);
}

const std::vector<ZaDoreKernels::Variant<EdgeBins>>& edgeBinsVariants()
{
#if defined(__x86_64__) || defined(_M_X64)
    static const std::vector<ZaDoreKernels::Variant<EdgeBins>> variants{{"sse2", edgeBinsSse2}};
#else
    static const std::vector<ZaDoreKernels::Variant<EdgeBins>> variants;
#endif
    return variants;
}

EdgeBins edgeBins()
{
    // Off x86-64 the list is empty, which leaves the scalar form.
    static const EdgeBins best = edgeBinsVariants().empty() ? edgeBinsScalar : edgeBinsVariants().front().fn;
    return best;
}

} // namespace ZaDoreEncoderKernels
