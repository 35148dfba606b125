#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "Extensions/Kinetra/H264/H264BudgetRefusal.h"
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/H264SetMatch.h"
#include "Extensions/Kinetra/H264/H264SlotMixes.h"
#include "Extensions/Kinetra/H264/H264SlotMixesAvx2.h"
#include "Extensions/Kinetra/H264/H264SpsReader.h"
#include "Extensions/Kinetra/H264/H264StartCodeScan.h"
#include "Extensions/Kinetra/H264/testing/BitWriter.h"
#include "Extensions/Kinetra/H264/testing/SpsWriter.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"
#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using H264Testing::baselineSet;
using H264Testing::BitWriter;
using H264Testing::join;
using H264Testing::setOf;
using H264Testing::SetShape;

namespace {

struct ProfileCase {
    const char* name;
    SetShape shape;
    std::uint32_t width, height;
    // A profile the decoder reads as Baseline where the standard gives its sets the chroma fields,
    // or one the standard does not name: the reader refuses its sets.
    bool refused = false;
};

SetShape shaped(std::uint32_t profile, std::uint32_t chroma = 1, std::uint32_t depth = 8)
{
    SetShape shape;
    shape.profile = profile;
    shape.chromaFormat = chroma;
    shape.bitDepth = depth;
    return shape;
}

// Every profile_idc the standard names, with and without the chroma fields, and the frame-order
// forms and VUI parts that lie between the size and the reordering bound.
const std::vector<ProfileCase> kProfileCases = {
    {"Baseline66", shaped(66), 176, 144},
    {"Main77", shaped(77), 176, 144},
    {"Extended88", shaped(88), 176, 144},
    {"High100", shaped(100), 176, 144},
    {"High10_110", shaped(110, 1, 10), 176, 144},
    {"High422_122", shaped(122, 2, 10), 176, 144},
    {"High444_244", shaped(244, 3, 14), 176, 144},
    {"Cavlc444_44", shaped(44, 3, 8), 176, 144},
    {"ScalableBaseline83", shaped(83), 176, 144},
    {"ScalableHigh86", shaped(86), 176, 144},
    {"MultiviewHigh118", shaped(118), 176, 144},
    {"StereoHigh128", shaped(128), 176, 144},
    {"MultiviewDepthHigh138", shaped(138), 176, 144},
    {"EnhancedMultiviewDepthHigh139", shaped(139), 176, 144, true},
    {"MfcHigh134", shaped(134), 176, 144, true},
    {"MfcDepthHigh135", shaped(135), 176, 144, true},
    {"Unnamed0", shaped(0), 176, 144, true},
    // The old High 4:4:4 profile: its sets carry the chroma fields as well.
    {"OldHigh444_144", shaped(144, 3, 8), 176, 144},
    {"Monochrome", shaped(100, 0, 8), 176, 144},
    {"ScalingLists",
     [] {
         SetShape s = shaped(100);
         s.scalingLists = true;
         return s;
     }(),
     176, 144},
    {"ScalingLists444",
     [] {
         SetShape s = shaped(244, 3, 8);
         s.scalingLists = true;
         return s;
     }(),
     176, 144},
    {"OrderType0",
     [] {
         SetShape s = shaped(100);
         s.orderType = 0;
         s.reorder = 2;
         return s;
     }(),
     176, 144},
    {"OrderType1",
     [] {
         SetShape s = shaped(77);
         s.orderType = 1;
         return s;
     }(),
     176, 144},
    {"CroppedWithTimingAndHrd",
     [] {
         SetShape s = shaped(100);
         s.widthInMbs = 120;
         s.heightInMbs = 68;
         s.cropBottom = 4;
         s.reorder = 1;
         s.timingAndHrd = true;
         return s;
     }(),
     1920, 1088},
};

class SpsProfileTable : public ::testing::TestWithParam<ProfileCase> {};

// The size of a set is where the set says, whichever profile: a reader that skips the chroma
// fields of a profile that carries them reads the size from the wrong bits.
TEST_P(SpsProfileTable, ReadsTheSizeOfEveryProfile)
{
    const ProfileCase& row = GetParam();
    const std::vector<std::uint8_t> unit = join({setOf(row.shape), BitWriter().ue(0).unit(3, 5)});
    if (row.refused) {
        EXPECT_THROW(H264DeclaredPicture::largestIn(unit, unit.size()), H264ParseError);
        return;
    }
    const H264DeclaredPicture picture = H264DeclaredPicture::largestIn(unit, unit.size());
    EXPECT_EQ(picture.width, row.width);
    EXPECT_EQ(picture.height, row.height);
    const std::uint64_t shown = std::uint64_t{row.width} * (row.height - 2 * row.shape.cropBottom);
    EXPECT_EQ(picture.pixels, shown);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SpsProfileTable, ::testing::ValuesIn(kProfileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the decoder keeps follows the set's sample format and its picture counts.
TEST(H264SpsReader, ReadsWhatTheDecoderKeeps)
{
    for (const ProfileCase& row : kProfileCases) {
        if (row.refused)
            continue;
        const std::vector<std::uint8_t> unit = setOf(row.shape);
        const H264SpsDemand demand = H264SpsReader::read(unit.data() + 3, unit.size() - 3);
        EXPECT_EQ(demand.profile, row.shape.profile) << row.name;
        // From the standard's list; a monochrome picture is held as 4:2:0.
        const bool carries = H264Testing::standardGivesChromaFormat(row.shape.profile);
        EXPECT_EQ(demand.chromaFormat, carries ? std::max(row.shape.chromaFormat, 1u) : 1u) << row.name;
        EXPECT_EQ(demand.bitDepth, carries ? row.shape.bitDepth : 8u) << row.name;
        EXPECT_EQ(demand.referenceFrames, row.shape.references) << row.name;
        // The picture order type bounds nothing: the decoder reorders as the VUI allows, or up to
        // its deepest without a bitstream restriction.
        const std::uint32_t reorder =
            row.shape.reorder >= 0 ? std::uint32_t(row.shape.reorder) : H264SpsReader::kMaxReorderFrames;
        EXPECT_EQ(demand.reorderFrames, reorder) << row.name;
    }
}

// The sets of real encoders, read as ffmpeg's own reader reads them.
TEST(H264SpsReader, ReadsRealSetsAsFfmpegDoes)
{
    for (const char* name : {"baseline", "main", "high", "wide", "slices", "cropped"}) {
        const H264Testing::TestStream& stream = H264Testing::stream(name);
        const auto traced = H264Testing::traceHeaders(stream);
        const auto set = std::find_if(traced.begin(), traced.end(),
                                      [](const auto& unit) { return unit.title == "Sequence Parameter Set"; });
        ASSERT_NE(set, traced.end()) << name;
        const H264DeclaredPicture picture = H264DeclaredPicture::largestIn(stream.bytes, stream.bytes.size());
        EXPECT_EQ(picture.width, 16 * (set->fields.at("pic_width_in_mbs_minus1") + 1)) << name;
        EXPECT_EQ(picture.height, 16 * (set->fields.at("pic_height_in_map_units_minus1") + 1)) << name;
        EXPECT_EQ(picture.referenceFrames, set->fields.at("max_num_ref_frames")) << name;
        // x264 writes the bitstream restriction, whose bound the decoder holds to, for every
        // picture order type.
        const auto reorder = set->fields.find("max_num_reorder_frames");
        ASSERT_NE(reorder, set->fields.end()) << name;
        EXPECT_EQ(picture.reorderFrames, reorder->second) << name;
    }
}

struct UnreadableCase {
    const char* name;
    std::vector<std::uint8_t> unit;
};

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> unit, std::size_t keep)
{
    unit.resize(keep);
    return unit;
}

// A set whose size cannot be read is refused: its cost is unknown.
TEST(H264DeclaredPicture, RefusesASetItCannotRead)
{
    const std::vector<std::uint8_t> good = setOf(shaped(100));
    const std::vector<UnreadableCase> cases = {
        // After the same set uncut, which was read just before.
        {"CutInsideTheSize", cut(good, 9)},
        {"HeaderAlone", {0, 0, 1, 0x67}},
        {"ReferencesPast16", BitWriter().bits(66, 8).zeros(8).bits(40, 8).ue(0).ue(0).ue(2).ue(17).unit(3, 7)},
        {"ChromaFormat4", BitWriter().bits(144, 8).zeros(8).bits(40, 8).ue(0).ue(4).unit(3, 7)},
        {"CropCoversThePicture", BitWriter()
                                     .bits(66, 8)
                                     .zeros(8)
                                     .bits(40, 8)
                                     .ue(0)
                                     .ue(0)
                                     .ue(2)
                                     .ue(1)
                                     .bit(false)
                                     .ue(0)
                                     .ue(0)
                                     .bit(true)
                                     .bit(true)
                                     .bit(true)
                                     .ue(8)
                                     .ue(0)
                                     .ue(0)
                                     .ue(0)
                                     .bit(false)
                                     .unit(3, 7)},
    };
    for (const UnreadableCase& row : cases) {
        const std::vector<std::uint8_t> unit = join({good, row.unit});
        EXPECT_THROW(H264DeclaredPicture::largestIn(unit, unit.size()), H264ParseError) << row.name;
    }
}

// A set equal to the one before is not read again, yet every different set counts: the largest
// of a unit is found wherever it lies among copies of another.
TEST(H264DeclaredPicture, RepeatedSetsCountOnceAndDifferentOnesAllCount)
{
    SetShape small = shaped(100), large = shaped(100);
    large.widthInMbs = 240;
    large.heightInMbs = 135;
    std::vector<std::uint8_t> unit;
    for (int i = 0; i < 1000; ++i)
        unit = join({unit, setOf(small)});
    unit = join({unit, setOf(large), setOf(small)});
    const H264DeclaredPicture picture = H264DeclaredPicture::largestIn(unit, unit.size());
    EXPECT_EQ(picture.width, 3840u);
    EXPECT_EQ(picture.height, 2160u);
    // Repeats of a set with other units between are passed over only while they are exact: a last
    // one cut short, or one that differs, is read.
    const std::vector<std::uint8_t> delimiter = BitWriter().bits(0x10, 3).unit(0, 9);
    std::vector<std::uint8_t> repeats;
    for (int i = 0; i < 500; ++i)
        repeats = join({repeats, setOf(small), delimiter});
    const std::vector<std::uint8_t> cutLast = join({repeats, cut(setOf(small), 9)});
    EXPECT_THROW(H264DeclaredPicture::largestIn(cutLast, cutLast.size()), H264ParseError);
    const std::vector<std::uint8_t> largeLast = join({repeats, setOf(large), delimiter, setOf(small)});
    EXPECT_EQ(H264DeclaredPicture::largestIn(largeLast, largeLast.size()).width, 3840u);
    EXPECT_EQ(H264DeclaredPicture::largestIn(repeats, repeats.size()).width, 176u);
    // A long set is not kept, yet counts every time.
    std::vector<std::uint8_t> padded = setOf(large);
    padded.insert(padded.end() - 1, 5000, 0x55);
    const std::vector<std::uint8_t> longSets = join({padded, setOf(small), padded, padded});
    EXPECT_EQ(H264DeclaredPicture::largestIn(longSets, longSets.size()).width, 3840u);
    EXPECT_EQ(H264DeclaredPicture::largestIn(longSets, longSets.size()).width, 3840u);
    // Only the first length bytes count.
    EXPECT_EQ(H264DeclaredPicture::largestIn(unit, 1000 * setOf(small).size()).width, 176u);

    // A decoder keeps 32 sets: a unit asking for more different ones to be read is refused.
    std::vector<std::uint8_t> many;
    for (std::uint32_t i = 0; i <= H264DeclaredPicture::kMaxSetsRead; ++i) {
        SetShape shape = shaped(100);
        shape.widthInMbs = 2 + i;
        many = join({many, setOf(shape)});
    }
    EXPECT_THROW(H264DeclaredPicture::largestIn(many, many.size()), H264ParseError);
    EXPECT_NO_THROW(H264DeclaredPicture::largestIn(many, many.size() - setOf(shaped(100)).size()));
}

// What a plain walk over every unit of the first length bytes finds: the bytes the costliest set
// holds, or none when a set cannot be read.
std::optional<std::uint64_t> plainWalk(const std::vector<std::uint8_t>& unit, std::size_t length)
{
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i + 3 < length; ++i) {
        if (unit[i] != 0 || unit[i + 1] != 0 || unit[i + 2] != 1 || (unit[i + 3] & 0x1F) != 7)
            continue;
        std::size_t stop = i + 3;
        while (stop + 2 < length && !(unit[stop] == 0 && unit[stop + 1] == 0 && unit[stop + 2] == 1))
            ++stop;
        if (stop + 2 >= length)
            stop = length;
        try {
            const H264SpsDemand demand = H264SpsReader::read(unit.data() + i + 3, stop - i - 3);
            largest = std::max(largest, H264DeclaredPicture::of(demand).bytesHeld());
        } catch (const H264ParseError&) {
            return std::nullopt;
        }
    }
    return largest;
}

// The unit's first length bytes read by the walk give what reading every set gives: the same
// bytes, or the same refusal.
void expectReadAsAPlainWalk(const std::vector<std::uint8_t>& unit, std::size_t length, int round)
{
    const std::optional<std::uint64_t> expected = plainWalk(unit, length);
    if (!expected) {
        EXPECT_THROW(H264DeclaredPicture::largestIn(unit, length), H264ParseError) << round;
        return;
    }
    try {
        EXPECT_EQ(H264DeclaredPicture::largestIn(unit, length).bytesHeld(), *expected) << round;
    } catch (const H264ParseError& error) {
        ADD_FAILURE() << round << ": " << error.what();
    }
}

// The limit counts different sets, not copies: a unit that goes back and forth between a few sets
// is read whole, each set counted once, the costliest found wherever it lies.
TEST(H264DeclaredPicture, SetsThatComeBackCountOnceTowardsTheLimit)
{
    struct Row {
        const char* name;
        std::uint32_t different;
        int rounds;
        bool withDelimiters;
    };
    const Row rows[] = {
        {"TwoSetsSeventeenTimes", 2, 17, false},
        {"TwoSetsSeventeenTimesBetweenUnits", 2, 17, true},
        {"ThirtyTwoSetsThreeTimes", 32, 3, false},
        {"FiveSetsAThousandTimes", 5, 1000, true},
    };
    const std::vector<std::uint8_t> delimiter = BitWriter().bits(0x10, 3).unit(0, 9);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::vector<std::uint8_t>> sets;
        for (std::uint32_t i = 0; i < row.different; ++i) {
            SetShape shape = shaped(100);
            shape.widthInMbs = 2 + i;
            sets.push_back(setOf(shape));
        }
        std::vector<std::uint8_t> unit;
        for (int round = 0; round < row.rounds; ++round)
            for (const auto& set : sets) {
                unit.insert(unit.end(), set.begin(), set.end());
                if (row.withDelimiters)
                    unit.insert(unit.end(), delimiter.begin(), delimiter.end());
            }
        H264DeclaredPicture picture;
        ASSERT_NO_THROW(picture = H264DeclaredPicture::largestIn(unit, unit.size()));
        EXPECT_EQ(picture.width, 16u * (1 + row.different));
        if (row.different == H264DeclaredPicture::kMaxSetsRead)
            continue;
        // The largest set last, once, after all the copies: still found.
        SetShape largest = shaped(100);
        largest.widthInMbs = 200;
        const std::vector<std::uint8_t> tail = join({unit, setOf(largest), sets.front()});
        EXPECT_EQ(H264DeclaredPicture::largestIn(tail, tail.size()).width, 3200u);
    }
    // One more different set than a decoder keeps, however often each comes back, is refused.
    std::vector<std::uint8_t> unit;
    for (int round = 0; round < 2; ++round)
        for (std::uint32_t i = 0; i <= H264DeclaredPicture::kMaxSetsRead; ++i) {
            SetShape shape = shaped(100);
            shape.widthInMbs = 2 + i;
            unit = join({unit, setOf(shape)});
        }
    try {
        H264DeclaredPicture::largestIn(unit, unit.size());
        ADD_FAILURE() << "33 different sets admitted";
    } catch (const H264ParseError& error) {
        EXPECT_NE(std::string(error.what()).find("more than 32 different sequence parameter sets in one unit"),
                  std::string::npos)
            << error.what();
    }
    // Stretches that come back, with or without other units and sets between, and whatever
    // follows them: the costliest is the one the plain walk finds.
    SetShape wide = shaped(100), deep = shaped(244, 3, 10);
    wide.widthInMbs = 200;
    deep.references = 4;
    const std::vector<std::vector<std::uint8_t>> pieces = {
        setOf(shaped(66)), setOf(shaped(77)), setOf(wide), setOf(deep), delimiter, {0, 0, 1}, {0}};
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> period;
        const int length = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i)
            period = join({period, pieces[random() % pieces.size()]});
        std::vector<std::uint8_t> comeBack;
        const int repeats = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < repeats; ++i)
            comeBack = join({comeBack, period});
        const int tail = static_cast<int>(random() % 4);
        for (int i = 0; i < tail; ++i)
            comeBack = join({comeBack, pieces[random() % pieces.size()]});
        EXPECT_EQ(H264DeclaredPicture::largestIn(comeBack, comeBack.size()).bytesHeld(),
                  *plainWalk(comeBack, comeBack.size()))
            << round;
    }
}

// High sets, sizes apart, that all take one slot of the picture check's table as it starts (as a
// sender who knows its first mixes makes them), or as many that go where they fall.
std::vector<std::vector<std::uint8_t>> setsOfOneSlot(std::size_t count, bool crowded)
{
    std::vector<std::vector<std::vector<std::uint8_t>>> bySlot(std::size_t(1) << H264SlotMixes::kTableBits);
    std::vector<std::vector<std::uint8_t>> spread;
    const H264SlotMixes first;
    for (std::uint32_t width = 2;; ++width) {
        for (std::uint32_t height = 1; height <= 120; ++height) {
            SetShape shape = shaped(100);
            shape.widthInMbs = width;
            shape.heightInMbs = height;
            std::vector<std::uint8_t> set = setOf(shape);
            if (set.size() - 3 > H264SlotMixes::kLongestShort)
                continue;
            std::vector<std::vector<std::uint8_t>>& sets =
                crowded ? bySlot[first.shortSlotOf(set.data() + 3, set.size() - 3)] : spread;
            sets.push_back(std::move(set));
            if (sets.size() == count)
                return sets;
        }
    }
}

// Sets made to crowd one slot of the table are each found as the set they are, however the unit
// goes from one to another: whatever the table's mixes become, the check finds what the plain
// walk finds, copies with a bit changed are read as other sets, and a 33rd set is refused.
TEST(H264DeclaredPicture, SetsThatCrowdOneSlotAreEachTheirOwn)
{
    struct Row {
        const char* name;
        bool crowded;
        // Behind one-byte units at random (the walk's own look-ups), or in turn behind delimiters.
        bool atRandom;
    };
    const Row rows[] = {
        {"CrowdedAtRandom", true, true},
        {"CrowdedInTurn", true, false},
        {"SpreadAtRandom", false, true},
    };
    const std::vector<std::uint8_t> delimiter = BitWriter().bits(0x10, 3).unit(0, 9);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::vector<std::uint8_t>> sets =
            setsOfOneSlot(H264DeclaredPicture::kMaxSetsRead + 1, row.crowded);
        std::mt19937 random(23);
        for (int round = 0; round < 6; ++round) {
            std::vector<std::uint8_t> unit;
            // A changed copy is one more different set: 31 and it, or all 33.
            const std::size_t different = round < 4 ? sets.size() - 2 : sets.size();
            for (std::size_t i = 0; i < 1200; ++i) {
                const std::size_t which = row.atRandom ? random() % different : i % different;
                unit.insert(unit.end(), sets[which].begin(), sets[which].end());
                if (row.atRandom)
                    unit.insert(unit.end(), {0, 0, 1, 0x21});
                else
                    unit.insert(unit.end(), delimiter.begin(), delimiter.end());
            }
            // A copy with its last bit changed, somewhere past the walk's first guesses.
            if (round % 2 == 1) {
                std::size_t code = unit.size() / 2 + random() % (unit.size() / 4);
                while (!(unit[code] == 0 && unit[code + 1] == 0 && unit[code + 2] == 1 && unit[code + 3] == 0x67))
                    ++code;
                std::size_t end = code + 3;
                while (!(unit[end] == 0 && unit[end + 1] == 0 && unit[end + 2] == 1))
                    ++end;
                unit[end - 1] ^= 0x02;
            }
            if (different > H264DeclaredPicture::kMaxSetsRead)
                EXPECT_THROW(H264DeclaredPicture::largestIn(unit, unit.size()), H264ParseError) << round;
            else
                expectReadAsAPlainWalk(unit, unit.size(), round);
        }
    }
}

// The key made of two whole words is the key of the set's own bytes, whatever lies past them: for
// every short length, bytes at random, all zero, all 0xFF and start codes, with the same kinds of
// bytes (or their opposite) past the set.
TEST(H264SlotMixes, WordKeysAreTheKeysOfTheSetsOwnBytes)
{
    struct Row {
        const char* name;
        std::uint8_t (*byte)(std::mt19937& random, std::size_t at);
    };
    const Row rows[] = {
        {"Random", [](std::mt19937& random, std::size_t) { return static_cast<std::uint8_t>(random()); }},
        {"Zeros", [](std::mt19937&, std::size_t) { return std::uint8_t{0}; }},
        {"Ones", [](std::mt19937&, std::size_t) { return std::uint8_t{0xFF}; }},
        {"StartCodes", [](std::mt19937&, std::size_t at) { return static_cast<std::uint8_t>(at % 3 == 2 ? 1 : 0); }},
    };
    std::mt19937 random(29);
    const H264SlotMixes first, drawn = H264SlotMixes::drawn();
    for (const Row& set : rows) {
        for (const Row& past : rows) {
            SCOPED_TRACE(std::string(set.name) + " then " + past.name);
            for (std::size_t length = 1; length <= H264SlotMixes::kLongestShort; ++length) {
                std::vector<std::uint8_t> bytes(H264SlotMixes::kLongestShort);
                for (std::size_t at = 0; at < bytes.size(); ++at)
                    bytes[at] = at < length ? set.byte(random, at) : past.byte(random, at);
                const H264SlotMixes::ShortKey words = H264SlotMixes::keyOfWords(bytes.data(), length);
                const H264SlotMixes::ShortKey own = H264SlotMixes::keyOf(bytes.data(), length);
                EXPECT_EQ(words.head, own.head) << length;
                EXPECT_EQ(words.tail, own.tail) << length;
                EXPECT_EQ(first.shortSlot(words, length), first.shortSlotOf(bytes.data(), length)) << length;
                EXPECT_EQ(drawn.shortSlot(words, length), drawn.shortSlotOf(bytes.data(), length)) << length;
                // Every byte of the set is in its key, none past it.
                std::vector<std::uint8_t> changed = bytes;
                changed[random() % length] ^= 0x40;
                const H264SlotMixes::ShortKey other = H264SlotMixes::keyOfWords(changed.data(), length);
                EXPECT_TRUE(other.head != own.head || other.tail != own.tail) << length;
                if (length < H264SlotMixes::kLongestShort) {
                    changed = bytes;
                    changed[length + random() % (H264SlotMixes::kLongestShort - length)] ^= 0x40;
                    const H264SlotMixes::ShortKey same = H264SlotMixes::keyOfWords(changed.data(), length);
                    EXPECT_TRUE(same.head == own.head && same.tail == own.tail) << length;
                }
            }
        }
    }
}

#if defined(__x86_64__)
// The four keys, lengths and slots the AVX2 form makes at once are each the reference's (keyOfWords
// and shortSlot of the bytes up to the first code at or past the set's offset, a set reaching past
// a short one's length one past it with both words whole), wherever that code lies in the two
// words, under the first mixes and drawn ones.
__attribute__((target("avx2"))) void expectFourAsTheReference(const std::vector<std::uint8_t>& bytes,
                                                              const std::size_t (&at)[4], std::uint64_t codes,
                                                              std::uint64_t codesAfter, const H264SlotMixes& mixes)
{
    const H264SlotMixesAvx2::FourAt four =
        H264SlotMixesAvx2::fourAt(bytes.data(), at[0], at[1], at[2], at[3], codes, codesAfter, mixes);
    std::uint64_t keys[8], lengths[4], places[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys), four.firstTwo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + 4), four.lastTwo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lengths), four.lengths);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(places), four.places);
    for (int i = 0; i < 4; ++i) {
        std::size_t length = 0;
        while (length <= H264SlotMixes::kLongestShort) {
            const std::size_t j = at[i] + length;
            if ((j < 64 ? codes >> j : codesAfter >> (j - 64)) & 1)
                break;
            ++length;
        }
        H264SlotMixes::ShortKey expected;
        if (length <= H264SlotMixes::kLongestShort) {
            expected = H264SlotMixes::keyOfWords(bytes.data() + at[i], length);
        } else {
            std::memcpy(&expected.head, bytes.data() + at[i], 8);
            std::memcpy(&expected.tail, bytes.data() + at[i] + 8, 8);
        }
        const int lane = H264SlotMixesAvx2::laneOf(i);
        EXPECT_EQ(keys[2 * i], expected.head) << i << " at " << at[i] << " of length " << length;
        EXPECT_EQ(keys[2 * i + 1], expected.tail) << i << " at " << at[i] << " of length " << length;
        EXPECT_EQ(lengths[lane], length) << i << " at " << at[i];
        EXPECT_EQ(places[lane], mixes.shortSlot(expected, length)) << i << " at " << at[i] << " of length " << length;
    }
}

TEST(H264SlotMixes, FourAtOnceAreEachTheReferencesKeyLengthAndSlot)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "the processor has no AVX2";
    std::mt19937_64 random(41);
    const H264SlotMixes first;
    std::vector<std::uint8_t> bytes(64 + H264SlotMixes::kLongestShort);
    for (int round = 0; round < 600; ++round) {
        const H264SlotMixes mixes = round % 2 == 0 ? first : H264SlotMixes::drawn();
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(round % 3 == 0 ? random() % 3 : random());
        // Codes a few bytes apart, as sets behind short units lie, or none for a long stretch.
        std::uint64_t words[2] = {};
        for (int code = 0; code < (round % 5 == 0 ? 1 : 12); ++code) {
            const std::size_t j = random() % 128;
            words[j / 64] |= std::uint64_t{1} << (j % 64);
        }
        std::size_t at[4];
        for (auto& offset : at)
            offset = random() % 4 == 0 ? 63 - random() % 4 : random() % 64;
        expectFourAsTheReference(bytes, at, words[0], words[1], mixes);
    }
    // Every length in every lane, its end in either word.
    for (std::size_t length = 1; length <= H264SlotMixes::kLongestShort + 1; ++length) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            for (const std::size_t offset : {std::size_t{5}, std::size_t{60}}) {
                std::size_t at[4] = {1, 17, 33, 49};
                at[lane] = offset;
                std::uint64_t words[2] = {std::uint64_t{1} << 15 | std::uint64_t{1} << 31 | std::uint64_t{1} << 48, 1};
                const std::size_t end = offset + length;
                if (length <= H264SlotMixes::kLongestShort)
                    words[end / 64] |= std::uint64_t{1} << (end % 64);
                // Nothing else between the set's offset and its end.
                for (std::size_t j = offset; j < end && j < 128; ++j)
                    words[j / 64] &= ~(std::uint64_t{1} << (j % 64));
                expectFourAsTheReference(bytes, at, words[0], words[1], first);
            }
        }
    }
}
#endif

// Drawn mixes take sets that crowd one slot of the first ones apart.
TEST(H264SlotMixes, DrawnMixesSpreadSetsThatCrowdTheFirst)
{
    const std::vector<std::vector<std::uint8_t>> sets = setsOfOneSlot(H264DeclaredPicture::kMaxSetsRead, true);
    const H264SlotMixes first, drawn = H264SlotMixes::drawn();
    std::vector<std::size_t> firstSlots, drawnSlots;
    for (const auto& set : sets) {
        firstSlots.push_back(first.shortSlotOf(set.data() + 3, set.size() - 3));
        drawnSlots.push_back(drawn.shortSlotOf(set.data() + 3, set.size() - 3));
    }
    const auto different = [](std::vector<std::size_t> taken) {
        std::sort(taken.begin(), taken.end());
        return static_cast<std::size_t>(std::unique(taken.begin(), taken.end()) - taken.begin());
    };
    EXPECT_EQ(different(firstSlots), 1u);
    // 32 sets in 1024 slots at random nearly always take 28 or more.
    EXPECT_GE(different(drawnSlots), 20u);
}

// Long runs of one set behind units that keep the run from repeating (a sender's cheapest way to
// make a unit of many sets): a copy with one bit changed, a larger set in place of one, a copy
// whose end is not a code, or the unit cut anywhere, with slices between now and then, and the
// check finds what the plain walk finds, whatever the set's length and wherever the change lies.
TEST(H264DeclaredPicture, PassesOverCopiesOnlyWhileTheyAreExact)
{
    SetShape small = shaped(66), large = shaped(100);
    large.widthInMbs = 240;
    large.heightInMbs = 135;
    SetShape padded = shaped(100);
    padded.reorder = 1;
    const std::vector<std::vector<std::uint8_t>> sets = {baselineSet(), baselineSet(20, 8), setOf(small),
                                                         setOf(padded)};
    std::mt19937 random(5);
    for (int round = 0; round < 160; ++round) {
        const std::vector<std::uint8_t>& set = sets[round % sets.size()];
        std::vector<std::uint8_t> unit;
        std::vector<std::size_t> starts;
        const int copies = 200 + static_cast<int>(random() % 800);
        for (int i = 0; i < copies; ++i) {
            starts.push_back(unit.size());
            unit.insert(unit.end(), set.begin(), set.end());
            // A one-byte unit of a type that changes, or now and then a longer one.
            unit.insert(unit.end(), {0, 0, 1, static_cast<std::uint8_t>(0x21 + random() % 6)});
            if (random() % 16 == 0)
                unit.insert(unit.end(), {0x80, 0x42});
            // Now and then a slice's worth of blocks without a set.
            if (random() % 128 == 0) {
                unit.insert(unit.end(), {0, 0, 1, 0x65});
                unit.insert(unit.end(), 700 + random() % 900, 0x55);
            }
        }
        const std::size_t at = starts[random() % starts.size()];
        switch (round / int(sets.size()) % 4) {
        case 0: {
            const std::size_t byte = at + 4 + random() % (set.size() - 4);
            unit[byte] = static_cast<std::uint8_t>(unit[byte] ^ (1u << (random() % 8)));
            break;
        }
        case 1: {
            const std::vector<std::uint8_t> other = setOf(large);
            unit.erase(unit.begin() + static_cast<std::ptrdiff_t>(at),
                       unit.begin() + static_cast<std::ptrdiff_t>(at + set.size()));
            unit.insert(unit.begin() + static_cast<std::ptrdiff_t>(at), other.begin(), other.end());
            break;
        }
        case 2:
            // The code after the copy becomes 00 00 02: the set runs on into the next unit.
            unit[at + set.size() + 2] = 2;
            break;
        default:
            break;
        }
        const std::size_t length = round % 3 == 0 ? unit.size() : random() % (unit.size() + 1);
        expectReadAsAPlainWalk(unit, length, round);
    }
}

struct SetRunCase {
    const char* name;
    // The sets the run goes through in turn, by index into setRunSets().
    std::vector<std::size_t> cycle;
    // What lies between two sets: a one-byte unit whose type changes, or a delimiter whose bytes do.
    bool delimiters;
};

void PrintTo(const SetRunCase& row, std::ostream* out)
{
    *out << row.name;
}

// Sets of the lengths the walk treats apart: up to 16 bytes found a block at a time, and longer.
const std::vector<std::vector<std::uint8_t>>& setRunSets()
{
    static const std::vector<std::vector<std::uint8_t>> sets = [] {
        SetShape wide = shaped(77), timed = shaped(100), other = shaped(66);
        wide.widthInMbs = 40;
        timed.widthInMbs = 120;
        timed.heightInMbs = 68;
        timed.reorder = 2;
        timed.timingAndHrd = true;
        other.heightInMbs = 30;
        return std::vector<std::vector<std::uint8_t>>{setOf(shaped(66)), setOf(wide), setOf(timed), setOf(other)};
    }();
    return sets;
}

// Long runs that go back and forth between sets met before, with units between them that keep any
// stretch from repeating: a copy with one bit changed, a larger set in place of one, a copy whose
// end is not a code, or the unit cut anywhere, and the check finds what the plain walk finds.
class SetRunTable : public ::testing::TestWithParam<SetRunCase> {};

TEST_P(SetRunTable, PassesOverSetsMetBeforeOnlyWhileTheyAreExact)
{
    const SetRunCase& row = GetParam();
    ASSERT_GT(setRunSets()[0].size(), 3u + 4u);
    ASSERT_LE(setRunSets()[1].size(), 3u + H264SetMatch::kLongestSet);
    ASSERT_GT(setRunSets()[2].size(), 3u + H264SetMatch::kLongestSet);
    SetShape large = shaped(100);
    large.widthInMbs = 240;
    large.heightInMbs = 135;
    std::mt19937 random(23);
    for (int round = 0; round < 64; ++round) {
        std::vector<std::uint8_t> unit;
        std::vector<std::pair<std::size_t, std::size_t>> copies;
        const int count = 100 + static_cast<int>(random() % 600);
        for (int i = 0; i < count; ++i) {
            const std::vector<std::uint8_t>& set = setRunSets()[row.cycle[i % row.cycle.size()]];
            copies.emplace_back(unit.size(), set.size());
            unit.insert(unit.end(), set.begin(), set.end());
            if (row.delimiters)
                unit.insert(unit.end(), {0, 0, 1, 9, static_cast<std::uint8_t>(0x10 | (i & 0x0F)),
                                         static_cast<std::uint8_t>(0x80 | (i >> 4 & 0x7F))});
            else
                unit.insert(unit.end(), {0, 0, 1, static_cast<std::uint8_t>(0x21 + random() % 6)});
        }
        // A few copies changed alike, from the unit's end so that each change leaves the places of
        // those before it.
        std::vector<std::pair<std::size_t, std::size_t>> changed;
        for (int i = 1 + static_cast<int>(random() % 8); i > 0; --i)
            changed.push_back(copies[random() % copies.size()]);
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        for (auto place = changed.rbegin(); place != changed.rend(); ++place) {
            const auto [at, size] = *place;
            switch (round % 4) {
            case 0: {
                const std::size_t byte = at + 4 + random() % (size - 4);
                unit[byte] = static_cast<std::uint8_t>(unit[byte] ^ (1u << (random() % 8)));
                break;
            }
            case 1: {
                const std::vector<std::uint8_t> other = setOf(large);
                unit.erase(unit.begin() + static_cast<std::ptrdiff_t>(at),
                           unit.begin() + static_cast<std::ptrdiff_t>(at + size));
                unit.insert(unit.begin() + static_cast<std::ptrdiff_t>(at), other.begin(), other.end());
                break;
            }
            case 2:
                // The code after the copy becomes 00 00 02: the set runs on into the next unit.
                unit[at + size + 2] = 2;
                break;
            default:
                break;
            }
        }
        const std::size_t length = round % 3 == 0 ? unit.size() : random() % (unit.size() + 1);
        expectReadAsAPlainWalk(unit, length, round);
    }
}

// A copy whose end is not a code runs on into the next unit, so it is another set, and one more
// different set than a decoder keeps: wherever it lies in the run, the unit is refused.
TEST_P(SetRunTable, ACopyWhoseEndIsNotACodeIsAnotherSet)
{
    const SetRunCase& row = GetParam();
    std::vector<std::size_t> own = row.cycle;
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    // Different sets in front, so that the run's own fill the decoder's 32.
    std::vector<std::uint8_t> unit;
    for (std::uint32_t i = 0; i + own.size() < H264DeclaredPicture::kMaxSetsRead; ++i) {
        SetShape shape = shaped(100);
        shape.widthInMbs = 50 + i;
        unit = join({unit, setOf(shape)});
    }
    std::vector<std::size_t> ends;
    for (int i = 0; i < 400; ++i) {
        const std::vector<std::uint8_t>& set = setRunSets()[row.cycle[i % row.cycle.size()]];
        unit.insert(unit.end(), set.begin(), set.end());
        ends.push_back(unit.size());
        if (row.delimiters)
            unit.insert(unit.end(), {0, 0, 1, 9, static_cast<std::uint8_t>(0x10 | (i & 0x0F)),
                                     static_cast<std::uint8_t>(0x80 | (i >> 4 & 0x7F))});
        else
            unit.insert(unit.end(), {0, 0, 1, static_cast<std::uint8_t>(0x21 + i % 6)});
    }
    // The thread's last set is none of the unit's, so that each of them counts.
    const std::vector<std::uint8_t> elsewhere = setOf(shaped(88));
    H264DeclaredPicture::largestIn(elsewhere, elsewhere.size());
    ASSERT_NO_THROW(H264DeclaredPicture::largestIn(unit, unit.size()));
    // Copies far enough into the run that repeats are no longer looked for, at every position a
    // block may hold them.
    for (std::size_t copy = 200; copy < 200 + 2 * H264SetMatch::kBlock; ++copy) {
        std::vector<std::uint8_t> broken = unit;
        broken[ends[copy] + 2] = 2;
        H264DeclaredPicture::largestIn(elsewhere, elsewhere.size());
        try {
            H264DeclaredPicture::largestIn(broken, broken.size());
            ADD_FAILURE() << "copy " << copy << ": admitted";
        } catch (const H264ParseError& error) {
            EXPECT_NE(std::string(error.what()).find("more than 32 different sequence parameter sets"),
                      std::string::npos)
                << copy << ": " << error.what();
        }
    }
}

const SetRunCase kSetRunCases[] = {
    {"ShortSetsInTurnBehindOneByteUnits", {0, 1}, false},
    {"ShortSetsInTurnBehindDelimiters", {0, 1}, true},
    {"ShortAndLongInTurn", {1, 2}, true},
    {"LongAndShortTwiceEach", {2, 2, 0, 0}, true},
    {"ThreeSetsInTurn", {0, 1, 2}, true},
    {"FourSetsBackAndForth", {0, 3, 1, 3, 2, 3}, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, SetRunTable, ::testing::ValuesIn(kSetRunCases),
                         [](const ::testing::TestParamInfo<SetRunCase>& info) { return info.param.name; });

// Wherever the sets lie among other units, codes back to back, four-byte codes and block edges,
// the costliest is the one a plain walk over every unit finds.
TEST(H264DeclaredPicture, FindsTheCostliestSetWhereverItLies)
{
    SetShape wide = shaped(100), deep = shaped(244, 3, 10);
    wide.widthInMbs = 200;
    deep.references = 4;
    const std::vector<std::vector<std::uint8_t>> pieces = {setOf(shaped(66)),
                                                           setOf(wide),
                                                           setOf(deep),
                                                           BitWriter().ue(0).ue(7).unit(3, 5),
                                                           {0, 0, 1},
                                                           {0},
                                                           BitWriter().bits(0x1234, 16).unit(0, 9)};
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> unit;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            unit = join({unit, pieces[random() % pieces.size()]});
        EXPECT_EQ(H264DeclaredPicture::largestIn(unit, unit.size()).bytesHeld(), *plainWalk(unit, unit.size()))
            << round;
    }
}

// The start codes the vector scan finds are the scalar reference's, at every alignment and for the
// buffers a hostile sender sends.
TEST(H264StartCodeScan, VectorFormsFindWhatTheScalarFormFinds)
{
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> buffers = {
        std::vector<std::uint8_t>(300, 0x01),
        std::vector<std::uint8_t>(300, 0x00),
    };
    std::vector<std::uint8_t> codes;
    while (codes.size() < 300)
        codes.insert(codes.end(), {0, 0, 1});
    buffers.push_back(codes);
    for (int i = 0; i < 64; ++i) {
        std::vector<std::uint8_t> bytes(64 + random() % 400);
        for (auto& byte : bytes) {
            const std::uint32_t pick = random() % 4;
            byte = static_cast<std::uint8_t>(pick == 3 ? 0x60 | (random() % 32) : pick);
        }
        buffers.push_back(bytes);
    }
    for (const auto& bytes : buffers) {
        for (std::size_t offset = 0; offset + H264StartCodeScan::kReach <= bytes.size(); ++offset) {
            const std::uint8_t* block = bytes.data() + offset;
            for (const std::uint8_t type : {std::uint8_t(7), std::uint8_t(1), std::uint8_t(0)}) {
                const H264StartCodeScan::Masks expected = H264StartCodeScan::scalarBlock(block, type);
                const H264StartCodeScan::Masks vector = H264StartCodeScan::vectorBlock(block, type);
                const H264StartCodeScan::Masks portable = H264StartCodeScan::portableBlock(block, type);
                const H264StartCodeScan::Masks widest = H264StartCodeScan::widestBlock(block, type);
                EXPECT_EQ(widest.codes, expected.codes) << offset;
                EXPECT_EQ(widest.typed, expected.typed) << offset;
                EXPECT_EQ(vector.codes, expected.codes) << offset;
                EXPECT_EQ(vector.typed, expected.typed) << offset;
                EXPECT_EQ(portable.codes, expected.codes) << offset;
                EXPECT_EQ(portable.typed, expected.typed) << offset;
            }
        }
        for (std::size_t length = 0; length <= bytes.size(); length += 1 + length / 8) {
            std::vector<std::size_t> found, expected;
            H264StartCodeScan::forEach(bytes.data(), length, [&](std::size_t at) { found.push_back(at); });
            for (std::size_t i = 0; i + 3 <= length; ++i) {
                if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
                    expected.push_back(i + 3);
            }
            EXPECT_EQ(found, expected) << length;
        }
    }
}

// Where a short set's bytes lie, as the vector forms find them: the scalar reference's answer
// for every set length, at every alignment, among copies, near copies and random bytes.
TEST(H264SetMatch, VectorFormsFindWhatTheScalarFormFinds)
{
    std::mt19937 random(29);
    for (std::size_t length = 1; length <= H264SetMatch::kLongestSet; ++length) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> set(length);
        for (auto& byte : set)
            byte = static_cast<std::uint8_t>(random() % 3);
        const H264SetMatch::Set pattern = H264SetMatch::of(set.data(), length);
        for (int buffer = 0; buffer < 8; ++buffer) {
            std::vector<std::uint8_t> bytes;
            while (bytes.size() < 200) {
                const std::uint32_t pick = random() % 4;
                if (pick == 0) {
                    bytes.insert(bytes.end(), set.begin(), set.end());
                } else if (pick == 1) {
                    // A copy with one byte changed.
                    std::vector<std::uint8_t> near = set;
                    near[random() % length] ^= static_cast<std::uint8_t>(1 + random() % 255);
                    bytes.insert(bytes.end(), near.begin(), near.end());
                } else {
                    bytes.push_back(static_cast<std::uint8_t>(random() % 3));
                }
            }
            for (std::size_t offset = 0; offset + H264SetMatch::kBlock + length - 1 <= bytes.size(); ++offset) {
                const std::uint8_t* block = bytes.data() + offset;
                const std::uint64_t expected = H264SetMatch::scalarBlock(block, pattern);
                EXPECT_EQ(H264SetMatch::vectorBlock(block, pattern), expected) << offset;
                EXPECT_EQ(H264SetMatch::widestBlock(block, pattern), expected) << offset;
            }
        }
    }
}

struct SetPairCase {
    const char* name;
    std::size_t firstLength;
    std::size_t secondLength;
    // The second set begins with the first's bytes, so that a block of one is nearly a block of
    // the other.
    bool sharedStart;
};

class H264SetMatchPair : public ::testing::TestWithParam<SetPairCase> {};

// Where two sets lie in one pass, as each vector form finds them, in one block and in two at once:
// the scalar form's answer for each set alone, at every alignment, among copies of either, near
// copies and random bytes.
TEST_P(H264SetMatchPair, VectorFormsFindWhatTheScalarFormFindsForEach)
{
    const SetPairCase& pairCase = GetParam();
    std::mt19937 random(static_cast<std::uint32_t>(31 + pairCase.firstLength * 17 + pairCase.secondLength));
    for (int round = 0; round < 4; ++round) {
        std::vector<std::uint8_t> first(pairCase.firstLength), second(pairCase.secondLength);
        for (auto& byte : first)
            byte = static_cast<std::uint8_t>(random() % 3);
        for (auto& byte : second)
            byte = static_cast<std::uint8_t>(random() % 3);
        if (pairCase.sharedStart)
            std::copy(first.begin(), first.begin() + std::min(first.size(), second.size()), second.begin());
        const H264SetMatch::Set firstSet = H264SetMatch::of(first.data(), first.size());
        const H264SetMatch::Set secondSet = H264SetMatch::of(second.data(), second.size());
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < 320) {
            const std::vector<std::uint8_t>& set = random() % 2 == 0 ? first : second;
            const std::uint32_t pick = random() % 4;
            if (pick == 0) {
                bytes.insert(bytes.end(), set.begin(), set.end());
            } else if (pick == 1) {
                std::vector<std::uint8_t> near = set;
                near[random() % near.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
                bytes.insert(bytes.end(), near.begin(), near.end());
            } else {
                bytes.push_back(static_cast<std::uint8_t>(random() % 3));
            }
        }
        const std::size_t longer = std::max(first.size(), second.size());
        for (std::size_t offset = 0; offset + H264SetMatch::kBlock + longer - 1 <= bytes.size(); ++offset) {
            const std::uint8_t* block = bytes.data() + offset;
            const H264SetMatch::Pair expected = H264SetMatch::scalarPair(block, firstSet, secondSet);
            ASSERT_EQ(expected.first, H264SetMatch::scalarBlock(block, firstSet)) << offset;
            ASSERT_EQ(expected.second, H264SetMatch::scalarBlock(block, secondSet)) << offset;
            const H264SetMatch::Pair vector = H264SetMatch::vectorPair(block, firstSet, secondSet);
            EXPECT_EQ(vector.first, expected.first) << offset;
            EXPECT_EQ(vector.second, expected.second) << offset;
            const H264SetMatch::Pair widest = H264SetMatch::widestPair(block, firstSet, secondSet);
            EXPECT_EQ(widest.first, expected.first) << offset;
            EXPECT_EQ(widest.second, expected.second) << offset;
            if (offset + 2 * H264SetMatch::kBlock + longer - 1 > bytes.size())
                continue;
            // Two blocks at once: each the pair's answer for its own block.
            const H264SetMatch::TwoBlocks two = H264SetMatch::scalarTwoBlocks(block, firstSet, secondSet);
            const H264SetMatch::Pair next = H264SetMatch::scalarPair(block + H264SetMatch::kBlock, firstSet, secondSet);
            ASSERT_EQ(two.blocks[0].first, expected.first) << offset;
            ASSERT_EQ(two.blocks[0].second, expected.second) << offset;
            ASSERT_EQ(two.blocks[1].first, next.first) << offset;
            ASSERT_EQ(two.blocks[1].second, next.second) << offset;
            const H264SetMatch::TwoBlocks widestTwo = H264SetMatch::widestTwoBlocks(block, firstSet, secondSet);
            for (std::size_t half = 0; half < 2; ++half) {
                EXPECT_EQ(widestTwo.blocks[half].first, two.blocks[half].first) << offset << " block " << half;
                EXPECT_EQ(widestTwo.blocks[half].second, two.blocks[half].second) << offset << " block " << half;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, H264SetMatchPair,
    ::testing::Values(SetPairCase{"OneAndOne", 1, 1, false},
                      SetPairCase{"OneAndLongest", 1, H264SetMatch::kLongestSet, false},
                      SetPairCase{"LongestAndOne", H264SetMatch::kLongestSet, 1, false},
                      SetPairCase{"SameLength", 8, 8, false}, SetPairCase{"SameLengthSharedStart", 8, 8, true},
                      SetPairCase{"ShorterFirstSharedStart", 5, 11, true},
                      SetPairCase{"LongerFirstSharedStart", 13, 4, true},
                      SetPairCase{"BothLongest", H264SetMatch::kLongestSet, H264SetMatch::kLongestSet, true}),
    [](const ::testing::TestParamInfo<SetPairCase>& info) { return info.param.name; });

H264DeclaredPicture display(std::uint32_t width, std::uint32_t height, std::uint32_t references, std::uint32_t reorder)
{
    H264DeclaredPicture picture = H264DeclaredPicture::ofSize(width, height);
    picture.referenceFrames = references;
    picture.reorderFrames = reorder;
    return picture;
}

struct LayoutCase {
    const char* name;
    std::size_t displays;
    H264DeclaredPicture picture;
    std::size_t admitted;
};

// The layouts of real multi-display senders fit the default budget, with x264's default references
// (four, two reordered), the most an 8K stream may keep within the highest level (five), or a
// low-latency stream's one; sixteen slices grown to 8K do not, nor four 8K streams of sixteen
// references, past what that level allows.
const std::vector<LayoutCase> kLayoutCases = {
    {"Eight4096x2304", 8, display(4096, 2304, 4, 2), 8},
    {"Four7680x4320", 4, display(7680, 4320, 4, 2), 4},
    {"Four7680x4320LevelsMost", 4, display(7680, 4320, 5, 2), 4},
    {"Three5120x2880", 3, display(5120, 2880, 4, 2), 3},
    {"Two6016x3384", 2, display(6016, 3384, 4, 2), 2},
    {"Sixteen2560x1440", 16, display(2560, 1440, 4, 2), 16},
    {"FourLowLatency8K", 4, display(7680, 4320, 1, 0), 4},
    {"Four7680x4320PastTheLevel", 4, display(7680, 4320, 16, 2), 2},
    {"SixteenGrownTo8K", 16, display(7680, 4320, 1, 0), 6},
    {"SixteenGrownTo8KDeepest", 16, display(7680, 4320, 16, 16), 1},
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, TheDefaultBudgetAdmitsRealLayouts)
{
    const LayoutCase& row = GetParam();
    H264PictureBudget budget;
    std::size_t admitted = 0;
    for (std::size_t i = 0; i < row.displays; ++i) {
        // Each slice starts small and then grows, as the hostile sender's do.
        budget.charge(i, H264DeclaredPicture::ofSize(16, 16), "slice");
        try {
            budget.charge(i, row.picture, "slice " + std::to_string(i));
            ++admitted;
        } catch (const Utilities::Exception& error) {
            EXPECT_NE(std::string(error.what()).find("-byte budget"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(admitted, row.admitted);
    EXPECT_LE(budget.bytesInUse(), H264PictureBudget::kLimits.maxBytes);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTable, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(H264PictureBudget, CountsWhatADecoderHolds)
{
    // 8K: 33,177,600 pixels, 1.5 bytes of samples and 144 bytes a macroblock in each of six
    // pictures, four BGRA frames.
    EXPECT_EQ(display(7680, 4320, 3, 2).bytesHeld(), 6u * (49766400u + 129600u * 144u) + 16u * 33177600u);
    // The display the default is sized for: five references, two reordered, eight pictures.
    EXPECT_EQ(H264PictureBudget::admittedDisplay().bytesHeld(), 1078272000u);
    EXPECT_EQ(display(7680, 4320, 5, 2).bytesHeld(), 8u * (49766400u + 129600u * 144u) + 16u * 33177600u);
    EXPECT_EQ(H264PictureBudget::kLimits.maxBytes, 4313088000u);
    EXPECT_EQ(H264PictureBudget::kLimits.maxPipelines, 16u);
    H264DeclaredPicture deep = display(1920, 1088, 1, 0);
    deep.chromaFormat = 3;
    deep.bitDepth = 10;
    EXPECT_EQ(deep.bytesHeld(), 2u * (1920u * 1088u * 6u + 8160u * 144u) + 16u * 1920u * 1088u);
    EXPECT_EQ(H264DeclaredPicture().bytesHeld(), 0u);
}

// A restart holds the larger of the old and new decoders' pictures until the new one takes over;
// refused, the old charge stays as it was.
TEST(H264PictureBudget, ARestartKeepsTheOldChargeUntilTheNewDecoderTakesOver)
{
    const H264DeclaredPicture large = display(7680, 4320, 1, 0), small = H264DeclaredPicture::ofSize(16, 16);
    H264PictureBudget budget({4, large.bytesHeld() + small.bytesHeld()});
    budget.charge(1, large, "first");
    budget.reserve(1, small, "first restarted");
    budget.cancel(1);
    EXPECT_EQ(budget.bytesInUse(), large.bytesHeld());
    EXPECT_THROW(budget.charge(2, large, "second"), Utilities::Exception);

    // Beside a full budget a restart of the same size fits; while it runs, both count as one.
    budget.charge(2, small, "second");
    budget.reserve(1, large, "first restarted");
    EXPECT_EQ(budget.bytesInUse(), large.bytesHeld() + small.bytesHeld());
    EXPECT_THROW(budget.reserve(2, large, "second restarted"), Utilities::Exception);
    EXPECT_EQ(budget.pipelines(), 2u);
    budget.commit(1);
    budget.reserve(1, small, "first restarted again");
    budget.commit(1);
    EXPECT_EQ(budget.bytesInUse(), 2 * small.bytesHeld());

    // A reservation without a decoder before it leaves nothing when it is cancelled.
    budget.reserve(3, small, "third");
    EXPECT_EQ(budget.pipelines(), 3u);
    budget.cancel(3);
    EXPECT_EQ(budget.pipelines(), 2u);
    budget.release(1);
    budget.clear();
    EXPECT_EQ(budget.bytesInUse(), 0u);
    EXPECT_EQ(budget.pipelines(), 0u);
}

// A refusal carries what it was refused on, for the person: the picture and the bytes beside the
// budget and the other decoders' use, or the decoder limit; its text is the log's.
TEST(H264PictureBudget, ARefusalCarriesItsFigures)
{
    const H264DeclaredPicture large = display(7680, 4320, 4, 2), small = H264DeclaredPicture::ofSize(176, 144);
    const struct {
        const char* name;
        H264PictureBudget::Limits limits;
        H264DeclaredPicture asked;
        std::uint64_t bytes;
        std::uint64_t bytesInUse;
        std::size_t decoderLimit;
        const char* text;
    } cases[] = {
        {"bytes",
         {16, large.bytesHeld() + small.bytesHeld() / 2},
         large,
         large.bytesHeld(),
         small.bytesHeld(),
         0,
         "-byte budget"},
        {"decoders", {1, 4 * large.bytesHeld()}, large, 0, 0, 1, "one decode pipeline past the 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H264PictureBudget budget(c.limits);
        budget.charge(1, small, "slice 1");
        try {
            budget.charge(2, c.asked, "slice 2");
            ADD_FAILURE() << "admitted";
        } catch (const H264BudgetRefusal& refusal) {
            EXPECT_EQ(refusal.picture().width, c.asked.width);
            EXPECT_EQ(refusal.picture().height, c.asked.height);
            EXPECT_EQ(refusal.picture().referenceFrames, 4u);
            EXPECT_EQ(refusal.picture().reorderFrames, 2u);
            EXPECT_EQ(refusal.bytes(), c.bytes);
            EXPECT_EQ(refusal.budgetBytes(), c.decoderLimit != 0 ? 0u : c.limits.maxBytes);
            EXPECT_EQ(refusal.bytesInUse(), c.bytesInUse);
            EXPECT_EQ(refusal.decoderLimit(), c.decoderLimit);
            EXPECT_NE(std::string(refusal.what()).find(c.text), std::string::npos) << refusal.what();
            EXPECT_EQ(std::string(refusal.what()).rfind("H264PictureBudget - slice 2 ", 0), 0u) << refusal.what();
        }
        EXPECT_EQ(budget.pipelines(), 1u) << "nothing changes with a refusal";
    }
}

struct X264Case {
    const char* name;
    const char* stream;
    std::size_t admittedOfFour;
};

class X264PresetTable : public ::testing::TestWithParam<X264Case> {};

// Four 8K displays as x264 writes them: its default and slow presets are admitted whole; veryslow
// keeps sixteen references, past the highest level's five at 8K, and two of its displays fit. The
// references are ffmpeg's reading of the stream, not the budget's own.
TEST_P(X264PresetTable, FourEightKDisplaysAsX264WritesThem)
{
    const X264Case& row = GetParam();
    const H264Testing::TestStream& stream = H264Testing::stream(row.stream);
    const auto traced = H264Testing::traceHeaders(stream);
    const auto set = std::find_if(traced.begin(), traced.end(),
                                  [](const auto& unit) { return unit.title == "Sequence Parameter Set"; });
    ASSERT_NE(set, traced.end());
    const H264DeclaredPicture picture = H264DeclaredPicture::largestIn(stream.bytes, stream.bytes.size());
    EXPECT_EQ(picture.pixels, 7680u * 4320u);
    EXPECT_EQ(picture.referenceFrames, set->fields.at("max_num_ref_frames"));
    EXPECT_EQ(picture.reorderFrames, set->fields.at("max_num_reorder_frames"));

    H264PictureBudget budget;
    std::size_t admitted = 0;
    for (std::size_t display = 0; display < 4; ++display) {
        try {
            budget.charge(display, picture, "display " + std::to_string(display));
            ++admitted;
        } catch (const Utilities::Exception& error) {
            EXPECT_NE(std::string(error.what()).find("-byte budget"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(admitted, row.admittedOfFour) << picture.referenceFrames << " references";
}

INSTANTIATE_TEST_SUITE_P(Presets, X264PresetTable,
                         ::testing::Values(X264Case{"Default", "default8k", 4}, X264Case{"Slow", "slow8k", 4},
                                           X264Case{"Veryslow", "veryslow8k", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HostileSize {
    const char* name;
    H264DeclaredPicture picture;
    // The sides asked for, when the picture is a stream's declared size (ofSize); 0 otherwise.
    std::uint64_t width, height;
};

H264DeclaredPicture deepest(std::uint32_t width, std::uint32_t height)
{
    H264DeclaredPicture picture = display(width, height, 16, 16);
    picture.pixels = std::uint64_t{width} * height;
    picture.chromaFormat = 3;
    picture.bitDepth = 14;
    return picture;
}

// What a decoder holds for picture, worked out in 128 bits: the figure bytesHeld must give where it
// fits 64 bits.
unsigned __int128 exactBytes(const H264DeclaredPicture& picture)
{
    static const unsigned kSamplesPerFour[] = {4, 6, 8, 12};
    const unsigned __int128 coded = static_cast<unsigned __int128>(picture.width) * picture.height;
    const unsigned __int128 samples =
        coded * kSamplesPerFour[std::min<std::uint32_t>(picture.chromaFormat, 3)] * (picture.bitDepth > 8 ? 2 : 1) / 4;
    const unsigned __int128 pictures = std::uint64_t{picture.referenceFrames} + picture.reorderFrames + 1;
    return pictures * (samples + coded / 256 * H264DeclaredPicture::kMacroblockTableBytes) +
           static_cast<unsigned __int128>(16) * picture.pixels;
}

const std::vector<HostileSize> kHostileSizes = {
    // Once charged 213 MB: its products wrapped past 64 bits.
    {"Wrapping2147483643x426829047", H264DeclaredPicture::ofSize(2147483643u, 426829047u), 2147483643u, 426829047u},
    {"IntMaxSquare", H264DeclaredPicture::ofSize(INT32_MAX, INT32_MAX), INT32_MAX, INT32_MAX},
    {"IntMaxByOne", H264DeclaredPicture::ofSize(INT32_MAX, 1), INT32_MAX, 1},
    // Rounded up to whole macroblocks, these sides once wrapped to 0.
    {"UInt32MaxSquare", H264DeclaredPicture::ofSize(UINT32_MAX, UINT32_MAX), UINT32_MAX, UINT32_MAX},
    {"UInt32MaxByOne", H264DeclaredPicture::ofSize(UINT32_MAX, 1), UINT32_MAX, 1},
    {"HundredThousandSquare", H264DeclaredPicture::ofSize(100000, 100000), 100000, 100000},
    {"DeepestOfTheLargest", deepest(0xFFFFFFF0u, 0xFFFFFFF0u), 0, 0},
    {"DeepestWrappingOnlyInItsPictureCount", deepest(0x80000000u, 0x4000000u), 0, 0},
};

class HostileSizeTable : public ::testing::TestWithParam<HostileSize> {};

// A size the sender declares costs what a decoder would hold for it, or more than 64 bits count,
// never a wrapped small figure; past the budget, it is refused by name and charges nothing.
TEST_P(HostileSizeTable, IsCountedWithoutWrappingAndRefused)
{
    const HostileSize& row = GetParam();
    if (row.width != 0) {
        EXPECT_EQ(row.picture.width % 16, 0u);
        EXPECT_GE(row.picture.width, std::min<std::uint64_t>(row.width, 0xFFFFFFF0u));
        EXPECT_GE(row.picture.height, std::min<std::uint64_t>(row.height, 0xFFFFFFF0u));
        EXPECT_EQ(row.picture.pixels, row.width * row.height);
    }
    const unsigned __int128 exact = exactBytes(row.picture);
    const std::uint64_t expected =
        exact > UINT64_MAX ? H264DeclaredPicture::kUncountableBytes : static_cast<std::uint64_t>(exact);
    EXPECT_EQ(row.picture.bytesHeld(), expected);

    H264PictureBudget budget;
    budget.charge(1, H264PictureBudget::admittedDisplay(), "a real display");
    try {
        budget.charge(2, row.picture, "the hostile stream");
        ADD_FAILURE() << "admitted";
    } catch (const Utilities::Exception& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("the hostile stream declares a picture of " + std::to_string(row.picture.width) + "x" +
                            std::to_string(row.picture.height)),
                  std::string::npos)
            << text;
        EXPECT_NE(
            text.find("past the connection's " + std::to_string(H264PictureBudget::kLimits.maxBytes) + "-byte budget"),
            std::string::npos)
            << text;
    }
    EXPECT_THROW(budget.reserve(1, row.picture, "the real display restarted"), Utilities::Exception);
    EXPECT_EQ(budget.bytesInUse(), H264PictureBudget::admittedDisplay().bytesHeld());
    EXPECT_EQ(budget.pipelines(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostileSizeTable, ::testing::ValuesIn(kHostileSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The decoder never shrinks its reorder buffer: a set that asks for deep reordering at a small size
// leaves the decoder reordering as deeply when a later set brings back the large size with a
// shallow bound, so the large picture is charged at the deepest reordering asked for since the
// decoder was made. A new decoder starts afresh.
TEST(H264PictureBudget, ADecoderIsChargedTheDeepestReorderingItWasAskedFor)
{
    const H264DeclaredPicture shallow8K = display(7680, 4320, 1, 0), deep1080 = display(1920, 1088, 1, 16);
    const H264DeclaredPicture deep8K = display(7680, 4320, 1, 16);
    H264PictureBudget budget;
    budget.charge(1, shallow8K, "first");
    budget.charge(1, deep1080, "first, a deep set");
    EXPECT_EQ(budget.bytesInUse(), shallow8K.bytesHeld());
    budget.charge(1, shallow8K, "first, 8K again");
    EXPECT_EQ(budget.bytesInUse(), deep8K.bytesHeld());

    budget.reserve(1, H264DeclaredPicture::ofSize(16, 16), "first restarted");
    budget.commit(1);
    budget.charge(1, shallow8K, "first, a new decoder");
    EXPECT_EQ(budget.bytesInUse(), shallow8K.bytesHeld());
}

// A decoder being torn down or replaced still holds its pictures: retired, its charge counts (and
// is held against every admission) until it is released, though it is no longer a pipeline.
TEST(H264PictureBudget, ARetiredDecoderStaysChargedUntilItIsGone)
{
    const H264DeclaredPicture large = display(7680, 4320, 1, 0), small = H264DeclaredPicture::ofSize(16, 16);
    H264PictureBudget budget({2, large.bytesHeld() + small.bytesHeld()});
    budget.charge(1, large, "first");
    budget.reserve(1, small, "first restarted");
    const H264PictureBudget::Retired replaced = budget.retire(1);
    EXPECT_NE(replaced, 0u);
    budget.commit(1);
    EXPECT_EQ(budget.bytesInUse(), large.bytesHeld() + small.bytesHeld());
    EXPECT_EQ(budget.pipelines(), 1u);
    EXPECT_THROW(budget.charge(2, small, "second"), Utilities::Exception);
    budget.releaseRetired(replaced);
    EXPECT_EQ(budget.bytesInUse(), small.bytesHeld());

    // An owner that goes leaves its retired charge until its decoder is gone too.
    const H264PictureBudget::Retired left = budget.retire(1);
    budget.release(1);
    EXPECT_EQ(budget.pipelines(), 0u);
    EXPECT_EQ(budget.bytesInUse(), small.bytesHeld());
    budget.releaseRetired(left);
    budget.releaseRetired(0);
    EXPECT_EQ(budget.bytesInUse(), 0u);
    EXPECT_EQ(budget.retire(1), 0u);
}

} // namespace
