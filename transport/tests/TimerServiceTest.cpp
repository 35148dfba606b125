// The timer service over a timer source whose clock the test sets: every dispatch runs on the test
// thread at a chosen time, so ordering, periods and the requests made of the source are exact.
#include "transport/src/timer/timerService.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/core/coreShutdown.h"
#include "transport/src/timer/timerSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int64_t kMs = 1000000;

struct Request {
    bool cancel;
    int64_t now;
    int64_t delay;
};

int64_t g_clock;
std::vector<Request> g_requests;
timerSourceSink_t g_sink;

int64_t fakeGetTime()
{
    return g_clock;
}
int fakeSetSink(timerSourceSink_t sink)
{
    g_sink = sink;
    return 0;
}
int fakeSetCancel(timerSourceCancel_t)
{
    return 0;
}
int fakeRequestCancel()
{
    g_requests.push_back({true, 0, 0});
    return 0;
}
int fakeRequestNext(int64_t now, int64_t delay)
{
    g_requests.push_back({false, now, delay});
    return 0;
}

timer_source_api_t g_fakeSource = {fakeGetTime, fakeSetSink, fakeSetCancel, fakeRequestCancel, fakeRequestNext};

struct Fired {
    std::string name;
    int64_t at;
    void* argument;
};

std::vector<Fired> g_fired;
timer_api_t* g_api;

void recordAlarm(group_t*, void*, group_timer_t* timer, void* argument)
{
    g_fired.push_back({timerGetName(timer), g_clock, argument});
}

class TimerServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreServicesEnsureInstalled();
        g_clock = 1000 * kMs;
        g_requests.clear();
        g_fired.clear();
        g_sink = nullptr;
        cachedApiProviders[CACHED_API_TIMER_SOURCE] = &g_fakeSource;
        ASSERT_EQ(init_timer_api_provider(&m_api), 0);
        ASSERT_EQ(g_sink, timerSourceSinkCallback);
        g_api = &m_api;
        timerGroupDescriptor_t plain = {0, 0, nullptr, nullptr};
        m_group = m_api.addTimerGroup(TIMER_UNIT_MILLISECONDS, nullptr, plain);
        ASSERT_NE(m_group, nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(uninit_timer_api_provider(&m_api), 0);
        cachedApiProviders[CACHED_API_TIMER_SOURCE] = nullptr;
        __atomic_store_n(&shutdownOccurred, 0, __ATOMIC_RELEASE);
    }
    void advanceTo(int64_t ms)
    {
        g_clock = 1000 * kMs + ms * kMs;
        timerSourceSinkCallback(0, 0, g_clock);
    }
    group_timer_t* timer(const char* name, uint8_t periodic = 0, timerAlarm_t alarm = recordAlarm)
    {
        group_timer_t* t = m_api.addTimer(m_group, name, alarm, periodic);
        EXPECT_NE(t, nullptr);
        return t;
    }
    std::vector<std::string> firedNames() const
    {
        std::vector<std::string> names;
        for (const Fired& f : g_fired) {
            names.push_back(f.name);
        }
        return names;
    }

    timer_api_t m_api{};
    group_t* m_group = nullptr;
};

TEST_F(TimerServiceTest, alarmsRunInExpiryOrderWithTheirArguments)
{
    int a = 1, b = 2, c = 3;
    m_api.armTimer(timer("thirty"), 30, &c);
    m_api.armTimer(timer("ten"), 10, &a);
    m_api.armTimer(timer("twenty"), 20, &b);
    for (int ms = 1; ms <= 40; ++ms) {
        advanceTo(ms);
    }
    ASSERT_EQ(firedNames(), (std::vector<std::string>{"ten", "twenty", "thirty"}));
    EXPECT_EQ(g_fired[0].at, 1010 * kMs);
    EXPECT_EQ(g_fired[0].argument, &a);
    EXPECT_EQ(g_fired[2].argument, &c);
    ASSERT_FALSE(g_requests.empty());
    EXPECT_TRUE(g_requests.back().cancel) << "the last one-shot leaves nothing to wait for";
}

TEST_F(TimerServiceTest, onlyAnEarlierTimerChangesTheRequestToTheSource)
{
    m_api.armTimer(timer("first"), 50, nullptr);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].delay, 50 * kMs);
    m_api.armTimer(timer("later"), 80, nullptr);
    EXPECT_EQ(g_requests.size(), 1u);
    g_clock += 5 * kMs;
    m_api.armTimer(timer("earlier"), 20, nullptr);
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[1].now, g_clock);
    EXPECT_EQ(g_requests[1].delay, 20 * kMs);
}

TEST_F(TimerServiceTest, periodicTimerKeepsItsPhaseAndCatchesUpTwiceInOneDispatch)
{
    group_timer_t* tick = timer("tick", 1);
    m_api.armTimer(tick, 10, nullptr);
    advanceTo(10);
    advanceTo(20);
    EXPECT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(timerGetExpiry(tick), 1030 * kMs);
    // Late by more than a period: the dispatch runs it twice and keeps the 10 ms grid.
    advanceTo(45);
    EXPECT_EQ(g_fired.size(), 4u);
    EXPECT_EQ(timerGetExpiry(tick), 1050 * kMs);
    EXPECT_TRUE(timerIsArmed(tick));
}

TEST_F(TimerServiceTest, oneShotTimerRunsOnceAndIsDisarmed)
{
    group_timer_t* once = timer("once");
    m_api.armTimer(once, 5, nullptr);
    advanceTo(5);
    advanceTo(50);
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_FALSE(timerIsArmed(once));
    m_api.armTimer(once, 5, nullptr);
    advanceTo(55);
    EXPECT_EQ(g_fired.size(), 2u);
}

TEST_F(TimerServiceTest, disarmingTheLastArmedTimerCancelsTheSource)
{
    group_timer_t* t = timer("t");
    m_api.armTimer(t, 100, nullptr);
    m_api.disarmTimer(t);
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_TRUE(g_requests[1].cancel);
    advanceTo(200);
    EXPECT_TRUE(g_fired.empty());
}

TEST_F(TimerServiceTest, equalExpiriesRunInOneDispatch)
{
    m_api.armTimer(timer("a"), 10, nullptr);
    m_api.armTimer(timer("b"), 10, nullptr);
    m_api.armTimer(timer("c"), 10, nullptr);
    advanceTo(10);
    EXPECT_EQ(g_fired.size(), 3u);
}

TEST_F(TimerServiceTest, longNamesAreCutTo31Characters)
{
    std::string name(40, 'n');
    group_timer_t* t = m_api.addTimer(m_group, name.c_str(), recordAlarm, 0);
    EXPECT_EQ(std::string(timerGetName(t)), std::string(31, 'n'));
    EXPECT_EQ(std::string(timerGetName(timer(nullptr))), "");
}

TEST_F(TimerServiceTest, unknownUnitIsRefused)
{
    timerGroupDescriptor_t plain = {0, 0, nullptr, nullptr};
    EXPECT_EQ(m_api.addTimerGroup(7, nullptr, plain), nullptr);
}

// Alarms that act on their own timer and group.
int g_destroyed;
void countDestroy(group_t*, group_timer_t*, void* argument)
{
    ++g_destroyed;
    *static_cast<int*>(argument) += 1;
}

void removeSelf(group_t*, void*, group_timer_t* timer, void*)
{
    g_fired.push_back({"removeSelf", g_clock, nullptr});
    g_api->removeTimer(timer);
    // A removed timer ignores changes but still answers.
    EXPECT_EQ(g_api->setTimerAlarm(timer, recordAlarm), 1);
    EXPECT_EQ(g_api->setTimerPeriodic(timer, 0), 1);
    g_api->armTimer(timer, 1, nullptr);
}

TEST_F(TimerServiceTest, alarmThatRemovesItsTimerHasItDestroyedAfterTheCallback)
{
    int destroyedHere = 0;
    g_destroyed = 0;
    group_timer_t* t = m_api.addTimerEx(m_group, "self", removeSelf, 1, &destroyedHere, countDestroy);
    m_api.armTimer(t, 10, nullptr);
    advanceTo(10);
    EXPECT_EQ(destroyedHere, 1);
    advanceTo(100);
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(timerServiceTimerCount(), 0u);
}

void disarmSelf(group_t*, void*, group_timer_t* timer, void*)
{
    g_fired.push_back({"disarmSelf", g_clock, nullptr});
    g_api->disarmTimer(timer);
}

void rearmSelf(group_t*, void*, group_timer_t* timer, void*)
{
    g_fired.push_back({"rearmSelf", g_clock, nullptr});
    if (g_fired.size() < 3) {
        g_api->armTimer(timer, 7, nullptr);
    }
}

TEST_F(TimerServiceTest, alarmThatDisarmsOrRearmsItsTimerIsNotOverruled)
{
    group_timer_t* periodic = timer("p", 1, disarmSelf);
    m_api.armTimer(periodic, 10, nullptr);
    advanceTo(10);
    advanceTo(30);
    EXPECT_EQ(g_fired.size(), 1u) << "a periodic timer disarmed by its alarm stays disarmed";
    EXPECT_FALSE(timerIsArmed(periodic));

    g_fired.clear();
    group_timer_t* oneShot = timer("o", 0, rearmSelf);
    m_api.armTimer(oneShot, 10, nullptr);
    advanceTo(40);
    advanceTo(47);
    advanceTo(54);
    advanceTo(80);
    EXPECT_EQ(g_fired.size(), 3u) << "a one-shot timer re-armed by its alarm runs again";
}

void removeOwnGroup(group_t* group, void*, group_timer_t*, void*)
{
    g_fired.push_back({"removeOwnGroup", g_clock, nullptr});
    g_api->removeTimerGroup(group);
    // The group is on its way out; new timers are refused while it is.
    EXPECT_EQ(g_api->addTimer(group, "late", recordAlarm, 0), nullptr);
}

TEST_F(TimerServiceTest, alarmThatRemovesItsGroupFreesTheGroupAfterTheCallback)
{
    int destroyed = 0;
    group_timer_t* killer = m_api.addTimerEx(m_group, "k", removeOwnGroup, 0, &destroyed, countDestroy);
    group_timer_t* sibling = m_api.addTimerEx(m_group, "s", recordAlarm, 0, &destroyed, countDestroy);
    m_api.armTimer(killer, 10, nullptr);
    m_api.armTimer(sibling, 20, nullptr);
    advanceTo(10);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(timerServiceGroupCount(), 0u);
    advanceTo(30);
    EXPECT_EQ(firedNames(), (std::vector<std::string>{"removeOwnGroup"}));
    m_group = nullptr;
}

group_timer_t* g_toArm;
void armOther(group_t*, void*, group_timer_t*, void*)
{
    g_fired.push_back({"armOther", g_clock, nullptr});
    g_api->armTimer(g_toArm, 3, nullptr);
}

TEST_F(TimerServiceTest, timerArmedDuringADispatchIsRequestedAtItsEnd)
{
    timerGroupDescriptor_t plain = {0, 0, nullptr, nullptr};
    group_t* other = m_api.addTimerGroup(TIMER_UNIT_MILLISECONDS, nullptr, plain);
    g_toArm = m_api.addTimer(other, "armed-late", recordAlarm, 0);
    m_api.armTimer(timer("trigger", 0, armOther), 10, nullptr);
    advanceTo(10);
    ASSERT_FALSE(g_requests.empty());
    EXPECT_FALSE(g_requests.back().cancel);
    EXPECT_EQ(g_requests.back().delay, 3 * kMs);
    advanceTo(13);
    EXPECT_EQ(firedNames(), (std::vector<std::string>{"armOther", "armed-late"}));
}

TEST_F(TimerServiceTest, afterShutdownBeganDueTimersAreProcessedWithoutAlarms)
{
    group_timer_t* periodic = timer("p", 1);
    group_timer_t* once = timer("o");
    m_api.armTimer(periodic, 10, nullptr);
    m_api.armTimer(once, 10, nullptr);
    __atomic_store_n(&shutdownOccurred, 1, __ATOMIC_RELEASE);
    advanceTo(10);
    EXPECT_TRUE(g_fired.empty());
    EXPECT_TRUE(timerIsArmed(periodic));
    EXPECT_EQ(timerGetExpiry(periodic), 1020 * kMs);
    EXPECT_FALSE(timerIsArmed(once));
}

// A flow-like group: the context is acquired around each alarm and may be gone.
int g_acquired, g_released;
void* g_contextToGive;
void* acquire(void* context)
{
    ++g_acquired;
    EXPECT_EQ(context, reinterpret_cast<void*>(42));
    return g_contextToGive;
}
void release(void* context)
{
    ++g_released;
    EXPECT_EQ(context, g_contextToGive);
}
void* g_seenContext;
void contextAlarm(group_t*, void* context, group_timer_t*, void*)
{
    g_seenContext = context;
    g_fired.push_back({"ctx", g_clock, nullptr});
}

TEST_F(TimerServiceTest, contextIsAcquiredAroundTheAlarmAndAGoneContextSkipsIt)
{
    g_acquired = g_released = 0;
    int flow = 0;
    g_contextToGive = &flow;
    timerGroupDescriptor_t lockable = {0, 1, acquire, release};
    group_t* group = m_api.addTimerGroup(TIMER_UNIT_MILLISECONDS, reinterpret_cast<void*>(42), lockable);
    group_timer_t* t = m_api.addTimer(group, "flow", contextAlarm, 1);
    m_api.armTimer(t, 10, nullptr);
    advanceTo(10);
    EXPECT_EQ(g_seenContext, &flow);
    EXPECT_EQ(g_acquired, 1);
    EXPECT_EQ(g_released, 1);
    g_contextToGive = nullptr;
    advanceTo(20);
    EXPECT_EQ(g_acquired, 2);
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_TRUE(timerIsArmed(t)) << "a skipped alarm still re-arms its periodic timer";
}

TEST_F(TimerServiceTest, tenThousandTimersEachRunOnceAtTheirExpiry)
{
    constexpr int kGroups = 100;
    constexpr int kTimers = 10000;
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> interval(1, 500);
    timerGroupDescriptor_t plain = {0, 0, nullptr, nullptr};
    std::vector<group_t*> groups;
    for (int g = 0; g < kGroups; ++g) {
        groups.push_back(m_api.addTimerGroup(TIMER_UNIT_MILLISECONDS, nullptr, plain));
    }
    std::vector<uint32_t> intervals(kTimers);
    for (int i = 0; i < kTimers; ++i) {
        group_timer_t* t = m_api.addTimer(groups[i % kGroups], std::to_string(i).c_str(), recordAlarm, 0);
        intervals[i] = interval(random);
        m_api.armTimer(t, intervals[i], reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
    for (int ms = 1; ms <= 500; ++ms) {
        advanceTo(ms);
    }
    ASSERT_EQ(g_fired.size(), static_cast<size_t>(kTimers));
    std::vector<int> seen(kTimers, 0);
    int64_t previous = 0;
    for (const Fired& f : g_fired) {
        int i = static_cast<int>(reinterpret_cast<intptr_t>(f.argument));
        ++seen[i];
        EXPECT_EQ(f.at, 1000 * kMs + static_cast<int64_t>(intervals[i]) * kMs) << "timer " << i;
        EXPECT_GE(f.at, previous);
        previous = f.at;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kTimers);
    for (group_t* g : groups) {
        m_api.removeTimerGroup(g);
    }
}

} // namespace
