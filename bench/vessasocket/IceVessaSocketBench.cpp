// Ice calls between two communicators on 127.0.0.1 over tcp and ssl, next to the transport
// plug-in's "vessasocket" and "vessatls", in the same run and at several loss levels: twoway
// latency of a 64-byte echo (p50, p95 and p99 in µs) and oneway throughput of 16 KiB requests
// (MB/s). The servant echoes its raw parameters, so no generated code is involved. The summary
// ends with each plug-in protocol against the Ice protocol it stands in for (vessasocket against
// tcp, vessatls against ssl): oneway MB/s as a share of the other's, twoway p50 and p95 and the
// oneway row's CPU per MB (the whole process's) as a multiple of the other's.
//
// Loss is injected by the kernel inside a network namespace of the run's own (see
// bench/common/LossNamespace.h), which needs root; without it only the rows without loss run, on
// the host's loopback, and the summary says why the others were left out.
//
// Every link is connected before any loss is switched on, and the loss is on only while a
// measurement runs. A measurement ends at its deadline whatever happens: each call gives up
// after a fixed time (Ice's invocation timeout), and no new call starts after the deadline, so a
// stalled link is reported with the calls that completed. Ice's own connection management is
// kept from closing a connection that is merely slow under loss: connection timeouts are long,
// ACM neither closes nor sends heartbeats, and failed calls are counted, not retried.
#include "bench/common/IceLinks.h"
#include "bench/common/LossNamespace.h"

#include <benchmark/benchmark.h>

#include <Ice/Ice.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kProgram = "IceVessaSocketBench";

using BenchCommon::describeIceFailure;
using BenchCommon::IceLink;
using BenchCommon::IceLinks;

const std::vector<BenchCommon::IceProtocol> kProtocols = {
    {"tcp", false, false}, {"vessasocket", false, true}, {"ssl", true, false}, {"vessatls", true, true}};

constexpr size_t kEchoBytes = 64;
constexpr size_t kOnewayBytes = 16 * 1024;
// Oneway requests between two twoway pings; the ping's reply confirms that the burst arrived.
constexpr int kBurst = 64;
// Under loss every drop costs a retransmission time-out, so fewer calls and a longer flow there.
constexpr int kTwowayCalls = 5000;
constexpr int kTwowayCallsUnderLoss = 1000;
constexpr auto kOnewayLength = std::chrono::seconds(2);
constexpr auto kOnewayLengthUnderLoss = std::chrono::seconds(10);
constexpr auto kDeadline = std::chrono::seconds(30);
constexpr int kCallTimeoutMs = 10000;

class EchoBlob : public Ice::Blobject {
public:
    bool ice_invoke(const std::vector<Ice::Byte>& in, std::vector<Ice::Byte>& out, const Ice::Current&) override
    {
        out = in;
        return true;
    }
};

/* ---- the links ---- */

// One link per protocol for the whole run, made before any loss: a connection made under loss
// would measure the handshake too.
IceLinks::Options linkOptions()
{
    IceLinks::Options options;
    options.program = kProgram;
    options.properties = {
        {"Ice.MessageSizeMax", "32768"},
        // A connection is closed only when a read or write makes no progress for this long, far
        // past any retransmission back-off at the loss levels measured; closing stays bounded.
        {"Ice.Override.Timeout", "60000"},
        {"Ice.Override.ConnectTimeout", "10000"},
        {"Ice.Override.CloseTimeout", "5000"},
        // A failed call is counted as such rather than hidden behind a transparent retry.
        {"Ice.RetryIntervals", "-1"},
    };
    options.servant = [] { return new EchoBlob; };
    options.identity = "echo";
    options.callTimeoutMs = kCallTimeoutMs;
    return options;
}

/* ---- the measurements ---- */

// Request parameters: an encapsulation holding a byte sequence of the given size.
std::vector<Ice::Byte> parameters(const Ice::CommunicatorPtr& ic, size_t size)
{
    Ice::OutputStream out(ic, Ice::Encoding_1_0);
    out.startEncapsulation();
    out.write(std::vector<Ice::Byte>(size, 0x5A));
    out.endEncapsulation();
    std::vector<Ice::Byte> bytes;
    out.finished(bytes);
    return bytes;
}

// What one measurement got done before it ended.
struct Outcome {
    bool connected = false;
    bool stalled = false; // ended by the deadline rather than by finishing
    int failures = 0;
    std::string firstFailure;
    double seconds = 0;

    void fail(const Ice::Exception& ex)
    {
        if (failures++ == 0) {
            firstFailure = describeIceFailure(ex);
        }
    }
};

struct Twoway : Outcome {
    int target = 0;
    int completed = 0;
    double p50us = 0;
    double p95us = 0;
    double p99us = 0;
};

struct Oneway : Outcome {
    int64_t confirmedRequests = 0;
    double mbps = 0;
    // The whole process's CPU (both communicators, the library's threads, the kernel's work for
    // them) per MB of confirmed requests.
    double cpuMsPerMB = 0;
};

bool g_lossAvailable = false;

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs measure on result with the loss switched on, once the link has answered without loss.
template <typename Result, typename Measure>
Result underLoss(const IceLink& l, int permille, Result result, Measure measure)
{
    if (!l.failure.empty()) {
        result.firstFailure = l.failure;
        return result;
    }
    try {
        l.proxy->ice_ping();
    } catch (const Ice::Exception& ex) {
        result.fail(ex);
        return result;
    }
    result.connected = true;
    if (g_lossAvailable) {
        LossNamespace::setLoss(permille);
    }
    measure(result);
    if (g_lossAvailable) {
        LossNamespace::setLoss(0);
    }
    return result;
}

void twoway(const IceLink& l, Twoway& result)
{
    const std::vector<Ice::Byte> in = parameters(l.client, kEchoBytes);
    std::vector<Ice::Byte> out;
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(result.target));
    const auto start = Clock::now();
    for (int call = 0; call < result.target; ++call) {
        const auto before = Clock::now();
        if (before - start >= kDeadline) {
            result.stalled = true;
            break;
        }
        try {
            l.proxy->ice_invoke("echo", Ice::Normal, in, out);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        } catch (const Ice::Exception& ex) {
            result.fail(ex);
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.stalled = result.stalled || Clock::now() - start >= kDeadline;
    result.completed = static_cast<int>(micros.size());
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        result.p50us = micros[micros.size() / 2];
        result.p95us = micros[std::min(micros.size() - 1, micros.size() * 95 / 100)];
        result.p99us = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}

// Bursts of oneway requests, each confirmed by a twoway ping on the same connection, for length;
// only confirmed bursts count.
void oneway(const IceLink& l, Clock::duration length, Oneway& result)
{
    const Ice::ObjectPrx proxy = l.proxy->ice_oneway();
    const std::vector<Ice::Byte> in = parameters(l.client, kOnewayBytes);
    std::vector<Ice::Byte> out;
    const double cpuStart = processCpuSeconds();
    const auto start = Clock::now();
    while (Clock::now() - start < length) {
        bool sent = true;
        for (int i = 0; i < kBurst && sent; ++i) {
            if (Clock::now() - start >= kDeadline) {
                result.stalled = true;
                sent = false;
                break;
            }
            try {
                proxy->ice_invoke("echo", Ice::Normal, in, out);
            } catch (const Ice::Exception& ex) {
                result.fail(ex);
                sent = false;
            }
        }
        if (result.stalled) {
            break;
        }
        try {
            l.proxy->ice_ping();
            if (sent) {
                result.confirmedRequests += kBurst;
            }
        } catch (const Ice::Exception& ex) {
            result.fail(ex);
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.stalled = result.stalled || Clock::now() - start >= kDeadline;
    const double bytes = static_cast<double>(result.confirmedRequests) * static_cast<double>(in.size());
    result.mbps = result.seconds > 0 ? bytes / 1e6 / result.seconds : 0;
    result.cpuMsPerMB = bytes > 0 ? (processCpuSeconds() - cpuStart) * 1e3 / (bytes / 1e6) : 0;
}

/* ---- the run ---- */

struct Row {
    std::string protocol;
    int permille = 0;
    Twoway twoway;
    Oneway oneway;
};
std::vector<Row> g_rows;

Row& row(const std::string& protocol, int permille)
{
    for (Row& r : g_rows) {
        if (r.protocol == protocol && r.permille == permille) {
            return r;
        }
    }
    g_rows.push_back(Row());
    g_rows.back().protocol = protocol;
    g_rows.back().permille = permille;
    return g_rows.back();
}

void counters(benchmark::State& state, const Outcome& o, int permille)
{
    state.counters["loss_pct"] = permille / 10.0;
    state.counters["failures"] = o.failures;
    state.counters["stalled"] = o.stalled ? 1 : 0;
    if (!o.connected) {
        state.SkipWithError(("no connection: " + o.firstFailure).c_str());
    }
}

// One benchmark per protocol, loss level and kind of call; each runs its measurement once.
void twowayRow(benchmark::State& state, const IceLink* l, const std::string& protocol, int permille)
{
    Twoway result;
    for (auto _ : state) {
        Twoway start;
        start.target = permille == 0 ? kTwowayCalls : kTwowayCallsUnderLoss;
        result = underLoss(*l, permille, start, [&](Twoway& r) { twoway(*l, r); });
        state.SetIterationTime(result.seconds);
    }
    state.counters["p50_us"] = result.p50us;
    state.counters["p95_us"] = result.p95us;
    state.counters["p99_us"] = result.p99us;
    state.counters["calls"] = result.completed;
    counters(state, result, permille);
    row(protocol, permille).twoway = result;
}

void onewayRow(benchmark::State& state, const IceLink* l, const std::string& protocol, int permille)
{
    Oneway result;
    for (auto _ : state) {
        const Clock::duration length = permille == 0 ? kOnewayLength : kOnewayLengthUnderLoss;
        result = underLoss(*l, permille, Oneway(), [&](Oneway& r) { oneway(*l, length, r); });
        state.SetIterationTime(result.seconds);
    }
    state.SetBytesProcessed(result.confirmedRequests * static_cast<int64_t>(kOnewayBytes));
    state.counters["MBps"] = result.mbps;
    state.counters["cpu_ms_per_MB"] = result.cpuMsPerMB;
    state.counters["requests"] = static_cast<double>(result.confirmedRequests);
    counters(state, result, permille);
    row(protocol, permille).oneway = result;
}

void registerRows(const IceLinks& links, int permille)
{
    for (const BenchCommon::IceProtocol& protocol : kProtocols) {
        const std::string name = protocol.name;
        const std::string suffix = name + "/loss_permille:" + std::to_string(permille);
        const IceLink* l = &links.get(name);
        benchmark::RegisterBenchmark(("twowayLatency/" + suffix).c_str(), twowayRow, l, name, permille)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("onewayThroughput/" + suffix).c_str(), onewayRow, l, name, permille)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

std::string note(const Outcome& o)
{
    if (!o.connected) {
        return "no connection (" + o.firstFailure + ")";
    }
    std::string text = o.stalled ? "stalled at the deadline" : "";
    if (o.failures > 0) {
        text += (text.empty() ? "" : ", ") + std::to_string(o.failures) + " failed (" + o.firstFailure + ")";
    }
    return text;
}

// A plug-in protocol's row beside the row of the protocol it stands in for, at the same loss.
void printRatios()
{
    const std::pair<const char*, const char*> pairs[] = {{"vessasocket", "tcp"}, {"vessatls", "ssl"}};
    std::printf("%-24s %5s %16s %16s %16s %16s\n", "against", "loss", "oneway (x MB/s)", "twoway p50 (x)",
                "twoway p95 (x)", "CPU per MB (x)");
    for (const Row& r : g_rows) {
        for (const auto& pair : pairs) {
            if (r.protocol != pair.first) {
                continue;
            }
            const Row* base = nullptr;
            for (const Row& b : g_rows) {
                if (b.protocol == pair.second && b.permille == r.permille) {
                    base = &b;
                }
            }
            if (base == nullptr || base->oneway.mbps <= 0 || base->twoway.p50us <= 0 || base->twoway.p95us <= 0) {
                continue;
            }
            const std::string label = r.protocol + " / " + base->protocol;
            const double cpu = base->oneway.cpuMsPerMB > 0 ? r.oneway.cpuMsPerMB / base->oneway.cpuMsPerMB : 0;
            std::printf("%-24s %4.1f%% %16.2f %16.2f %16.2f %16.2f\n", label.c_str(), r.permille / 10.0,
                        r.oneway.mbps / base->oneway.mbps, r.twoway.p50us / base->twoway.p50us,
                        r.twoway.p95us / base->twoway.p95us, cpu);
        }
    }
}

void printSummary(const std::string& lossSkipped)
{
    std::printf("\nIce calls on 127.0.0.1: twoway %zu-byte echo (%d calls, %d under loss), oneway %zu KiB requests in "
                "bursts of %d confirmed by a twoway ping (%lld s, %lld s under loss); deadline %lld s per "
                "measurement, calls give up after %d s\n",
                kEchoBytes, kTwowayCalls, kTwowayCallsUnderLoss, kOnewayBytes >> 10, kBurst,
                static_cast<long long>(kOnewayLength.count()), static_cast<long long>(kOnewayLengthUnderLoss.count()),
                static_cast<long long>(kDeadline.count()), kCallTimeoutMs / 1000);
    std::printf("%-12s %5s %10s %10s %10s %13s %11s %14s %12s  %s\n", "protocol", "loss", "p50 us", "p95 us", "p99 us",
                "twoway calls", "oneway MB/s", "oneway reqs", "CPU ms/MB", "notes");
    for (const Row& r : g_rows) {
        char calls[32];
        std::snprintf(calls, sizeof(calls), "%d/%d", r.twoway.completed, r.twoway.target);
        std::string notes;
        const std::string a = note(r.twoway), b = note(r.oneway);
        if (!a.empty()) {
            notes += "twoway: " + a;
        }
        if (!b.empty()) {
            notes += (notes.empty() ? "" : "; ") + std::string("oneway: ") + b;
        }
        std::printf("%-12s %4.1f%% %10.1f %10.1f %10.1f %13s %11.1f %14lld %12.2f  %s\n", r.protocol.c_str(),
                    r.permille / 10.0, r.twoway.p50us, r.twoway.p95us, r.twoway.p99us, calls, r.oneway.mbps,
                    static_cast<long long>(r.oneway.confirmedRequests), r.oneway.cpuMsPerMB, notes.c_str());
    }
    printRatios();
    if (!lossSkipped.empty()) {
        std::printf("%s: the rows under loss were skipped: %s\n", kProgram, lossSkipped.c_str());
    }
}

int runRows(int argc, char** argv, const std::vector<int>& lossPermille, const std::string& lossSkipped)
{
    benchmark::Initialize(&argc, argv);
    {
        IceLinks links(kProtocols, linkOptions());
        for (int permille : lossPermille) {
            registerRows(links, permille);
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::ClearRegisteredBenchmarks();
    }
    benchmark::Shutdown();
    printSummary(lossSkipped);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (LossNamespace::isInnerRun(argc, argv)) {
        argv[1] = argv[0];
        if (!LossNamespace::prepareLoopback(kProgram) || !LossNamespace::setLoss(0)) {
            std::fprintf(stderr, "%s: could not set up the namespace's loopback or its iptables rule\n", kProgram);
            return 1;
        }
        g_lossAvailable = true;
        return runRows(argc - 1, argv + 1, {0, 50}, "");
    }
    LossNamespace::Outcome outcome = LossNamespace::runInside(kProgram, argc, argv, 20 * 60);
    if (outcome.ran) {
        return outcome.exitStatus;
    }
    return runRows(argc, argv, {0}, outcome.skipReason);
}
