// The declared picture's limit on the different sets of one unit, whatever the thread read before.
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/H264SpsReader.h"
#include "Extensions/Kinetra/H264/testing/BitWriter.h"
#include "Extensions/Kinetra/H264/testing/SpsWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <random>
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

// What the check decides for the unit's first length bytes, by a plain walk over every unit: none
// when a set cannot be read or more than a decoder keeps are different, otherwise the bytes the
// costliest set holds.
std::optional<std::uint64_t> plainDecision(const std::vector<std::uint8_t>& unit, std::size_t length)
{
    std::map<std::vector<std::uint8_t>, std::uint64_t> different;
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i + 3 < length; ++i) {
        if (unit[i] != 0 || unit[i + 1] != 0 || unit[i + 2] != 1 || (unit[i + 3] & 0x1F) != 7)
            continue;
        std::size_t stop = i + 3;
        while (stop + 2 < length && !(unit[stop] == 0 && unit[stop + 1] == 0 && unit[stop + 2] == 1))
            ++stop;
        if (stop + 2 >= length)
            stop = length;
        std::vector<std::uint8_t> set(unit.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                      unit.begin() + static_cast<std::ptrdiff_t>(stop));
        if (different.count(set) != 0)
            continue;
        if (different.size() == H264DeclaredPicture::kMaxSetsRead)
            return std::nullopt;
        try {
            const std::uint64_t held = H264DeclaredPicture::of(H264SpsReader::read(set.data(), set.size())).bytesHeld();
            largest = std::max(largest, held);
            different.emplace(std::move(set), held);
        } catch (const H264ParseError&) {
            return std::nullopt;
        }
    }
    return largest;
}

// The check on the unit's first length bytes decides as the plain walk: it admits what the walk
// admits, holding as many bytes, and refuses the rest; place names the case in a failure.
void expectAsThePlainWalk(const std::vector<std::uint8_t>& unit, std::size_t length, long long place)
{
    const std::optional<std::uint64_t> expected = plainDecision(unit, length);
    try {
        const std::uint64_t held = H264DeclaredPicture::largestIn(unit, length).bytesHeld();
        EXPECT_TRUE(expected) << place << ": admitted a unit the plain walk refuses";
        if (expected)
            EXPECT_EQ(held, *expected) << place;
    } catch (const H264ParseError& error) {
        EXPECT_FALSE(expected) << place << ": " << error.what();
    }
}

// Units a hostile sender may send, from pieces: different sets of every length class, runs of
// copies back to back or behind delimiters and one-byte units that vary, stretches that come back,
// more different sets than a decoder keeps, bytes changed, codes broken and units cut anywhere.
// Whatever the thread read before, the check admits and refuses what the plain walk does, with
// its figure.
TEST(H264DeclaredPicture, DecidesAsAPlainWalkOnUnitsOfEveryShape)
{
    std::mt19937 random(138);
    std::vector<std::vector<std::uint8_t>> sets = differentSets(40);
    sets.push_back(H264Testing::baselineSet());
    sets.push_back(H264Testing::baselineSet(3, 1));
    for (std::uint32_t i = 0; i < 4; ++i) {
        SetShape deep;
        deep.profile = 244;
        deep.chromaFormat = 3;
        deep.bitDepth = 10;
        deep.references = 1 + i;
        deep.widthInMbs = 60 + 40 * i;
        sets.push_back(setOf(deep));
    }
    std::vector<std::uint8_t> padded = sets[3];
    padded.insert(padded.end() - 1, 70, 0x55);
    sets.push_back(padded);
    for (int round = 0; round < 1500; ++round) {
        // A few of the sets, more than a decoder keeps now and then.
        const std::size_t kinds = 1 + random() % (round % 5 == 0 ? sets.size() : 6);
        std::vector<std::size_t> picked;
        for (std::size_t k = 0; k < kinds; ++k)
            picked.push_back(random() % sets.size());
        std::vector<std::uint8_t> unit;
        const int shape = static_cast<int>(random() % 4);
        const std::size_t pieces = 1 + random() % 300;
        for (std::size_t i = 0; i < pieces; ++i) {
            const std::size_t which = shape == 0 ? picked[i % picked.size()] : picked[random() % picked.size()];
            const std::vector<std::uint8_t>& set = sets[which];
            unit.insert(unit.end(), set.begin(), set.end());
            if (shape == 1)
                unit.insert(unit.end(), {0, 0, 1, 9, static_cast<std::uint8_t>(0x10 | (i & 0x0F))});
            else if (shape == 2)
                unit.insert(unit.end(), {0, 0, 1, static_cast<std::uint8_t>(0x21 + random() % 6)});
            else if (shape == 3 && random() % 8 == 0)
                unit.insert(unit.end(), {0, 0, 1, 0x65, static_cast<std::uint8_t>(random()), 0x80});
        }
        // A stretch that comes back whole.
        if (round % 3 == 0 && unit.size() > 20) {
            const std::size_t from = random() % (unit.size() / 2);
            const std::vector<std::uint8_t> stretch(unit.begin() + static_cast<std::ptrdiff_t>(from), unit.end());
            for (int again = 0; again < 3; ++again)
                unit.insert(unit.end(), stretch.begin(), stretch.end());
        }
        for (int change = static_cast<int>(random() % 3); change > 0 && !unit.empty(); --change) {
            const std::size_t at = random() % unit.size();
            if (random() % 2 == 0)
                unit[at] = static_cast<std::uint8_t>(unit[at] ^ (1u << (random() % 8)));
            else
                unit[at] = static_cast<std::uint8_t>(random() % 3);
        }
        const std::size_t length = round % 4 == 0 ? unit.size() : random() % (unit.size() + 1);
        const std::vector<std::uint8_t>& before = sets[random() % sets.size()];
        H264DeclaredPicture::largestIn(before, before.size());
        expectAsThePlainWalk(unit, length, round);
    }
}

// A unit whose sets come at random for long enough that the check stops guessing which comes next,
// then a run of copies of one set (alone, or each with the same unit behind it), then what a run's
// end may hide: a costlier set, sets past the limit, nothing, or the unit cut anywhere. The check
// passes over the run whole and must still meet the first set past it.
TEST(H264DeclaredPicture, DecidesAsAPlainWalkWhenSetsAtRandomGiveWayToARun)
{
    std::mt19937 random(1381);
    const std::vector<std::vector<std::uint8_t>> sets = differentSets(40);
    const std::vector<std::uint8_t> shortest = H264Testing::baselineSet();
    const std::vector<std::vector<std::uint8_t>> behind = {{}, {0, 0, 1, 0x21}, {0, 0, 1, 9, 0x10}};
    for (int round = 0; round < 120; ++round) {
        std::vector<std::uint8_t> unit;
        for (int i = 0; i < 700; ++i) {
            unit = join({unit, sets[random() % 31], {0, 0, 1, static_cast<std::uint8_t>(0x21 + random() % 6)}});
        }
        const std::vector<std::uint8_t>& copied = round % 2 == 0 ? shortest : sets[random() % 31];
        const std::vector<std::uint8_t> piece = join({copied, behind[random() % behind.size()]});
        for (std::size_t copies = 1 + random() % 400; copies > 0; --copies)
            unit.insert(unit.end(), piece.begin(), piece.end());
        switch (round % 3) {
        case 0:
            unit = join({unit, sets[35], piece, piece});
            break;
        case 1:
            unit = join({unit, sets[36], sets[37], sets[38]});
            break;
        default:
            break;
        }
        // A slice behind, so that the run's end lies well inside the unit.
        unit = join({unit, {0, 0, 1, 0x65}, std::vector<std::uint8_t>(150, 0x80)});
        const std::size_t length = round % 4 == 3 ? random() % (unit.size() + 1) : unit.size();
        expectAsThePlainWalk(unit, length, round);
    }
}

// What may end a run of two short sets in turn.
enum class RunEnd { AByteChanged, ACostlierShortSetInPlace, ACopyRunningOn, TheUnitCut, ALongSetThenCopiesOfOne };

struct PairRunCase {
    const char* name;
    RunEnd end;
    // Different sets in front that fill a decoder's 32 with the pair's two, so that any other set
    // the run's end makes is refused.
    bool filled;
    // The two sets picked at random with nothing between them, in place of in turn behind one-byte
    // units, so that a set's end is the next set's code.
    bool backToBack;
};

void PrintTo(const PairRunCase& row, std::ostream* out)
{
    *out << row.name;
}

class PairRunTable : public ::testing::TestWithParam<PairRunCase> {};

// Two short sets in turn behind one-byte units whose type changes, long enough that the check
// matches the blocks with both sets, two blocks a step; then what ends the run, at each copy over
// several steps' worth of them (so in either block of a step, at either set), or the unit cut at
// every byte of its last steps, or a long set met before and then copies of one of the two. The
// check decides as the plain walk does: the other set a changed copy makes is refused as one too
// many, and a costlier set in place of a copy is met wherever it lies.
TEST_P(PairRunTable, DecidesAsAPlainWalkWhereverTheRunEnds)
{
    const PairRunCase& row = GetParam();
    const std::vector<std::vector<std::uint8_t>> pair = {H264Testing::baselineSet(), H264Testing::baselineSet(19, 8)};
    const std::vector<std::uint8_t> costlier = H264Testing::baselineSet(119, 67);
    ASSERT_LE(pair[1].size(), 3u + 16u);
    ASSERT_LE(costlier.size(), 3u + 16u);
    SetShape withVui;
    withVui.profile = 100;
    withVui.plainVui = true;
    const std::vector<std::uint8_t> longSet = setOf(withVui);
    ASSERT_GT(longSet.size(), 3u + 16u);
    std::mt19937 random(1382);
    std::vector<std::uint8_t> unit;
    // A long set met before the run, which may come back at its end.
    if (row.end == RunEnd::ALongSetThenCopiesOfOne)
        unit = longSet;
    if (row.filled) {
        for (const auto& set : differentSets(H264DeclaredPicture::kMaxSetsRead - 2))
            unit = join({unit, set});
    }
    std::vector<std::size_t> starts;
    std::vector<std::size_t> picks;
    for (std::size_t i = 0; i < 600; ++i) {
        starts.push_back(unit.size());
        picks.push_back(row.backToBack ? random() % 2 : i % 2);
        unit = join({unit, pair[picks.back()]});
        if (!row.backToBack)
            unit = join({unit, {0, 0, 1, static_cast<std::uint8_t>(0x21 + random() % 6)}});
    }
    const auto expectPlain = [](const std::vector<std::uint8_t>& bytes, std::size_t length, std::size_t place) {
        // The thread's last set is none of the unit's.
        const std::vector<std::uint8_t> elsewhere = setOf(SetShape());
        H264DeclaredPicture::largestIn(elsewhere, elsewhere.size());
        expectAsThePlainWalk(bytes, length, static_cast<long long>(place));
    };
    if (row.end == RunEnd::TheUnitCut) {
        for (std::size_t cut = 0; cut < 200; ++cut)
            expectPlain(unit, unit.size() - cut, cut);
        return;
    }
    for (std::size_t copy = 400; copy < 460; ++copy) {
        std::vector<std::uint8_t> changed = unit;
        const std::size_t at = starts[copy], size = pair[picks[copy]].size();
        switch (row.end) {
        case RunEnd::AByteChanged:
            changed[at + 4 + copy % (size - 4)] ^= 0x10;
            break;
        case RunEnd::ALongSetThenCopiesOfOne:
            // The long set in place of the copy, then copies of one of the pair alone: the sets
            // the run went back and forth between are no longer the last two.
            changed.resize(at);
            changed = join({changed, longSet});
            for (std::size_t i = copy + 1; i < starts.size(); ++i)
                changed = join({changed, pair[0], {0, 0, 1, static_cast<std::uint8_t>(0x21 + i % 6)}});
            break;
        case RunEnd::ACostlierShortSetInPlace:
            changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(at),
                          changed.begin() + static_cast<std::ptrdiff_t>(at + size));
            changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), costlier.begin(), costlier.end());
            break;
        default:
            // The code after the copy becomes 00 00 02: the set runs on into the next unit.
            changed[at + size + 2] = 2;
            break;
        }
        expectPlain(changed, changed.size(), copy);
    }
}

const PairRunCase kPairRunCases[] = {
    {"AByteChanged", RunEnd::AByteChanged, true, false},
    {"ACostlierShortSetInPlace", RunEnd::ACostlierShortSetInPlace, false, false},
    {"ACopyRunningOn", RunEnd::ACopyRunningOn, true, false},
    {"TheUnitCut", RunEnd::TheUnitCut, true, false},
    {"ALongSetThenCopiesOfOne", RunEnd::ALongSetThenCopiesOfOne, false, false},
    {"BackToBackAByteChanged", RunEnd::AByteChanged, true, true},
    {"BackToBackACostlierShortSetInPlace", RunEnd::ACostlierShortSetInPlace, false, true},
    {"BackToBackTheUnitCut", RunEnd::TheUnitCut, true, true},
};

INSTANTIATE_TEST_SUITE_P(PairRuns, PairRunTable, ::testing::ValuesIn(kPairRunCases),
                         [](const ::testing::TestParamInfo<PairRunCase>& info) { return info.param.name; });

} // namespace
