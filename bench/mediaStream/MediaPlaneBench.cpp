// MediaStream::IMediaPlane.sendData, two-way as a sender issues it and answered by a servant of
// the receiving side's shape, between two communicators on 127.0.0.1: round trips per second
// with 50 KB and 500 KB of video data, over tcp and ssl and over the transport plug-in's
// vessasocket and vessatls, each printed against tcp with the same payload.
//
// The servant answers as soon as it has the data, so a round trip is the cost of moving the
// payload and its reply; a sender paces itself on exactly these replies.
#include "bench/common/IceLinks.h"

#include <IMediaPlane.h>

#include <benchmark/benchmark.h>

#include <Ice/Ice.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kProgram = "MediaPlaneBench";

using BenchCommon::describeIceFailure;
using BenchCommon::IceLink;
using BenchCommon::IceLinks;

const std::vector<BenchCommon::IceProtocol> kProtocols = {
    {"tcp", false, false}, {"ssl", true, false}, {"vessasocket", false, true}, {"vessatls", true, true}};

const std::size_t kPayloads[] = {50 * 1000, 500 * 1000};
constexpr int kCallTimeoutMs = 10000;

// Takes each piece of video and answers at once; counts what it took.
class MediaPlaneSink : public MediaStream::IMediaPlane {
public:
    void sendData(const MediaStream::StreamSequence&, Ice::Byte, Ice::Byte, const MediaStream::MediaData& data,
                  const Ice::Current&) override
    {
        m_bytes += data.size();
    }

    std::atomic<std::size_t> m_bytes{0};
};

// One link per protocol for the whole run; the media plane is registered under its plane id, as
// the receiver does.
IceLinks::Options linkOptions()
{
    IceLinks::Options options;
    options.program = kProgram;
    // A 500 KB piece and its framing, with room to spare.
    options.properties = {{"Ice.MessageSizeMax", "2048"}};
    options.servant = [] { return new MediaPlaneSink; };
    options.identity = "video-plane-1";
    options.callTimeoutMs = kCallTimeoutMs;
    return options;
}

struct Result {
    double roundTripsPerSecond = 0;
    std::string failure;
};
// By protocol, then payload.
std::map<std::string, std::map<std::size_t, Result>> g_results;

void sendDataRoundTrips(benchmark::State& state, const IceLink* link, const std::string& protocol, std::size_t payload)
{
    Result& result = g_results[protocol][payload];
    if (!link->failure.empty()) {
        result.failure = link->failure;
        state.SkipWithError(("no connection: " + link->failure).c_str());
        return;
    }
    const MediaStream::StreamSequence sequence{0x1234567890ABCDEFLL, 0x0FEDCBA987654321LL};
    const MediaStream::MediaData data(payload, 0x5A);
    const auto plane = MediaStream::IMediaPlanePrx::uncheckedCast(link->proxy);
    std::int64_t calls = 0;
    for (auto _ : state) {
        try {
            plane->sendData(sequence, 0, 1, data);
            ++calls;
        } catch (const Ice::Exception& ex) {
            result.failure = describeIceFailure(ex);
            state.SkipWithError(("sendData failed: " + result.failure).c_str());
            break;
        }
    }
    state.SetItemsProcessed(calls);
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(payload));
    // With UseRealTime the rate is per second of wall-clock time, as a sender waits it.
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}

// Google Benchmark reports its rates only to its own reporter, so the summary reads them back.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("round_trips_per_s");
            const std::string name = run.benchmark_name();
            // "sendData/<protocol>/payload_bytes:<n>"
            const std::size_t first = name.find('/');
            const std::size_t second = name.find('/', first + 1);
            const std::size_t colon = name.find(':', second);
            if (counter == run.counters.end() || first == std::string::npos || second == std::string::npos ||
                colon == std::string::npos) {
                continue;
            }
            const std::string protocol = name.substr(first + 1, second - first - 1);
            const std::size_t payload = std::stoul(name.substr(colon + 1));
            if (!run.error_occurred) {
                g_results[protocol][payload].roundTripsPerSecond = counter->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printSummary()
{
    std::printf("\nIMediaPlane.sendData round trips on 127.0.0.1 (two-way, answered on arrival), against tcp\n");
    std::printf("%-12s %10s %16s %10s %12s\n", "protocol", "payload", "round trips/s", "MB/s", "vs tcp");
    for (const std::size_t payload : kPayloads) {
        const double tcp = g_results["tcp"][payload].roundTripsPerSecond;
        for (const BenchCommon::IceProtocol& protocol : kProtocols) {
            const Result& r = g_results[protocol.name][payload];
            if (!r.failure.empty() || r.roundTripsPerSecond <= 0) {
                std::printf("%-12s %7zu KB %16s %10s %12s  %s\n", protocol.name, payload / 1000, "-", "-", "-",
                            r.failure.empty() ? "not measured" : r.failure.c_str());
                continue;
            }
            char ratio[32] = "-";
            if (tcp > 0) {
                std::snprintf(ratio, sizeof(ratio), "%.2fx", r.roundTripsPerSecond / tcp);
            }
            std::printf("%-12s %7zu KB %16.0f %10.1f %12s\n", protocol.name, payload / 1000, r.roundTripsPerSecond,
                        r.roundTripsPerSecond * static_cast<double>(payload) / 1e6, ratio);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    {
        IceLinks links(kProtocols, linkOptions());
        for (const std::size_t payload : kPayloads) {
            for (const BenchCommon::IceProtocol& protocol : kProtocols) {
                const std::string name = protocol.name;
                benchmark::RegisterBenchmark(("sendData/" + name + "/payload_bytes:" + std::to_string(payload)).c_str(),
                                             sendDataRoundTrips, &links.get(name), name, payload)
                    ->MinTime(1.0)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
    }
    benchmark::Shutdown();
    printSummary();
    return 0;
}
