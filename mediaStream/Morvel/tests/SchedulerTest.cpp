// Running graphs with real tasks on the scheduler's workers: starting, concluding, failing,
// stopping and destroying them, with work in flight.
#include "mediaStream/Morvel/Scheduler.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/JobQueue.h"
#include "mediaStream/Morvel/Morvel.h"

#include "mediaStream/Morvel/testing/MorvelFixture.h"
#include "mediaStream/Morvel/testing/TestTasks.h"
#include "utilities/ThreadChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace MorvelTesting;

class Scheduling : public MorvelFixture {
protected:
    void startGraph(Morvel::Task* task) { Morvel::start(task, Conclusions::callback, &m_conclusions, ""); }
    Conclusions m_conclusions;
};

// A source that only produces when asked from outside.
class IdleSource : public CountingSource {
public:
    explicit IdleSource(const std::string& name) : CountingSource(name, -1) {}
    void commence() override {}
    bool produce(Morvel::Output& output) override
    {
        ++m_produced;
        if (m_askTwice) {
            m_askTwice = false;
            scheduleNextProduction();
            scheduleNextProduction();
        }
        NumberMedia* media = new NumberMedia(0);
        output.push("out", "pin", media);
        Morvel::endMediaUsage(media);
        return true;
    }
    bool m_askTwice = false;
};

// Blocks the steps that reach it until opened.
class Gate {
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool waitForWaiter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_waiting > 0; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// The pending jobs come out commands first (the smaller code first), then process jobs, then
// production jobs, each kind by falling priority and jobs alike in the order they were queued,
// also after the queue has been emptied and refilled past its first size.
TEST(SchedulerJobQueue, TakesCommandsThenProcessThenProductionByPriorityAndEqualsInOrder)
{
    // Distinct stand-ins for the jobs' groups and tasks, never dereferenced.
    char marks[8];
    InGroup* const g1 = reinterpret_cast<InGroup*>(&marks[0]);
    InGroup* const g2 = reinterpret_cast<InGroup*>(&marks[1]);
    Morvel::TaskState* const t1 = reinterpret_cast<Morvel::TaskState*>(&marks[2]);
    Morvel::TaskState* const t2 = reinterpret_cast<Morvel::TaskState*>(&marks[3]);
    const std::vector<Job> queued = {Job::produce(t1, 5), Job::process(g1, 1), Job::command(1),
                                     Job::process(g2, 1), Job::produce(t2, 9), Job::command(0),
                                     Job::produce(t2, 5), Job::process(g2, 7)};
    const std::vector<Job> expected = {Job::command(0),     Job::command(1),     Job::process(g2, 7),
                                       Job::process(g1, 1), Job::process(g2, 1), Job::produce(t2, 9),
                                       Job::produce(t1, 5), Job::produce(t2, 5)};
    auto same = [](const Job& a, const Job& b) {
        return a.m_kind == b.m_kind && a.m_code == b.m_code && a.m_group == b.m_group && a.m_task == b.m_task &&
               a.m_priority == b.m_priority;
    };
    JobQueue queue;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The later rounds queue many more first, so that the storage grows between rounds.
        for (int i = 0; i < round * 100; ++i)
            queue.push(Job::produce(t1, -1000 - i));
        for (const Job& job : queued)
            queue.push(job);
        const std::vector<Job> dump = queue.ordered();
        ASSERT_EQ(dump.size(), queued.size() + static_cast<std::size_t>(round) * 100);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(same(dump[i], expected[i])) << i;
            ASSERT_FALSE(queue.empty());
            EXPECT_TRUE(same(queue.front(), expected[i])) << i << ": " << queue.front().m_priority;
            queue.pop();
        }
        for (int i = 0; i < round * 100; ++i) {
            ASSERT_FALSE(queue.empty());
            EXPECT_EQ(queue.front().m_priority, -1000 - i);
            queue.pop();
        }
        EXPECT_TRUE(queue.empty());
    }
}

TEST_F(Scheduling, AProduceReturningFalseConcludesTheGraphWell)
{
    Morvel::setNumThreads(2);
    auto* source = new CountingSource("s.source", 5);
    auto* sink = new RecordingSink("s.sink");
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_FALSE(m_conclusions.failed());
    EXPECT_EQ(m_conclusions.code(), 0);
    EXPECT_EQ(sink->steps(), (std::vector<std::vector<std::int64_t>>{{0}, {1}, {2}, {3}, {4}}));
    EXPECT_EQ(source->m_commenced.load(), 1);
    EXPECT_EQ(source->m_concluded.load(), 1);
    EXPECT_NE(Morvel::latencies2string(source).find("  [s.sink]: ["), std::string::npos);
    Morvel::destroy(source);
}

TEST_F(Scheduling, AThrowingProcessConcludesBadlyAndTheGraphCanRunAgain)
{
    Morvel::setNumThreads(3);
    auto* source = new CountingSource("s.failSource", 6);
    auto* pass = new PassTask("s.failPass", false);
    auto* sink = new RecordingSink("s.failSink");
    connectChain({source, pass, sink});
    pass->m_hook = [](std::int64_t n) {
        if (n == 2)
            throw std::string("bad");
    };
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_TRUE(m_conclusions.failed());
    EXPECT_EQ(m_conclusions.code(), 1);
    const std::string report = m_conclusions.report();
    EXPECT_NE(report.find("[s.failPass]::process: bad\n"), std::string::npos) << report;
    EXPECT_EQ(report.back(), '\n');

    // A failed step neither hangs the task's later stages nor leaves the source unable to produce.
    // The callback runs before the graph is marked stopped.
    Morvel::wait(source);
    pass->m_hook = nullptr;
    source->m_limit = source->m_produced + 3;
    const std::size_t before = sink->steps().size();
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(2));
    EXPECT_FALSE(m_conclusions.failed());
    EXPECT_GE(sink->steps().size(), before + 3);
    Morvel::destroy(source);
}

std::mutex g_reportsMutex;
std::vector<std::pair<bool, std::string>> g_reports;
void twoArgumentCallback(bool failed, const std::string& report)
{
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    g_reports.emplace_back(failed, report);
}

class Reporter : public Morvel::Task {
public:
    explicit Reporter(const std::string& name) : Morvel::Task(name, "Reporter", false) { addInputPin("in", "pin", ""); }
    void commence() override {}
    void conclude() override {}
    bool process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output&) override
    {
        reportError(true, "T", 7);
        Morvel::endMediaUsage(medias[0]);
        return false;
    }
};

TEST_F(Scheduling, ReportErrorReachesTheTwoArgumentCallback)
{
    auto* source = new CountingSource("s.reportSource", -1);
    auto* reporter = new Reporter("s.reporter");
    Morvel::connect(source, "out", "pin", "pin", "in", reporter);
    Morvel::start(source, twoArgumentCallback, "");
    waitUntil([] {
        std::lock_guard<std::mutex> lock(g_reportsMutex);
        return g_reports.size() >= 2;
    });
    Morvel::stop(source);
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    ASSERT_GE(g_reports.size(), 2u);
    // The task's own report, then the graph's conclusion: process returned false.
    EXPECT_EQ(g_reports[0], std::make_pair(true, std::string("Error: T")));
    EXPECT_EQ(g_reports.back(), std::make_pair(false, std::string()));
    Morvel::destroy(source);
}

class CommenceProbe : public PassTask {
public:
    CommenceProbe(const std::string& name, CountingSource* source) : PassTask(name, false), m_source(source) {}
    void commence() override
    {
        Crell::Thread::sleep(5);
        m_producedAtCommence = m_source->m_produced;
    }
    CountingSource* m_source;
    long m_producedAtCommence = -1;
};

TEST_F(Scheduling, AProductionAskedForDuringCommenceWaitsForEveryCommence)
{
    Morvel::setNumThreads(2);
    auto* source = new CountingSource("s.early", 2);
    auto* probe = new CommenceProbe("s.probe", source);
    auto* sink = new RecordingSink("s.earlySink");
    connectChain({source, probe, sink});
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_EQ(probe->m_producedAtCommence, 0);
    Morvel::destroy(source);
}

TEST_F(Scheduling, StopConcludesAtOnceWithoutJobsAndTwiceAskedGivesOneMore)
{
    Morvel::setNumThreads(2);
    auto* source = new IdleSource("s.idle");
    auto* sink = new RecordingSink("s.idleSink");
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    Morvel::stop(source);
    startGraph(source);
    Morvel::stop(source);
    EXPECT_EQ(m_conclusions.count(), 1);
    EXPECT_FALSE(m_conclusions.failed());
    EXPECT_EQ(source->getGraphState(), "stopped");

    source->m_askTwice = true;
    startGraph(source);
    source->scheduleNextProduction();
    // Two productions, then nothing is left: wait for the sink to have both.
    waitUntil([&] { return sink->steps().size() >= 2; });
    Morvel::stop(source);
    EXPECT_EQ(source->m_produced.load(), 2);
    EXPECT_EQ(sink->steps().size(), 2u);
    Morvel::destroy(source);
}

TEST_F(Scheduling, SetNumThreadsStopsRebuildsAndRestartsRunningGraphs)
{
    auto* source = new CountingSource("s.forever", -1);
    auto* sink = new RecordingSink("s.foreverSink");
    sink->m_hook = [] { Crell::Thread::microSleep(200); };
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    startGraph(source);
    Morvel::setNumThreads(3);
    EXPECT_EQ(m_conclusions.count(), 1);
    EXPECT_EQ(source->getGraphState(), "running");
    EXPECT_EQ(Morvel::getNumThreads(), 3u);
    const std::size_t seen = sink->steps().size();
    waitUntil([&] { return sink->steps().size() >= seen + 3; });
    EXPECT_GE(sink->steps().size(), seen + 3);
    Morvel::destroy(source);
    EXPECT_EQ(m_conclusions.count(), 2);
}

TEST_F(Scheduling, ATimedOutStopTryWaitDoesNotRefuseTheNextStart)
{
    Morvel::setNumThreads(2);
    Gate gate;
    auto* source = new CountingSource("s.gated", 1);
    auto* sink = new RecordingSink("s.gatedSink");
    sink->m_hook = [&gate] { gate.pass(); };
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    startGraph(source);
    ASSERT_TRUE(gate.waitForWaiter());
    EXPECT_FALSE(Morvel::stopTryWait(source, 5));
    gate.open();
    ASSERT_TRUE(m_conclusions.waitFor(1));
    Morvel::wait(source);
    source->m_limit = 2;
    EXPECT_NO_THROW(startGraph(source));
    ASSERT_TRUE(m_conclusions.waitFor(2));
    EXPECT_TRUE(Morvel::stopTryWait(source, 5));
    Morvel::destroy(source);
}

// A step that fails after its push, so that no slot keeps the pushed media: the push's usage is
// ended before the graph concludes. Whoever the conclusion wakes (here the callback itself, on the
// worker) finds no media left; before, the worker still held it for a moment, and a test that
// checked for leaks as soon as the graph had stopped saw one now and then.
TEST_F(Scheduling, APushOfAFailingStepIsReleasedBeforeTheGraphConcludes)
{
    class PushThenThrow : public CountingSource {
    public:
        PushThenThrow() : CountingSource("s.pushThenThrow", -1) {}
        bool produce(Morvel::Output& output) override
        {
            NumberMedia* media = new NumberMedia(0);
            output.push("out", "pin", media);
            Morvel::endMediaUsage(media);
            throw std::string("after the push");
        }
    };
    struct AtConclusion {
        static void callback(void* self, bool failed, const std::string& report, int code)
        {
            AtConclusion* me = static_cast<AtConclusion*>(self);
            me->leaks = Morvel::mediaUsage2string();
            me->conclusions.record(failed, report, code);
        }
        std::string leaks = "not concluded";
        Conclusions conclusions;
    } seen;
    Morvel::setNumThreads(2);
    auto* source = new PushThenThrow;
    auto* sink = new RecordingSink("s.pushThenThrowSink");
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    Morvel::start(source, AtConclusion::callback, &seen, "");
    ASSERT_TRUE(seen.conclusions.waitFor(1));
    EXPECT_TRUE(seen.conclusions.failed());
    EXPECT_NE(seen.conclusions.report().find("after the push"), std::string::npos);
    EXPECT_EQ(seen.leaks, "");
    EXPECT_TRUE(sink->steps().empty());
    Morvel::destroy(source);
}

TEST_F(Scheduling, DestroyWithWorkInFlightReleasesEveryMedia)
{
    Morvel::setNumThreads(4);
    auto* source = new CountingSource("s.flight", -1);
    auto* pass = new PassTask("s.flightPass", true);
    auto* sink = new RecordingSink("s.flightSink");
    pass->m_hook = [](std::int64_t n) { Crell::Thread::microSleep(static_cast<unsigned long>(n % 3) * 100); };
    connectChain({source, pass, sink});
    startGraph(source);
    ASSERT_TRUE(waitUntil([&] { return sink->steps().size() >= 50; }));
    Morvel::destroy(source);
    EXPECT_EQ(m_conclusions.count(), 1);
    EXPECT_FALSE(m_conclusions.failed());
    // The fixture checks that no media is left.
}

// The scheduler owns its workers: destroying it ends and waits for every one, so none is left
// running on its freed context (which the address sanitizer would report) and none still holds
// its name, which the workers of the next scheduler take again.
TEST(SchedulerWorkers, DestroyingTheSchedulerEndsAndJoinsEveryWorker)
{
    Crell::Mutex mutex("SchedulerWorkers::mutex");
    for (int round = 0; round < 3; ++round) {
        auto scheduler = std::make_unique<Scheduler>(mutex);
        EXPECT_EQ(scheduler->getNumThreads(), 1u);
        scheduler->setNumThreads(4);
        EXPECT_EQ(scheduler->getNumThreads(), 4u);
        scheduler.reset();
        EXPECT_FALSE(mutex.isHeldByCurrentThread());
    }
}

#if TELVANE_THREAD_CHECKS
// The functions documented "framework mutex held" check it: a job added without it aborts.
TEST(SchedulerWorkersDeathTest, AJobAddedWithoutTheFrameworkMutexAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Crell::Mutex mutex("SchedulerWorkers::mutex");
            Scheduler scheduler(mutex);
            scheduler.addJob(Job::command(Job::EndWorker));
        },
        "Lock check failed: .*Scheduler::addJob.* without holding m_mutex");
}
#endif

} // namespace
