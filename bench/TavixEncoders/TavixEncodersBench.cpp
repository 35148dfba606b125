// One full-update frame encoded by TavixEncoders with 1, 2, 4 and 8 workers, per codec at 1080p
// and 4K, against the codec cores (memcpy for RAW, RERUZ, ZaDore, the JPEG-LS library) called
// directly on the same bands by as many threads of a plain pool, each with its own core and output
// area. The ratio direct time / component time is printed at exit for the mean and for the fastest
// frame of each side (the target is at least 0.9); the fastest frame is the figure that holds on a
// machine shared with other work.
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"
#include "Extensions/Kinetra/Encoders/TavixEncoders/testing/EncoderFrames.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include "video/jpegls/jpegls.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Encoders::TavixEncoders;
using Rectangle = Utilities::Geometry::RectangleT<int>;

namespace {

struct Resolution {
    const char* name;
    std::uint32_t width, height;
};
constexpr Resolution kResolutions[] = {{"1080p", 1920, 1080}, {"4K", 3840, 2160}};
const char* const kCodecs[] = {"RAW", "Tavix2", "Tavix3", "JPEGLS1"};
constexpr int kWorkers[] = {1, 2, 4, 8};
// Size of each core's output buffer, taken from the component's own result element so that both
// sides have the same room for a band.
constexpr std::size_t kArea = Encoders::EncodeResultElement::kCapacity;

struct Timing {
    double mean = 0;
    double fastest = 0;
};

// The map is built on the first call. Local statics are destroyed in reverse order of
// construction, so the call in the constructor of Report is what keeps the map alive for that
// object's destructor.
std::map<std::string, Timing>& secondsPerFrame()
{
    static std::map<std::string, Timing> results;
    return results;
}

// Times each frame; keeps the mean and, over repetitions, the fastest frame.
class FrameTimer {
public:
    template <typename Work> void frame(Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_total += seconds;
        m_fastest = std::min(m_fastest, seconds);
        ++m_frames;
    }
    void store(const std::string& name) const
    {
        Timing& timing = secondsPerFrame()[name];
        // The benchmark library may call a function several times with different iteration counts.
        // Each call overwrites the mean, while the fastest frame is carried over, with 0 meaning
        // none stored yet: runs whose best frames are 4 ms and then 5 ms leave 4 ms. The max keeps
        // the division valid when no frame was timed.
        timing.mean = m_total / double(std::max<std::size_t>(m_frames, 1));
        timing.fastest = timing.fastest == 0 ? m_fastest : std::min(timing.fastest, m_fastest);
    }

private:
    double m_total = 0;
    double m_fastest = 1e9;
    std::size_t m_frames = 0;
};

// Builds names such as "direct/RAW/1080p/4". The same string names the benchmark, stores its
// timing and finds it again in the report, so the format has to stay common to all three.
std::string key(const char* kind, const char* codec, const Resolution& resolution, int workers)
{
    return std::string(kind) + "/" + codec + "/" + resolution.name + "/" + std::to_string(workers);
}

// Makes the picture on the first request for a size and keeps it, so both sides encode the same
// frame. The returned reference stays valid because inserting into a std::map does not move its
// other entries.
const IVideoFramePtr& frameOf(const Resolution& resolution)
{
    static std::map<std::string, IVideoFramePtr> frames;
    IVideoFramePtr& frame = frames[resolution.name];
    if (!frame)
        frame = EncoderTesting::makeFrame(Testing::desktopImage(resolution.width, resolution.height));
    return frame;
}

class NullDispatcher : public Pipeline::IFrameDispatcher {
public:
    // Only the size is kept, so the component's time includes no cost of storing or sending the
    // output.
    void dispatch(const Pipeline::EncodedData& chunk) override { bytes += chunk.dataSize; }
    std::uint64_t bytes = 0;
};

// The encoder is built before the loop and reused for each frame, so its construction is not
// timed. The MB counter is the average output per frame in units of 1,000,000 bytes.
void componentFrames(benchmark::State& state, const char* codec, Resolution resolution, int workers)
{
    TavixEncoders encoder(EncoderTesting::encoderConfig(
        codec, EncoderTesting::settings({{TavixEncoders::kThreadsKey, std::to_string(workers)}})));
    auto dispatcher = std::make_shared<NullDispatcher>();
    encoder.installDispatcher(dispatcher);
    const IVideoFramePtr& frame = frameOf(resolution);
    FrameTimer timer;
    for (auto _ : state)
        timer.frame([&] { benchmark::DoNotOptimize(encoder.encodeFrame(frame, UpdateMode::Full).size()); });
    state.counters["MB"] = double(dispatcher->bytes) / double(state.iterations()) / 1e6;
    timer.store(key("component", codec, resolution, workers));
}

// One band coded straight by the core; the per-thread state the core needs.
class CoreCoder {
public:
    // The Tavix2 path stores one row pointer per band row in m_lines, so a band may have at most
    // 20000 rows.
    explicit CoreCoder(const std::string& codec) : m_codec(codec), m_output(kArea), m_lines(20000)
    {
        // As the component's Tavix2 workers run with the default settings.
        m_reruz.setQualityBoost(true);
        m_reruz.set_compression_quality(65);
        m_zadore.set_quality(65);
        m_jpegls = JPEGLS_Create();
    }
    ~CoreCoder() { JPEGLS_Destroy(m_jpegls); }
    // The object owns the m_jpegls handle, and a copy would destroy it a second time.
    CoreCoder(const CoreCoder&) = delete;
    CoreCoder& operator=(const CoreCoder&) = delete;

    // Codes one band into m_output, overwriting the previous band, and returns the byte count.
    // Pixels must be 4 bytes wide, and a RAW band of w * h * 4 bytes must fit in kArea. A codec
    // name that matches none of the three tests goes to JPEG-LS.
    std::size_t code(const FrameData& pixels, const Rectangle& band)
    {
        // Counted in pixels, because the pointer arithmetic below is on 32-bit values: a line of
        // 7680 bytes gives 1920.
        const std::size_t stride = pixels.bytesPerLine() / 4;
        const auto* first = reinterpret_cast<const std::uint32_t*>(pixels.bits()) + band.top * stride + band.left;
        const std::uint32_t w = std::uint32_t(band.width()), h = std::uint32_t(band.height());
        if (m_codec == "RAW") {
            for (std::uint32_t row = 0; row < h; ++row)
                std::memcpy(m_output.data() + std::size_t(row) * w * 4, first + row * stride, std::size_t(w) * 4);
            return std::size_t(w) * h * 4;
        }
        if (m_codec == "Tavix2") {
            for (std::uint32_t row = 0; row < h; ++row)
                m_lines[row] = first + row * stride;
            std::size_t length = 0;
            m_reruz.encode_image(w, h, length, m_output.data(), m_output.size(), m_lines.data());
            return length;
        }
        if (m_codec == "Tavix3") {
            // Scratch sizes follow the stride, not the band's width. A stride of 1920 and 128 rows
            // need 1920 * (384 + 21) = 777600 mode bytes and 12150 skip bytes. The buffers only
            // grow, so later bands of that size or smaller allocate nothing.
            const std::size_t needed = stride * (3 * std::size_t(h) + 21);
            if (m_mode.size() < needed) {
                m_mode.resize(needed);
                m_skip.resize(needed / 64);
            }
            // These three go in as buffer capacities and come back as the lengths used, so they
            // must be set again for each band.
            int mode = int(m_mode.size()), coefficients = int(kArea - 20), skip = int(m_skip.size());
            auto* same = const_cast<std::uint32_t*>(first);
            m_zadore.encode(same, int(stride), same, int(stride), w, h, m_mode.data(), mode, m_output.data() + 16,
                            coefficients, m_skip.data(), skip);
            // Joins the parts behind the 16 bytes left free at the front. With 5000 coefficient,
            // 800 mode and 100 skip bytes, mode starts at 5016, skip at 5816, and the result is
            // 5916 bytes.
            std::memcpy(m_output.data() + 16 + coefficients, m_mode.data(), std::size_t(mode));
            std::memcpy(m_output.data() + 16 + coefficients + mode, m_skip.data(), std::size_t(skip));
            return std::size_t(16 + coefficients + mode + skip);
        }
        JInfo info;
        JPEGLS_GetDefaultInfo(&info);
        info.width = int(w);
        info.height = int(h);
        info.components = 4;
        info.scans[0].components = 4;
        info.scans[0].interleave = 1;
        info.scans[0].colorXForm = 1;
        // The write callback appends at m_written, so it must be zero before the encoder can
        // deliver its first bytes.
        m_written = 0;
        JPEGLS_StartEncode(m_jpegls, &CoreCoder::write, this, &info);
        JPEGLS_Encode(m_jpegls, first, std::ptrdiff_t(stride) * 4);
        return m_written;
    }

private:
    // Receives the JPEG-LS output piece by piece, with user being the coder passed to
    // JPEGLS_StartEncode. A piece that would overrun m_output is refused whole with 0, and
    // m_written stays as it was.
    static int write(void* user, const unsigned char* bytes, unsigned count)
    {
        auto* self = static_cast<CoreCoder*>(user);
        if (self->m_written + count > self->m_output.size())
            return 0;
        std::memcpy(self->m_output.data() + self->m_written, bytes, count);
        self->m_written += count;
        return 1;
    }

    std::string m_codec;
    std::vector<std::uint8_t> m_output;
    std::vector<const std::uint32_t*> m_lines;
    std::vector<std::uint8_t> m_mode, m_skip;
    RERUZ_Encoder m_reruz;
    ZaDoreEncoder m_zadore;
    JLSCodec* m_jpegls = nullptr;
    std::size_t m_written = 0;
};

// A plain pool: each round, the threads take the bands in turn through one counter.
class Crew {
public:
    Crew(int workers, const std::string& codec)
    {
        // The codec name is captured by value because the constructor's argument may be gone
        // before the thread reads it.
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this, codec] { work(codec); });
    }
    ~Crew()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex so that a worker between testing its condition and going to
            // sleep cannot miss the wake-up.
            m_stop = true;
        }
        m_start.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }

    // Publishes the inputs and blocks until each thread has reported, including those that got no
    // band. This keeps the caller's pixels and bands valid while in use, and lets the next call
    // reset m_next with no worker still drawing from it. Only one caller at a time may use it.
    std::size_t round(const FrameData& pixels, const std::vector<Rectangle>& bands)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pixels = &pixels;
        m_bands = &bands;
        m_next = 0;
        m_done = 0;
        m_bytes = 0;
        ++m_round;
        m_start.notify_all();
        m_finished.wait(lock, [&] { return m_done == m_threads.size(); });
        return m_bytes;
    }

private:
    void work(const std::string& codec)
    {
        CoreCoder coder(codec);
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Comparing round numbers handles spurious wake-ups and late starters: a thread
                // that first gets here after round 1 was announced sees 1 against 0 and joins in
                // without waiting.
                m_start.wait(lock, [&] { return m_stop || m_round != seen; });
                if (m_stop)
                    return;
                seen = m_round;
            }
            std::size_t bytes = 0;
            // Each thread stops at its first index past the end, so 3 bands and 2 threads leave
            // the counter at 5. The shared pointers are read without the lock because they were
            // set before m_round changed and stay put until all threads are done.
            for (std::size_t i = m_next++; i < m_bands->size(); i = m_next++)
                bytes += coder.code(*m_pixels, (*m_bands)[i]);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bytes += bytes;
            // The last thread to finish wakes round, the sole waiter on m_finished.
            if (++m_done == m_threads.size())
                m_finished.notify_one();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start, m_finished;
    const FrameData* m_pixels = nullptr;
    const std::vector<Rectangle>* m_bands = nullptr;
    std::atomic<std::size_t> m_next{0};
    std::size_t m_done = 0;
    std::size_t m_bytes = 0;
    std::uint64_t m_round = 0;
    bool m_stop = false;
};

// The bands come from the component's own getChunks, so both sides split the frame alike.
// Splitting, thread creation and mapping the frame stay outside the timer; waking the crew and
// waiting for its slowest thread are inside.
void directFrames(benchmark::State& state, const char* codec, Resolution resolution, int workers)
{
    const IVideoFramePtr& frame = frameOf(resolution);
    const std::vector<Rectangle> bands = TavixEncoders::getChunks(frame, UpdateMode::Full);
    Crew crew(workers, codec);
    VideoFrameAccessor access(frame.get(), MapMode::Read, false);
    FrameTimer timer;
    double bytes = 0;
    for (auto _ : state)
        timer.frame([&] { bytes += double(crew.round(access.readable(), bands)); });
    state.counters["MB"] = bytes / double(state.iterations()) / 1e6;
    timer.store(key("direct", codec, resolution, workers));
}

struct Report {
    // The results outlive the report, which prints them at exit.
    Report() { secondsPerFrame(); }
    ~Report()
    {
        auto& results = secondsPerFrame();
        std::printf("\n%-22s %10s %10s %7s %10s %10s %7s\n", "codec/size/workers", "direct ms", "comp. ms", "ratio",
                    "fastest d.", "fastest c.", "ratio");
        for (const Resolution& resolution : kResolutions)
            for (const char* codec : kCodecs)
                for (int workers : kWorkers) {
                    const auto direct = results.find(key("direct", codec, resolution, workers));
                    const auto component = results.find(key("component", codec, resolution, workers));
                    // A pair is left out unless both sides ran, as when a filter selects only one
                    // of them.
                    if (direct == results.end() || component == results.end() || component->second.mean <= 0)
                        continue;
                    const Timing& d = direct->second;
                    const Timing& c = component->second;
                    // The ratios are direct over component, so higher favours the component: 9 ms
                    // direct against 10 ms gives 0.90, just on target.
                    std::printf("%-22s %10.3f %10.3f %7.2f %10.3f %10.3f %7.2f (target >= 0.90)\n",
                                (std::string(codec) + "/" + resolution.name + "/" + std::to_string(workers)).c_str(),
                                d.mean * 1e3, c.mean * 1e3, d.mean / c.mean, d.fastest * 1e3, c.fastest * 1e3,
                                d.fastest / c.fastest);
                }
    }
} g_report;

// Initialising this constant registers the benchmarks before main runs: 2 sizes, 4 codecs, 4
// worker counts and 2 sides make 64.
const bool g_registered = [] {
    for (const Resolution& resolution : kResolutions)
        for (const char* codec : kCodecs)
            for (int workers : kWorkers) {
                // Each pair runs back to back, so both see the same machine state.
                benchmark::RegisterBenchmark(key("direct", codec, resolution, workers).c_str(), directFrames, codec,
                                             resolution, workers)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark(key("component", codec, resolution, workers).c_str(), componentFrames,
                                             codec, resolution, workers)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
    return true;
}();

} // namespace
