// Every display window installs itself as an event filter on the application, so every event of
// the program passes each window's filter before it reaches its receiver. Measured: the toolkit
// delivering a mix of ordinary events (pointer and key, timer, resize, tablet) to an object with
// nine display windows of the program's kind alive and no filter installed, and the same with the
// filters of 1 and of all 9 windows installed; the toolkit's own cost of 1 and 9 filters that look
// at nothing is shown beside them. The ratio printed is the no-filter time over each (1.00 = the
// filters cost nothing).
#include "receiver/windows/DisplayViewWindowFactory.h"
#include "receiver/windows/IDisplayViewWindowDirector.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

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
#include <set>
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
    QTabletEvent tablet{QEvent::TabletMove,
                        QPointF(10, 10),
                        QPointF(10, 10),
                        QTabletEvent::Stylus,
                        QTabletEvent::Pen,
                        0.5,
                        0,
                        0,
                        0,
                        0,
                        0,
                        Qt::NoModifier,
                        1,
                        Qt::NoButton,
                        Qt::NoButton};
    std::vector<QEvent*> round{&move, &move, &move, &move, &press, &key, &timer, &resize, &tablet, &move};
};

constexpr int kEventsPerRound = 10;

// The least an application filter costs: one that looks at nothing.
class EmptyFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

// One world for every run: nine display windows of the program's kind alive, so that only the
// filters installed differ between the runs (made once, before the first run).
struct World {
    QuietDirector director;
    std::vector<std::unique_ptr<Receiver::IDisplayViewWindow>> windows;
    std::vector<std::unique_ptr<EmptyFilter>> empty;

    World()
    {
        for (int i = 0; i < 9; ++i) {
            windows.emplace_back(Receiver::DisplayViewWindowFactory::create(director, nullptr));
            empty.emplace_back(std::make_unique<EmptyFilter>());
        }
        QCoreApplication::processEvents();
    }
    // Leaves exactly the first n filters of the kind installed.
    void install(int windowFilters, int emptyFilters)
    {
        for (int i = 0; i < 9; ++i) {
            qApp->removeEventFilter(windows[i].get());
            qApp->removeEventFilter(empty[i].get());
        }
        for (int i = 0; i < windowFilters; ++i) {
            qApp->installEventFilter(windows[i].get());
        }
        for (int i = 0; i < emptyFilters; ++i) {
            qApp->installEventFilter(empty[i].get());
        }
    }
};

World* g_world = nullptr;

void deliver(benchmark::State& state, int windowFilters, int emptyFilters = 0)
{
    g_world->install(windowFilters, emptyFilters);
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
void oneEmptyFilter(benchmark::State& state)
{
    deliver(state, 0, 1);
}
void nineEmptyFilters(benchmark::State& state)
{
    deliver(state, 0, 9);
}

BENCHMARK(noFilter)->Name("qt/no-filter");
BENCHMARK(oneEmptyFilter)->Name("qt/1-empty-filter");
BENCHMARK(nineEmptyFilters)->Name("qt/9-empty-filters");
BENCHMARK(oneWindow)->Name("ours/1-window");
BENCHMARK(nineWindows)->Name("ours/9-windows");

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the run.
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            if (run.run_type == Run::RT_Iteration && m_medians.count(run.run_name.str()) == 0) {
                m_seconds[run.run_name.str()] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_seconds[run.run_name.str()] = run.GetAdjustedRealTime();
                m_medians.insert(run.run_name.str());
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
        for (const char* name : {"qt/1-empty-filter", "qt/9-empty-filters", "ours/1-window", "ours/9-windows"}) {
            const auto it = m_seconds.find(name);
            if (it != m_seconds.end() && it->second > 0) {
                std::printf("  %-16s %.2f  (%.1f ns per event, %.1f ns without a filter)\n", name,
                            peer->second / it->second, it->second / kEventsPerRound, peer->second / kEventsPerRound);
            }
        }
    }

private:
    std::map<std::string, double> m_seconds;
    std::set<std::string> m_medians;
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
    auto world = std::make_unique<World>();
    g_world = world.get();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    g_world = nullptr;
    world.reset();
    PropertiesGlobalAccessor::ClearInstance();
    return 0;
}
