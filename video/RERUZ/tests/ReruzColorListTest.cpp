// The colour list's vector search against its scalar reference: colours at every place, twice in
// the list, absent, or differing only in the top byte. Lists are exactly their size, so a read
// past them stops the sanitized build.
#include "video/RERUZ/ReruzColorList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using ReruzColorList::kLength;

TEST(ReruzColorList, FindMatchesTheScalarForm)
{
    std::mt19937 random(46);
    auto draw = [&](uint32_t bound) { return std::uniform_int_distribution<uint32_t>(0, bound)(random); };
    for (int trial = 0; trial < 50000; ++trial) {
        // Few distinct colours, so repeats and near misses are common.
        std::vector<uint32_t> list(kLength);
        for (uint32_t& c : list)
            c = (draw(3) * 0x404040) | (draw(1) << 24);
        uint32_t c = list[draw(kLength - 1)];
        switch (draw(3)) {
        case 0:
            c ^= 1u << 24;
            break;
        case 1:
            c = draw(0xFFFFFFFF);
            break;
        default:
            break;
        }
        ASSERT_EQ(ReruzColorList::find(list.data(), c), ReruzColorList::findScalar(list.data(), c))
            << "trial " << trial << ", colour " << std::hex << c;
    }
}

} // namespace
