// One frame's pass of the change tracker - clear, mark the frame's changes, read the exact dirty
// areas, optimise them through the encode chunking - in microseconds per frame on the 120 x 68
// grid of a 1080p frame and on a 15 x 9 grid, with the heap allocations per frame counted.
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/testing/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Change {
    int x, y, w, h;
};

std::vector<Change> changesFor(int width, int height, int count)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1);
    std::uniform_int_distribution<int> w(1, width / 4), h(1, height / 4);
    std::vector<Change> changes;
    for (int i = 0; i < count; ++i)
        changes.push_back({x(random), y(random), w(random), h(random)});
    return changes;
}

void trackerPass(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int count = static_cast<int>(state.range(2));
    BlockmapChangeTracker tracker(width, height, FrameOrientation::Default, Resolution16);
    const std::vector<Change> changes = changesFor(width, height, count);
    size_t areas = 0;
    auto pass = [&] {
        tracker.clear();
        for (const Change& c : changes)
            tracker.addDirty(c.x, c.y, c.w, c.h);
        areas += tracker.getDirtyAreas().size();
        tracker.optimize();
        areas += tracker.getDirtyAreas().size();
    };
    pass(); // steady state from here on
    const size_t before = FramesTesting::allocationCount();
    for (auto _ : state) {
        pass();
        benchmark::DoNotOptimize(areas);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(FramesTesting::allocationCount() - before) / static_cast<double>(state.iterations());
}

// Columns x rows of 16-pixel blocks: 120 x 68 and 15 x 9; sparse and dense changes.
BENCHMARK(trackerPass)
    ->Args({1920, 1080, 8})
    ->Args({1920, 1080, 200})
    ->Args({240, 144, 8})
    ->Args({240, 144, 200})
    ->ArgNames({"w", "h", "changes"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
