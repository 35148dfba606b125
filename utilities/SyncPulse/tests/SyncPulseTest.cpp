/*
 * Checks the pulse thread with real threads and the pulse-age logic with a clock moved by hand.
 * CountingPulse reports each sync() and stop() call through its own mutex and condition, so a test
 * waits for an event and not for a guessed time. A Gate holds a sync() in progress while another
 * thread calls stop(). The waits on these conditions end after 20 s, so a broken build does not
 * hang in them. Log output is captured to check how runs of failures are reported.
 */
#include "utilities/Log/LogStream.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/SyncPulse/SyncPulseThread.h"
#include "utilities/SyncPulse/SyncPulseTime.h"

#include <IceUtil/Exception.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Utilities::SyncPulseThread;
using Utilities::SyncPulseTime;

// A pulse that counts its calls and lets the test decide what each call does.
class CountingPulse : public SyncPulseThread {
public:
    explicit CountingPulse(int periodMs) : SyncPulseThread(periodMs, "test") {}

    // Counts the call and drops m_mutex before running the behaviour. A test can therefore see
    // that a pulse has begun, and read the count, while that pulse is still blocked.
    void sync() override
    {
        int n;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            n = ++m_count;
            m_changed.notify_all();
        }
        if (m_behaviour) {
            m_behaviour(n);
        }
    }
    bool waitForCount(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_count >= n; });
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

    // Reports the call before going on to the base class, which blocks on the monitor while a
    // sync() is running. Reported afterwards, waitForStopCall() could not return until the pulse
    // had ended.
    void stop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopCalled = true;
            m_changed.notify_all();
        }
        SyncPulseThread::stop();
    }
    bool waitForStopCall()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_stopCalled; });
    }

    // Read without a lock on the pulse thread, so it is set before start().
    std::function<void(int)> m_behaviour;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
    bool m_stopCalled = false;
};
using CountingPulsePtr = IceUtil::Handle<CountingPulse>;

// A latch the test opens to let a blocked sync() return.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    bool entered = false;
    // Runs on the pulse thread, inside sync(). Once opened, the gate stays open, so later passes
    // go straight through.
    void enterAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait_for(lock, 20s, [&] { return open; });
    }
    void waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, 20s, [&] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(SyncPulseThread, PeriodIsCappedAtOneSecond)
{
    struct Case {
        int asked;
        long long expected;
    } cases[] = {{5000, 1000}, {1000, 1000}, {300, 300}};
    for (const Case& c : cases) {
        CountingPulsePtr pulse = new CountingPulse(c.asked);
        EXPECT_EQ(pulse->getPeriod().toMilliSeconds(), c.expected) << c.asked;
    }
}

TEST(SyncPulseThread, PulsesUntilStoppedAndNeverAfter)
{
    CountingPulsePtr pulse = new CountingPulse(2);
    EXPECT_FALSE(pulse->isAlive());
    IceUtil::ThreadControl control = pulse->start();
    EXPECT_TRUE(pulse->isAlive());
    ASSERT_TRUE(pulse->waitForCount(3));
    pulse->stop();
    control.join();
    EXPECT_FALSE(pulse->isAlive());
    // Read after the join, when no thread is left to raise the count.
    const int after = pulse->count();
    EXPECT_GE(after, 3);
    EXPECT_EQ(pulse->count(), after);
}

TEST(SyncPulseThread, StopBeforeStartEndsTheBodyAtOnce)
{
    CountingPulsePtr pulse = new CountingPulse(1);
    pulse->stop();
    IceUtil::ThreadControl control = pulse->start();
    control.join();
    // The request made before start() is remembered, so the body leaves before its first wait.
    EXPECT_EQ(pulse->count(), 0);
    EXPECT_FALSE(pulse->isAlive());
}

TEST(SyncPulseThread, StopWaitsForARunningPulse)
{
    CountingPulsePtr pulse = new CountingPulse(1);
    Gate gate;
    std::atomic<bool> syncReturned{false};
    pulse->m_behaviour = [&](int n) {
        // Only the first pulse blocks; any later one returns at once.
        if (n == 1) {
            gate.enterAndWait();
            syncReturned = true;
        }
    };
    IceUtil::ThreadControl control = pulse->start();
    gate.waitEntered();
    // Plain variables are enough: the stopper thread writes them and the test reads them after
    // joining it.
    bool returnedAfterSync = false;
    int countAtStop = 0;
    std::thread stopper([&] {
        pulse->stop();
        returnedAfterSync = syncReturned.load();
        countAtStop = pulse->count();
    });
    // The gate must not open before the stopper has entered stop(), or the pulse could finish
    // first and the test would prove nothing.
    ASSERT_TRUE(pulse->waitForStopCall());
    gate.release();
    stopper.join();
    control.join();
    // stop() needs the monitor that the blocked sync() holds, so it can return only after the flag
    // has been set.
    EXPECT_TRUE(returnedAfterSync);
    EXPECT_EQ(pulse->count(), countAtStop);
}

// The pulse runs under the thread's monitor, so stop() waits for a pulse however long it takes
// (here longer than a pulse call's own time-out of 5 s), and none follows its return.
TEST(SyncPulseThread, StopWaitsForASlowPulseWithoutALimit)
{
    CountingPulsePtr pulse = new CountingPulse(1);
    Gate gate;
    pulse->m_behaviour = [&](int) { gate.enterAndWait(); };
    IceUtil::ThreadControl control = pulse->start();
    gate.waitEntered();
    int countAtStop = 0;
    auto stopped = std::async(std::launch::async, [&] {
        pulse->stop();
        countAtStop = pulse->count();
    });
    // The timeout is the expected result: after 6 s, with the gate closed, stop() must still be
    // waiting.
    EXPECT_EQ(stopped.wait_for(6s), std::future_status::timeout) << "stop() gave up on a pulse in progress";
    gate.release();
    stopped.get();
    control.join();
    EXPECT_GE(countAtStop, 1);
    EXPECT_EQ(pulse->count(), countAtStop);
}

TEST(SyncPulseThread, ARunOfFailuresIsLoggedOnceAtItsFirstPass)
{
    // Declared outside the block because the lines are copied out before the capture is destroyed.
    std::vector<std::string> lines;
    g_logger.setLevel(Utilities::Log::DEBUG);
    {
        Utilities::Testing::LogCapture capture;
        CountingPulsePtr pulse = new CountingPulse(1);
        // Passes 1 to 3 fail with an Ice exception and give one DEBUG line. Pass 4 succeeds and
        // re-arms the log. Passes 5 and 6 fail with another type and give one ERROR line, and
        // waiting for pass 8 makes sure that both runs are over.
        pulse->m_behaviour = [](int n) {
            if (n <= 3) {
                throw IceUtil::IllegalArgumentException(__FILE__, __LINE__, "link down");
            }
            if (n == 5 || n == 6) {
                throw std::runtime_error("odd");
            }
        };
        IceUtil::ThreadControl control = pulse->start();
        ASSERT_TRUE(pulse->waitForCount(8));
        pulse->stop();
        control.join();
        lines = capture.lines();
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("DEBUG - SyncPulseThread::run: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("IllegalArgumentException"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("ERROR - SyncPulseThread::run Unexpected exception\n"), std::string::npos) << lines[1];
}

// A clock the test moves by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    SyncPulseTime::Clock get()
    {
        // The function reads this object at each call, so the FakeClock must outlive the
        // SyncPulseTime that uses it. The tests declare it first for that reason.
        return [this] { return now; };
    }
};

TEST(SyncPulseTime, RecentPulseIsFineAndASingleLateCheckIsTolerated)
{
    FakeClock clock;
    SyncPulseTime time(3000, 1000, clock.get());
    EXPECT_EQ(time.status(), 0);
    EXPECT_TRUE(time.isSynched());
    // A new object counts as recent from its construction but is not active until the first
    // sync().
    EXPECT_FALSE(time.isActive());

    clock.now += 1000ms;
    EXPECT_EQ(time.status(), 0) << "an age equal to the threshold does not pass it";
    clock.now += 1ms;
    // An age of 1001 ms is late, but the first late check in a row still returns 0.
    EXPECT_EQ(time.status(), 0);
    EXPECT_EQ(time.status(), 1);
    EXPECT_EQ(time.status(), 1);
    time.sync();
    EXPECT_TRUE(time.isActive());
    EXPECT_EQ(time.status(), 0);
    clock.now += 1500ms;
    EXPECT_EQ(time.status(), 0) << "the fresh pulse cleared the count";
}

TEST(SyncPulseTime, ErrorsCountFromTheSecondLateCheckAcrossBothQueries)
{
    FakeClock clock;
    SyncPulseTime time(3000, 1000, clock.get());
    clock.now += 3001ms;
    EXPECT_TRUE(time.isSynched());
    EXPECT_FALSE(time.isSynched());
    // Clears the count but not the age, so the next late check is tolerated again and the one
    // after it gives the error.
    time.reset();
    EXPECT_EQ(time.status(), 0);
    EXPECT_EQ(time.status(), 2);
    time.reset();
    EXPECT_EQ(time.status(), 0);
    EXPECT_FALSE(time.isSynched()) << "the count is shared";
}

TEST(SyncPulseTime, WarningAboveErrorGivesErrorsBetweenTheTwo)
{
    FakeClock clock;
    SyncPulseTime time(1000, 5000, clock.get());
    // 2000 is past the error threshold of 1000 and below the warning threshold of 5000, so the
    // result goes from 0 straight to 2.
    clock.now += 2000ms;
    EXPECT_EQ(time.status(), 0);
    EXPECT_EQ(time.status(), 2);
}

TEST(SyncPulseTime, ResetKeepsThePulseTimeSoTheAgeGrows)
{
    FakeClock clock;
    SyncPulseTime time(3000, 1000, clock.get());
    time.sync();
    clock.now += 2000ms;
    time.reset();
    EXPECT_FALSE(time.isActive());
    // The age is now 2000 + 1001 = 3001 ms, just past 3000. Had reset() stamped a new pulse, it
    // would be 1001 and both checks would pass.
    clock.now += 1001ms;
    EXPECT_TRUE(time.isSynched());
    EXPECT_FALSE(time.isSynched());
    time.setErrorThreshold(10000);
    time.setWarningThreshold(9000);
    EXPECT_EQ(time.getErrorThreshold(), 10000);
    EXPECT_EQ(time.getWarningThreshold(), 9000);
    // The pulse is as old as before, but 3001 is within the new limit of 10000, so the changed
    // threshold applies from the next check.
    EXPECT_TRUE(time.isSynched());
}

} // namespace
