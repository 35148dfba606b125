// The MediaStream sender's per-frame road, from a pipeline observer's hand-over of an encoded
// frame (copy, slice trailer when sliced, async two-way sendData with its reply read) to the
// receiver's video plane over ssl on 127.0.0.1: frames per second and latency to the plane's
// arrival for 1 and 2 sources (2: two encode threads, sliced) at 10 KB, 100 KB and 1 MB per frame,
// against a bare one-way sendData of the same bytes. Then the encode thread's blocked time per
// frame against a receiver that takes 5 ms per frame, against the bare one-way call to that same
// receiver (which blocks once the socket's buffers are full).
#include "bench/common/IceLinks.h"

#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamManagerObserver.h"
#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamPipelineObserver.h"
#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamSourceManager.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/Pipeline/testing/QuietLayoutMonitor.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Displays/testing/FakeDisplaysInfo.h"
#include "utilities/Statistics/Statistics.h"

#include <IMediaPlane.h>

#include <benchmark/benchmark.h>

#include <Ice/Ice.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Sizes are in decimal bytes, so the summary's payload / 1000 prints 10, 100 and 1000 KB. main
// registers the benchmarks and printSummary looks up their rows with names built from these same
// numbers. Each size has room for the 8-byte stamp at the front of a frame.
const std::size_t kPayloads[] = {10 * 1000, 100 * 1000, 1000 * 1000};
constexpr auto kReceiverDelay = std::chrono::milliseconds(5);

// Nanoseconds of the steady clock. Sender and plane live in one process, so a stamp taken on one
// thread can be subtracted from a reading on another.
std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The receiver's video plane: frames arrive stamped with their hand-over time in their first 8
// bytes; it counts them and sums their latency, optionally taking a while over each.
class StampedPlane : public MediaStream::IMediaPlane {
public:
    void sendData(const MediaStream::StreamSequence&, Ice::Byte, Ice::Byte, const MediaStream::MediaData& data,
                  const Ice::Current&) override
    {
        std::int64_t stamp = 0;
        // The check keeps memcpy inside the data. The stamp sits at the front, so bytes appended
        // behind the frame don't disturb it.
        if (data.size() >= sizeof(stamp))
            std::memcpy(&stamp, data.data(), sizeof(stamp));
        // Taken before the sleep below, so a delayed frame's own 5 ms is not part of its latency.
        latencyNs += now() - stamp;
        ++frames;
        if (delayed)
            std::this_thread::sleep_for(kReceiverDelay);
    }
    void reset()
    {
        latencyNs = 0;
        frames = 0;
    }

    // Written on Ice's dispatch threads while the benchmark thread resets and reads them, hence
    // atomics.
    std::atomic<std::int64_t> latencyNs{0};
    std::atomic<std::int64_t> frames{0};
    std::atomic<bool> delayed{false};
};

class BenchConnection : public NullConnection {
public:
    std::int32_t role() override { return 1; }
};

using SenderTesting::QuietLayoutMonitor;

// Both globals are plain pointers into what main's links object holds, so they may be used only
// while that object lives. printSummary runs later and therefore reads g_rows alone.
StampedPlane* g_plane = nullptr;
const BenchCommon::IceLink* g_link = nullptr;

struct Row {
    double framesPerSecond = 0;
    double latencyUs = 0;
    double blockedUs = 0;
};
// Keyed by the name passed to each benchmark. The library may call a benchmark several times while
// it looks for an iteration count; each call overwrites the row, so the last and longest run
// stands.
std::map<std::string, Row> g_rows;

// The sending side without a desktop: a source manager over a video source manager with no
// displays, and one receiver's manager observer connected to the link's plane and started.
struct Sender {
    // Needs g_link to be set, because the connection comes from its proxy.
    Sender()
    {
        sources = std::make_shared<Pipeline::VideoSourceManager>(
            std::make_shared<Utilities::PropertiesSystem>("Bench"), Utilities::Statistics::create("Bench"),
            std::make_shared<QuietLayoutMonitor>(), std::make_shared<VideoPipelineBuilder>(),
            [] { return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(); });
        manager = std::make_shared<MediaStreamSourceManager>(nullptr, sources);
        // The first plane id has to equal the servant identity given in main, or the frames would
        // not reach StampedPlane.
        observer = std::make_shared<MediaStreamManagerObserver>(ConnectionHolder{&connection, "bench"},
                                                                PlaneIds{"video-plane-1", "c", "n"}, manager);
        Ice::Current current;
        // The observer takes its connection from a Current, as a dispatched call would carry it.
        // This one is filled by hand; ice_getConnection opens the connection if there is none yet.
        current.con = g_link->proxy->ice_getConnection();
        observer->connect(current);
        observer->start();
    }
    ~Sender()
    {
        // Released in the reverse order of construction: the observer was built on the manager,
        // and the manager on the sources. The connection, to which the observer was given a
        // pointer, is a member and goes after this body has run.
        observer.reset();
        manager.reset();
        sources.reset();
    }
    void drain()
    {
        // Polls every millisecond until no call awaits its reply, but gives up after 30 seconds so
        // that a stuck link can't hang the run. A run cut short this way can show up as a
        // delivered counter below 1.
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (observer->unansweredCalls() > 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    BenchConnection connection;
    std::shared_ptr<Pipeline::VideoSourceManager> sources;
    std::shared_ptr<MediaStreamSourceManager> manager;
    std::shared_ptr<MediaStreamManagerObserver> observer;
};
Sender* g_sender = nullptr;

std::vector<std::uint8_t> frame(std::size_t payload)
{
    return std::vector<std::uint8_t>(payload, 0x5A);
}

void record(benchmark::State& state, const std::string& name, std::int64_t handedOver, double elapsedS,
            double blockedUs)
{
    // Rate and latency are based on frames that arrived, not on those handed over, so callers must
    // first wait for delivery. For example, 400 arrivals in 2 s with a latency sum of 60,000,000
    // ns give 200 frames/s and 60,000,000 / 1000 / 400 = 150 us.
    const std::int64_t frames = g_plane->frames.load();
    Row& row = g_rows[name];
    row.framesPerSecond = elapsedS > 0 ? frames / elapsedS : 0;
    row.latencyUs = frames > 0 ? g_plane->latencyNs.load() / 1000.0 / frames : 0;
    row.blockedUs = blockedUs;
    state.counters["frames_per_s"] = row.framesPerSecond;
    state.counters["latency_us"] = row.latencyUs;
    state.counters["blocked_us"] = blockedUs;
    // The share of handed-over frames that arrived, 1 when none is missing. The max avoids a
    // division by zero when nothing was sent.
    state.counters["delivered"] = static_cast<double>(frames) / std::max<std::int64_t>(handedOver, 1);
}

// A bare one-way sendData of the frame's bytes per iteration.
void bareOneway(benchmark::State& state, std::size_t payload, bool delayed, const std::string& name)
{
    // The cast must be unchecked: a checked one asks the server for the type and needs a reply,
    // which a one-way proxy can't receive.
    const auto plane = MediaStream::IMediaPlanePrx::uncheckedCast(g_link->proxy->ice_oneway());
    const MediaStream::StreamSequence sequence{1, 2};
    MediaStream::MediaData data(frame(payload));
    g_plane->delayed = delayed;
    g_plane->reset();
    std::int64_t sent = 0;
    double blocked = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const std::int64_t stamp = now();
        std::memcpy(data.data(), &stamp, sizeof(stamp));
        plane->sendData(sequence, 0, 1, data);
        // Microseconds from the stamp to the call's return, including any wait for room in the
        // socket.
        blocked += (now() - stamp) / 1000.0;
        ++sent;
    }
    // A two-way call behind the one-ways: everything before it has been dispatched.
    g_link->proxy->ice_ping();
    // Read after the ping, so the rate covers the time to the last frame's dispatch and not merely
    // to its sending.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    g_plane->delayed = false;
    record(state, name, sent, elapsed, sent ? blocked / sent : 0);
}

// The sender's road: each thread is one source's encode thread with its pipeline observer.
void senderRoad(benchmark::State& state, std::size_t payload, int sources, bool delayed, const std::string& name)
{
    // Every benchmark thread runs this function, and the statics are what they share. Thread 0
    // alone fills them before the loop; the library lets no thread into the loop until all have
    // reached it, so the others never see them half set.
    static std::vector<std::shared_ptr<MediaStreamPipelineObserver>> observers;
    static std::atomic<std::int64_t> handedOver{0};
    static std::atomic<std::int64_t> blockedNs{0};
    static Clock::time_point start;
    if (state.thread_index() == 0) {
        observers.clear();
        for (int i = 0; i < sources; ++i) {
            SourceInfo slice;
            slice.id = static_cast<std::uint32_t>(i);
            // The sources lie side by side: source 0 spans x from 0 to 1920, source 1 from 1920 to
            // 3840.
            slice.rect = {1920 * i, 0, 1920 * (i + 1), 1080};
            observers.push_back(std::make_shared<MediaStreamPipelineObserver>(g_sender->observer, sources > 1, slice));
        }
        handedOver = 0;
        blockedNs = 0;
        g_plane->delayed = delayed;
        g_plane->reset();
        start = Clock::now();
    }
    // One buffer per thread, so two sources can't overwrite each other's stamps.
    std::vector<std::uint8_t> bytes = frame(payload);
    Pipeline::EncodedData chunk;
    // The chunk only points into bytes. The next iteration writes a new stamp into the same
    // memory, which relies on streamProduced having copied the frame before it returns.
    chunk.dataBegin = bytes.data();
    chunk.dataEnd = bytes.data() + bytes.size();
    chunk.dataSize = static_cast<std::uint32_t>(bytes.size());
    for (auto _ : state) {
        const std::int64_t stamp = now();
        std::memcpy(bytes.data(), &stamp, sizeof(stamp));
        // The thread index is in range because main registers as many threads as sources.
        observers[static_cast<std::size_t>(state.thread_index())]->streamProduced(chunk);
        blockedNs += now() - stamp;
        ++handedOver;
    }
    // All threads have left the loop by now, so the totals are final. Only thread 0 sets counters:
    // the library adds up counters of the same name across threads, and setting them in each would
    // double them for two sources.
    if (state.thread_index() == 0) {
        // streamProduced returns before the replies are in, so the plane's totals are complete
        // only after this wait.
        g_sender->drain();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        g_plane->delayed = false;
        // Both totals span all threads, which makes this the mean blocked time per frame, not per
        // thread.
        record(state, name, handedOver, elapsed, handedOver ? blockedNs / 1000.0 / handedOver : 0);
    }
}

void printSummary()
{
    std::printf("\nMediaStream sender road over ssl on 127.0.0.1, against a bare one-way sendData\n");
    std::printf("%-8s %-10s %12s %12s %10s %12s %10s\n", "sources", "frame", "frames/s", "latency us", "vs oneway",
                "lat. ratio", "");
    for (const std::size_t payload : kPayloads) {
        // A benchmark left out by a command-line filter has no row; operator[] then yields zeros,
        // and the guards below print a ratio of 0 instead of dividing by zero.
        const Row base = g_rows["oneway/" + std::to_string(payload)];
        for (int sources : {1, 2}) {
            const Row row = g_rows["sender/" + std::to_string(sources) + "/" + std::to_string(payload)];
            std::printf("%-8d %7zu KB %12.0f %12.1f %9.2fx %11.2fx\n", sources, payload / 1000, row.framesPerSecond,
                        row.latencyUs, base.framesPerSecond > 0 ? row.framesPerSecond / base.framesPerSecond : 0.0,
                        base.latencyUs > 0 ? row.latencyUs / base.latencyUs : 0.0);
        }
    }
    std::printf("\nEncode thread blocked per frame, receiver taking %lld ms per frame\n",
                static_cast<long long>(kReceiverDelay.count()));
    std::printf("%-10s %16s %16s %10s\n", "frame", "sender us", "oneway us", "ratio");
    for (const std::size_t payload : kPayloads) {
        const Row sender = g_rows["blocked/sender/" + std::to_string(payload)];
        const Row base = g_rows["blocked/oneway/" + std::to_string(payload)];
        // Below 1 the sender's road holds the encode thread for less time than the bare call: 50
        // us against 5000 us prints 0.010x.
        std::printf("%7zu KB %16.1f %16.1f %9.3fx\n", payload / 1000, sender.blockedUs, base.blockedUs,
                    base.blockedUs > 0 ? sender.blockedUs / base.blockedUs : 0.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    {
        BenchCommon::IceLinks::Options options;
        options.program = "MediaStreamSenderBench";
        // Ice counts this limit in kilobytes, so messages may reach 4 MB, well above the largest
        // frame.
        options.properties = {{"Ice.MessageSizeMax", "4096"}};
        options.servant = [] {
            auto* plane = new StampedPlane;
            g_plane = plane;
            return plane;
        };
        options.identity = "video-plane-1";
        BenchCommon::IceLinks links({{"ssl", true, false}}, options);
        g_link = &links.get("ssl");
        // Must come before the Sender is built, since its constructor uses the link's proxy.
        if (!g_link->failure.empty()) {
            std::fprintf(stderr, "no ssl link: %s\n", g_link->failure.c_str());
            return 1;
        }
        {
            // The inner scope ends the sender while the link is still up; the outer one closes the
            // link before the summary.
            Sender sender;
            g_sender = &sender;
            for (const std::size_t payload : kPayloads) {
                const std::string size = std::to_string(payload);
                // The name is passed a second time as the g_rows key because the library adds
                // suffixes for options such as real time to the name it shows.
                benchmark::RegisterBenchmark(("oneway/" + size).c_str(), bareOneway, payload, false, "oneway/" + size)
                    ->MinTime(1.0)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
                for (int sources : {1, 2}) {
                    const std::string name = "sender/" + std::to_string(sources) + "/" + size;
                    benchmark::RegisterBenchmark(name.c_str(), senderRoad, payload, sources, false, name)
                        ->Threads(sources)
                        ->MinTime(1.0)
                        ->UseRealTime()
                        ->Unit(benchmark::kMicrosecond);
                }
                // A fixed count bounds the run: 200 frames at 5 ms each are about one second of
                // receiver time if taken one after another. Real time is used because a blocked
                // thread burns no CPU time.
                benchmark::RegisterBenchmark(("blocked/oneway/" + size).c_str(), bareOneway, payload, true,
                                             "blocked/oneway/" + size)
                    ->Iterations(200)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("blocked/sender/" + size).c_str(), senderRoad, payload, 1, true,
                                             "blocked/sender/" + size)
                    ->Iterations(200)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
            }
            benchmark::RunSpecifiedBenchmarks();
            benchmark::ClearRegisteredBenchmarks();
            g_sender = nullptr;
        }
    }
    benchmark::Shutdown();
    printSummary();
    return 0;
}
