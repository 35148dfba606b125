// The "Timer" thread of the timer source, and the timer service on top of it with the core's
// shutdown gate: real threads, every wait bounded and on a condition, never on a sleep.
#include "transport/src/timer/timerSource.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/core/coreShutdown.h"
#include "transport/src/timer/timerService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
// An upper limit, not an expected duration: a wait returns as soon as its condition holds, so only
// a wait that fails lasts the full 20 seconds.
constexpr auto kBound = 20s;

// The arguments of one sink call, kept so that the test thread can check them after the callback
// has returned.
struct Call {
    int64_t requestTime;
    int64_t deadline;
    int64_t now;
};

// Guards the call list and the counters that the callbacks change. The callbacks are plain
// functions without a user argument, so what they record has to live at namespace scope and be
// reset for each test.
std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<Call> g_sinkCalls;
int g_cancelCalls;
// Starts at -1, which is neither of the results 0 and 1 seen from set_sink, so a 1 found here was
// written by the sink.
int g_selfStopResult = -1;
bool g_stopFromSink;

void sink(int64_t requestTime, int64_t deadline, int64_t now)
{
    // Runs before the lock is taken and the call is recorded. A test that sees an entry in
    // g_sinkCalls under the mutex therefore also sees the result of the attempted stop.
    if (g_stopFromSink) {
        g_selfStopResult = timer_source_set_sink(nullptr);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sinkCalls.push_back({requestTime, deadline, now});
    g_changed.notify_all();
}

void cancel(int64_t)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_cancelCalls;
    g_changed.notify_all();
}

// The predicate is evaluated with g_mutex held, so it may read the shared state but must not lock
// the mutex itself. The lock is gone on return, and tests take it again before they look at the
// details.
template <typename Predicate> bool waitFor(Predicate predicate)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, kBound, predicate);
}

class TimerSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreServicesEnsureInstalled();
        // The records outlive the fixture object, so they are cleared here, while no sink is
        // installed yet.
        g_sinkCalls.clear();
        g_cancelCalls = 0;
        g_stopFromSink = false;
        ASSERT_EQ(init_timer_source_api_provider(&m_source), 0);
    }
    void TearDown() override
    {
        // The sink goes before the provider, so that the thread is stopped before what it works on
        // is torn down.
        m_source.set_sink(nullptr);
        uninit_timer_source_api_provider(&m_source);
    }
    timer_source_api_t m_source{};
};

TEST_F(TimerSourceTest, zeroDelayCallsTheSinkWithItsDeadlinePassed)
{
    ASSERT_EQ(m_source.set_sink(sink), 0);
    // The test chooses the request time itself, which makes the deadline exact: with a delay of 0
    // it equals now. Only the time at which the sink runs is open, hence the >= below.
    int64_t now = m_source.get_time();
    m_source.request_next(now, 0);
    ASSERT_TRUE(waitFor([] { return !g_sinkCalls.empty(); }));
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_EQ(g_sinkCalls[0].requestTime, now);
    EXPECT_EQ(g_sinkCalls[0].deadline, now);
    EXPECT_GE(g_sinkCalls[0].now, now);
}

TEST_F(TimerSourceTest, laterRequestReplacesTheEarlierOne)
{
    ASSERT_EQ(m_source.set_sink(sink), 0);
    int64_t now = m_source.get_time();
    // The cast keeps the product 3600000000000 from overflowing int. The second delay is 3.6
    // million times shorter, so a call with deadline now + 1000000 can only stem from the second
    // request.
    m_source.request_next(now, int64_t(3600) * 1000000000);
    m_source.request_next(now, 1000000);
    ASSERT_TRUE(waitFor([] { return !g_sinkCalls.empty(); }));
    std::lock_guard<std::mutex> lock(g_mutex);
    // Exactly one entry: the replaced request is forgotten, not queued behind the new one.
    ASSERT_EQ(g_sinkCalls.size(), 1u);
    EXPECT_EQ(g_sinkCalls[0].deadline, now + 1000000);
}

// A later deadline replacing an earlier one wakes nobody, yet the sink runs at the later one only.
TEST_F(TimerSourceTest, laterDeadlineReplacingAnEarlierOneIsServedAtTheLaterOne)
{
    ASSERT_EQ(m_source.set_sink(sink), 0);
    int64_t now = m_source.get_time();
    m_source.request_next(now, 20000000);
    m_source.request_next(now, 120000000);
    ASSERT_TRUE(waitFor([] { return !g_sinkCalls.empty(); }));
    std::lock_guard<std::mutex> lock(g_mutex);
    ASSERT_EQ(g_sinkCalls.size(), 1u);
    EXPECT_EQ(g_sinkCalls[0].deadline, now + 120000000);
    // If the thread wakes at the old deadline, now + 20000000, it has to go back to waiting; a
    // call made then would fail this check.
    EXPECT_GE(g_sinkCalls[0].now, now + 120000000);
}

TEST_F(TimerSourceTest, requestWithoutASinkIsIgnored)
{
    // Without a sink the request is accepted with 0 and dropped, unlike on a source that is not
    // set up, which answers 1. Its delay of 0 means that a request kept by mistake would fire as
    // soon as the sink is installed.
    EXPECT_EQ(m_source.request_next(m_source.get_time(), 0), 0);
    ASSERT_EQ(m_source.set_sink(sink), 0);
    m_source.set_cancel(cancel);
    // The wake-up of the cancel shows the thread has looked at the state since the request.
    m_source.request_cancel();
    ASSERT_TRUE(waitFor([] { return g_cancelCalls == 1; }));
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_TRUE(g_sinkCalls.empty());
}

TEST_F(TimerSourceTest, clearingTheSinkWhileAWaitIsPendingJoinsWithoutCallingIt)
{
    ASSERT_EQ(m_source.set_sink(sink), 0);
    m_source.request_next(m_source.get_time(), int64_t(3600) * 1000000000);
    // The pending deadline lies far in the future, so this returns promptly only if clearing the
    // sink wakes the waiting thread.
    EXPECT_EQ(m_source.set_sink(nullptr), 0);
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_TRUE(g_sinkCalls.empty());
}

TEST_F(TimerSourceTest, theThreadCannotStopItself)
{
    // Set before the sink is installed, because the sink reads it without the mutex.
    g_stopFromSink = true;
    ASSERT_EQ(m_source.set_sink(sink), 0);
    m_source.request_next(m_source.get_time(), 0);
    ASSERT_TRUE(waitFor([] { return !g_sinkCalls.empty(); }));
    // A thread cannot join itself, so the call from inside the sink is refused with 1. TearDown
    // then stops the thread from outside.
    EXPECT_EQ(g_selfStopResult, 1);
}

TEST_F(TimerSourceTest, aSourceThatIsNotSetUpRefusesEveryCallWithoutStartingTheThread)
{
    // Undoes what SetUp did. The refused calls below use the functions by name, not the table that
    // was just given up.
    uninit_timer_source_api_provider(&m_source);
    EXPECT_EQ(timer_source_set_sink(sink), 1);
    EXPECT_EQ(timer_source_set_cancel(cancel), 1);
    EXPECT_EQ(timer_source_request_next(timer_source_get_time(), 0), 1);
    EXPECT_EQ(timer_source_request_cancel(), 1);
    // Setting up again shows that the refused calls left nothing behind, and gives TearDown a
    // provider to take down.
    ASSERT_EQ(init_timer_source_api_provider(&m_source), 0);
    ASSERT_EQ(m_source.set_sink(sink), 0);
    m_source.request_next(m_source.get_time(), 0);
    ASSERT_TRUE(waitFor([] { return !g_sinkCalls.empty(); }));
}

// The timer service on the real "Timer" thread.
class TimerThreadTest : public TimerSourceTest {
protected:
    void SetUp() override
    {
        // The source comes first because the timer service runs on it; TearDown goes the opposite
        // way.
        TimerSourceTest::SetUp();
        ASSERT_EQ(init_timer_api_provider(&m_api), 0);
        timerGroupDescriptor_t plain = {0, 0, nullptr, nullptr};
        m_group = m_api.addTimerGroup(TIMER_UNIT_MILLISECONDS, nullptr, plain);
    }
    void TearDown() override
    {
        // A test that shuts the service down itself sets m_uninitDone, so that it is not done
        // twice.
        if (!m_uninitDone) {
            uninit_timer_api_provider(&m_api);
        }
        // The gate is destroyed only after the service is down, since the timer thread may use it
        // until then.
        if (shutdownLock != nullptr) {
            boostrapped_osif.core_lock_cleanup(shutdownLock);
            shutdownLock = nullptr;
        }
        // The flag belongs to the whole process; left at 1 it would make the next test start in
        // the middle of a shut-down.
        __atomic_store_n(&shutdownOccurred, 0, __ATOMIC_RELEASE);
        TimerSourceTest::TearDown();
    }
    timer_api_t m_api{};
    group_t* m_group = nullptr;
    bool m_uninitDone = false;
};

int g_alarms;
void countAlarm(group_t*, void*, group_timer_t*, void*)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_alarms;
    g_changed.notify_all();
}

TEST_F(TimerThreadTest, periodicTimerRunsOnTheTimerThread)
{
    g_alarms = 0;
    group_timer_t* t = m_api.addTimer(m_group, "tick", countAlarm, 1);
    m_api.armTimer(t, 1, nullptr);
    // The timer is armed once, so a count of three shows that it repeats without being armed
    // again.
    ASSERT_TRUE(waitFor([] { return g_alarms >= 3; }));
    m_api.removeTimer(t);
}

TEST_F(TimerThreadTest, dueTimerDuringCoreShutdownDoesNotHoldUpTheJoin)
{
    g_alarms = 0;
    ASSERT_EQ(boostrapped_osif.core_lock_create("core shutdown lock", 0, 0, &shutdownLock), 0);
    // As the core does: take the gate, then tear the providers down while holding it.
    boostrapped_osif.core_lock_lock(shutdownLock, 0);
    // Due at once, while this thread holds the gate that the timer thread has to pass before the
    // alarm may run.
    m_api.armTimer(m_api.addTimer(m_group, "due", countAlarm, 0), 0, nullptr);
    std::promise<void> joined;
    std::thread shutdown([&] {
        // Raised before the join begins. Otherwise the timer thread could wait for the gate, the
        // shut-down for the timer thread, and this test, which holds the gate, for the shut-down.
        __atomic_store_n(&shutdownOccurred, 1, __ATOMIC_RELEASE);
        uninit_timer_api_provider(&m_api);
        joined.set_value();
    });
    EXPECT_EQ(joined.get_future().wait_for(kBound), std::future_status::ready);
    shutdown.join();
    m_uninitDone = true;
    // Released only after the join, so the shut-down cannot have ended thanks to a free gate. The
    // count below needs no mutex, as the timer thread is gone.
    boostrapped_osif.core_lock_unlock(shutdownLock);
    EXPECT_EQ(g_alarms, 0);
}

std::promise<void>* g_entered;
std::shared_future<void>* g_proceed;
timer_api_t* g_threadApi;
// Parks the timer thread inside an alarm until the test lets it go. A promise can be set only
// once, so a second run of this alarm would throw; removing the timer prevents that. The three
// pointers lead to objects of the test, which joins the shut-down before they end.
void blockingAlarm(group_t* group, void*, group_timer_t* timer, void*)
{
    g_entered->set_value();
    g_proceed->wait();
    // Once the shut-down has begun the alarm may still use the service on its own timer.
    g_threadApi->removeTimer(timer);
    g_threadApi->removeTimerGroup(group);
}

TEST_F(TimerThreadTest, shutdownWaitsForARunningAlarmThatCancelsItsOwnTimer)
{
    ASSERT_EQ(boostrapped_osif.core_lock_create("core shutdown lock", 0, 0, &shutdownLock), 0);
    std::promise<void> entered;
    std::promise<void> proceed;
    std::shared_future<void> proceedFuture = proceed.get_future().share();
    g_entered = &entered;
    g_proceed = &proceedFuture;
    g_threadApi = &m_api;
    m_api.armTimer(m_api.addTimer(m_group, "blocking", blockingAlarm, 1), 0, nullptr);
    // The shut-down may start only once the alarm is known to be running, or it might find no
    // alarm to wait for.
    ASSERT_EQ(entered.get_future().wait_for(kBound), std::future_status::ready);

    std::promise<void> joined;
    std::thread shutdown([&] {
        uninit_timer_api_provider(&m_api);
        joined.set_value();
    });
    // The shut-down thread may or may not have reached its join by now; the alarm's own calls have
    // to work either way.
    proceed.set_value();
    EXPECT_EQ(joined.get_future().wait_for(kBound), std::future_status::ready);
    shutdown.join();
    m_uninitDone = true;
}

} // namespace
