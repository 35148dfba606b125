/*
 * Measures the time and heap allocations of one emit on a signal with 1 or 10 connected receivers.
 */
#include "AllocationCounter.h"
#include "utilities/CMutex/CSignal.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Sink {
    long sum = 0;
    void onValue(int v) { sum += v; }
};

void BM_SignalEmit(benchmark::State& state)
{
    OrvUtils::CSignal<int> signal;
    std::vector<Sink> sinks(static_cast<std::size_t>(state.range(0)));
    std::vector<std::unique_ptr<OrvUtils::CSlot<Sink, int>>> receivers;
    for (auto& sink : sinks) {
        // Each slot has its own heap object, so growth of the vector moves only pointers and the
        // connected slot keeps its address.
        receivers.push_back(std::make_unique<OrvUtils::CSlot<Sink, int>>(&sink, &Sink::onValue));
        signal.connect(*receivers.back());
    }
    // Read after the receivers are connected, so set-up allocations stay out of allocs_per_emit.
    const std::size_t before = Bench::g_allocations.load();
    for (auto _ : state) {
        signal(1);
    }
    state.counters["allocs_per_emit"] = benchmark::Counter(static_cast<double>(Bench::g_allocations.load() - before),
                                                           benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(sinks.front().sum);
}
BENCHMARK(BM_SignalEmit)->Arg(1)->Arg(10);

} // namespace
