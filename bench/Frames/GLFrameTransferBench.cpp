// Moving a 1080p BGRA picture into and out of an OpenGL frame through its pixel buffer: upload is
// a write mapping filled from memory and unmapped (buffer into texture), read-back a read mapping
// (texture into buffer) copied out to memory. Both are set against memcpy of the same bytes; the
// ratios memcpy time / our time are printed after the table. Needs an X display with OpenGL
// (scripts/bench.sh runs it under cmake/run-with-xvfb.sh, on Mesa's software rasteriser there).
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/OpenGLHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kWidth = 1920;
constexpr unsigned int kHeight = 1080;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

struct Fixture {
    std::shared_ptr<OpenGLHardwareDevice> device = std::make_shared<OpenGLHardwareDevice>(nullptr);
    IVideoFramePtr frame =
        device->createFrame(createFrameInfo(kWidth, kHeight, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8)));
    std::vector<unsigned char> memory = std::vector<unsigned char>(kBytes, 0x5A);
};

// Made and dropped in main while the GUI application (and its display connection) lives.
Fixture* g_fixture = nullptr;

Fixture& fixture()
{
    return *g_fixture;
}

void upload(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        VideoFrameAccessor accessor(f.frame.get(), MapMode::Write, true);
        std::memcpy(accessor.writable().bits(), f.memory.data(), kBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void readBack(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        VideoFrameAccessor accessor(f.frame.get(), MapMode::Read, true);
        std::memcpy(f.memory.data(), accessor.readable().bits(), kBytes);
        benchmark::DoNotOptimize(f.memory.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void memcpyPeer(benchmark::State& state)
{
    std::vector<unsigned char> from(kBytes, 0x5A);
    std::vector<unsigned char> to(kBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // Without the "/real_time" and repetition suffixes.
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_seconds[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && !m_seconds.count(name))
                m_seconds[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const auto peer = m_seconds.find("memcpy/1080p");
        if (peer == m_seconds.end())
            return;
        std::printf("\nmemcpy time / our time at 1080p (1.00 = as fast as memcpy of the same bytes):\n");
        for (const char* name : {"upload/1080p", "readBack/1080p"}) {
            const auto ours = m_seconds.find(name);
            if (ours != m_seconds.end() && ours->second > 0) {
                const double megabytes = static_cast<double>(kBytes) / 1e6;
                std::printf("  %-15s %8.1f MB/s  ratio %.2f\n", name, megabytes / (ours->second / 1e6),
                            peer->second / ours->second);
            }
        }
        std::printf("  %-15s %8.1f MB/s\n", "memcpy/1080p", static_cast<double>(kBytes) / 1e6 / (peer->second / 1e6));
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    auto frames = std::make_unique<Fixture>();
    g_fixture = frames.get();
    benchmark::RegisterBenchmark("upload/1080p", upload)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("readBack/1080p", readBack)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("memcpy/1080p", memcpyPeer)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    g_fixture = nullptr;
    frames.reset();
    return 0;
}
