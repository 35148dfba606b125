// One pointer move of a display view: the toolkit's mouse event translated into an InputEvent and
// routed through the filter, the mouse stack and the accepting controller to the session's facade,
// against the toolkit delivering the same event to an object (sendEvent), the least any receiver
// of that event pays. Heap allocations per event are counted by the operator new below. The ratio
// toolkit time / our time is printed after the table.
#include "receiver/input/InputEvent.h"
#include "receiver/input/InputEventTranslatorFactory.h"
#include "receiver/input/InputRouter.h"
#include "receiver/input/InputRouterOperator.h"
#include "receiver/input/InputSourceFilter.h"
#include "receiver/input/MouseInputAccepted.h"
#include "receiver/input/MouseInputIgnored.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>

namespace {
// Grows for the whole program and is never reset; each benchmark works with the difference between
// two readings.
std::atomic<std::size_t> g_allocations{0};
}

// Replaces the global operator new for the whole program, so allocations inside the input code,
// and by the standard library on its behalf, are counted. The default array form ends up here too;
// direct malloc calls do not. Relaxed order is enough, as the counter guards no other data.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // give a real pointer even for size 0.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// Memory from the operator new above comes from malloc, so both forms of delete have to hand it to
// free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// The session's end of the road: takes the event and says it was sent.
class SinkFacade : public Receiver::IControllerFacade {
public:
    void handlePenEvent(std::shared_ptr<Pen::IPenEvent>) override {}
    bool handleStickyKeyEvent(InputEventPtr) override { return true; }
    bool handleInputEvent(InputEventPtr event) override
    {
        // Reading a field keeps the event's arrival observable, so the compiler cannot drop the
        // work that leads up to it.
        benchmark::DoNotOptimize(event->x);
        return true;
    }
    void pauseStickyKeys() override {}
    void resumeStickyKeys() override {}
    void resetActiveGesture() override {}
    void resetGestureStates() override {}
    void syncMouse(int, int) override {}
    void centerCursor() override {}
    void updateToggleState() override {}
    void releaseAllActiveInput() override {}
};

// A healthy session's router as the operator leaves it after a connection report.
struct Session {
    std::shared_ptr<SinkFacade> facade = std::make_shared<SinkFacade>();
    // Has to stay declared before routerOperator, which is constructed from it; members are
    // initialised in the order of their declaration.
    std::shared_ptr<Receiver::InputRouter> router = Receiver::InputRouter::create();
    Receiver::InputRouterOperator routerOperator{router};

    Session()
    {
        routerOperator.setInputSystemFacade(facade);
        routerOperator.setMouseInputAccepted(std::make_shared<Receiver::MouseInputAccepted>(facade));
        routerOperator.setConnectionWarningMouseController(std::make_shared<Receiver::MouseInputIgnored>());
        routerOperator.createMouseControllerStack();
        routerOperator.setInputSourceFilter(Receiver::InputSourceFilter::create(false, boost::posix_time::seconds(1)));
        // Comes last, when the facade, both mouse controllers, the stack and the filter are all in
        // place.
        routerOperator.handleConnectionOk();
    }
};

QMouseEvent moveEvent()
{
    return QMouseEvent(QEvent::MouseMove, QPointF(640.4, 360.6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
}

// The caller reads before after its set-up and just ahead of the loop, so building the session or
// receiver is not counted. The result is an average: 3000 allocations over 1000 iterations show as
// 3.
void reportAllocations(benchmark::State& state, std::size_t before)
{
    state.counters["allocs/event"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

void ours(benchmark::State& state)
{
    Session session;
    const auto translator = InputEventTranslatorFactory::create();
    QMouseEvent move = moveEvent();
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        // The toolkit event is reused, but the translated one is made and released in every
        // iteration, so its cost is part of the result.
        const InputEventPtr event = translator->translate(static_cast<QEvent*>(&move));
        benchmark::DoNotOptimize(session.router->mouseEvent(event));
    }
    reportAllocations(state, before);
}

// Routes one ready-made event again and again. The gap between this and the full road is about
// what translation costs.
void routeOnly(benchmark::State& state)
{
    Session session;
    const InputEventPtr event = std::make_shared<InputEvent>(InputEvent::MouseMove);
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.router->mouseEvent(event));
    }
    reportAllocations(state, before);
}

class Receiving : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            // Reads the position as a real receiver would, so that delivery is not measured
            // against an empty handler.
            benchmark::DoNotOptimize(static_cast<QMouseEvent*>(event)->localPos().x());
            return true;
        }
        return QObject::event(event);
    }
};

void toolkitDelivery(benchmark::State& state)
{
    Receiving receiver;
    QMouseEvent move = moveEvent();
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        // sendEvent calls the receiver directly, without the event queue, and needs the
        // QCoreApplication that main creates first.
        benchmark::DoNotOptimize(QCoreApplication::sendEvent(&receiver, &move));
    }
    reportAllocations(state, before);
}

// printRatios() looks results up by these names, so a name changed here has to be changed there as
// well.
BENCHMARK(ours)->Name("ours/translate+route");
BENCHMARK(routeOnly)->Name("ours/route");
BENCHMARK(toolkitDelivery)->Name("qt/sendEvent");

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Leaves out failed runs and aggregates such as mean or median. With repetitions, the
            // last one stored under a name wins.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                m_seconds[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const auto peer = m_seconds.find("qt/sendEvent");
        // Without the toolkit's result, for instance when a filter on the command line left it
        // out, there is nothing to compare with and nothing is printed.
        if (peer == m_seconds.end()) {
            return;
        }
        std::printf("\ntoolkit delivery time / our time (1.00 = as fast as the toolkit hands over the event):\n");
        for (const char* name : {"ours/translate+route", "ours/route"}) {
            const auto it = m_seconds.find(name);
            if (it != m_seconds.end() && it->second > 0) {
                // Above 1 means ours is quicker: 20 ns for the toolkit against 80 ns for ours
                // prints 0.25.
                std::printf("  %-22s %.2f\n", name, peer->second / it->second);
            }
        }
    }

private:
    // Real time per iteration by benchmark name, in the run's own time unit. Only quotients are
    // used, so the unit cancels as long as the benchmarks share one.
    std::map<std::string, double> m_seconds;
};

} // namespace

// Written out instead of using the library's main, because the application object must exist
// before any event is sent and the ratios can only be printed once all runs have been reported.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
