// The reliable endpoint's loss recovery with and without its additions to the retransmission
// time-out (the tail probe, its own round-trip estimate from timed segments, the lost-resend
// check), on the virtual clock of EndpointLink: two ends over a seeded lossy link with a 40 ms
// round trip, so every figure is exact and repeatable. A row is one scenario under one form; its counters are virtual
// milliseconds (the transfer's completion and its longest wait with nothing delivered), and each
// "time-out only" row prints its ratio to the row of the endpoint as built.
//
// Forms: "built" is the library as it runs in a flow's first seconds, before the flow's statistics
// have a round trip; "...WithStats" once they have the true 40 ms; "probesOnly" and
// "estimateOnly" keep one of the first two additions each; "noLostResends" turns off the third,
// the check that sends a resent head again once later segments' acknowledgements show it lost;
// "timeoutOnly" keeps none, so a lost tail waits for the time-out, which without a round trip
// stays at its initial value. Each row also counts what repaired its losses (tail probes, lost
// resends found, time-outs).
#include "transport/src/core/apiRegistry.h"
#include "transport/src/log/logConfigurator.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/vessaep/congestion.h"
#include "transport/src/vessaep/recoveryCounters.h"
#include "transport/src/vessaep/vessaepContext.h"
#include "transport/tests/testing/EndpointLink.h"
#include "transport/tests/testing/PipelineUnits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using VessaTesting::EndpointLink;
using VessaTesting::LinkProfile;

const uint32_t kOneWayUs = 20000;
const uint64_t kLimitUs = 600ull * 1000000ull;

// A form: which additions run, and whether the flow's statistics offer the round trip yet.
struct Form {
    const char* name;
    bool tailProbes;
    bool ownEstimate;
    bool lostResends;
    bool statistics;
};
const Form kForms[] = {
    {"built", true, true, true, false},
    {"builtWithStats", true, true, true, true},
    {"probesOnly", true, false, true, false},
    {"estimateOnly", false, true, true, false},
    {"noLostResends", true, true, false, false},
    {"noLostResendsStats", true, true, false, true},
    {"timeoutWithStats", false, false, false, true},
    {"timeoutOnly", false, false, false, false},
};

struct Scenario {
    const char* name;
    uint32_t lossBasisPoints;
    size_t bytes;
    size_t unitBytes;
    // Datagrams of the sender dropped on purpose (by their number), besides the random loss.
    std::vector<uint64_t> dropped;
};

const Scenario kScenarios[] = {
    // A message of 20 segments whose last two are lost: nothing after them tells the sender.
    {"tailLoss", 0, 20 * 1400, 1400, {18, 19}},
    // The same tail, and the first resend of it lost too.
    {"tailAndResendLost", 0, 20 * 1400, 1400, {18, 19, 20}},
    // The same tail, and the next two datagrams (every resend of a first attempt) lost too.
    {"tailAndResendsLost", 0, 20 * 1400, 1400, {18, 19, 20, 21}},
    // Short request-sized messages under random loss.
    {"messages2pct", 200, 64 * 1024, 1400, {}},
    // Bulk under random loss.
    {"bulk1pct", 100, 2u << 20, 1400, {}},
    {"bulk5pct", 500, 1u << 20, 1400, {}},
    // Heavy loss, where resends of a flight's head are lost often enough to matter.
    {"bulk10pct", 1000, 1u << 20, 1400, {}},
};

struct Figures {
    double completionMs = 0;
    double longestWaitMs = 0;
    bool delivered = false;
    // What repaired the losses, from the endpoint's recovery counters.
    uint64_t tailProbes = 0;
    uint64_t lostResends = 0;
    uint64_t timeouts = 0;
};

Figures run(const Scenario& s, const Form& form)
{
    vessaepSetRecoveryAdditions(form.tailProbes, form.ownEstimate, form.lostResends);
    LinkProfile profile;
    profile.delayUs = kOneWayUs;
    profile.lossBasisPoints = s.lossBasisPoints;
    profile.seed = 11;
    EndpointLink link(profile);
    Figures f;
    if (!link.start()) {
        return f;
    }
    if (form.statistics) {
        link.end(0).rttUs = link.end(1).rttUs = 2 * kOneWayUs;
        link.end(0).rttVarUs = link.end(1).rttVarUs = kOneWayUs / 2;
    }
    const std::vector<uint64_t> dropped = s.dropped;
    link.dropWhen([dropped](int from, uint64_t number) {
        return from == 0 && std::find(dropped.begin(), dropped.end(), number) != dropped.end();
    });
    const auto payload = VessaTesting::seededBytes(s.bytes, 3);
    link.write(0, payload, s.unitBytes);
    vessaepRecoveryCounters_t before{};
    vessaepGetRecoveryCounters(&before);
    const uint64_t startUs = link.nowUs();
    uint64_t lastProgressUs = startUs;
    size_t lastDelivered = 0;
    auto& receiver = link.end(1);
    f.delivered = link.runUntil(
        [&] {
            if (receiver.delivered.size() != lastDelivered) {
                f.longestWaitMs = std::max(f.longestWaitMs, (link.nowUs() - lastProgressUs) / 1000.0);
                lastProgressUs = link.nowUs();
                lastDelivered = receiver.delivered.size();
            }
            return receiver.delivered.size() >= s.bytes;
        },
        kLimitUs);
    f.completionMs = (link.nowUs() - startUs) / 1000.0;
    vessaepRecoveryCounters_t after{};
    vessaepGetRecoveryCounters(&after);
    f.tailProbes = after.tailProbes - before.tailProbes;
    f.lostResends = after.lostResendsFound - before.lostResendsFound;
    f.timeouts = after.timeouts - before.timeouts;
    vessaepSetRecoveryAdditions(1, 1, 1);
    return f;
}

std::map<std::string, Figures> g_figures;

void BM_Recovery(benchmark::State& state, const Scenario* s, const Form* form)
{
    Figures f;
    for (auto _ : state) {
        f = run(*s, *form);
        state.SetIterationTime(f.completionMs / 1000.0);
    }
    g_figures[std::string(s->name) + "/" + form->name] = f;
    state.counters["completion_ms"] = f.completionMs;
    state.counters["longest_wait_ms"] = f.longestWaitMs;
    state.counters["delivered"] = f.delivered ? 1 : 0;
    state.counters["tail_probes"] = static_cast<double>(f.tailProbes);
    state.counters["lost_resends"] = static_cast<double>(f.lostResends);
    state.counters["timeouts"] = static_cast<double>(f.timeouts);
}

} // namespace

int main(int argc, char** argv)
{
    if (noapiMempoolInitialize() != 0 || initializeApiProviders() != 0) {
        std::fprintf(stderr, "RecoveryFormsBench: the library's providers did not start\n");
        return 1;
    }
    static module_api_t configurator = {"log_configurator"};
    init_log_configurator(&configurator);
    setvessaepMtu(1400);
    for (const Scenario& s : kScenarios) {
        for (const Form& form : kForms) {
            benchmark::RegisterBenchmark((std::string("BM_Recovery/") + s.name + "/" + form.name).c_str(), BM_Recovery,
                                         &s, &form)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nratio of each form to the endpoint as built (completion, longest wait):\n");
    for (const Scenario& s : kScenarios) {
        const auto built = g_figures.find(std::string(s.name) + "/built");
        if (built == g_figures.end()) {
            continue;
        }
        for (const Form& form : kForms) {
            const auto other = g_figures.find(std::string(s.name) + "/" + form.name);
            if (other == g_figures.end()) {
                continue;
            }
            std::printf("  %-18s %-16s %8.1f ms / %8.1f ms = %6.2f   wait %8.1f ms / %8.1f ms = %6.2f%s\n", s.name,
                        form.name, other->second.completionMs, built->second.completionMs,
                        other->second.completionMs / std::max(built->second.completionMs, 0.001),
                        other->second.longestWaitMs, built->second.longestWaitMs,
                        other->second.longestWaitMs / std::max(built->second.longestWaitMs, 0.001),
                        other->second.delivered ? "" : "   NOT DELIVERED");
        }
    }
    deleteApiProviders();
    noapiMempoolShutdown();
    return 0;
}
