// A connect step whose lines are all below the logger's level must cost no more than its work and
// a level comparison per line: performing and undoing a ConnectTask at WARN is measured next to
// the bare calls of the same two functions, and next to those calls with the two clock reads of
// the step's timer (the peers), one thread. The ratios task / peer are printed after the table; a line that was
// formatted and dropped would show as a ratio of many times. Run with --benchmark_repetitions=5 on a shared machine and
// compare the medians.
#include "receiver/connection/ConnectTask.h"

#include "utilities/Log/Logger.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

int g_work = 0;

void work(bool reconnecting)
{
    benchmark::DoNotOptimize(g_work += reconnecting ? 2 : 1);
}

void bareCalls(benchmark::State& state)
{
    const std::function<void(bool)> perform = work;
    const std::function<void(bool)> undo = work;
    for (auto _ : state) {
        try {
            perform(false);
            undo(false);
        } catch (const std::exception&) {
            throw;
        }
    }
}
BENCHMARK(bareCalls);

// The step's timer restarts at every start, logged or not: the bare calls with those two clock
// reads are the peer that shows what the hidden lines themselves cost.
void bareCallsWithClock(benchmark::State& state)
{
    const std::function<void(bool)> perform = work;
    const std::function<void(bool)> undo = work;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
        perform(false);
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
        undo(false);
    }
}
BENCHMARK(bareCallsWithClock);

void taskBelowLevel(benchmark::State& state)
{
    g_logger.setLevel(Utilities::Log::WARN);
    ConnectTask task("Initialize Connection Properties", work, work);
    for (auto _ : state) {
        task.perform(false);
        task.undo(false);
    }
    g_logger.setLevel(Utilities::Log::DEBUG);
}
BENCHMARK(taskBelowLevel);

// Only formatted lines reach the logger; with no file and no callback they go nowhere, so this is
// the cost of building the six lines.
void taskAtInfo(benchmark::State& state)
{
    g_logger.setLevel(Utilities::Log::INFO);
    ConnectTask task("Initialize Connection Properties", work, work);
    for (auto _ : state) {
        task.perform(false);
        task.undo(false);
    }
    g_logger.setLevel(Utilities::Log::DEBUG);
}
BENCHMARK(taskAtInfo);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !m_fromMedian.count(run.run_name.function_name))) {
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
                if (median) {
                    m_fromMedian[run.run_name.function_name] = true;
                }
            }
        }
    }
    void printRatios() const
    {
        for (const char* peer : {"bareCalls", "bareCallsWithClock"}) {
            const auto bare = m_times.find(peer);
            if (bare == m_times.end() || bare->second <= 0) {
                continue;
            }
            for (const char* name : {"taskBelowLevel", "taskAtInfo"}) {
                const auto found = m_times.find(name);
                if (found != m_times.end()) {
                    std::printf("%s / %s: %.2f\n", name, peer, found->second / bare->second);
                }
            }
        }
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, bool> m_fromMedian;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
