#include "platform/TickClock/TickClock.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double microSecs(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// An interval timed with the counter lies between the steady clock's shortest and longest
// reading of it (each end is read between two steady-clock reads, so a pause of the thread only
// widens the bounds), allowing for a small error of the measured rate.
TEST(TickClock, AnIntervalInTicksAgreesWithTheSteadyClock)
{
    const double rate = Platform::ticksPerMicroSecond();
    ASSERT_GT(rate, 0.0);
    EXPECT_EQ(Platform::ticksPerMicroSecond(), rate);
    for (int round = 0; round < 3; ++round) {
        const Clock::time_point before0 = Clock::now();
        const std::uint64_t tick0 = Platform::tickNow();
        const Clock::time_point after0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const Clock::time_point before1 = Clock::now();
        const std::uint64_t tick1 = Platform::tickNow();
        const Clock::time_point after1 = Clock::now();
        ASSERT_GE(tick1, tick0);
        const double measured = static_cast<double>(tick1 - tick0) / rate;
        const double slack = 2.0 + 0.01 * microSecs(after1 - before0);
        EXPECT_GE(measured, microSecs(before1 - after0) - slack);
        EXPECT_LE(measured, microSecs(after1 - before0) + slack);
    }
}

// A value read on one thread is not after one read later on another.
TEST(TickClock, ReadsOrderedByAHandOffBetweenThreadsDoNotGoBack)
{
    for (int round = 0; round < 50; ++round) {
        std::uint64_t first = 0;
        std::thread([&] { first = Platform::tickNow(); }).join();
        const std::uint64_t second = Platform::tickNow();
        EXPECT_LE(first, second);
        std::uint64_t third = 0;
        std::thread([&] { third = Platform::tickNow(); }).join();
        EXPECT_LE(second, third);
    }
}

std::int64_t timeOfDay()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

// The counted-on wall clock lies between two reads of the time of day around it, within the
// microsecond it may be off by, whether it was just read again or counted on for a while: right
// after the first read, within the millisecond it counts on and after it.
TEST(TickClock, TheWallClockStaysWithTheTimeOfDay)
{
    const std::int64_t kSlack = 3;
    for (int gapMicroSecs : {0, 1, 200, 700, 1500, 5000}) {
        for (int round = 0; round < 20; ++round) {
            const std::int64_t before = timeOfDay();
            const std::int64_t wall = Platform::wallMicroSecs();
            const std::int64_t after = timeOfDay();
            EXPECT_GE(wall, before - kSlack) << "gap " << gapMicroSecs;
            EXPECT_LE(wall, after + kSlack) << "gap " << gapMicroSecs;
            if (gapMicroSecs)
                std::this_thread::sleep_for(std::chrono::microseconds(gapMicroSecs));
        }
    }
    // A thread of its own starts from its own read.
    std::int64_t before = 0, wall = 0, after = 0;
    std::thread([&] {
        before = timeOfDay();
        wall = Platform::wallMicroSecs();
        after = timeOfDay();
    }).join();
    EXPECT_GE(wall, before - kSlack);
    EXPECT_LE(wall, after + kSlack);
}

} // namespace
