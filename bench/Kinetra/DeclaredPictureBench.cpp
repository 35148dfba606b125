// The picture check every H.264 unit passes before its decoder sees it (the budget's reading of the
// unit's sequence parameter sets), for real x264 units and for a hostile sender's 2 MiB units,
// each against one copy of the unit: the least a receiver does with a unit. The table's last lines
// say how many copies of itself each unit's check costs, and the worst.
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/H264SlotMixes.h"
#include "Extensions/Kinetra/H264/testing/BitWriter.h"
#include "Extensions/Kinetra/H264/testing/SpsWriter.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"
#include "bench/Frames/PeerRatios.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHostileBytes = std::size_t(2) << 20;

// The first SPS unit of a stream's first access unit, its start code included.
std::vector<std::uint8_t> firstSet(const std::vector<std::uint8_t>& unit)
{
    for (std::size_t i = 0; i + 3 < unit.size(); ++i) {
        if (unit[i] != 0 || unit[i + 1] != 0 || unit[i + 2] != 1 || (unit[i + 3] & 0x1F) != 7)
            continue;
        std::size_t end = i + 3;
        while (end + 2 < unit.size() && !(unit[end] == 0 && unit[end + 1] == 0 && unit[end + 2] == 1))
            ++end;
        return std::vector<std::uint8_t>(unit.begin() + static_cast<std::ptrdiff_t>(i),
                                         unit.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return {};
}

// The sets in turn again and again, each copy behind a delimiter of its own, so that no stretch
// repeats.
std::vector<std::uint8_t> setsWithVaryingDelimiters(const std::vector<std::vector<std::uint8_t>>& sets)
{
    std::vector<std::uint8_t> unit;
    for (std::uint32_t i = 0;; ++i) {
        const std::vector<std::uint8_t>& set = sets[i % sets.size()];
        if (unit.size() + set.size() + 6 > kHostileBytes)
            break;
        unit.insert(unit.end(), set.begin(), set.end());
        unit.insert(unit.end(), {0, 0, 1, 9, static_cast<std::uint8_t>(0x10 | (i & 0x0F)),
                                 static_cast<std::uint8_t>(0x80 | (i >> 4 & 0x7F))});
    }
    return unit;
}

// The sets in turn again and again, each copy behind a one-byte unit whose byte changes from copy
// to copy, so that the unit is as many sets as its length allows and no stretch repeats.
std::vector<std::uint8_t> setsBehindOneByteUnits(const std::vector<std::vector<std::uint8_t>>& sets)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t header = 0x08; header <= 0x7F; ++header) {
        if ((header & 0x1F) != 7 && (header & 0x1F) != 0)
            bytes.push_back(static_cast<std::uint8_t>(header));
    }
    std::vector<std::uint8_t> unit;
    for (std::size_t i = 0;; ++i) {
        const std::vector<std::uint8_t>& set = sets[i % sets.size()];
        if (unit.size() + set.size() + 4 > kHostileBytes)
            break;
        unit.insert(unit.end(), set.begin(), set.end());
        unit.insert(unit.end(), {0, 0, 1, bytes[(i * 7) % bytes.size()]});
    }
    return unit;
}

// As many different High sets as a decoder keeps, 16 pixels wider each.
std::vector<std::vector<std::uint8_t>> thirtyTwoSets()
{
    std::vector<std::vector<std::uint8_t>> sets;
    for (std::uint32_t i = 0; i < H264DeclaredPicture::kMaxSetsRead; ++i) {
        H264Testing::SetShape shape;
        shape.profile = 100;
        shape.widthInMbs = 2 + i;
        sets.push_back(H264Testing::setOf(shape));
    }
    return sets;
}

// As many different High sets as a decoder keeps that all take one slot of the check's table as
// it starts (H264SlotMixes), sizes apart: a sender who knows the table's first mixes crowds it so.
std::vector<std::vector<std::uint8_t>> thirtyTwoSetsInOneSlot()
{
    std::map<std::size_t, std::vector<std::vector<std::uint8_t>>> bySlot;
    const H264SlotMixes first;
    for (std::uint32_t width = 2;; ++width) {
        for (std::uint32_t height = 1; height <= 120; ++height) {
            H264Testing::SetShape shape;
            shape.profile = 100;
            shape.widthInMbs = width;
            shape.heightInMbs = height;
            std::vector<std::uint8_t> set = H264Testing::setOf(shape);
            // Behind its start code.
            const std::size_t length = set.size() - 3;
            if (length > H264SlotMixes::kLongestShort)
                continue;
            auto& crowd = bySlot[first.shortSlotOf(set.data() + 3, length)];
            crowd.push_back(std::move(set));
            if (crowd.size() == H264DeclaredPicture::kMaxSetsRead)
                return crowd;
        }
    }
}

// The sets in an order drawn at random (the same each run), each copy followed by the unit after
// it: a delimiter whose bytes vary, or a one-byte unit whose byte varies.
std::vector<std::uint8_t> setsInRandomOrder(const std::vector<std::vector<std::uint8_t>>& sets, bool delimiters)
{
    std::mt19937 random(138);
    std::vector<std::uint8_t> unit;
    for (std::uint32_t i = 0;; ++i) {
        const std::vector<std::uint8_t>& set = sets[random() % sets.size()];
        if (unit.size() + set.size() + 6 > kHostileBytes)
            break;
        unit.insert(unit.end(), set.begin(), set.end());
        if (delimiters)
            unit.insert(unit.end(), {0, 0, 1, 9, static_cast<std::uint8_t>(0x10 | (i & 0x0F)),
                                     static_cast<std::uint8_t>(0x80 | (i >> 4 & 0x7F))});
        else
            unit.insert(unit.end(), {0, 0, 1, static_cast<std::uint8_t>(0x21 + random() % 6)});
    }
    return unit;
}

// An eight-byte set: High, 336x16, 4:2:0 8-bit written out, no crop, no VUI.
std::vector<std::uint8_t> eightByteSet()
{
    return H264Testing::BitWriter()
        .bits(100, 8)
        .zeros(8)
        .bits(10, 8)
        .ue(0)
        .ue(1)
        .ue(0)
        .ue(0)
        .bit(false)
        .bit(false)
        .ue(0)
        .ue(2)
        .ue(1)
        .bit(false)
        .ue(20)
        .ue(0)
        .bit(true)
        .bit(true)
        .bit(false)
        .bit(false)
        .unit(3, 7);
}

std::vector<std::uint8_t> repeated(const std::vector<std::uint8_t>& piece)
{
    std::vector<std::uint8_t> unit;
    while (unit.size() + piece.size() <= kHostileBytes)
        unit.insert(unit.end(), piece.begin(), piece.end());
    return unit;
}

// An eighth of the unit 31 of the 32 sets at random behind one-byte units, long enough for the
// check to stop guessing which set comes next, the rest another short set back to back: as many
// different sets as a unit may carry.
std::vector<std::uint8_t> randomThenRepeated(std::vector<std::vector<std::uint8_t>> sets,
                                             const std::vector<std::uint8_t>& piece)
{
    sets.pop_back();
    std::vector<std::uint8_t> unit = setsInRandomOrder(sets, false);
    // Cut at a start code, so that every set stays whole.
    std::size_t cut = kHostileBytes / 8;
    while (!(unit[cut] == 0 && unit[cut + 1] == 0 && unit[cut + 2] == 1))
        --cut;
    unit.resize(cut);
    while (unit.size() + piece.size() <= kHostileBytes)
        unit.insert(unit.end(), piece.begin(), piece.end());
    return unit;
}

struct Unit {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Unit> units()
{
    const auto bench = H264Testing::accessUnits(H264Testing::stream("bench").bytes);
    const auto oversize = H264Testing::accessUnits(H264Testing::stream("oversize").bytes);
    const auto main = H264Testing::accessUnits(H264Testing::stream("main").bytes);
    const std::vector<std::uint8_t> set = firstSet(bench.at(0));
    const std::vector<std::uint8_t> other = firstSet(main.at(0)), third = firstSet(oversize.at(0));
    return {
        {"x264_1080pIdr", bench.at(0)},
        {"x264_1080pP", bench.at(1)},
        {"x264_8kIdr", oversize.at(0)},
        {"hostile_all01", std::vector<std::uint8_t>(kHostileBytes, 0x01)},
        {"hostile_allZero", std::vector<std::uint8_t>(kHostileBytes, 0x00)},
        {"hostile_startCodes", repeated({0, 0, 1})},
        {"hostile_oneSetRepeated", repeated(set)},
        {"hostile_setAndDelimiterRepeated", repeated(H264Testing::join({set, {0, 0, 1, 9, 0x10}}))},
        {"hostile_setAndVaryingDelimiter", setsWithVaryingDelimiters({set})},
        {"hostile_twoSetsAlternating", repeated(H264Testing::join({set, other}))},
        // Each copy is of a set met before in the unit, but not the one just before it.
        {"hostile_twoSetsAndVaryingDelimiters", setsWithVaryingDelimiters({set, other})},
        // Each copy is of the set before the one just before it, or of one met earlier still.
        {"hostile_threeSetsAndVaryingDelimiters", setsWithVaryingDelimiters({set, other, third})},
        {"hostile_shortestSetBehindOneByteUnits", setsBehindOneByteUnits({H264Testing::baselineSet()})},
        {"hostile_eightByteSetBehindOneByteUnits", setsBehindOneByteUnits({eightByteSet()})},
        {"hostile_twoShortSetsBehindOneByteUnits",
         setsBehindOneByteUnits({H264Testing::baselineSet(), eightByteSet()})},
        {"hostile_shortestSetRepeated", repeated(H264Testing::baselineSet())},
        {"hostile_shortestSetAndDelimiterRepeated",
         repeated(H264Testing::join({H264Testing::baselineSet(), {0, 0, 1, 9, 0x10}}))},
        {"hostile_32SetsAtRandomAndVaryingDelimiters", setsInRandomOrder(thirtyTwoSets(), true)},
        {"hostile_32SetsAtRandomBehindOneByteUnits", setsInRandomOrder(thirtyTwoSets(), false)},
        {"hostile_32SetsInOneSlotAtRandomBehindOneByteUnits", setsInRandomOrder(thirtyTwoSetsInOneSlot(), false)},
        {"hostile_32SetsAtRandomThenShortestSetRepeated",
         randomThenRepeated(thirtyTwoSets(), H264Testing::baselineSet())},
    };
}

void check(benchmark::State& state, const std::vector<std::uint8_t>* unit)
{
    std::uint64_t refused = 0;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(H264DeclaredPicture::largestIn(*unit, unit->size()));
        } catch (const H264ParseError&) {
            ++refused;
        }
    }
    state.counters["refused"] = static_cast<double>(refused) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unit->size()));
}

void oneCopy(benchmark::State& state, const std::vector<std::uint8_t>* unit)
{
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(*unit);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unit->size()));
}

} // namespace

int main(int argc, char** argv)
{
    static const std::vector<Unit> all = units();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Unit& unit : all) {
        const std::string mine = "check/" + unit.name + "/" + std::to_string(unit.bytes.size());
        const std::string peer = "oneCopy/" + unit.name + "/" + std::to_string(unit.bytes.size());
        benchmark::RegisterBenchmark(mine.c_str(), check, &unit.bytes)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(peer.c_str(), oneCopy, &unit.bytes)->Unit(benchmark::kMicrosecond);
        pairs.emplace_back(mine, peer);
    }
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("one copy / the unit's picture check (1.00 = as fast):", pairs);
    std::printf("\nthe unit's picture check in copies of the unit (goal: at most 10), with both times:\n");
    std::string worstName;
    double worst = 0;
    for (const auto& pair : pairs) {
        const double* mine = reporter.seconds(pair.first);
        const double* peer = reporter.seconds(pair.second);
        if (!mine || !peer || *peer <= 0)
            continue;
        const double copies = *mine / *peer;
        // Both run in microseconds, the unit the reporter keeps their times in.
        std::printf("  %-58s %6.2f copies  %9.1f us  (a copy %7.1f us)\n", pair.first.c_str(), copies, *mine, *peer);
        if (copies > worst) {
            worst = copies;
            worstName = pair.first;
        }
    }
    if (!worstName.empty())
        std::printf("  worst: %s, %.2f copies\n", worstName.c_str(), worst);
    benchmark::Shutdown();
    return 0;
}
