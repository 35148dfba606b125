// The compositor's hand-over of decoded frames, and its thread at rest.
//
// Frames per second: a 1080p BGRA frame with every block changed, handed to the direct path (one
// source) and to the threaded path (two sources side by side, 3840 x 1080), against libyuv's
// ARGBCopy of the same frame into a buffer of its size, which is what any compositor that copies
// pays at the least. "copies/frame" counts the reads of the decoded frame per hand-over (0 on the
// direct path, 1 on the threaded path). The renderer records nothing and returns at once, so the
// figures are the compositor's own.
//
// Idle: a composed scene that has shown its picture, watched for one second: the compositor
// thread's wake-ups per second and the process's CPU time per second, against a thread polling
// at 500 passes per second through the rate controller (the pacing the idle poll would have
// without a wake-up from the producers). The ratios peer / ours are printed after the table.
#include "PeerRatios.h"

#include "utilities/RateControllers/HighPerformanceRateController.h"
#include "utilities/Rendering/ThreadedSingleOutputCompositor.h"
#include "utilities/Rendering/testing/RecordingRenderer.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/RawVideoFrame.h"

#include <libyuv.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

using namespace Utilities::Rendering;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

class CountingFrame : public RawVideoFrame {
public:
    using RawVideoFrame::RawVideoFrame;
    std::atomic<long> maps{0};

protected:
    void mapBits(MutableFrameData& data, MapMode mode) override
    {
        ++maps;
        RawVideoFrame::mapBits(data, mode);
    }
};

std::shared_ptr<CountingFrame> makeFrame()
{
    auto frame = std::make_shared<CountingFrame>(
        createFrameInfo(kWidth, kHeight, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)));
    for (std::size_t i = 0; i < frame->getBuffer().size(); ++i)
        frame->getBuffer()[i] = static_cast<std::uint8_t>(i * 31);
    frame->setChangeTracker(
        std::make_shared<BlockmapChangeTracker>(kWidth, kHeight, FrameOrientation::Default, Resolution16));
    return frame;
}

ScreenInfo screenOf(const IVideoFramePtr& frame, std::uint32_t id)
{
    ScreenInfo info;
    info.frame = VideoPoolCheckout(frame, {});
    info.source.id = id;
    info.source.rect = {kWidth * static_cast<int>(id), 0, kWidth * static_cast<int>(id + 1), kHeight};
    return info;
}

std::shared_ptr<ThreadedSingleOutputCompositor>
makeCompositor(const std::shared_ptr<Testing::RecordingRenderer>& renderer)
{
    renderer->keepSurfaces = false;
    return std::make_shared<ThreadedSingleOutputCompositor>(nullptr, nullptr, nullptr, renderer, nullptr);
}

void handOver(benchmark::State& state, int sources)
{
    auto renderer = std::make_shared<Testing::RecordingRenderer>();
    auto compositor = makeCompositor(renderer);
    SceneDescription scene;
    for (int i = 0; i < sources; ++i)
        scene.push_back(screenOf(nullptr, static_cast<std::uint32_t>(i)).source);
    compositor->configureScene(scene);
    std::vector<std::shared_ptr<CountingFrame>> frames;
    for (int i = 0; i < sources; ++i)
        frames.push_back(makeFrame());
    long handed = 0;
    for (auto _ : state) {
        for (int i = 0; i < sources; ++i) {
            frames[static_cast<size_t>(i)]->changeTracker()->markAllDirty();
            compositor->composite(screenOf(frames[static_cast<size_t>(i)], static_cast<std::uint32_t>(i)));
            ++handed;
        }
    }
    long maps = 0;
    for (const auto& frame : frames)
        maps += frame->maps.load();
    compositor->resetScene();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(handed), benchmark::Counter::kIsRate);
    state.counters["copies/frame"] = static_cast<double>(maps) / static_cast<double>(handed ? handed : 1);
}

void copyPeer(benchmark::State& state)
{
    auto frame = makeFrame();
    std::vector<std::uint8_t> target(static_cast<size_t>(kWidth) * kHeight * 4);
    long handed = 0;
    for (auto _ : state) {
        libyuv::ARGBCopy(frame->getBuffer().data(), kWidth * 4, target.data(), kWidth * 4, kWidth, kHeight);
        benchmark::ClobberMemory();
        ++handed;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(handed), benchmark::Counter::kIsRate);
    state.counters["copies/frame"] = 1;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Watches one second of rest; wakeUps reads the thread's count of passes.
template <typename WakeUps> void watchRest(benchmark::State& state, WakeUps wakeUps)
{
    for (auto _ : state) {
        const unsigned long before = wakeUps();
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["wakeups/s"] = static_cast<double>(wakeUps() - before) / seconds;
        state.counters["cpu ms/s"] = (processCpuSeconds() - cpuBefore) * 1000.0 / seconds;
    }
}

void idleOurs(benchmark::State& state)
{
    auto renderer = std::make_shared<Testing::RecordingRenderer>();
    auto compositor = makeCompositor(renderer);
    compositor->setRateController(std::make_shared<Utilities::HighPerformanceRateController>(500));
    compositor->configureScene({screenOf(nullptr, 0).source, screenOf(nullptr, 1).source});
    auto frame = makeFrame();
    frame->changeTracker()->markAllDirty();
    compositor->composite(screenOf(frame, 0));
    renderer->waitForHandOvers(1);
    watchRest(state, [&] { return compositor->idlePasses(); });
    compositor->resetScene();
}

void idlePollPeer(benchmark::State& state)
{
    std::atomic<bool> running{true};
    std::atomic<unsigned long> passes{0};
    std::thread poller([&] {
        Utilities::HighPerformanceRateController controller(500);
        while (running.load()) {
            controller.waitForNextUpdate();
            ++passes;
        }
    });
    watchRest(state, [&] { return passes.load(); });
    running = false;
    poller.join();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("ours/direct/1080p", handOver, 1)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ours/threaded/2x1080p", handOver, 2)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("libyuv/ARGBCopy/1080p", copyPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ours/idle", idleOurs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("poll500/idle", idlePollPeer)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("peer time / our time per frame (libyuv's ARGBCopy of the same frame):",
                   {{"ours/direct/1080p", "libyuv/ARGBCopy/1080p"}});
    std::printf("  %-40s (per composite of one source's frame; its time is per iteration of 2 frames)\n",
                "ours/threaded/2x1080p");
    if (const double* ours = reporter.seconds("ours/threaded/2x1080p"))
        if (const double* peer = reporter.seconds("libyuv/ARGBCopy/1080p"))
            std::printf("  %-40s %.2f\n", "ours/threaded/2x1080p per frame", *peer / (*ours / 2.0));
    benchmark::Shutdown();
    return 0;
}
