// The context step's vector and portable forms against their scalar reference on random contexts and palettes,
// including the awkward ones: colours that differ only in the top byte, repeated palette colours,
// entries no palette colour matches, entries at equal distance from two palette colours, channels
// at 0 and 255, and lengths that are not whole groups of four.
#include "video/RERUZ/ReruzContexts.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Case {
    const char* name;
    uint32_t topBits;     // top-byte bits the palette colours and entries may carry
    int missPercent;      // entries that are not a palette colour
    bool repeats;         // palettes with a colour twice in the low 24 bits
    uint32_t paletteBits; // channel bits the palette colours may carry
    uint32_t missBits;    // channel bits a miss may flip
    bool extremes;        // every channel pushed to 0 or 255
};

// Each channel at 0 or 255, by its top bit: the largest distances there are.
uint32_t extreme(uint32_t v)
{
    uint32_t out = v & 0xFF000000;
    for (uint32_t shift = 0; shift < 24; shift += 8)
        out |= ((v >> shift) & 0x80) != 0 ? 0xFFu << shift : 0;
    return out;
}

class ReruzNearestColors : public testing::TestWithParam<Case> {};

TEST_P(ReruzNearestColors, MatchesTheScalarForm)
{
    const Case& c = GetParam();
    std::mt19937 random(46);
    auto draw = [&](uint32_t bound) { return std::uniform_int_distribution<uint32_t>(0, bound)(random); };
    auto line = [&](uint32_t m, const uint32_t* palette) {
        std::vector<uint32_t> entries(draw(40));
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i > 0 && draw(2) != 0) {
                entries[i] = entries[i - 1]; // contexts come in runs
                continue;
            }
            uint32_t v = palette[draw(m - 1)];
            if (static_cast<int>(draw(99)) < c.missPercent)
                v ^= (draw(0xFFFFFF) & c.missBits) | ((draw(255) << 24) & c.topBits);
            entries[i] = c.extremes ? extreme(v) : v;
        }
        return entries;
    };
    for (int trial = 0; trial < 20000; ++trial) {
        const uint32_t m = 1 + draw(ReruzContexts::kMaxVectorPalette - 1);
        uint32_t palette[ReruzContexts::kMaxVectorPalette];
        for (uint32_t k = 0; k < m; ++k) {
            palette[k] = (draw(0xFFFFFF) & c.paletteBits) | ((draw(255) << 24) & c.topBits);
            if (c.repeats && k > 0 && draw(2) == 0)
                palette[k] = (palette[draw(k - 1)] & 0xFFFFFF) | ((draw(255) << 24) & c.topBits);
            if (c.extremes)
                palette[k] = extreme(palette[k]);
        }
        // A block's two lines through the shared set-up, and one line alone.
        const std::vector<uint32_t> above = line(m, palette), side = line(m, palette);
        std::vector<uint32_t> expectedAbove = above, expectedSide = side;
        ReruzContexts::nearestColorsScalar(static_cast<uint32_t>(above.size()), expectedAbove.data(), m, palette);
        ReruzContexts::nearestColorsScalar(static_cast<uint32_t>(side.size()), expectedSide.data(), m, palette);
        std::vector<uint32_t> gotAbove = above, gotSide = side, alone = above, portable = above;
        ReruzContexts::nearestColors(static_cast<uint32_t>(above.size()), gotAbove.data(),
                                     static_cast<uint32_t>(side.size()), gotSide.data(), m, palette);
        ReruzContexts::nearestColors(static_cast<uint32_t>(alone.size()), alone.data(), m, palette);
        ReruzContexts::nearestColorsPortable(static_cast<uint32_t>(portable.size()), portable.data(), m, palette);
        ASSERT_EQ(portable, expectedAbove) << "portable form, trial " << trial << ", palette of " << m;
        for (size_t i = 0; i < above.size(); ++i) {
            ASSERT_EQ(gotAbove[i], expectedAbove[i]) << "trial " << trial << ", palette of " << m << ", above entry "
                                                     << i << " was " << std::hex << above[i];
            ASSERT_EQ(alone[i], expectedAbove[i])
                << "trial " << trial << ", palette of " << m << ", lone entry " << i << " was " << std::hex << above[i];
        }
        for (size_t i = 0; i < side.size(); ++i)
            ASSERT_EQ(gotSide[i], expectedSide[i])
                << "trial " << trial << ", palette of " << m << ", side entry " << i << " was " << std::hex << side[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, ReruzNearestColors,
    testing::Values(Case{"PaletteColours", 0, 0, false, 0xE0E0E0, 0x070707, false},
                    Case{"SomeMisses", 0, 10, false, 0xE0E0E0, 0x070707, false},
                    Case{"MostlyMisses", 0, 80, false, 0xE0E0E0, 0x070707, false},
                    Case{"TopBytesDiffer", 0xFF000000, 10, false, 0xE0E0E0, 0x070707, false},
                    Case{"RepeatedColours", 0, 10, true, 0xE0E0E0, 0x070707, false},
                    Case{"RepeatedColoursTopBytes", 0x81000000, 20, true, 0xE0E0E0, 0x070707, false},
                    // Palette channels at 0 or 128 and misses at 64 or 192: distances tie between colours.
                    Case{"EqualDistances", 0, 60, true, 0x808080, 0x404040, false},
                    Case{"AnyColours", 0xFF000000, 80, false, 0xFFFFFF, 0xFFFFFF, false},
                    Case{"ChannelsAtTheEnds", 0, 50, false, 0xFFFFFF, 0xFFFFFF, true}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
