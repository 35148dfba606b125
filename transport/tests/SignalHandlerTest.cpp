// Signal handles: raise, clear and wait of every type, on one thread and across threads.
#include "transport/src/bridge/signalHandler.h"
#include "transport/src/os/waitSet.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const struct timeval kNow = {0, 0};
const struct timeval kShort = {0, 20000};
const struct timeval kBound = {20, 0};

class SignalHandlerTest : public VessaTesting::TransportTest {
protected:
    signalHandler_t* make(uint32_t type, void* object = nullptr)
    {
        signalHandler_t* h = allocSignalHandlerForObj(object, type, nullptr);
        EXPECT_NE(h, nullptr);
        m_handles.push_back(h);
        return h;
    }
    void TearDown() override
    {
        for (signalHandler_t* h : m_handles) {
            EXPECT_EQ(freeSignalHandlerFor(h), 0);
        }
        TransportTest::TearDown();
    }
    std::vector<signalHandler_t*> m_handles;
};

TEST_F(SignalHandlerTest, startupCheckOfTheTwoStateSignalPasses)
{
    EXPECT_TRUE(initSignalHandler());
    EXPECT_EQ(shutdownSignalHandler(), 0);
}

struct CountingCase {
    const char* name;
    uint32_t type;
};

class CountingSignalTest : public SignalHandlerTest, public ::testing::WithParamInterface<CountingCase> {};

TEST_P(CountingSignalTest, eachRaiseWakesOneWaitAndCarriesItsValue)
{
    signalHandler_t* h = make(GetParam().type);
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_ABORT), 1);
    int value = -5;
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, &value), 1);
    EXPECT_EQ(value, SIGNAL_VALUE_EVENT);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, &value), 1);
    EXPECT_EQ(value, SIGNAL_VALUE_ABORT);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, &value), 0) << "two raises wake two waits, not three";
}

TEST_P(CountingSignalTest, clearingAQuietHandleFailsWithoutALogLine)
{
    signalHandler_t* h = make(GetParam().type);
    m_log.clear();
    EXPECT_EQ(clearSignal(h), -1);
    EXPECT_FALSE(m_log.contains("already cleared"));
}

TEST_P(CountingSignalTest, hundredRaisesNeedAHundredTakes)
{
    signalHandler_t* h = make(GetParam().type);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    }
    int taken = 0;
    while (waitForSingleReadHandle(h, &kNow, nullptr) == 1) {
        ++taken;
    }
    EXPECT_EQ(taken, 100);
}

INSTANTIATE_TEST_SUITE_P(Types, CountingSignalTest,
                         ::testing::Values(CountingCase{"pulse", SIGNAL_TYPE_PULSE},
                                           CountingCase{"control", SIGNAL_TYPE_CONTROL}),
                         [](const ::testing::TestParamInfo<CountingCase>& info) { return info.param.name; });

TEST_F(SignalHandlerTest, levelSignalStaysRaisedForEveryWaitUntilCleared)
{
    signalHandler_t* h = make(SIGNAL_TYPE_LEVEL);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1);
    }
    EXPECT_EQ(clearSignal(h), SIGNAL_VALUE_EVENT);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
}

TEST_F(SignalHandlerTest, twoStateSignalStartsLoweredAndOneClearUndoesManyRaises)
{
    signalHandler_t* h = make(SIGNAL_TYPE_BINARY);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    }
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1) << "waiting consumes nothing";
    EXPECT_EQ(clearSignal(h), 0);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    EXPECT_EQ(clearSignal(h), 0) << "clearing a lowered flag is harmless";
}

TEST_F(SignalHandlerTest, waitOnAQuietHandleTimesOut)
{
    signalHandler_t* h = make(SIGNAL_TYPE_CONTROL);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    EXPECT_EQ(waitForSingleReadHandle(h, &kShort, nullptr), 0);
    const struct timeval invalid = {0, 2000000};
    EXPECT_EQ(waitForSingleReadHandle(h, &invalid, nullptr), -1);
}

struct CrossThreadCase {
    const char* name;
    uint32_t type;
};

class CrossThreadSignalTest : public SignalHandlerTest, public ::testing::WithParamInterface<CrossThreadCase> {};

TEST_P(CrossThreadSignalTest, raiseOnOneThreadWakesAWaiterOnAnother)
{
    signalHandler_t* h = make(GetParam().type);
    signalHandler_t* back = make(SIGNAL_TYPE_CONTROL);
    int result = -2;
    std::thread waiter([&] {
        result = waitForSingleReadHandle(h, nullptr, nullptr);
        signalFor(back, SIGNAL_VALUE_EVENT);
    });
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(waitForSingleReadHandle(back, &kBound, nullptr), 1);
    waiter.join();
    EXPECT_EQ(result, 1);
}

TEST_P(CrossThreadSignalTest, clearOnAnotherThreadLowersTheHandle)
{
    signalHandler_t* h = make(GetParam().type);
    signalFor(h, SIGNAL_VALUE_EVENT);
    std::thread clearer([&] { clearSignal(h); });
    clearer.join();
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, CrossThreadSignalTest,
                         ::testing::Values(CrossThreadCase{"pulse", SIGNAL_TYPE_PULSE},
                                           CrossThreadCase{"control", SIGNAL_TYPE_CONTROL},
                                           CrossThreadCase{"level", SIGNAL_TYPE_LEVEL},
                                           CrossThreadCase{"twoState", SIGNAL_TYPE_BINARY}),
                         [](const ::testing::TestParamInfo<CrossThreadCase>& info) { return info.param.name; });

TEST_F(SignalHandlerTest, manyWaitersOnALevelSignalAllWake)
{
    signalHandler_t* h = make(SIGNAL_TYPE_BINARY);
    std::vector<std::thread> waiters;
    std::vector<int> results(8, -2);
    for (size_t i = 0; i < results.size(); ++i) {
        waiters.emplace_back([&, i] { results[i] = waitForSingleReadHandle(h, &kBound, nullptr); });
    }
    signalFor(h, SIGNAL_VALUE_EVENT);
    for (std::thread& t : waiters) {
        t.join();
    }
    for (int r : results) {
        EXPECT_EQ(r, 1);
    }
}

// The level and two-state types keep their state in memory and touch their descriptor only for a
// waiter outside the handle; these cases check that neither view of the state can be left behind.
struct StateCase {
    const char* name;
    uint32_t type;
    bool edge; // watched edge-triggered, as the data threads watch their queues
};

class StateSignalTest : public SignalHandlerTest, public ::testing::WithParamInterface<StateCase> {};

bool descriptorRaised(int fd)
{
    struct pollfd watched = {fd, POLLIN, 0};
    return poll(&watched, 1, 0) == 1;
}

// Puts the calling thread on the given one of the CPUs this process may use, so that two threads
// of a race run at the same time rather than by turns; false when there are not that many.
bool pinToNthCpu(int n)
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return false;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed) && n-- == 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0;
        }
    }
    return false;
}

// The raise of a handle nobody waits for skips the wake-up: a waiter that arrives at the same time
// must still see it. Each round the raise is timed to land while the waiter is on its way into the
// wait: the waiter says it is about to wait, and the raiser, spinning on another CPU where the
// machine has one, raises after a delay that sweeps the few hundred nanoseconds the waiter takes to
// get there. A lost wake-up shows as a wait that sleeps to its limit (a raise found afterwards still
// answers 1), so every wait is timed: each should end within microseconds of its raise.
TEST_P(StateSignalTest, aWaiterRacingTheRaiseOfAQuietHandleAlwaysWakes)
{
    using Clock = std::chrono::steady_clock;
    const struct timeval waitLimit = {3, 0};
    const auto lostWake = std::chrono::seconds(1);
    signalHandler_t* h = make(GetParam().type);
    const int rounds = 60000;
    std::atomic<int> arriving{0};
    std::atomic<int> woken{0};
    std::atomic<bool> stopped{false};
    int slowWaits = 0;
    Clock::duration longest{};
    std::thread waiter([&] {
        pinToNthCpu(1);
        for (int i = 0; i < rounds; ++i) {
            arriving.store(i + 1, std::memory_order_release);
            const auto started = Clock::now();
            const int rc = waitForSingleReadHandle(h, &waitLimit, nullptr);
            const auto took = Clock::now() - started;
            longest = std::max(longest, took);
            slowWaits += took > lostWake ? 1 : 0;
            if (rc != 1 || slowWaits > 0) {
                break;
            }
            clearSignal(h);
            woken.store(i + 1, std::memory_order_release);
        }
        stopped = true;
    });
    cpu_set_t mainCpus;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof(mainCpus), &mainCpus), 0);
    pinToNthCpu(0);
    // Waits for the waiter's count to reach a round, spinning, and yielding on a machine of one CPU.
    auto reach = [&](const std::atomic<int>& count, int round) {
        while (count.load(std::memory_order_acquire) < round && !stopped) {
            std::this_thread::yield();
        }
        return count.load(std::memory_order_acquire) >= round;
    };
    unsigned delay = 1;
    for (int i = 0; i < rounds; ++i) {
        if (!reach(arriving, i + 1)) {
            break;
        }
        delay = delay * 1103515245u + 12345u;
        for (volatile unsigned spin = (delay >> 16) % 400; spin > 0; --spin) {
        }
        ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
        if (!reach(woken, i + 1)) {
            break;
        }
    }
    waiter.join();
    pthread_setaffinity_np(pthread_self(), sizeof(mainCpus), &mainCpus);
    EXPECT_EQ(slowWaits, 0) << "a wait slept " << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()
                            << " ms past a raise it raced";
    EXPECT_EQ(woken.load(), rounds);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
}

TEST_P(StateSignalTest, theDescriptorFollowsTheStateFromTheTimeItIsHandedOut)
{
    if (GetParam().edge) {
        GTEST_SKIP() << "an edge descriptor is never lowered; its own test follows";
    }
    signalHandler_t* h = make(GetParam().type);
    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    int fd = getHandlerWaitDescriptor(h);
    EXPECT_TRUE(descriptorRaised(fd)) << "a raise from before the hand-out shows";
    clearSignal(h);
    EXPECT_FALSE(descriptorRaised(fd));
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_TRUE(descriptorRaised(fd));
    EXPECT_EQ(getHandlerWaitDescriptor(h), fd) << "a second hand-out is the same descriptor";
    clearSignal(h);
    clearSignal(h);
    EXPECT_FALSE(descriptorRaised(fd));
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
}

// What "Traffic Light" does with a queue's signal: it watches the descriptor, lowers the handle and
// takes what was queued, while another thread raises it. A raise may never be left unseen by the
// watcher, or it sleeps with work queued.
TEST_P(StateSignalTest, aDescriptorWatcherSeesEveryRaiseOfAnotherThread)
{
    signalHandler_t* h = make(GetParam().type);
    signalHandler_t* back = make(SIGNAL_TYPE_CONTROL);
    waitSet_t* set = waitSetCreate();
    ASSERT_NE(set, nullptr);
    if (GetParam().edge) {
        ASSERT_EQ(waitSetAddEdgeReadable(set, getHandlerEdgeDescriptor(h), h), 0);
    } else {
        ASSERT_EQ(waitSetAddReadable(set, getHandlerWaitDescriptor(h), h), 0);
    }
    const int rounds = 2000;
    int seen = 0;
    std::thread watcher([&] {
        for (int i = 0; i < rounds; ++i) {
            waitEvent_t event;
            if (waitSetWait(set, &event, 1, 20000) != 1) {
                return;
            }
            clearSignal(h);
            if (GetParam().type == SIGNAL_TYPE_LEVEL) {
                while (clearSignal(h) >= 0) {
                }
            }
            ++seen;
            signalFor(back, SIGNAL_VALUE_EVENT);
        }
    });
    for (int i = 0; i < rounds; ++i) {
        ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
        if (i % 2 == 0 && GetParam().type == SIGNAL_TYPE_BINARY) {
            signalFor(h, SIGNAL_VALUE_EVENT); // a raise of a raised handle
        }
        ASSERT_EQ(waitForSingleReadHandle(back, &kBound, nullptr), 1) << "round " << i;
    }
    watcher.join();
    EXPECT_EQ(seen, rounds);
    waitSetClose(set);
}

TEST_F(SignalHandlerTest, anEdgeWatcherIsWokenByTheRaiseOfALoweredHandleOnly)
{
    signalHandler_t* h = make(SIGNAL_TYPE_BINARY);
    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    waitSet_t* set = waitSetCreate();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(waitSetAddEdgeReadable(set, getHandlerEdgeDescriptor(h), h), 0);
    waitEvent_t event;
    EXPECT_EQ(waitSetWait(set, &event, 1, 0), 1) << "a raise from before the hand-out shows once";
    EXPECT_EQ(event.userData, h);
    EXPECT_EQ(waitSetWait(set, &event, 1, 0), 0) << "reported once, not while it stays raised";
    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(waitSetWait(set, &event, 1, 0), 0) << "a raise of a raised handle wakes nobody";
    EXPECT_EQ(clearSignal(h), 0);
    EXPECT_EQ(waitSetWait(set, &event, 1, 0), 0);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0) << "the clear lowered the handle itself";
    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(waitSetWait(set, &event, 1, 0), 1);
    waitSetClose(set);
}

// A handle that names its watcher writes its descriptor only while the watcher sleeps; a raise
// while the watcher runs is left for the watcher to find before it sleeps.
TEST_F(SignalHandlerTest, aRunningWatcherIsNotWokenAndFindsTheRaiseBeforeItSleeps)
{
    signalHandler_t* h = make(SIGNAL_TYPE_BINARY);
    signalWatcher_t watcher{};
    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    waitSet_t* set = waitSetCreate();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(waitSetAddEdgeReadable(set, getHandlerEdgeDescriptorFor(h, &watcher), h), 0);
    waitEvent_t event;
    EXPECT_EQ(waitSetWait(set, &event, 1, 0), 1) << "a raise from before the hand-out is written";
    EXPECT_EQ(clearSignal(h), 0);
    EXPECT_FALSE(signalIsRaised(h));

    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(waitSetWait(set, &event, 1, 0), 0) << "the running watcher's descriptor stays quiet";
    EXPECT_TRUE(signalIsRaised(h));
    EXPECT_EQ(signalWatcherMaySleep(&watcher), 0) << "the unannounced raise keeps it awake";
    EXPECT_EQ(clearSignal(h), 0);
    EXPECT_EQ(signalWatcherMaySleep(&watcher), 1) << "nothing raised since it looked";

    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(waitSetWait(set, &event, 1, 0), 1) << "a sleeping watcher is woken";
    signalWatcherAwake(&watcher);
    EXPECT_EQ(signalWatcherMaySleep(&watcher), 1) << "the raise that woke it is not found twice";
    signalWatcherAwake(&watcher);
    waitSetClose(set);
}

// What "Bridge Ingress Rx" and "Traffic Light" do with their queues: several producers raise while
// the watcher alternates between serving and sleeping. Every item must be taken; a lost wake leaves
// the watcher asleep with items queued until the bound.
TEST_F(SignalHandlerTest, aWatcherThatSleepsOnlyWhenNothingWasRaisedNeverMissesAnItem)
{
    constexpr int kHandles = 4;
    constexpr int kProducers = 3;
    constexpr int kItemsEach = 4000;
    signalWatcher_t watcher{};
    signalHandler_t* handles[kHandles];
    std::atomic<int> queued[kHandles];
    waitSet_t* set = waitSetCreate();
    ASSERT_NE(set, nullptr);
    for (int i = 0; i < kHandles; ++i) {
        handles[i] = make(SIGNAL_TYPE_BINARY);
        queued[i] = 0;
        ASSERT_EQ(waitSetAddEdgeReadable(set, getHandlerEdgeDescriptorFor(handles[i], &watcher), handles[i]), 0);
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kItemsEach; ++i) {
                int which = (p + i) % kHandles;
                queued[which].fetch_add(1);
                signalFor(handles[which], SIGNAL_VALUE_EVENT);
                if (i % 64 == 0) {
                    std::this_thread::yield();
                }
            }
        });
    }
    auto serve = [&](signalHandler_t* h) {
        // Lowered before the take, as queueTakeBatch does.
        clearSignal(h);
        for (int i = 0; i < kHandles; ++i) {
            if (handles[i] == h) {
                return queued[i].exchange(0);
            }
        }
        return 0;
    };
    int taken = 0;
    int sleeps = 0;
    bool lostWake = false;
    while (taken < kProducers * kItemsEach && !lostWake) {
        int maySleep = signalWatcherMaySleep(&watcher);
        waitEvent_t events[kHandles];
        int count = waitSetWait(set, events, kHandles, maySleep ? 20000 : 0);
        signalWatcherAwake(&watcher);
        lostWake = maySleep && count == 0;
        sleeps += maySleep;
        for (int i = 0; i < count; ++i) {
            taken += serve(static_cast<signalHandler_t*>(events[i].userData));
        }
        if (!maySleep) {
            for (signalHandler_t* h : handles) {
                if (signalIsRaised(h)) {
                    taken += serve(h);
                }
            }
        }
    }
    for (std::thread& t : producers) {
        t.join();
    }
    EXPECT_FALSE(lostWake) << "asleep with " << kProducers * kItemsEach - taken << " items left";
    EXPECT_EQ(taken, kProducers * kItemsEach);
    EXPECT_GT(sleeps, 0);
    waitSetClose(set);
}

// "Bridge Ingress Rx" raises the readers' and senders' handles of a batch and wakes the sleepers
// once at its end. More handles than a batch keeps aside must still wake, each sleeper exactly when
// the flush comes, and a raise inside the batch shows at once to a thread that looks without
// sleeping.
TEST_F(SignalHandlerTest, wakesDeferredToTheEndOfABatchAreNeverLost)
{
    constexpr int kWaiters = 12;
    constexpr int kRounds = 300;
    signalHandler_t* handles[kWaiters];
    signalHandler_t* back = make(SIGNAL_TYPE_CONTROL);
    for (signalHandler_t*& h : handles) {
        h = make(SIGNAL_TYPE_BINARY);
    }
    std::atomic<int> timedOut{0};
    std::vector<std::thread> waiters;
    for (signalHandler_t* h : handles) {
        waiters.emplace_back([&, h] {
            for (int round = 0; round < kRounds; ++round) {
                if (waitForSingleReadHandle(h, &kBound, nullptr) != 1) {
                    ++timedOut;
                    return;
                }
                clearSignal(h);
                signalFor(back, SIGNAL_VALUE_EVENT);
            }
        });
    }
    bool stalled = false;
    for (int round = 0; round < kRounds && !stalled; ++round) {
        signalDeferWakes();
        for (signalHandler_t* h : handles) {
            EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
        }
        if (round == 0) {
            EXPECT_TRUE(signalIsRaised(handles[0])) << "the state changes at once, only the wake waits";
        }
        signalFlushWakes();
        for (int i = 0; i < kWaiters && !stalled; ++i) {
            stalled = waitForSingleReadHandle(back, &kBound, nullptr) != 1;
        }
        EXPECT_FALSE(stalled) << "a sleeper was not woken in round " << round;
    }
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(timedOut, 0);

    signalHandler_t* h = handles[0];
    signalDeferWakes();
    ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1) << "a thread that does not sleep sees the raise";
    signalFlushWakes();
}

INSTANTIATE_TEST_SUITE_P(Types, StateSignalTest,
                         ::testing::Values(StateCase{"level", SIGNAL_TYPE_LEVEL, false},
                                           StateCase{"twoState", SIGNAL_TYPE_BINARY, false},
                                           StateCase{"twoStateEdge", SIGNAL_TYPE_BINARY, true}),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST_F(SignalHandlerTest, levelClearsReturnTheRaisedValuesInOrderAndAFullHandleRefuses)
{
    signalHandler_t* h = make(SIGNAL_TYPE_LEVEL);
    const int raised[] = {SIGNAL_VALUE_EVENT, SIGNAL_VALUE_EVENT, SIGNAL_VALUE_ABORT, SIGNAL_VALUE_EVENT};
    for (int value : raised) {
        ASSERT_EQ(signalFor(h, static_cast<uint8_t>(value)), 1);
    }
    for (int value : raised) {
        EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1);
        EXPECT_EQ(clearSignal(h), value);
    }
    EXPECT_EQ(clearSignal(h), -1);
    // Alternating values need a run each; the handle holds a bounded number of them.
    int accepted = 0;
    while (accepted < 1000 && signalFor(h, static_cast<uint8_t>(accepted % 2)) == 1) {
        ++accepted;
    }
    EXPECT_LT(accepted, 1000);
    EXPECT_GT(accepted, 2);
    for (int i = 0; i < accepted; ++i) {
        EXPECT_EQ(clearSignal(h), i % 2);
    }
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
}

struct DescriptorObject {
    int fd;
};

TEST_F(SignalHandlerTest, descriptorSignalWatchesTheObjectsDescriptor)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    DescriptorObject object{fds[0]};
    signalHandler_t* h = make(SIGNAL_TYPE_DESCRIPTOR, &object);
    EXPECT_EQ(getHandlerWaitDescriptor(h), fds[0]);
    EXPECT_EQ(getHandlerObject(h), &object);
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), -1) << "a descriptor cannot be raised";
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1);
    EXPECT_EQ(clearSignal(h), 0);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1) << "the data is the caller's to read";
    close(fds[0]);
    close(fds[1]);
}

TEST_F(SignalHandlerTest, accessorsOfNullAndBadTypes)
{
    EXPECT_EQ(getHandlerType(nullptr), UINT32_MAX);
    EXPECT_EQ(getHandlerObject(nullptr), nullptr);
    EXPECT_EQ(getHandlerWaitDescriptor(nullptr), -1);
    EXPECT_EQ(allocSignalHandlerForObj(nullptr, 9, nullptr), nullptr);
    EXPECT_EQ(allocSignalHandlerForObj(nullptr, SIGNAL_TYPE_DESCRIPTOR, nullptr), nullptr);
    EXPECT_EQ(freeSignalHandlerFor(nullptr), 0);
    int object = 0;
    signalHandler_t* h = make(SIGNAL_TYPE_LEVEL, &object);
    EXPECT_EQ(getHandlerType(h), static_cast<uint32_t>(SIGNAL_TYPE_LEVEL));
    EXPECT_EQ(getHandlerObject(h), &object);
}

} // namespace
