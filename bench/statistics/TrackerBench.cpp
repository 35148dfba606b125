/*
 * Times one sample through the moving averages and the trackers built on them, and reports the
 * allocations each sample costs. Each benchmark builds its object, in most cases loads it with
 * samples first, then hands a lambda to measure, which runs the timed loop and sets the counter.
 * Where a ManualSteadyClock is passed in, the benchmark moves time itself, so the window's content
 * depends on the number of samples and not on the speed of the machine.
 */
#include "AllocationCounter.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Math/TimedMovingAverage.h"
#include "utilities/Math/testing/ManualSteadyClock.h"
#include "utilities/Statistics/DataTracker.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/ValueTracker.h"

#include <benchmark/benchmark.h>

namespace {

using Utilities::Testing::ManualSteadyClock;

// Runs `sample` for every iteration and reports allocations per sample beside the time.
template <typename F> void measure(benchmark::State& state, F sample)
{
    // Taken on entry, so what the caller allocated while building and loading its object is not
    // counted.
    const std::size_t before = Bench::g_allocations.load();
    for (auto _ : state) {
        sample();
    }
    // kAvgIterations divides the difference by the iteration count: 500 allocations over 1000
    // iterations show as 0.5.
    state.counters["allocs_per_sample"] = benchmark::Counter(static_cast<double>(Bench::g_allocations.load() - before),
                                                             benchmark::Counter::kAvgIterations);
}

void BM_SampleWindowAverage500(benchmark::State& state)
{
    Utilities::Math::SampleWindowMovingAverage average(500);
    double v = 0;
    // Loads twice the 500 given to the constructor, so the timed samples meet a window that is
    // already full.
    for (int i = 0; i < 1000; ++i) {
        average.addSample(v += 1, 0);
    }
    measure(state, [&] {
        average.addSample(v += 1, 0);
        benchmark::DoNotOptimize(average.getAverage());
    });
}
BENCHMARK(BM_SampleWindowAverage500);

// A 60 s window fed one sample per simulated millisecond: 60000 samples held, one leaving per
// sample in steady state.
void BM_TimedAverage60s(benchmark::State& state)
{
    auto clock = ManualSteadyClock::make();
    Utilities::Math::TimedMovingAverage average(60000, 0, clock);
    // 70000 simulated milliseconds run 10000 past the 60000 window, so old samples are already
    // leaving when timing starts.
    for (int i = 0; i < 70000; ++i) {
        clock->advanceMs(1);
        average.addSample(1, 0);
    }
    measure(state, [&] {
        clock->advanceMs(1);
        average.addSample(1, 0);
        benchmark::DoNotOptimize(average.getAverage());
    });
}
BENCHMARK(BM_TimedAverage60s);

void BM_TimedAverage60sSystemClock(benchmark::State& state)
{
    // No clock is passed and nothing is loaded first, so the timed loop starts on an empty average
    // and includes its filling.
    Utilities::Math::TimedMovingAverage average(60000, 0);
    measure(state, [&] { average.addSample(1, 0); });
}
BENCHMARK(BM_TimedAverage60sSystemClock);

void BM_ExecutionTrackerSample500(benchmark::State& state)
{
    Utilities::ExecutionDataTracker tracker("bench", std::make_shared<Utilities::Math::SampleWindowMovingAverage>(500),
                                            nullptr, 1000, 60000);
    for (int i = 0; i < 1000; ++i) {
        tracker.addSample(i);
    }
    double v = 0;
    measure(state, [&] { tracker.addSample(v += 1); });
}
BENCHMARK(BM_ExecutionTrackerSample500);

void BM_ExecutionTrackerStartMark(benchmark::State& state)
{
    Utilities::ExecutionDataTracker tracker("bench", std::make_shared<Utilities::Math::SampleWindowMovingAverage>(500),
                                            nullptr, 1000, 60000);
    for (int i = 0; i < 1000; ++i) {
        tracker.addSample(i);
    }
    // One start and mark pair counts as one sample, so the time and allocations reported cover
    // both calls.
    measure(state, [&] {
        tracker.startTimer();
        tracker.markTime();
    });
}
BENCHMARK(BM_ExecutionTrackerStartMark);

void BM_DataTrackerTimed60s(benchmark::State& state)
{
    auto clock = ManualSteadyClock::make();
    Utilities::DataTracker tracker("bench", std::make_shared<Utilities::Math::TimedMovingAverage>(60000, 0, clock),
                                   nullptr);
    double total = 0;
    for (int i = 0; i < 70000; ++i) {
        clock->advanceMs(1);
        tracker.updateWithTotal(total += 1500, i);
    }
    // Continues above the last loaded time, 69999, so the times passed in keep rising: the first
    // timed call passes 70001.
    double t = 70000;
    measure(state, [&] {
        clock->advanceMs(1);
        tracker.updateWithTotal(total += 1500, t += 1);
    });
}
BENCHMARK(BM_DataTrackerTimed60s);

void BM_ValueTrackerSample500(benchmark::State& state)
{
    Utilities::ValueTracker tracker("bench", 500);
    double v = 0;
    // Starts from an empty tracker, so allocations made while it fills are part of the reported
    // average.
    measure(state, [&] { tracker.addSample(v += 1); });
}
BENCHMARK(BM_ValueTrackerSample500);

} // namespace
