// The capture side's road at 1080p: the synthetic capturer plug-in, a desktop source, the
// single-codec encode pipeline (pacing, image processors, the built-in encoder) to the stream
// observer's last chunk of each frame, at "MaxImageUpdateRate" 60 and 240, against the same
// capturer and encoder called alone on one thread on the same frames (a 1920 x 216 band
// repainted every image). Reported: capture-to-dispatch latency p50 and p99 (from the start of the
// capture to the frame's last chunk reaching the observer) and frames per second; the ratios
// pipeline / peer are printed at exit (latency: lower is better; fps: higher is better).
#include "Extensions/Kinetra/Pipeline/DesktopSource.h"
#include "Extensions/Kinetra/Pipeline/StreamConfiguration.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceObserver.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticScreen.h"
#include "Extensions/Kinetra/VideoComponents/IScreenCapturer.h"
#include "Extensions/Kinetra/VideoComponents/IScreenEncoder.h"
#include "Extensions/Kinetra/VideoComponents/ProductionSync.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentBuilder.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/RateControllers/HighPerformanceRateController.h"
#include "utilities/Statistics/Statistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace KinetraCaptureTesting;
using Clock = std::chrono::steady_clock;

namespace {

// Both benchmarks drive this many images beyond the ones they measure, and figures() skips as many
// at the front, so the start-up frames weigh on neither the latencies nor the rate.
constexpr std::size_t kWarmUp = 10;

// Latencies are in milliseconds. All zeros means that nothing was measured, which the exit table
// relies on for rows that did not run.
struct Figures {
    double p50 = 0;
    double p99 = 0;
    double fps = 0;
};

// Keyed by road, codec and rate, such as "pipeline/RAW/60" and "alone/RAW/60"; the exit table
// rebuilds the same keys, so a change to their form must be made in both places.
std::map<std::string, Figures>& results()
{
    static std::map<std::string, Figures> figures;
    return figures;
}

// The times the road starts (each capture) and ends (each frame's last chunk), in order.
class Road {
public:
    // Called from the screen's image hook, while ended() comes from whoever dispatches the chunk;
    // the lock lets these be different threads.
    void started()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_starts.push_back(Clock::now());
    }
    void ended()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ends.push_back(Clock::now());
        m_changed.notify_all();
    }
    // The 120 seconds cover the whole run, not each frame. Returns false if the count is not
    // reached by then. Ends are never removed, so a wait that starts late returns at once.
    bool waitForEnds(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(120), [&] { return m_ends.size() >= count; });
    }
    // One image is in flight at a time on both roads, so the n-th end belongs to the n-th start.
    Figures figures(std::size_t frames)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<double> ms;
        // Bounded by both lists, so a run that stopped short gives figures over the frames it has,
        // and a start without its end is left out.
        for (std::size_t i = kWarmUp; i < kWarmUp + frames && i < m_ends.size() && i < m_starts.size(); ++i)
            ms.push_back(std::chrono::duration<double, std::milli>(m_ends[i] - m_starts[i]).count());
        std::sort(ms.begin(), ms.end());
        Figures f;
        if (ms.empty())
            return f;
        // Picked by index from the sorted times: 180 samples give p50 at index 90 and p99 at 178,
        // 480 samples give 240 and 475.
        f.p50 = ms[ms.size() / 2];
        f.p99 = ms[std::min(ms.size() - 1, (ms.size() * 99) / 100)];
        // Taken from end to end, so latency does not count in the rate. 180 ends enclose 179
        // intervals: 179 over 2.983 s is 60 fps. A single sample spans no time and gives 0.
        // Sorting ms did no harm here, as only its size is used.
        const double seconds = std::chrono::duration<double>(m_ends[kWarmUp + ms.size() - 1] - m_ends[kWarmUp]).count();
        f.fps = seconds > 0 ? double(ms.size() - 1) / seconds : 0;
        return f;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_starts;
    std::vector<Clock::time_point> m_ends;
};

class LastChunkObserver : public Pipeline::VideoSourceObserver {
public:
    explicit LastChunkObserver(Road& road) : m_road(road) {}
    void onStreamStarted(const StreamInfo&) override {}
    void onStreamStopped(int, const std::string&) override {}
    std::string getId() override { return "bench"; }
    // Never reports itself busy, so this observer gives the pipeline no reason to hold a frame
    // back.
    bool isReadyForNextFrame() override { return true; }
    void streamProduced(const Pipeline::EncodedData& chunk) override
    {
        // Only a chunk with a 32-byte header counts as a frame's end. figures() pairs ends with
        // starts by position, so a second count for one frame would shift every pair after it.
        if (chunk.header.size() == 32)
            m_road.ended();
    }

private:
    Road& m_road;
};

// Applies the same test as LastChunkObserver, so that both roads stop the clock at the same chunk.
class LastChunkDispatcher : public Pipeline::IFrameDispatcher {
public:
    explicit LastChunkDispatcher(Road& road) : m_road(road) {}
    void dispatch(const Pipeline::EncodedData& chunk) override
    {
        if (chunk.header.size() == 32)
            m_road.ended();
    }

private:
    Road& m_road;
};

// Of the codecs benchmarked here, RAW sets the last field and Tavix3 leaves it false.
CodecInformation codecOf(const std::string& name)
{
    return CodecInformation{name, 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444,
                            name == "RAW" || name == "JPEGLS1"};
}

// The screen is one instance shared by all benchmarks, so each run sets it up anew. The hook keeps
// a reference to the road, and the caller must clear it before the road goes out of scope.
void configureScreen(Road& road)
{
    SyntheticScreen::instance().reset();
    SyntheticScreen::Settings screen;
    screen.width = 1920;
    screen.height = 1080;
    // The last two numbers are the right and bottom edges, not a size: rows 432 to 648 are 216
    // rows, a fifth of the picture.
    screen.dirty = {SyntheticScreen::Rect{0, 432, 1920, 648}};
    SyntheticScreen::instance().configure(0, screen);
    SyntheticScreen::instance().setImageHook([&road](std::uint32_t, std::uint64_t) { road.started(); });
}

// Used by both roads, so that they ask for a capturer in the same way.
CapturerConfig capturerConfig(const std::shared_ptr<Utilities::IProperties>& properties,
                              const std::shared_ptr<Utilities::Statistics>& statistics)
{
    CapturerConfig config;
    config.id = 0;
    config.formats = {MediaInfo(PixelLayout::Any, ComponentBits::Any, MediaId::Any)};
    config.properties = properties;
    config.statistics = statistics;
    config.productionSync = std::make_shared<ProductionSync>(1);
    return config;
}

// At full pace 480 frames at 240 last 2 s and 180 frames at 60 last 3 s, the warm-up not counted.
std::size_t framesFor(unsigned rate)
{
    return rate >= 240 ? 480 : 180;
}

void record(benchmark::State& state, const std::string& name, const Figures& f)
{
    results()[name] = f;
    state.counters["p50_ms"] = f.p50;
    state.counters["p99_ms"] = f.p99;
    state.counters["fps"] = f.fps;
}

void BM_Pipeline(benchmark::State& state, const char* codec, unsigned rate)
{
    for (auto _ : state) {
        // Declared first and so destroyed last, since the observer and the image hook refer to it.
        Road road;
        CapturerPlugins plugins({SYNTHETIC_CAPTURER_PLUGIN}, std::to_string(rate));
        configureScreen(road);
        auto statistics = Utilities::Statistics::create("Bench");
        auto source = std::make_shared<Pipeline::DesktopSource>(capturerConfig(plugins.properties(), statistics));
        Pipeline::StreamConfiguration stream;
        stream.codecs = {codecOf(codec)};
        stream.properties = plugins.properties();
        stream.statistics = statistics;
        stream.pacingMode = 2;
        auto pipeline = VideoPipelineBuilder().createEncodePipeline(stream, source->getSources());
        auto observer = std::make_shared<LastChunkObserver>(road);
        // Added before the source runs: a first frame that ended unheard would pair every later
        // end with the wrong start.
        pipeline->addDispatcher(observer);
        source->attach("bench", pipeline);
        source->setRunning(true);
        const std::size_t frames = framesFor(rate);
        const bool done = road.waitForEnds(kWarmUp + frames);
        source->setRunning(false);
        pipeline->stop();
        SyntheticScreen::instance().setImageHook({});
        // The row is marked as failed, but the frames that did arrive still go into the exit
        // table.
        if (!done)
            state.SkipWithError("the pipeline did not deliver the frames in time");
        record(state, std::string("pipeline/") + codec + "/" + std::to_string(rate), road.figures(frames));
    }
}

void BM_CapturerAndEncoder(benchmark::State& state, const char* codec, unsigned rate)
{
    for (auto _ : state) {
        Road road;
        CapturerPlugins plugins({SYNTHETIC_CAPTURER_PLUGIN}, std::to_string(rate));
        configureScreen(road);
        auto statistics = Utilities::Statistics::create("Bench");
        auto builder = VideoComponents::createBuilder();
        auto capturer = builder->getBestCapturer(capturerConfig(plugins.properties(), statistics));
        // The loop below has no wait of its own; its pace comes through this controller.
        capturer->setRateController(std::make_shared<Utilities::HighPerformanceRateController>(rate));
        EncoderConfig config;
        config.codec = codecOf(codec);
        config.hardwareDevice = capturer->getHardwareDevice();
        config.properties = plugins.properties();
        config.statistics = statistics;
        // The encoder is chosen for what the capturer puts out, so the capturer must exist first.
        config.inputFormat = capturer->getOutputFormat();
        auto encoder = builder->getBestEncoder(config);
        encoder->updateConfiguration(capturer->getFrameInfo(), capturer->getHardwareDevice());
        encoder->installDispatcher(std::make_shared<LastChunkDispatcher>(road));
        const std::size_t frames = framesFor(rate);
        for (std::size_t i = 0; i < kWarmUp + frames; ++i) {
            VideoPoolCheckout frame = capturer->capture({});
            // The first image has no predecessor to build on and is encoded whole; later ones are
            // partial updates.
            encoder->encodeFrame(frame.getFrame(), i == 0 ? UpdateMode::Full : UpdateMode::Partial);
        }
        encoder->installDispatcher(nullptr);
        SyntheticScreen::instance().setImageHook({});
        record(state, std::string("alone/") + codec + "/" + std::to_string(rate), road.figures(frames));
    }
}

const char* const kCodecs[] = {"RAW", "Tavix3"};
constexpr unsigned kRates[] = {60, 240};

// The static object at its end registers the benchmarks during static initialization, before main
// runs.
struct Registrar {
    Registrar()
    {
        for (const char* codec : kCodecs)
            for (unsigned rate : kRates) {
                const std::string suffix = std::string(codec) + "/MaxImageUpdateRate:" + std::to_string(rate);
                // One iteration already measures hundreds of frames; the figures to read are the
                // counters, as the iteration's own time includes the set-up.
                benchmark::RegisterBenchmark(("Pipeline/" + suffix).c_str(), BM_Pipeline, codec, rate)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("CapturerAndEncoder/" + suffix).c_str(), BM_CapturerAndEncoder, codec,
                                             rate)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        // Made before the exit handler is registered, so that it is still there when the handler runs.
        results();
        std::atexit([] {
            std::printf("\nPipeline against the capturer and encoder alone (ratio pipeline/alone)\n");
            std::printf("%-8s %5s %10s %10s %10s %10s %10s %10s %8s %8s %8s\n", "codec", "rate", "p50 ms", "alone",
                        "p99 ms", "alone", "fps", "alone", "p50 x", "p99 x", "fps x");
            for (const char* codec : kCodecs)
                for (unsigned rate : kRates) {
                    const std::string key = std::string(codec) + "/" + std::to_string(rate);
                    // A benchmark left out by a filter has no entry; the lookup then makes one of
                    // zeros.
                    const Figures p = results()["pipeline/" + key];
                    const Figures a = results()["alone/" + key];
                    // A missing peer prints 0.00 instead of dividing by zero. A p50 of 12 ms
                    // against 8 ms prints 1.50.
                    auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
                    std::printf("%-8s %5u %10.2f %10.2f %10.2f %10.2f %10.1f %10.1f %8.2f %8.2f %8.2f\n", codec, rate,
                                p.p50, a.p50, p.p99, a.p99, p.fps, a.fps, ratio(p.p50, a.p50), ratio(p.p99, a.p99),
                                ratio(p.fps, a.fps));
                }
        });
    }
} registrar;

} // namespace
