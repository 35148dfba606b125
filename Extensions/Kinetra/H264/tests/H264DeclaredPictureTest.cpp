// The declared picture's limit on the different sets of one unit, whatever the thread read before.
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/testing/BitWriter.h"
#include "Extensions/Kinetra/H264/testing/SpsWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using H264Testing::join;
using H264Testing::setOf;
using H264Testing::SetShape;

namespace {

// Different High sets, 16 pixels wider each.
std::vector<std::vector<std::uint8_t>> differentSets(std::uint32_t count)
{
    std::vector<std::vector<std::uint8_t>> sets;
    for (std::uint32_t i = 0; i < count; ++i) {
        SetShape shape;
        shape.profile = 100;
        shape.widthInMbs = 2 + i;
        sets.push_back(setOf(shape));
    }
    return sets;
}

std::vector<std::uint8_t> unitOf(const std::vector<std::vector<std::uint8_t>>& sets, int rounds,
                                 const std::vector<std::uint8_t>& between)
{
    std::vector<std::uint8_t> unit;
    for (int round = 0; round < rounds; ++round)
        for (const auto& set : sets)
            unit = join({unit, set, between});
    return unit;
}

struct ReadBeforeCase {
    const char* name;
    // Which of the unit's sets the thread reads alone first; past the unit's sets, another one.
    std::size_t readBefore;
    int rounds;
    bool delimiters;
};

class ReadBeforeTable : public ::testing::TestWithParam<ReadBeforeCase> {};

// One more different set than a decoder keeps is refused, and as many as it keeps are admitted,
// whether the set the thread read last is the unit's first, another of its sets or none of them.
TEST_P(ReadBeforeTable, TheLimitOnDifferentSetsCountsTheSameWhateverTheThreadReadBefore)
{
    const ReadBeforeCase& row = GetParam();
    const std::vector<std::uint8_t> delimiter = {0, 0, 1, 9, 0x10};
    const std::vector<std::uint8_t> between = row.delimiters ? delimiter : std::vector<std::uint8_t>();
    const auto sets = differentSets(H264DeclaredPicture::kMaxSetsRead + 1);
    SetShape elsewhere;
    elsewhere.profile = 77;
    const std::vector<std::uint8_t> before = row.readBefore < sets.size() ? sets[row.readBefore] : setOf(elsewhere);

    H264DeclaredPicture::largestIn(before, before.size());
    const std::vector<std::uint8_t> tooMany = unitOf(sets, row.rounds, between);
    try {
        H264DeclaredPicture::largestIn(tooMany, tooMany.size());
        ADD_FAILURE() << "33 different sets admitted";
    } catch (const H264ParseError& error) {
        EXPECT_NE(std::string(error.what()).find("more than 32 different sequence parameter sets in one unit"),
                  std::string::npos)
            << error.what();
    }

    const std::vector<std::vector<std::uint8_t>> kept(sets.begin(), sets.end() - 1);
    const std::vector<std::uint8_t> enough = unitOf(kept, row.rounds, between);
    H264DeclaredPicture::largestIn(before, before.size());
    H264DeclaredPicture picture;
    ASSERT_NO_THROW(picture = H264DeclaredPicture::largestIn(enough, enough.size()));
    EXPECT_EQ(picture.width, 16u * (1 + H264DeclaredPicture::kMaxSetsRead));
}

const ReadBeforeCase kReadBeforeCases[] = {
    {"NoneOfTheUnits", 100, 1, false},
    {"TheUnitsFirst", 0, 1, false},
    {"TheUnitsFirstBetweenDelimiters", 0, 1, true},
    {"TheUnitsFirstWhichComesBack", 0, 3, true},
    {"AnotherOfTheUnits", 7, 2, false},
};

INSTANTIATE_TEST_SUITE_P(ReadBefore, ReadBeforeTable, ::testing::ValuesIn(kReadBeforeCases),
                         [](const ::testing::TestParamInfo<ReadBeforeCase>& info) { return info.param.name; });

} // namespace
