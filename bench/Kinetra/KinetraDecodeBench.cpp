#include "Extensions/Kinetra/DecodePipeline/SingleVideoCodecSink.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RawUnitDecoder.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RecordingCompositor.h"
#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"
#include "bench/Frames/PeerRatios.h"
#include "bench/common/HeapAllocationCounter.h"

#include "utilities/Statistics/Statistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kWidth = 1920;
constexpr unsigned kHeight = 1080;
constexpr int kFrames = 240;
constexpr int kWarmUp = 40;

// Payload buffers the decoder hands back after its copy, so the producer allocates nothing per
// frame once the run is warm. A producer that gets ahead of the decoder by every buffer (a loaded
// machine stalls either thread) waits for the next one to come back.
class BufferRecycler {
public:
    explicit BufferRecycler(std::size_t count)
    {
        m_free.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            m_free.push_back(DecodeTesting::rawPicture(kWidth, kHeight, static_cast<unsigned>(i)));
    }
    std::vector<std::uint8_t> take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_returned.wait(lock, [this] { return !m_free.empty(); });
        std::vector<std::uint8_t> buffer = std::move(m_free.back());
        m_free.pop_back();
        return buffer;
    }
    void give(std::vector<std::uint8_t> buffer)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(std::move(buffer));
        }
        m_returned.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::vector<std::uint8_t>> m_free;
};

// Units paced at 60 a second into a sink with a RAW decoder; the compositor stamps each frame.
void decodeSinkLatency(benchmark::State& state)
{
    std::vector<Clock::time_point> enqueued(kFrames), composited(kFrames);
    std::atomic<int> done{0};
    BufferRecycler buffers(8);
    auto decoder = std::make_shared<DecodeTesting::RawUnitDecoder>(kWidth, kHeight, 4);
    decoder->modes.reserve(kFrames);
    decoder->recycle = [&buffers](std::vector<std::uint8_t> buffer) { buffers.give(std::move(buffer)); };
    auto compositor = std::make_shared<DecodeTesting::RecordingCompositor>();
    compositor->formats = {decoder->outputFormat()};
    compositor->onFrame = [&](const ScreenInfo&) {
        const int index = done.load(std::memory_order_relaxed);
        if (index < kFrames)
            composited[index] = Clock::now();
        done.store(index + 1, std::memory_order_release);
    };
    SingleVideoCodecSink sink(decoder, SinkInterfaces{compositor, std::make_shared<DecodeTesting::RecordingFeedback>(),
                                                      Utilities::Statistics::create("Root")});
    double allocationsPerFrame = 0;
    for (auto _ : state) {
        done = 0;
        sink.start();
        Bench::HeapAllocationCounter allocations;
        const auto period = std::chrono::microseconds(16667);
        auto next = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame) {
            if (frame == kWarmUp)
                allocations.restart();
            std::this_thread::sleep_until(next);
            next += period;
            DecoderData unit;
            unit.data = buffers.take();
            enqueued[frame] = Clock::now();
            unit.timer.start();
            sink.onDataReceived(std::move(unit));
        }
        while (done.load(std::memory_order_acquire) < kFrames)
            std::this_thread::yield();
        allocationsPerFrame = double(allocations.allocations()) / (kFrames - kWarmUp);
        sink.stop();
    }
    std::vector<double> latencies;
    for (int frame = kWarmUp; frame < kFrames; ++frame)
        latencies.push_back(std::chrono::duration<double, std::milli>(composited[frame] - enqueued[frame]).count());
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["allocs_per_frame"] = Bench::HeapAllocationCounter::available() ? allocationsPerFrame : -1.0;
}

const FrameInfo kPoolFrame =
    createFrameInfo(64, 64, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia));

// Each thread checks a frame out and back in; the pool holds one frame per thread.
void poolCheckout(benchmark::State& state)
{
    static std::shared_ptr<VideoFramePool> pool;
    if (state.thread_index() == 0) {
        pool = std::make_shared<VideoFramePool>(FrameData(kPoolFrame), std::make_shared<RawHardwareDevice>());
        pool->increasePoolSize(static_cast<std::size_t>(state.threads() - 1));
    }
    for (auto _ : state) {
        VideoPoolCheckout frame = pool->checkout(std::chrono::milliseconds(1000));
        benchmark::DoNotOptimize(frame.get());
    }
    if (state.thread_index() == 0)
        state.SetItemsProcessed(state.iterations() * state.threads());
}

// The plain form: a vector of frames behind one mutex, taken from and put back at the end.
void mutexVector(benchmark::State& state)
{
    static std::mutex mutex;
    static std::vector<IVideoFramePtr> frames;
    if (state.thread_index() == 0) {
        frames.clear();
        frames.reserve(static_cast<std::size_t>(state.threads()));
        for (int i = 0; i < state.threads(); ++i)
            frames.push_back(std::make_shared<RawVideoFrame>(FrameData(kPoolFrame)));
    }
    for (auto _ : state) {
        IVideoFramePtr frame;
        {
            std::lock_guard<std::mutex> lock(mutex);
            frame = std::move(frames.back());
            frames.pop_back();
        }
        benchmark::DoNotOptimize(frame.get());
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(std::move(frame));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The C library takes shortcuts in its locks while a process has never had a second thread,
    // which no program with a frame pool lacks: both sides are measured as in such a program,
    // whichever benchmarks are chosen.
    std::thread([] {}).join();
    benchmark::RegisterBenchmark("DecodeSink/RAW1080p60", decodeSinkLatency)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int threads = 1; threads <= 4; ++threads) {
        const std::string suffix = "/real_time/threads:" + std::to_string(threads);
        benchmark::RegisterBenchmark("FramePool/checkout", poolCheckout)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark("MutexVector/checkout", mutexVector)->Threads(threads)->UseRealTime();
        pairs.emplace_back("FramePool/checkout" + suffix, "MutexVector/checkout" + suffix);
    }
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("mutex-guarded vector time / frame pool time (above 1.00 = pool faster):", pairs);
    benchmark::Shutdown();
    return 0;
}
