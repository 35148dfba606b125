// The receive graph's picture work and its per-frame cost, next to libyuv in the same run.
//
// - Reassembly plus BGRA conversion at 1080p: the frame reassembler joining four decoded 4:2:0
//   strips (1920 x 270 each) into one BGRA frame, and the unsliced graph's BGRA converter on one
//   1920 x 1080 picture, each against libyuv's I420ToARGB of the same 1920 x 1080 planes.
// - Graph overhead: one unit from the session's video source through the whole unsliced graph
//   (source adapter, a decoder stand-in that hands out a 64 x 64 picture, converter, renderer
//   adapter, rate controller) to the observer, in microseconds a frame, waited for one at a time.
//
// Heap allocations a frame are counted after a warm-up (steady state); the ratios printed at the
// end are libyuv's time over ours (at least 0.95 wanted). Run with --benchmark_repetitions=5 on a
// shared machine.
#include "bench/Frames/PeerRatios.h"
#include "bench/common/HeapAllocationCounter.h"

#include "crestal/CrestalRegistry.h"
#include "mediaStream/Morvel/Media_Image_Raw.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/receive/ConsumerFactoryBase.h"
#include "mediaStream/receive/FrameReassembler.h"
#include "mediaStream/receive/ImageConverterBGRA.h"
#include "mediaStream/receive/MorvelMediaConsumer.h"
#include "mediaStream/receive/MorvelVideoSource.h"
#include "mediaStream/receive/RateAdapters.h"
#include "mediaStream/receive/RateController.h"
#include "mediaStream/receive/RateObserverT.h"
#include "utilities/Log/Logger.h"

#include <libyuv/convert_argb.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr int kStrips = 4;
const MirFormat kYuv(mirYUV420, MirType::UINT8, MirLayout::PLANAR, MirAlignment::ALIGN1, MirInterlace::PROGRE);

void fill(std::uint8_t* p, std::size_t n, int seed)
{
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = static_cast<std::uint8_t>(i * 13 + seed + (i >> 9));
    }
}

// Keeps what a task pushes and ends it at once, as the next stage would.
class Sink : public Morvel::Output {
public:
    void push(const std::string&, const std::string&, Morvel::Media* media) override
    {
        _mediaBeginUsage(media);
        benchmark::DoNotOptimize(media->getBuffer(0));
        Morvel::endMediaUsage(media);
        ++pushed;
    }
    long pushed = 0;
};

// Runs the step 20 times to reach steady state, then as the benchmark asks, counting the heap
// allocations a frame.
template <typename Step> void measureFrames(benchmark::State& state, Step step)
{
    for (int i = 0; i < 20; ++i) {
        step();
    }
    Bench::HeapAllocationCounter allocations;
    long frames = 0;
    for (auto _ : state) {
        step();
        ++frames;
    }
    if (Bench::HeapAllocationCounter::available()) {
        state.counters["allocsPerFrame"] = static_cast<double>(allocations.allocations()) / frames;
    }
}

void BM_LibyuvI420ToARGB_1080p(benchmark::State& state)
{
    std::vector<std::uint8_t> yuv(kW * kH * 3 / 2);
    fill(yuv.data(), yuv.size(), 1);
    std::vector<std::uint8_t> out(kW * kH * 4);
    const std::uint8_t* y = yuv.data();
    const std::uint8_t* u = y + kW * kH;
    const std::uint8_t* v = u + kW * kH / 4;
    for (auto _ : state) {
        libyuv::I420ToARGB(y, kW, u, kW / 2, v, kW / 2, out.data(), kW * 4, kW, kH);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibyuvI420ToARGB_1080p)->UseRealTime();

void BM_ReassembleStripsToBgra_1080p(benchmark::State& state)
{
    Morvel::begin();
    {
        auto lock = std::make_shared<Crell::Mutex>();
        MediaStream::RateObserverParams params{"framereassemblerBench", kStrips, lock, nullptr};
        auto* reassembler = new MediaStream::FrameReassembler(&params);
        auto geometry = std::make_shared<MediaStream::SlicedFrameGeometry>(kStrips);
        std::vector<Media_Image_Raw*> strips;
        for (int i = 0; i < kStrips; ++i) {
            unsigned char trailer[32] = {};
            const std::uint32_t fields[6] = {
                0, static_cast<std::uint32_t>(i * kH / kStrips), kW, kH / kStrips, static_cast<std::uint32_t>(i), 0};
            std::memcpy(trailer, fields, sizeof fields);
            geometry->slices[i] =
                std::make_shared<MediaStream::FrameSlice>(MediaStream::FrameSlice::fromTrailer(trailer));
            auto* strip = new Media_Image_Raw(kW, kH / kStrips, kYuv);
            fill(strip->getData(), strip->getBufferSize(0), i);
            strips.push_back(strip);
        }
        reassembler->onGeometryChanged(geometry);
        Sink sink;
        std::vector<Morvel::Media*> medias(strips.begin(), strips.end());
        auto once = [&] {
            for (auto* strip : strips) {
                _mediaBeginUsage(strip); // the reassembler ends one usage of each
            }
            reassembler->process("in", medias, sink);
        };
        measureFrames(state, once);
        for (auto* strip : strips) {
            Morvel::endMediaUsage(strip);
        }
        Morvel::destroy(reassembler);
    }
    Morvel::end();
}
BENCHMARK(BM_ReassembleStripsToBgra_1080p)->UseRealTime();

void BM_ConverterYuvToBgra_1080p(benchmark::State& state)
{
    Morvel::begin();
    {
        auto* converter = new MediaStream::ImageConverterBGRA("imgconverterbgraBench");
        auto* picture = new Media_Image_Raw(kW, kH, kYuv);
        fill(picture->getData(), picture->getBufferSize(0), 3);
        Sink sink;
        const std::vector<Morvel::Media*> medias{picture};
        auto once = [&] {
            _mediaBeginUsage(picture);
            converter->process("in", medias, sink);
        };
        measureFrames(state, once);
        Morvel::endMediaUsage(picture);
        Morvel::destroy(converter);
    }
    Morvel::end();
}
BENCHMARK(BM_ConverterYuvToBgra_1080p)->UseRealTime();

// ---- the whole graph -------------------------------------------------------------------------

// Stands for the decoder: one 64 x 64 4:2:0 picture a unit.
class PictureMaker : public Morvel::Task {
public:
    explicit PictureMaker(const std::string& name) : Morvel::Task(name, "decoder", false)
    {
        addInputPin("in", "video", "Video");
        addOutputPin("out", "image", "Image_Raw");
    }
    void commence() override {}
    void conclude() override {}
    bool process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override
    {
        Morvel::endMediaUsage(medias[0]);
        auto* image = new Media_Image_Raw(64, 64, kYuv);
        std::memset(image->getData(), 128, image->getBufferSize(0));
        output.push("out", "image", image);
        Morvel::endMediaUsage(image);
        return true;
    }
};

class BenchFactory : public MediaStream::ConsumerFactoryBase {
public:
    Morvel::Task* createDecoder(const std::string& name, int) override
    {
        auto* task = new MediaStream::RateObserverT<PictureMaker>("mfxdecoder" + name);
        appendTask(task);
        return task;
    }
};

class Counting : public MediaStream::IVideoStreamObserver {
public:
    void onUpdateDataFormat(int, int) override {}
    void onUpdateData(const void*, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_frames;
        m_changed.notify_one();
    }
    void waitFor(long n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_frames >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_frames = 0;
};

void BM_GraphPerFrame(benchmark::State& state)
{
    constexpr int kSession = 3;
    g_logger.setLevel(Utilities::Log::ERROR);
    auto* registry = Crestal::CrestalRegistry::instance();
    BenchFactory factory;
    factory.createMediaControl();
    auto video = std::make_shared<Counting>();
    factory.createMediaPipeline("bench", video, kSession, 1);
    auto consumer = registry->get<MediaStream::MorvelMediaConsumer>(
        Crestal::CrestalRegistry::getIdName(kSession, "MorvelMediaConsumer"));
    for (Morvel::Task* task : consumer->tasks()) {
        if (auto* controller = dynamic_cast<MediaStream::RateController*>(task)) {
            controller->setAdapter(std::make_shared<MediaStream::NullRateAdapter>());
        }
    }
    auto source = registry->get<MediaStream::MorvelVideoSource>(
        Crestal::CrestalRegistry::getIdName(kSession, "MorvelVideoSource"));
    consumer->start();
    while (consumer->tasks().front()->getGraphState() != Morvel::MORVEL_GRAPH_RUNNING) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<unsigned char> unit(4000, 0x5A);
    const unsigned char idr[] = {0, 0, 0, 1, 0x65};
    std::memcpy(unit.data(), idr, sizeof idr);
    long frames = 0;
    auto once = [&] {
        source->handleMedia(unit);
        video->waitFor(++frames);
    };
    // Past the framework's statistics windows and the rate controller's first evaluations.
    const auto warm = std::chrono::steady_clock::now() + std::chrono::milliseconds(2200);
    while (std::chrono::steady_clock::now() < warm) {
        once();
    }
    Bench::HeapAllocationCounter allocations;
    long measured = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        once();
        ++measured;
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["usPerFrame"] = elapsed.count() / static_cast<double>(measured);
    if (Bench::HeapAllocationCounter::available()) {
        state.counters["allocsPerFrame"] = static_cast<double>(allocations.allocations()) / measured;
    }
    consumer->stop();
    consumer.reset();
    source.reset();
    registry->clear();
}
BENCHMARK(BM_GraphPerFrame)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("libyuv time / ours for the same 1080p conversion (at least 0.95 wanted)",
                   {{"BM_ReassembleStripsToBgra_1080p/real_time", "BM_LibyuvI420ToARGB_1080p/real_time"},
                    {"BM_ConverterYuvToBgra_1080p/real_time", "BM_LibyuvI420ToARGB_1080p/real_time"}});
    benchmark::Shutdown();
    return 0;
}
