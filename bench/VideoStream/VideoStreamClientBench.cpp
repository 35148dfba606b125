#include "Extensions/Kinetra/VideoStream/EncodePipelineProxy.h"
#include "Extensions/Kinetra/VideoStream/ExperienceControl.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamClient.h"
#include "Extensions/Kinetra/VideoStream/testing/ClientFixture.h"
#include "bench/Frames/PeerRatios.h"

#include "utilities/Log/Logger.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace VideoStreamTesting;

// One connected client with one source; frames are counted at the compositor over a window once
// the stream is running. The ideal rate is the frames in flight over the round trip: each frame
// request is answered by one frame a round trip later.
void clientFrameRate(benchmark::State& state)
{
    const int roundTrip = static_cast<int>(state.range(0));
    const int inFlight = static_cast<int>(state.range(1));
    installRawH264Decoder();
    double framesPerSecond = 0;
    {
        // The connection outlives the sender's communicator, whose late answers may report on it.
        ClientConnection connection;
        StreamingSender sender({{"0", true}});
        sender.roundTripMs = roundTrip;
        connection.props->setPropertyValue("MaxImageUpdateRequests", std::to_string(inFlight),
                                           Utilities::IProperty::CODE);
        connection.net = sender.network();
        auto compositor = std::make_shared<SceneCompositor>();
        VideoStreamClient client(ConnectionHolder{&connection, "bench"}, compositor);
        if (client.connect() != ClientConnectResult::Connected || !compositor->waitForFramesOf(0, 2 * inFlight)) {
            state.SkipWithError("the stream did not start");
        } else {
            const auto window = std::chrono::milliseconds(roundTrip == 0 ? 300 : std::max(600, 20 * roundTrip));
            for (auto _ : state) {
                const std::size_t before = compositor->framesOf(0);
                const auto start = std::chrono::steady_clock::now();
                std::this_thread::sleep_for(window);
                const std::size_t frames = compositor->framesOf(0) - before;
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                framesPerSecond = frames / seconds;
                state.SetIterationTime(seconds);
            }
        }
        client.disconnect();
        connection.net.reset();
    }
    VideoComponents::resetRegistry();
    state.counters["fps"] = framesPerSecond;
    if (roundTrip > 0) {
        const double ideal = 1000.0 * inFlight / roundTrip;
        state.counters["ideal_fps"] = ideal;
        state.counters["ratio_to_ideal"] = framesPerSecond / ideal;
        // What awaiting each request on the decode thread would allow, whatever is in flight.
        state.counters["awaited_ideal_fps"] = 1000.0 / roundTrip;
    }
}

// The decode thread's side of one frame: the queued request the experience control makes, or
// the request awaited until the sender answers.
void frameRequestBlocking(benchmark::State& state)
{
    const int roundTrip = static_cast<int>(state.range(0));
    const bool awaited = state.range(1) != 0;
    ClientConnection connection;
    StreamingSender sender({});
    sender.roundTripMs = roundTrip;
    auto pipeline = std::make_shared<EncodePipelineProxy>(sender.pipelineForReceiver("9", "Bench"));
    pipeline->requestNextFrame(false, 0);
    ExperienceControl control(ConnectionHolder{&connection, "bench"}, pipeline);
    for (auto _ : state) {
        if (awaited) {
            pipeline->requestNextFrame(false, 1);
        } else {
            control.updateExperience(nullptr, 1.0f);
        }
    }
    // The queued requests are answered before the sender goes.
    pipeline->requestNextFrame(false, 0);
}

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Utilities::Log::WARN);
    for (int roundTrip : {0, 10, 50}) {
        for (int inFlight : {1, 2, 4, 8}) {
            benchmark::RegisterBenchmark("VideoStreamClient/frames", clientFrameRate)
                ->Args({roundTrip, inFlight})
                ->ArgNames({"rtt_ms", "in_flight"})
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int roundTrip : {0, 10, 50}) {
        for (int awaited : {0, 1}) {
            benchmark::RegisterBenchmark(awaited ? "FrameRequest/awaited" : "FrameRequest/queued", frameRequestBlocking)
                ->Args({roundTrip, awaited})
                ->ArgNames({"rtt_ms", "awaited"})
                ->Iterations(roundTrip == 0 ? 2000 : 40)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
        const std::string suffix = "/rtt_ms:" + std::to_string(roundTrip);
        pairs.emplace_back("FrameRequest/queued" + suffix +
                               "/awaited:0/iterations:" + std::to_string(roundTrip == 0 ? 2000 : 40) + "/real_time",
                           "FrameRequest/awaited" + suffix +
                               "/awaited:1/iterations:" + std::to_string(roundTrip == 0 ? 2000 : 40) + "/real_time");
    }
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("decode-thread time per frame, awaited request / queued request (above 1.00 = queued waits less):",
                   pairs);
    benchmark::Shutdown();
    return 0;
}
