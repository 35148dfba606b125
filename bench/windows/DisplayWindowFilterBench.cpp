// Every display window installs itself as an event filter on the application, so every event of
// the program passes each window's filter before it reaches its receiver. Measured: the toolkit
// delivering a mix of ordinary events (pointer and key, timer, resize, tablet) to an object with
// no filter installed, and the same with 1 and 9 display windows of the program's kind alive. The
// ratio printed is the no-filter time over ours (1.00 = the filters cost nothing).
#include "receiver/windows/DisplayViewWindowFactory.h"
#include "receiver/windows/IDisplayViewWindow.h"
#include "receiver/windows/IDisplayViewWindowDirector.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/ui/receiver/UserProperties.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTabletEvent>
#include <QTimerEvent>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

class QuietDirector : public Receiver::IDisplayViewWindowDirector {
public:
    void disconnect(Receiver::IDisplayViewWindow*) override {}
    void sendCtrlAltDel(Receiver::IDisplayViewWindow*) override {}
    void hideSettingsWindow() override {}
    QObject* getWindowModeHandler() override { return nullptr; }
};

// Takes every event it is given, as a receiver that handles it would.
class Receiving : public QObject {
public:
    bool event(QEvent* event) override
    {
        benchmark::DoNotOptimize(event->type());
        return true;
    }
};

// The events of one round, in the proportions of a session's stream: mostly pointer moves.
struct EventMix {
    QMouseEvent move{QEvent::MouseMove, QPointF(640.4, 360.6), Qt::NoButton, Qt::NoButton, Qt::NoModifier};
    QMouseEvent press{QEvent::MouseButtonPress, QPointF(640, 360), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier};
    QKeyEvent key{QEvent::KeyPress, Qt::Key_A, Qt::NoModifier};
    QTimerEvent timer{1};
    QResizeEvent resize{QSize(800, 600), QSize(640, 480)};
    QTabletEvent tablet{QEvent::TabletMove, QPointF(10, 10), QPointF(10, 10), QTabletEvent::Stylus,
                        QTabletEvent::Pen, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, 1, Qt::NoButton, Qt::NoButton};
    std::vector<QEvent*> round{&move, &move, &move, &move, &press, &key, &timer, &resize, &tablet, &move};
};

constexpr int kEventsPerRound = 10;

void deliver(benchmark::State& state, int windows)
{
    QuietDirector director;
    std::vector<std::unique_ptr<Receiver::IDisplayViewWindow>> alive;
    for (int i = 0; i < windows; ++i) {
        alive.emplace_back(Receiver::DisplayViewWindowFactory::create(director, nullptr));
    }
    Receiving receiver;
    EventMix mix;
    for (auto _ : state) {
        for (QEvent* event : mix.round) {
            benchmark::DoNotOptimize(QCoreApplication::sendEvent(&receiver, event));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerRound);
}

void noFilter(benchmark::State& state)
{
    deliver(state, 0);
}
void oneWindow(benchmark::State& state)
{
    deliver(state, 1);
}
void nineWindows(benchmark::State& state)
{
    deliver(state, 9);
}

BENCHMARK(noFilter)->Name("qt/no-filter");
BENCHMARK(oneWindow)->Name("ours/1-window");
BENCHMARK(nineWindows)->Name("ours/9-windows");

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                m_seconds[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const auto peer = m_seconds.find("qt/no-filter");
        if (peer == m_seconds.end()) {
            return;
        }
        std::printf("\nno-filter time / our time per event (1.00 = the windows' filters cost nothing):\n");
        for (const char* name : {"ours/1-window", "ours/9-windows"}) {
            const auto it = m_seconds.find(name);
            if (it != m_seconds.end() && it->second > 0) {
                std::printf("  %-16s %.2f  (%.1f ns per event, %.1f ns without a filter)\n", name,
                            peer->second / it->second, it->second / kEventsPerRound, peer->second / kEventsPerRound);
            }
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const auto settings = std::make_shared<Receiver::UserProperties>();
    PropertiesGlobalAccessor::Initialize(settings);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    PropertiesGlobalAccessor::ClearInstance();
    return 0;
}
