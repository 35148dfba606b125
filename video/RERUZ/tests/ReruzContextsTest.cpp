// The context step's vector form against its scalar reference on random contexts and palettes,
// including the awkward ones: colours that differ only in the top byte, repeated palette colours,
// entries no palette colour matches, and lengths that are not whole groups of four.
#include "video/RERUZ/ReruzContexts.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Case {
    const char* name;
    uint32_t topBits; // top-byte bits the palette colours and entries may carry
    int missPercent;  // entries that are not a palette colour
    bool repeats;     // palettes with a colour twice in the low 24 bits
};

class ReruzNearestColors : public testing::TestWithParam<Case> {};

TEST_P(ReruzNearestColors, MatchesTheScalarForm)
{
    const Case& c = GetParam();
    std::mt19937 random(46);
    auto draw = [&](uint32_t bound) { return std::uniform_int_distribution<uint32_t>(0, bound)(random); };
    for (int trial = 0; trial < 20000; ++trial) {
        const uint32_t m = 1 + draw(ReruzContexts::kMaxVectorPalette - 1);
        uint32_t palette[ReruzContexts::kMaxVectorPalette];
        for (uint32_t k = 0; k < m; ++k) {
            palette[k] = (draw(0xFFFFFF) & 0xE0E0E0) | ((draw(255) << 24) & c.topBits);
            if (c.repeats && k > 0 && draw(2) == 0)
                palette[k] = (palette[draw(k - 1)] & 0xFFFFFF) | ((draw(255) << 24) & c.topBits);
        }
        const uint32_t n = draw(40);
        std::vector<uint32_t> entries(n);
        for (uint32_t i = 0; i < n; ++i) {
            if (i > 0 && draw(2) != 0) {
                entries[i] = entries[i - 1]; // contexts come in runs
                continue;
            }
            uint32_t v = palette[draw(m - 1)];
            if (static_cast<int>(draw(99)) < c.missPercent)
                v ^= draw(0x070707) | ((draw(255) << 24) & c.topBits);
            entries[i] = v;
        }
        std::vector<uint32_t> reference = entries;
        std::vector<uint32_t> vector = entries;
        ReruzContexts::nearestColorsScalar(n, reference.data(), m, palette);
        ReruzContexts::nearestColors(n, vector.data(), m, palette);
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(vector[i], reference[i]) << "trial " << trial << ", palette of " << m << ", entry " << i << " of "
                                               << n << " was " << std::hex << entries[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, ReruzNearestColors,
                         testing::Values(Case{"PaletteColours", 0, 0, false}, Case{"SomeMisses", 0, 10, false},
                                         Case{"MostlyMisses", 0, 80, false},
                                         Case{"TopBytesDiffer", 0xFF000000, 10, false},
                                         Case{"RepeatedColours", 0, 10, true},
                                         Case{"RepeatedColoursTopBytes", 0x81000000, 20, true}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
