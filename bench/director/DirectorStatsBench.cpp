// The statistics tick runs on the UI thread once a second: per session two tracker updates, the
// frame count and two window texts, then the transport's loss figures. Measured: a tick with 1 and
// with 9 connected sessions, each with its real display window, and the same tick with no session
// connected (only the timer is started again), the best peer. Printed: each tick's share of one
// 16 ms frame and its ratio to the best peer.
#include "receiver/director/UIDirector.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/system/TouchPreference.h"
#include "receiver/ui/receiver/UserProperties.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// A connected session whose counters move on at every read, as a busy one's do.
class BusySession : public Receiver::ReceiverSession {
public:
    BusySession() : ReceiverSession(nullptr, "BusySession") {}
    bool isConnected() const override { return connected; }
    std::uint64_t getBandwidthReceived() override { return m_received += 187500; }
    std::uint64_t getBandwidthSent() override { return m_sent += 1200; }
    std::uint64_t getNumFrameBufferUpdates() override { return ++m_updates; }
    bool connected = true;

private:
    std::uint64_t m_received = 0;
    std::uint64_t m_sent = 0;
    std::uint64_t m_updates = 0;
};

class BenchDirector : public Receiver::UIDirector {
public:
    BenchDirector() : UIDirector(0, nullptr, nullptr, false, nullptr) {}
    void tick() { slotUpdateStats(); }
};

struct Environment {
    Environment()
    {
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        PropertiesGlobalAccessor::Initialize(properties);
        Receiver::TouchPreference::create(new Receiver::TouchPreference());
        // Every session counts, as in embedded mode.
        Receiver::Globals::isEmbeddedReceiver = true;
    }
    QTemporaryDir folder;
    std::shared_ptr<Receiver::UserProperties> properties = std::make_shared<Receiver::UserProperties>();
};

std::map<std::string, double>& timings()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

void runTicks(benchmark::State& state, const char* name, int sessions, bool connected)
{
    static Environment environment;
    BenchDirector director;
    for (int i = 0; i < sessions; ++i) {
        auto* session = new BusySession();
        session->connected = connected;
        director.activateSession(*session);
    }
    for (auto _ : state) {
        director.tick();
    }
    (void)name;
}

void BM_Tick(benchmark::State& state)
{
    runTicks(state, "tick", static_cast<int>(state.range(0)), true);
}

void BM_IdleTick(benchmark::State& state)
{
    runTicks(state, "idle", static_cast<int>(state.range(0)), false);
}

BENCHMARK(BM_IdleTick)->Arg(9)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Tick)->Arg(1)->Arg(9)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the median time per tick of each run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                timings()[run.run_name.function_name + "/" + run.run_name.args] =
                    run.GetAdjustedRealTime() * 1e-6; // microseconds to s
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printRatios()
{
    const double frame = 0.016;
    const auto get = [](const std::string& name) {
        const auto it = timings().find(name);
        return it != timings().end() ? it->second : 0.0;
    };
    const double idle = get("BM_IdleTick/9");
    std::printf("\n%-10s %14s %18s %22s\n", "sessions", "tick us", "share of a frame", "ratio best peer/tick");
    for (const char* sessions : {"1", "9"}) {
        const double tick = get(std::string("BM_Tick/") + sessions);
        if (tick <= 0 || idle <= 0) {
            continue;
        }
        std::printf("%-10s %14.1f %18.4f %22.3f\n", sessions, tick * 1e6, tick / frame, idle / tick);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios();
    Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
    return 0;
}
