// The DisplayStream sender's merger and cursor observer down a real legacy receiver connection
// (TLS on 127.0.0.1, the receiver's callback object counting what arrives). Each merged-image row
// prints its ratio to the direct row of the same source count: the same pieces, end and flush sent
// straight through the receiver proxy from one thread, which is the least a sender must do.
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamCursorObserver.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamPipelineMerger.h"
#include "Extensions/Kinetra/DisplayStream/Sender/LegacyCodecKeys.h"
#include "Extensions/Kinetra/DisplayStream/Sender/testing/ScriptedPipeline.h"
#include "bench/Frames/PeerRatios.h"
#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Statistics/Statistics.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using DisplayStreamSenderTesting::ScriptedPipeline;
using LegacyProtocol::Testing::LegacyLoopback;
using LegacyProtocol::Testing::TestPki;

constexpr int kPiecesPerSource = 8;
// One piece is 256 x 16 pixels of four bytes, 16,384 bytes in all, which must agree with the sizes
// passed in framePieces and BM_DirectImage.
constexpr std::size_t kPieceBytes = 16 * 1024;

// The receiver's callback object: counts pieces, ends and cursor moves, and wakes a waiter.
class CountingReceiver : public LegacyProtocol::Testing::RecordingReceiver {
public:
    void putImageUpdate(OrvCodec::ImageCodec, Ice::Short, Ice::Short, Ice::Short, Ice::Short,
                        const LegacyProtocol::WireByteView&, const Ice::Current&) override
    {
        // No lock and no wake-up here, because no benchmark waits on pieces. That keeps the
        // per-piece cost in the receiver small; the atomic covers calls from different threads.
        ++pieces;
    }
    void endImageUpdate(Ice::Int, const Ice::Current&) override { bump(ends); }
    void setCursorPosition(Ice::Short, Ice::Short, const Ice::Current&) override { bump(moves); }

    // Returns false if the limit passes first. The counters only grow, so callers read the value
    // before sending and wait for that value plus what they sent. The condition is tested before
    // sleeping, so an arrival ahead of this call is not missed.
    bool waitFor(std::atomic<long>& counter, long value, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return counter.load() >= value; });
    }

    std::atomic<long> pieces{0}, ends{0}, moves{0};

private:
    void bump(std::atomic<long>& counter)
    {
        // The counter is atomic, but it must still change under the mutex. Otherwise the increment
        // and the notify could both fall between a waiter's test and its sleep, and the waiter
        // would sleep on until its limit.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++counter;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Overrides stats() alone and returns the same object on each call, so the mergers and the
// observer built on the shared road all see one set of statistics.
class StatsConnection : public NullConnection {
public:
    std::shared_ptr<Utilities::Statistics> stats() override { return m_stats; }

private:
    std::shared_ptr<Utilities::Statistics> m_stats = Utilities::Statistics::create("Bench");
};

// One sender and receiver pair of the legacy protocol, connected.
struct Road {
    // The order matters: the certificates come before the loopback that uses them, the counting
    // object is served before its identity is registered, and the proxy is fetched only after the
    // sender system has been told of the receiver.
    Road()
    {
        ca = pki.makeCa("ca", "Bench CA");
        const auto sender = pki.makeLeaf("sender", ca, "sender", {"IP:127.0.0.1"});
        loopback = std::make_unique<LegacyLoopback>(ca, sender);
        counting = new CountingReceiver();
        const Ice::Identity identity = loopback->serveOnReceiver(counting);
        const auto main = Sender::ISenderIntfPrx::uncheckedCast(loopback->senderService("SenderImpl"));
        // The receiver opened this connection. Attaching its adapter lets calls coming back over
        // the same connection be dispatched to the counting object, so it has to happen before the
        // receiver is registered.
        main->ice_getConnection()->setAdapter(loopback->receiverAdapter);
        main->registerReceiver(identity);
        loopback->senderNetwork->registerRemoteService("Receiver", loopback->senderMain->callback());
        loopback->senderSystem->receiverRegistered();
        proxy = loopback->senderSystem->receiverProxy();
        connection.net = loopback->senderNetwork;
    }

    // Members are destroyed in reverse order: the connection and the proxy go before the loopback,
    // and the loopback before the certificates.
    TestPki pki;
    TestPki::Credential ca;
    std::unique_ptr<LegacyLoopback> loopback;
    IceUtil::Handle<CountingReceiver> counting;
    std::shared_ptr<IReceiverProxy> proxy;
    StatsConnection connection;
};

// Built on first use and shared by the benchmarks, so the TLS setup is paid once and stays outside
// the timed sections. Its counters are never reset, which is why each benchmark works with
// differences.
std::unique_ptr<Road> g_road;

Road& road()
{
    if (!g_road)
        g_road = std::make_unique<Road>();
    return *g_road;
}

const std::vector<std::uint8_t>& payload()
{
    static const std::vector<std::uint8_t> bytes(kPieceBytes, 0x5A);
    return bytes;
}

std::vector<Pipeline::EncodedData> framePieces()
{
    const auto id = static_cast<std::uint8_t>(LegacyCodecKeys::key(LegacyProtocol::RAW) & 0xFF);
    std::vector<Pipeline::EncodedData> pieces;
    // The pieces are stacked downwards: piece 0 starts at y = 0 and piece 7 at y = 112, so
    // together they fill the 128 rows of a source's rectangle in BM_MergedImage.
    for (int i = 0; i < kPiecesPerSource; ++i)
        pieces.push_back(ScriptedPipeline::piece(id, 0, i * 16, 256, 16, payload()));
    return pieces;
}

// The other sources' encode threads: each ends one frame whenever the round number goes up, so a
// round measures the merger, not the starting of threads.
class SourceThreads {
public:
    SourceThreads(std::vector<std::shared_ptr<ScriptedPipeline>> pipelines, std::vector<Pipeline::EncodedData> pieces)
        : m_pipelines(std::move(pipelines)), m_pieces(std::move(pieces))
    {
        // Starts at 1 because round() drives source 0 itself. With a single source there are no
        // threads, and the wait in round() is satisfied at once by 0 == 0.
        for (std::size_t id = 1; id < m_pipelines.size(); ++id)
            m_threads.emplace_back([this, id] { run(id); });
    }
    // A thread that is inside frame() finishes it, then sees m_stop at its next wait and returns.
    // The joins must end before the mutex and the condition variable are destroyed.
    ~SourceThreads()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }
    // Every source ends one frame; source 0 on the calling thread.
    void round()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_round;
            // Reset under the same lock that raises the round. If it were done later, it could
            // wipe out the count of a thread that had already finished, and round() would wait
            // forever.
            m_done = 0;
        }
        m_changed.notify_all();
        // Called without the mutex: the other threads need it to see the new round, and this frame
        // end may itself be waiting for theirs.
        m_pipelines[0]->frame(m_pieces);
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waiting for all threads means the round number can't move on while one is still in
        // frame(), so no thread skips a round.
        m_changed.wait(lock, [&] { return m_done == m_threads.size(); });
    }

private:
    void run(std::size_t id)
    {
        // Equals the initial m_round, so a new thread sleeps until the first round. One that gets
        // going only after that round was announced still finds 1 != 0 and takes part.
        long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_round != seen; });
                if (m_stop)
                    return;
                seen = m_round;
            }
            // Outside the lock, so that the sources really end their frames at the same time
            // instead of one after another.
            m_pipelines[id]->frame(m_pieces);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_done;
            }
            // The workers and the caller of round() sleep on the same condition variable. Waking
            // just one could pick a worker with nothing to do and leave round() asleep.
            m_changed.notify_all();
        }
    }

    std::vector<std::shared_ptr<ScriptedPipeline>> m_pipelines;
    std::vector<Pipeline::EncodedData> m_pieces;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_round = 0;
    std::size_t m_done = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// Every source ends one frame at once; the time runs until the receiver has the end of image.
void BM_MergedImage(benchmark::State& state)
{
    Road& r = road();
    const int sources = static_cast<int>(state.range(0));
    auto merger = DisplayStreamPipelineMerger::create(&r.connection, r.proxy, {});
    DisplayStreamPipelineMerger::Pipelines pipelines;
    std::vector<std::shared_ptr<ScriptedPipeline>> scripted;
    for (int id = 0; id < sources; ++id) {
        SourceInfo info;
        // The sources lie side by side, each 256 wide: with four of them, source 3 covers x from
        // 768 to 1024.
        info.rect = {id * 256, 0, id * 256 + 256, 128};
        scripted.push_back(std::make_shared<ScriptedPipeline>(info));
        pipelines[static_cast<unsigned short>(id)] = scripted.back();
    }
    merger->updateSources(pipelines);
    {
        // The inner scope joins the source threads before merger->clear(), so no frame is in
        // flight when the merger is cleared.
        SourceThreads threads(scripted, framePieces());
        for (auto _ : state) {
            const long ends = r.counting->ends.load();
            // The request and the ready calls are repeated for each image, ahead of the clock, so
            // only frame ends, merging and delivery are timed.
            merger->imageRequested(false);
            for (auto& pipeline : scripted)
                pipeline->ready();
            const auto start = Clock::now();
            // A source that reached the gate after the others gave up waits for their next frame,
            // as the pipelines' next frames would come.
            bool arrived = false;
            // Gives up after 30 tries of one second each. The start time is not taken again, so an
            // image that needed a second round carries the full second of waiting in its result.
            for (int round = 0; round < 30 && !arrived; ++round) {
                threads.round();
                arrived = r.counting->waitFor(r.counting->ends, ends + 1, std::chrono::seconds(1));
            }
            if (!arrived) {
                state.SkipWithError("the receiver got no end of image");
                // SkipWithError only marks the run as failed; the loop has to be left explicitly.
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    merger->clear();
    // Pieces per image times images: four sources give 32 items per iteration.
    state.SetItemsProcessed(state.iterations() * sources * kPiecesPerSource);
    state.counters["pieces_per_s"] =
        benchmark::Counter(double(state.iterations() * sources * kPiecesPerSource), benchmark::Counter::kIsRate);
}

// The same pieces, end and flush straight through the receiver proxy.
void BM_DirectImage(benchmark::State& state)
{
    Road& r = road();
    const int sources = static_cast<int>(state.range(0));
    // Converted once before the loop, so building the vector is not part of the direct path's
    // time.
    const std::vector<unsigned char> bytes(payload().begin(), payload().end());
    for (auto _ : state) {
        const long ends = r.counting->ends.load();
        const auto start = Clock::now();
        for (int id = 0; id < sources; ++id)
            for (int i = 0; i < kPiecesPerSource; ++i)
                r.proxy->putImageUpdate(LegacyProtocol::RAW, short(id * 256), short(i * 16), 256, 16, bytes);
        // The end carries the total number of pieces, 8 for one source and 32 for four.
        r.proxy->endImageUpdate(sources * kPiecesPerSource);
        // Comes last so that the flush covers the end of image as well as the pieces.
        r.proxy->flushBatches();
        if (!r.counting->waitFor(r.counting->ends, ends + 1)) {
            state.SkipWithError("the receiver got no end of image");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * sources * kPiecesPerSource);
    state.counters["pieces_per_s"] =
        benchmark::Counter(double(state.iterations() * sources * kPiecesPerSource), benchmark::Counter::kIsRate);
}

// Two sources, the second never ends its frame: each frame end of the first waits the merger's
// full frame-end wait before it gives up.
void BM_StalledSource(benchmark::State& state)
{
    Road& r = road();
    auto merger = DisplayStreamPipelineMerger::create(&r.connection, r.proxy, {});
    auto live = std::make_shared<ScriptedPipeline>();
    auto stalled = std::make_shared<ScriptedPipeline>();
    // Both sources are known to the merger, but only live is ever made ready or given a frame.
    merger->updateSources({{0, live}, {1, stalled}});
    merger->imageRequested(false);
    live->ready();
    const auto pieces = framePieces();
    for (auto _ : state) {
        const auto start = Clock::now();
        // Times the frame() call on this thread alone and does not wait for the receiver, so the
        // result is how long the live source is held up.
        live->frame(pieces);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    merger->clear();
    // A plain value, not a rate: the configured wait, shown beside the measured time for
    // comparison.
    state.counters["stall_ms"] =
        benchmark::Counter(double(DisplayStreamPipelineMerger::kFrameEndWait.count()), benchmark::Counter::kDefaults);
}

// 1000 cursor moves paced at 1 kHz; the time is the sending thread's own per move, and the run
// fails unless every move reached the receiver.
template <bool kThroughObserver> void cursorMoves(benchmark::State& state)
{
    Road& r = road();
    auto cursor = std::make_shared<DisplayStreamCursorObserver>(ConnectionHolder{&r.connection, "bench"}, r.proxy);
    constexpr int kMoves = 1000;
    for (auto _ : state) {
        const long before = r.counting->moves.load();
        // Adds up the time spent inside the send calls, leaving out the sleeps between them.
        Clock::duration busy{};
        auto next = Clock::now();
        const auto start = next;
        for (int i = 0; i < kMoves; ++i) {
            // Each deadline follows from the previous one, not from the current time. After a late
            // wake-up the next sleeps return at once until the pace is caught up, so delays don't
            // add up.
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const auto sent = Clock::now();
            if (kThroughObserver)
                cursor->onCursorMoved({i % 1000, i % 700});
            else
                r.proxy->setCursorPosition(short(i % 1000), short(i % 700));
            busy += Clock::now() - sent;
        }
        // Taken before waiting for the receiver, so moves_per_s describes the pace of sending,
        // about 1000 if the deadlines are kept.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!r.counting->waitFor(r.counting->moves, before + kMoves)) {
            state.SkipWithError("moves were lost");
            break;
        }
        // Divided by the number of moves, so the reported time is for one move although an
        // iteration sends 1000.
        state.SetIterationTime(std::chrono::duration<double>(busy).count() / kMoves);
        state.counters["moves_per_s"] = kMoves / seconds;
    }
}

void BM_CursorMovesThroughObserver(benchmark::State& state)
{
    cursorMoves<true>(state);
}
void BM_CursorMovesDirect(benchmark::State& state)
{
    cursorMoves<false>(state);
}

BENCHMARK(BM_MergedImage)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectImage)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);
// A fixed count keeps the run short, as each iteration lasts the whole frame-end wait. The count
// becomes part of the benchmark's name, which main looks up.
BENCHMARK(BM_StalledSource)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(4);
// An iteration takes about a second but reports only the time of one move. Left to choose, the
// library would run a huge number of iterations to reach its minimum time.
BENCHMARK(BM_CursorMovesThroughObserver)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_CursorMovesDirect)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

} // namespace

// Our own main: the road's communicators must be destroyed before static destruction.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered ones exactly, including the argument, iterations and
    // manual_time parts. Changing a registration above means changing its pair here.
    reporter.print(
        "Ratio to the direct proxy (peer time / ours; 1.0 is as fast as sending straight):",
        {{"BM_MergedImage/1/manual_time", "BM_DirectImage/1/manual_time"},
         {"BM_MergedImage/2/manual_time", "BM_DirectImage/2/manual_time"},
         {"BM_MergedImage/4/manual_time", "BM_DirectImage/4/manual_time"},
         {"BM_CursorMovesThroughObserver/iterations:3/manual_time", "BM_CursorMovesDirect/iterations:3/manual_time"}});
    // Either result may be absent, for instance when a filter left it out, and then the line is
    // not printed. The two-source image is the base because the stalled run has two sources as
    // well.
    if (const double* stalled = reporter.seconds("BM_StalledSource/iterations:4/manual_time"))
        if (const double* live = reporter.seconds("BM_MergedImage/2/manual_time"))
            std::printf("  one stalled source costs each frame end of the others %.1f times a merged image\n",
                        *stalled / *live);
    g_road.reset();
    benchmark::Shutdown();
    return 0;
}
