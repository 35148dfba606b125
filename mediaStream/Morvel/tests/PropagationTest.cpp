// The data path with real tasks: outputs reach the next task in input order, stages complete
// across pins, the queue limit holds producers back without ever holding every worker.
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/Morvel.h"

#include "mediaStream/Morvel/testing/MorvelFixture.h"
#include "mediaStream/Morvel/testing/TestTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace MorvelTesting;

// Runs small graphs of test tasks on the scheduler's workers and compares what the sinks recorded
// with the steps expected of them. A test creates its tasks, connects them and starts the graph
// through one of them. It then waits for the conclusion callback, checks the records and destroys
// the graph, in that order, since the tasks' records cannot be read after the destroy. Hooks set
// on the tasks run on the workers during a step and bring about the delays, failures and waits a
// test needs. A failure inside a step shows up as a failed conclusion with a report, which the
// test thread then examines.
class Propagation : public MorvelFixture {
protected:
    // Passes the address of m_conclusions to the callback, so the graph has to be gone before the
    // fixture is. Several graphs may be started with it: their conclusions are counted together,
    // which is why a test can wait for more than one.
    void startGraph(Morvel::Task* task) { Morvel::start(task, Conclusions::callback, &m_conclusions, ""); }
    Conclusions m_conclusions;
};

// The record expected of a sink with one pin: one inner vector per step, holding one number per
// pin. sequence(3) is {{0}, {1}, {2}}, and sequence(0) is empty.
std::vector<std::vector<std::int64_t>> sequence(std::int64_t n)
{
    std::vector<std::vector<std::int64_t>> steps;
    for (std::int64_t i = 0; i < n; ++i)
        steps.push_back({i});
    return steps;
}

TEST_F(Propagation, AConcurrentTaskHandsItsOutputsOnInInputOrder)
{
    Morvel::setNumThreads(4);
    auto* source = new CountingSource("p.source", 200);
    // True makes the task concurrent, so its steps may overlap. The hook below sleeps 450, 300,
    // 150 and 0 microseconds for items 0 to 3, so with four workers item 3 can be finished while
    // item 0 still sleeps.
    auto* pass = new PassTask("p.pass", true);
    auto* sink = new RecordingSink("p.sink");
    // Later items often finish first.
    pass->m_hook = [](std::int64_t n) { Crell::Thread::microSleep(static_cast<unsigned long>((3 - n % 4) * 150)); };
    connectChain({source, pass, sink});
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_FALSE(m_conclusions.failed()) << m_conclusions.report();
    // Compares values and positions together, so a lost, doubled or overtaking item fails here.
    EXPECT_EQ(sink->steps(), sequence(200));
    Morvel::destroy(source);
}

// Non-concurrent tasks on more workers than they can use: jobs for later stages are taken while
// the first is still being processed. The order holds, every step is counted in the statistics,
// and a step that fails with such jobs waiting still concludes the graph, with every media
// released once it has (also when a concurrent task before the sink has later stages in flight).
TEST_F(Propagation, NonConcurrentTasksOnManyWorkersKeepTheOrderAndConcludeAfterAFailure)
{
    struct Case {
        const char* name;
        std::int64_t failAt; // -1: no failure
        bool concurrentPass;
    };
    const Case cases[] = {
        {"in order", -1, false},
        {"a failure with later stages queued", 150, false},
        {"a failure in a concurrent task with later stages in flight", 150, true},
    };
    constexpr long kItems = 400;
    Morvel::setNumThreads(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case: the count of conclusions only grows, so with the fixture's object
        // the second case's waitFor(1) would be satisfied by the first case's conclusion.
        Conclusions conclusions;
        auto* source = new CountingSource("p.many.source", kItems);
        auto* pass = new PassTask("p.many.pass", c.concurrentPass);
        auto* sink = new RecordingSink("p.many.sink");
        // Capturing the case by reference is sound because the graph is destroyed before the loop
        // moves on, and the table outlives the loop.
        pass->m_hook = [&c](std::int64_t n) {
            // Holding up one item in seven lets the stages after it pile up in the meantime. The
            // other items pass without delay.
            if (n % 7 == 0)
                Crell::Thread::microSleep(200);
            // Items count from 0, so a failAt of -1 never matches.
            if (n == c.failAt)
                throw std::string("no more");
        };
        connectChain({source, pass, sink});
        Morvel::start(source, Conclusions::callback, &conclusions, "");
        ASSERT_TRUE(conclusions.waitFor(1));
        const auto steps = sink->steps();
        if (c.failAt < 0) {
            EXPECT_FALSE(conclusions.failed()) << conclusions.report();
            EXPECT_EQ(steps, sequence(kItems));
            EXPECT_EQ(pass->getTaskStats().getNum(), static_cast<std::uint32_t>(kItems));
            EXPECT_EQ(sink->getInputGroupStats("in").getNum(), static_cast<std::uint32_t>(kItems));
        } else {
            EXPECT_TRUE(conclusions.failed());
            EXPECT_NE(conclusions.report().find("no more"), std::string::npos);
            // A non-concurrent task handles item 150 only after 0 to 149, so the sink can have at
            // most those 150 steps. It may have fewer, as the failure can conclude the graph while
            // stages still wait for the sink. With a concurrent pass nothing is asserted about the
            // sink's steps.
            if (!c.concurrentPass) {
                // The expected list takes its length from the record itself: any length will do,
                // but the items must start at 0 and have no gap.
                EXPECT_EQ(steps, sequence(static_cast<std::int64_t>(steps.size())));
                EXPECT_LE(steps.size(), static_cast<std::size_t>(c.failAt));
            }
        }
        Morvel::destroy(source);
        // Asked inside the loop, after the destroy, so that a media left over is reported under
        // the case that left it.
        EXPECT_EQ(Morvel::mediaUsage2string(), "");
    }
}

// Step times are microseconds: every step of a task that sleeps a few milliseconds lasts at least
// as long as the task itself saw it last and no longer than the whole run, and the time from each
// step's oldest input to its end (the input group's statistics) is never shorter than the step.
TEST_F(Propagation, StepStatisticsAreMicrosecondsBetweenTheStepsBounds)
{
    constexpr int kItems = 5;
    constexpr auto kSleep = std::chrono::milliseconds(3);
    Morvel::setNumThreads(2);
    auto* source = new CountingSource("p.timed.source", kItems);
    auto* pass = new PassTask("p.timed.pass", false);
    auto* sink = new RecordingSink("p.timed.sink");
    std::mutex mutex;
    // Larger than any time that can be measured here, so the first step's time replaces it.
    double shortestSeen = 1e300;
    pass->m_hook = [&](std::int64_t) {
        // The time is taken inside the hook, hence inside the step, so the step as the scheduler
        // measures it should not be shorter. Comparing with this measured time is stricter than
        // comparing with kSleep, because sleep_for may sleep longer than asked.
        const auto begin = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kSleep);
        const double seen = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
        std::lock_guard<std::mutex> lock(mutex);
        shortestSeen = std::min(shortestSeen, seen);
    };
    connectChain({source, pass, sink});
    // Read before the start, and read again after the conclusion, so the interval encloses every
    // step and serves as the upper bound for them all.
    const auto runBegin = std::chrono::steady_clock::now();
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    const double run = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - runBegin).count();
    const Statistics::OneD& steps = pass->getTaskStats();
    // Checked before the bounds, which would say nothing about the steps if some had not been
    // counted.
    ASSERT_EQ(steps.getNum(), static_cast<std::uint32_t>(kItems));
    // Allowances of a few microseconds for rounding and the tick clock's measured rate.
    EXPECT_GE(steps.getMin(), shortestSeen - 2.0);
    EXPECT_LE(steps.getMax(), run);
    const Statistics::OneD& sinceOrigin = pass->getInputGroupStats("in");
    ASSERT_EQ(sinceOrigin.getNum(), static_cast<std::uint32_t>(kItems));
    // Comparing the two minima is enough: if each step's time since its oldest input is at least
    // its own length, the smallest of the first is at least the smallest of the second. Steps of
    // 3100 and 3400 microseconds that waited 200 and 0 give 3300 and 3400, and 3300 is not below
    // 3100.
    EXPECT_GE(sinceOrigin.getMin(), steps.getMin() - 5.0);
    EXPECT_LE(sinceOrigin.getMax(), run + 5.0);
    Morvel::destroy(source);
}

// A worker may leave the jobs its step queued for itself rather than post them, while other
// workers are awake: such a job still reaches another worker when the one that left it is held in
// its next step, here a step that waits until the job it left has run elsewhere (a fan-out whose
// first consumer waits for the second), whether the other workers were spinning or asleep then.
TEST_F(Propagation, AJobLeftByAWorkerRunsElsewhereWhileThatWorkerWaitsForIt)
{
    struct Case {
        const char* name;
        unsigned long workers;
        // A pause before each production, so that idle workers are asleep when it comes.
        unsigned long pauseMicros;
    };
    const Case cases[] = {
        {"two workers, back to back", 2, 0},
        {"two workers, idle ones asleep", 2, 2000},
        {"three workers, back to back", 3, 0},
    };
    constexpr long kItems = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Morvel::setNumThreads(c.workers);
        Conclusions conclusions;
        auto* source = new CountingSource("p.left.source", kItems);
        auto* first = new RecordingSink("p.left.first");
        auto* second = new RecordingSink("p.left.second");
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t secondDone = 0;
        int timedOut = 0;
        source->m_beforeProduce = [&c](long) { Crell::Thread::microSleep(c.pauseMicros); };
        // Counts and notifies under the mutex that the wait in first's hook uses, so the change
        // cannot slip in between that wait's test and its sleep.
        second->m_hook = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++secondDone;
            changed.notify_all();
        };
        // Holds its worker until second has run as many steps as first has recorded by now: with 5
        // recorded, it waits for secondDone to reach 5. The wait gives up the mutex while it
        // sleeps, which lets second's hook in, and it returns at once if second is already that
        // far.
        first->m_hook = [&] {
            const std::size_t mine = first->steps().size();
            std::unique_lock<std::mutex> lock(mutex);
            // The limit turns a job that never reaches another worker into a counted timeout
            // instead of a hang. It is shorter than the 60 seconds the test waits for the
            // conclusion, so a single timeout still lets the graph conclude and be reported below.
            if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return secondDone >= mine; }))
                ++timedOut;
        };
        // Both sinks hang on the same output pin, so one push gives each of them a step.
        Morvel::connect(source, "out", "pin", "pin", "in", first);
        Morvel::connect(source, "out", "pin", "pin", "in", second);
        Morvel::start(source, Conclusions::callback, &conclusions, "");
        ASSERT_TRUE(conclusions.waitFor(1, std::chrono::seconds(60)));
        EXPECT_FALSE(conclusions.failed()) << conclusions.report();
        // This is the real check. A job that ran only after the wait had given up would still
        // leave both records in order, so the comparisons below would not notice it.
        EXPECT_EQ(timedOut, 0);
        EXPECT_EQ(first->steps(), sequence(kItems));
        EXPECT_EQ(second->steps(), sequence(kItems));
        Morvel::destroy(source);
        EXPECT_EQ(Morvel::mediaUsage2string(), "");
    }
}

TEST_F(Propagation, AStageWithTwoPinsWaitsForBothAndFanOutFeedsEveryConsumer)
{
    Morvel::setNumThreads(3);
    auto* left = new CountingSource("p.left", 30);
    auto* right = new CountingSource("p.right", 30);
    // Two pins in one group: a step needs a media on both, and its record holds the number from
    // each, so step i should be {i, i}.
    auto* pair = new RecordingSink("p.pair", {"a", "b"});
    auto* copy = new RecordingSink("p.copy");
    // Delays the odd items of this source by 300 microseconds, so that the two pins do not fill in
    // step with each other.
    right->m_beforeProduce = [](long n) { Crell::Thread::microSleep(static_cast<unsigned long>(n % 2) * 300); };
    Morvel::connect(left, "out", "pin", "a", "in", pair);
    Morvel::connect(right, "out", "pin", "b", "in", pair);
    Morvel::connect(left, "out", "pin", "pin", "in", copy);
    // Starting either source starts both, as they belong to one graph through the pair sink.
    startGraph(left);
    // Each source ends the graph once it produced its last item; wait until both have.
    ASSERT_TRUE(m_conclusions.waitFor(1));
    // The records are read several times below, and the expected lists are built from their
    // lengths, so no step may be added between those reads.
    Morvel::stop(left);
    std::vector<std::vector<std::int64_t>> pairs;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(pair->steps().size()); ++i)
        pairs.push_back({i, i});
    EXPECT_EQ(pair->steps(), pairs);
    // The graph can conclude before all 30 items are through, so the length is left open and only
    // order and completeness up to that point are checked.
    EXPECT_EQ(copy->steps(), sequence(static_cast<std::int64_t>(copy->steps().size())));
    // An empty record would pass the comparison above, so it is ruled out here.
    EXPECT_GT(copy->steps().size(), 0u);
    Morvel::destroy(left);
}

TEST_F(Propagation, WithQueueLimitZeroAProducerWaitsForTheStageBefore)
{
    Morvel::setNumThreads(2);
    Morvel::setInputPinQueueMax(0);
    auto* source = new CountingSource("p.limited", 6);
    auto* sink = new RecordingSink("p.slow");
    std::mutex mutex;
    // Entry k is the number of sink steps finished when production k began.
    std::vector<std::size_t> processedAtProduction;
    std::size_t processed = 0;
    source->m_beforeProduce = [&](long) {
        std::lock_guard<std::mutex> lock(mutex);
        processedAtProduction.push_back(processed);
    };
    // Sleeps before it counts, so a producer that was not held back would run ahead and note a
    // count that is too low.
    sink->m_hook = [&] {
        Crell::Thread::sleep(10);
        std::lock_guard<std::mutex> lock(mutex);
        ++processed;
    };
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_EQ(sink->steps(), sequence(6));
    std::lock_guard<std::mutex> lock(mutex);
    // Has to hold before the loop below indexes the productions. For k = 2 to 5 the loop asks for
    // at least 1 to 4 finished steps. It starts at 2 because k = 1 would ask for 0, which is
    // always true, and k = 0 would wrap around in the unsigned subtraction.
    ASSERT_EQ(processedAtProduction.size(), 6u);
    // Production k + 1 starts after production k's push, which waited for stage k - 1.
    for (std::size_t k = 2; k < processedAtProduction.size(); ++k)
        EXPECT_GE(processedAtProduction[k], k - 1) << "production " << k;
    // The limit belongs to the framework and not to this graph, so it is raised again for the
    // tests that follow.
    Morvel::setInputPinQueueMax(0xFFFFFFFFu);
    Morvel::destroy(source);
}

struct DeadlockCase {
    const char* name;
    unsigned long workers;
    int pipelines;
};

class QueueLimitWithoutDeadlock : public Propagation, public testing::WithParamInterface<DeadlockCase> {};

// With limit 0 a producer is held in its push until the stage before has been processed. The cases
// have at least as many graphs as workers, so every worker could be producing at once. If all were
// held there, nobody would be left to run the sinks' steps that release them. With one worker,
// that same worker has to get the sink's work done.
TEST_P(QueueLimitWithoutDeadlock, NoWorkerPoolIsHeldWhole)
{
    const DeadlockCase& c = GetParam();
    Morvel::setNumThreads(c.workers);
    Morvel::setInputPinQueueMax(0);
    std::vector<CountingSource*> sources;
    std::vector<RecordingSink*> sinks;
    for (int i = 0; i < c.pipelines; ++i) {
        sources.push_back(new CountingSource("p.dl.source" + std::to_string(i), 8));
        sinks.push_back(new RecordingSink("p.dl.sink" + std::to_string(i)));
        // Makes the sinks slower than the sources, so that the producers do run into the limit.
        sinks.back()->m_hook = [] { Crell::Thread::sleep(2); };
        Morvel::connect(sources.back(), "out", "pin", "pin", "in", sinks.back());
    }
    for (auto* source : sources)
        startGraph(source);
    // All graphs report to the same object, so one conclusion is awaited per pipeline. If some are
    // missing, the dumps of the scheduler and its threads show where the workers are.
    ASSERT_TRUE(m_conclusions.waitFor(c.pipelines)) << Morvel::scheduler2string() << Morvel::threads2string();
    for (auto* sink : sinks)
        EXPECT_EQ(sink->steps(), sequence(8));
    for (auto* source : sources)
        Morvel::destroy(source);
    Morvel::setInputPinQueueMax(0xFFFFFFFFu);
}

// The last argument turns a case's name into the test's suffix, so names must be unique within the
// suite and made of letters and digits only. The same goes for the other suites below.
INSTANTIATE_TEST_SUITE_P(Propagation, QueueLimitWithoutDeadlock,
                         testing::Values(DeadlockCase{"oneWorker", 1, 1}, DeadlockCase{"twoWorkersTwoGraphs", 2, 2},
                                         DeadlockCase{"threeWorkersFourGraphs", 3, 4}),
                         [](const testing::TestParamInfo<DeadlockCase>& info) { return info.param.name; });

TEST_F(Propagation, PushingTheWrongTypeFailsTheStepAndItsGraph)
{
    auto* source = new CountingSource("p.typed", 3, "Image_Raw");
    // Both pins are declared Image_Raw, so connecting them succeeds, and the mismatch appears only
    // when the media is pushed.
    source->m_pushType = "Video";
    auto* sink = new RecordingSink("p.typedSink", {"pin"}, "Image_Raw");
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_TRUE(m_conclusions.failed());
    EXPECT_NE(m_conclusions.report().find("[p.typed]::produce: Morvel::Task::push: [p.typed] [out] [pin] ->: Attempted "
                                          "to push a Media of type Video, but the output pin is specified for type "
                                          "Image_Raw."),
              std::string::npos)
        << m_conclusions.report();
    EXPECT_TRUE(sink->steps().empty());
    Morvel::destroy(source);
}

TEST_F(Propagation, AWronglyTypedPushAfterFittingOnesOnTheSamePinFailsItsStep)
{
    auto* source = new CountingSource("p.retyped", 10, "Image_Raw");
    // Set on the worker, just before the step that pushes it.
    source->m_beforeProduce = [source](long produced) {
        if (produced == 3)
            source->m_pushType = "Video";
    };
    auto* sink = new RecordingSink("p.retypedSink", {"pin"}, "Image_Raw");
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_TRUE(m_conclusions.failed());
    EXPECT_NE(m_conclusions.report().find("Attempted to push a Media of type Video, but the output pin is specified "
                                          "for type Image_Raw."),
              std::string::npos)
        << m_conclusions.report();
    // Items 0, 1 and 2 went out with the right type. The fourth production failed in its push, so
    // it is not counted.
    EXPECT_EQ(source->m_produced.load(), 3);
    // At most the three fitting items arrive, and fewer if the failure concludes the graph before
    // the sink has taken them all.
    EXPECT_LE(sink->steps().size(), 3u);
    Morvel::destroy(source);
}

// Pushes its numbered medias on two output pins by turns, the even ones on the first.
class TwoPinSource : public Morvel::TaskSource {
public:
    TwoPinSource(const std::string& name, long limit, const std::string& firstGroup, const std::string& firstPin,
                 const std::string& secondGroup, const std::string& secondPin)
        : Morvel::TaskSource(name, "TwoPinSource"),
          m_limit(limit), m_groups{firstGroup, secondGroup}, m_pins{firstPin, secondPin}
    {
        // The two groups may have the same name, in which case the second call adds another pin to
        // the first group.
        addOutputPin(firstGroup, firstPin, "Number");
        addOutputPin(secondGroup, secondPin, "Number");
    }
    void commence() override { scheduleNextProduction(); }
    void conclude() override {}
    // Pushes one media and asks for the next production itself; without that request the source
    // would fall idle. Item 5 has index 5 % 2 = 1 and goes to the second pin.
    bool produce(Morvel::Output& output) override
    {
        auto* media = new NumberMedia(m_produced);
        const std::size_t which = static_cast<std::size_t>(m_produced % 2);
        try {
            output.push(m_groups[which], m_pins[which], media);
        } catch (...) {
            // The source's own usage has to end on this path too, or the media would outlive the
            // graph. The exception then goes on, so that the step fails with its reason.
            Morvel::endMediaUsage(media);
            throw;
        }
        // The source gives up its own usage here, so the media must not be touched afterwards.
        Morvel::endMediaUsage(media);
        // Counted after the push, so the last item is still delivered: with a limit of 8, item 7
        // raises the count to 8, and returning false concludes the graph.
        if (++m_produced >= m_limit)
            return false;
        scheduleNextProduction();
        return true;
    }

private:
    const long m_limit;
    const std::string m_groups[2];
    const std::string m_pins[2];
    long m_produced = 0;
};

// Names of one length that differ in one character, at the edges of the words they are compared in.
struct PinNamesCase {
    const char* name;
    const char* firstGroup;
    const char* firstPin;
    const char* secondGroup;
    const char* secondPin;
};

class PinsByName : public Propagation, public testing::WithParamInterface<PinNamesCase> {};

// The sinks are connected under the same names the source pushes to, and even and odd numbers take
// different pins. A lookup that confuses the two names therefore shows as a number in the wrong
// sink.
TEST_P(PinsByName, EachPushReachesThePinItNames)
{
    const PinNamesCase& c = GetParam();
    auto* source = new TwoPinSource("p.names", 8, c.firstGroup, c.firstPin, c.secondGroup, c.secondPin);
    auto* first = new RecordingSink("p.namesFirst");
    auto* second = new RecordingSink("p.namesSecond");
    Morvel::connect(source, c.firstGroup, c.firstPin, "pin", "in", first);
    Morvel::connect(source, c.secondGroup, c.secondPin, "pin", "in", second);
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_FALSE(m_conclusions.failed()) << m_conclusions.report();
    EXPECT_EQ(first->steps(), (std::vector<std::vector<std::int64_t>>{{0}, {2}, {4}, {6}}));
    EXPECT_EQ(second->steps(), (std::vector<std::vector<std::int64_t>>{{1}, {3}, {5}, {7}}));
    Morvel::destroy(source);
}

// The differing character sits at the end, at the start or in the middle, in names shorter than,
// equal to and longer than eight characters. In the 17-character pair only the character after two
// full runs of eight differs. The last two cases keep the pin name and vary the group.
INSTANTIATE_TEST_SUITE_P(Propagation, PinsByName,
                         testing::Values(PinNamesCase{"oneCharacter", "out", "a", "out", "b"},
                                         PinNamesCase{"threeCharactersLast", "out", "pin", "out", "pio"},
                                         PinNamesCase{"fourCharactersFirst", "out", "xpin", "out", "ypin"},
                                         PinNamesCase{"sevenCharactersLast", "out", "channel", "out", "channex"},
                                         PinNamesCase{"eightCharactersLast", "out", "channels", "out", "channelz"},
                                         PinNamesCase{"nineCharactersMiddle", "out", "chan1el01", "out", "chan2el01"},
                                         PinNamesCase{"seventeenCharactersLast", "out", "abcdefghijklmnopq", "out",
                                                      "abcdefghijklmnopr"},
                                         PinNamesCase{"groupsOfSixCharacters", "left00", "pin", "left01", "pin"},
                                         PinNamesCase{"groupsOfTwentyCharacters", "outputsOfTheTaskNo01", "pin",
                                                      "outputsOfTheTaskNo02", "pin"}),
                         [](const testing::TestParamInfo<PinNamesCase>& info) { return info.param.name; });

// Pushes on the group and pin it is told (a null media if told so) instead of its own out/pin.
class MisPushingSource : public Morvel::TaskSource {
public:
    MisPushingSource(const std::string& name, const std::string& group, const std::string& pin, bool null)
        : Morvel::TaskSource(name, "MisPushingSource"), m_group(group), m_pin(pin), m_null(null)
    {
        // Declares out/pin whatever the arguments say, so the graph can be connected normally and
        // only the push is at fault.
        addOutputPin("out", "pin", "Number");
    }
    void commence() override { scheduleNextProduction(); }
    void conclude() override {}
    bool produce(Morvel::Output& output) override
    {
        if (m_null) {
            output.push(m_group, m_pin, nullptr);
            // Reached only if the push was accepted. As no further production is asked for, the
            // graph would then not conclude by itself, and the test would fail at its wait.
            return true;
        }
        auto* media = new NumberMedia(0);
        try {
            output.push(m_group, m_pin, media);
        } catch (...) {
            // A refused push leaves the source's usage in place, so it is ended before the
            // exception goes on.
            Morvel::endMediaUsage(media);
            throw;
        }
        Morvel::endMediaUsage(media);
        return true;
    }

private:
    const std::string m_group;
    const std::string m_pin;
    const bool m_null;
};

struct RefusedPushCase {
    const char* name;
    const char* group;
    const char* pin;
    bool null;
    // A part of the report that must be present; the report may have more text around it.
    const char* text;
};

class RefusedPushes : public Propagation, public testing::WithParamInterface<RefusedPushCase> {};

TEST_P(RefusedPushes, FailTheStepWithTheirReason)
{
    const RefusedPushCase& c = GetParam();
    auto* source = new MisPushingSource("p.refused", c.group, c.pin, c.null);
    auto* sink = new RecordingSink("p.refusedSink");
    Morvel::connect(source, "out", "pin", "pin", "in", sink);
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_TRUE(m_conclusions.failed());
    EXPECT_NE(m_conclusions.report().find(c.text), std::string::npos) << m_conclusions.report();
    EXPECT_TRUE(sink->steps().empty());
    Morvel::destroy(source);
}

// In the expected texts the exclamation marks enclose the name that was not found: the group in
// one case, the pin of a known group in the other.
INSTANTIATE_TEST_SUITE_P(
    Propagation, RefusedPushes,
    testing::Values(RefusedPushCase{"nullMedia", "out", "pin", true,
                                    "[p.refused]::produce: Morvel::Task: The \"MisPushingSource\" task \"p.refused\" "
                                    "tried to push a null media on output pin \"pin\"."},
                    RefusedPushCase{"unknownGroup", "oot", "pin", false,
                                    "Morvel::Task::push: [p.refused] ![oot]! [pin] ->: Task has no such output group."},
                    RefusedPushCase{"unknownPin", "out", "pim", false,
                                    "Morvel::Task::push: [p.refused] [out] ![pim]! ->: Task's output group has no "
                                    "such output pin."}),
    [](const testing::TestParamInfo<RefusedPushCase>& info) { return info.param.name; });

TEST_F(Propagation, ThreadCoherentSchedulingKeepsTheOrder)
{
    Morvel::setNumThreads(3);
    // Like the queue limit, this setting is not tied to a graph. It is switched on before the
    // start and off again after the conclusion, so that later tests run without it.
    Morvel::setThreadCoherentScheduling(true);
    auto* source = new CountingSource("p.coherent", 50);
    auto* pass = new PassTask("p.coherentPass", false);
    auto* sink = new RecordingSink("p.coherentSink");
    connectChain({source, pass, sink});
    startGraph(source);
    ASSERT_TRUE(m_conclusions.waitFor(1));
    EXPECT_EQ(sink->steps(), sequence(50));
    Morvel::setThreadCoherentScheduling(false);
    Morvel::destroy(source);
}

} // namespace
