// A suppressed statement must cost one level comparison (target: under 5 ns, no allocation);
// an admitted one is measured as lines per second into a real file, from 1 and 8 threads.
#include "utilities/Log/LogStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void suppressedStatement(benchmark::State& state)
{
    g_logger.setLevel(Utilities::Log::ERROR);
    int value = 42;
    const std::string text = "some text";
    for (auto _ : state) {
        LOG_DEBUG("value " << value << " text " << text);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(suppressedStatement);

std::string benchLogPath()
{
    return (std::filesystem::temp_directory_path() / ("telvane-bench-" + std::to_string(getpid()) + ".log")).string();
}

void loggedLinesToFile(benchmark::State& state)
{
    const std::string path = benchLogPath();
    if (state.thread_index() == 0) {
        g_logger.setFile(path, Utilities::Log::APPEND, 1 << 20);
        g_logger.m_procFormat = 2;
        g_logger.setLevel(Utilities::Log::DEBUG);
    }
    int i = 0;
    for (auto _ : state) {
        LOG_INFO("benchmark line " << ++i << " with a typical amount of text after it");
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        g_logger.setFile(std::string(), Utilities::Log::APPEND, 1024);
        std::remove(path.c_str());
    }
}
BENCHMARK(loggedLinesToFile)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
