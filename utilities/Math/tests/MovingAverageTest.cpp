/*
 * Feeds hand-computed samples to the two moving averages and compares average, sum, recorded
 * maximum and count after each step. The sample-window tests depend on counts alone, while most
 * timed tests share a ManualSteadyClock with the average and advance it between samples, so ages
 * and spans are known without waiting. The last two tests read the real clocks and therefore check
 * only bounds.
 */
#include "utilities/Math/HighResolutionTime.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Math/TimedMovingAverage.h"
#include "utilities/Math/testing/ManualSteadyClock.h"

#include <gtest/gtest.h>

namespace {

using Utilities::Math::SampleWindowMovingAverage;
using Utilities::Math::TimedMovingAverage;
using Utilities::Testing::ManualSteadyClock;

// One sample and the state expected right after it, so each row builds on the rows before it.
struct SampleRow {
    double value;
    double average, sum, maximum, count;
    bool full;
};

void expectRows(Utilities::Math::IMovingAverage& average, const std::vector<SampleRow>& rows, const char* name)
{
    int step = 0;
    for (const auto& row : rows) {
        // The time argument is an arbitrary constant: it must not influence the result.
        average.addSample(row.value, 12345.0);
        ++step;
        EXPECT_DOUBLE_EQ(average.getAverage(), row.average) << name << " step " << step;
        EXPECT_DOUBLE_EQ(average.getSum(), row.sum) << name << " step " << step;
        EXPECT_DOUBLE_EQ(average.getMaximumAverage(), row.maximum) << name << " step " << step;
        EXPECT_DOUBLE_EQ(average.getNumSamples(), row.count) << name << " step " << step;
        EXPECT_EQ(average.isFull(), row.full) << name << " step " << step;
    }
}

TEST(SampleWindowMovingAverageTest, HandComputedTables)
{
    // In "window3" the fourth sample makes the sum 6 + 4 - 1 = 9 and is the first to record a
    // maximum, as filling the window records none. In "windowOne" the sum of -2 does not beat the
    // starting maximum of 0. With 2.5, the third sample already pushes out the first, and a count
    // of 2 never equals the window.
    struct {
        const char* name;
        double window;
        std::vector<SampleRow> rows;
    } cases[] = {
        {"window3",
         3,
         {{1, 1, 1, 0, 1, false}, {2, 1.5, 3, 0, 2, false}, {3, 2, 6, 0, 3, true}, {4, 3, 9, 9, 3, true}}},
        {"maximumKeepsPeakAfterOverflow",
         2,
         {{10, 10, 10, 0, 1, false}, {10, 10, 20, 0, 2, true}, {1, 5.5, 11, 11, 2, true}, {1, 1, 2, 11, 2, true}}},
        {"fractionalWindowKeepsWholePartNeverFull",
         2.5,
         {{1, 1, 1, 0, 1, false}, {2, 1.5, 3, 0, 2, false}, {3, 2.5, 5, 5, 2, false}, {4, 3.5, 7, 7, 2, false}}},
        {"zeroWindowKeepsNothing", 0, {{5, 0, 0, 0, 0, true}, {7, 0, 0, 0, 0, true}}},
        {"windowOne", 1, {{4, 4, 4, 0, 1, true}, {-2, -2, -2, 0, 1, true}, {6, 6, 6, 6, 1, true}}},
    };
    for (auto& c : cases) {
        SampleWindowMovingAverage average(c.window);
        EXPECT_DOUBLE_EQ(average.getAverage(), 0) << c.name;
        expectRows(average, c.rows, c.name);
    }
}

TEST(SampleWindowMovingAverageTest, ClearAndNewWindowStartAfresh)
{
    SampleWindowMovingAverage average(3);
    for (double v : {1, 2, 3, 4}) {
        average.addSample(v, 0);
    }
    average.clear();
    EXPECT_EQ(average.getAverage(), 0);
    EXPECT_EQ(average.getSum(), 0);
    EXPECT_EQ(average.getMaximumAverage(), 0);
    // clear() keeps the window size but forgets the samples, so 5 is the average of one sample and
    // not of a mix with the old ones.
    average.addSample(5, 0);
    EXPECT_EQ(average.getAverage(), 5);

    average.setWindowSize(2);
    EXPECT_EQ(average.getNumSamples(), 0);
    for (double v : {1, 2, 3}) {
        average.addSample(v, 0);
    }
    // The new window of 2 holds 2 and 3; the old size of 3 would have given an average of 2.
    EXPECT_EQ(average.getAverage(), 2.5);
    EXPECT_TRUE(average.isFull());
}

TEST(SampleWindowMovingAverageTest, LongRunStaysExact)
{
    // Many wraps of the ring: the window must still hold exactly the last 500 samples.
    SampleWindowMovingAverage average(500);
    for (int i = 1; i <= 5000; ++i) {
        average.addSample(i, 0);
    }
    // The last 500 samples run from 4501 to 5000. Whole numbers of this size are exact in a
    // double, so adding and subtracting leaves no drift in the running sum.
    EXPECT_DOUBLE_EQ(average.getSum(), (4501.0 + 5000.0) * 500 / 2);
    EXPECT_DOUBLE_EQ(average.getAverage(), 4750.5);
}

struct TimedRow {
    // Counted from the start of the test, not from the previous row.
    double atMs;
    double value;
    double average, sum, maximum, count;
};

TEST(TimedMovingAverageTest, HandComputedWindowWithInjectedClock)
{
    auto clock = ManualSteadyClock::make();
    TimedMovingAverage average(1000, 0, clock);
    // The last row shows the rate: at 1400 ms the sample from 300 ms leaves, those from 600, 1100,
    // 1250 and 1400 ms sum to 60, and 60 over 0.8 seconds is 75.
    const std::vector<TimedRow> rows = {
        {0, 10, 10, 10, 0, 1},
        {100, 10, 200, 20, 0, 2},
        {200, 10, 150, 30, 0, 3},
        {300, 10, 40 / 0.3, 40, 0, 4},
        // Fifth sample, oldest 600 ms old (more than half the window): the maximum is recorded.
        {600, 10, 50 / 0.6, 50, 50, 5},
        // The first sample is 1100 ms old and leaves; the one 1000 ms old stays.
        {1100, 10, 50, 50, 50, 5},
        // Two leave (20), 40 comes: four samples, below five, the maximum stays.
        {1250, 40, 70 / 0.95, 70, 50, 4},
        {1400, 0, 75, 60, 50, 4},
    };
    double now = 0;
    int step = 0;
    for (const auto& row : rows) {
        // The clock moves by steps, so the absolute time of the row is turned into the distance
        // from the previous one.
        clock->advanceMs(row.atMs - now);
        now = row.atMs;
        average.addSample(row.value, 999);
        ++step;
        EXPECT_NEAR(average.getAverage(), row.average, 1e-9) << "step " << step;
        EXPECT_DOUBLE_EQ(average.getSum(), row.sum) << "step " << step;
        EXPECT_DOUBLE_EQ(average.getMaximumAverage(), row.maximum) << "step " << step;
        EXPECT_DOUBLE_EQ(average.getNumSamples(), row.count) << "step " << step;
        EXPECT_FALSE(average.isFull());
    }
    // Reading never drops samples.
    clock->advanceMs(10000);
    // The rate uses the span between the oldest and newest sample, not the current time, so it
    // stays at 75 although all samples are now older than the window.
    EXPECT_DOUBLE_EQ(average.getAverage(), 75);
}

TEST(TimedMovingAverageTest, SpanCases)
{
    // A single sample has no span, so its plain value is returned. Thirty over 1.5 seconds gives
    // 20. Spans below one millisecond truncate to 0 and give 0 instead of a division by zero.
    struct {
        const char* name;
        std::vector<std::pair<double, double>> samples; // (ms after the previous one, value)
        double expected;
    } cases[] = {
        {"single", {{0, 7}}, 7},
        {"thirtyOver1500ms", {{0, 10}, {750, 10}, {750, 10}}, 20},
        {"sameMillisecond", {{0, 3}, {0.4, 4}}, 0},
        {"subMillisecondSpanTruncates", {{0, 3}, {0.999, 4}}, 0},
    };
    for (const auto& c : cases) {
        auto clock = ManualSteadyClock::make();
        TimedMovingAverage average(2000, 0, clock);
        for (const auto& s : c.samples) {
            clock->advanceMs(s.first);
            average.addSample(s.second, 0);
        }
        EXPECT_DOUBLE_EQ(average.getAverage(), c.expected) << c.name;
    }
}

TEST(TimedMovingAverageTest, InitialValueIsTheMaximumFloorAndRemovalNeverGoesNegative)
{
    auto clock = ManualSteadyClock::make();
    TimedMovingAverage average(100, 5, clock);
    EXPECT_EQ(average.getMaximumAverage(), 5);
    // The sixth sample comes at 100 ms, when the first is exactly as old as the window and stays.
    // Count and age would allow recording, so only the comparison of 3 with 5 keeps the maximum.
    for (int i = 0; i < 6; ++i) {
        average.addSample(0.5, 0);
        clock->advanceMs(20);
    }
    EXPECT_EQ(average.getMaximumAverage(), 5) << "a sum of 3 does not beat the initial 5";
    average.clear();
    EXPECT_EQ(average.getMaximumAverage(), 5);
    EXPECT_EQ(average.getNumSamples(), 0);

    average.addSample(10, 0);
    clock->advanceMs(1);
    // The negative value brings the sum down to 2. At the next sample the two are 151 and 150 ms
    // old, beyond the window of 100, so 2 is removed and the new 1 remains.
    average.addSample(-8, 0);
    clock->advanceMs(150);
    // Both leave: the removed 2 is clamped to the sum, which cannot go below zero.
    average.addSample(1, 0);
    EXPECT_DOUBLE_EQ(average.getSum(), 1);
    average.setWindowSize(50);
    EXPECT_EQ(average.getNumSamples(), 0);
    EXPECT_EQ(average.getMaximumAverage(), 5);
}

TEST(TimedMovingAverageTest, DefaultClockIsTheSteadyClock)
{
    TimedMovingAverage average(1000, 0);
    // Taken before the call because a steady clock never goes back, so the later reading cannot be
    // smaller.
    const auto before = std::chrono::steady_clock::now();
    const auto now = average.getCurrentTime();
    EXPECT_GE(now, before);
}

TEST(HighResolutionTimeTest, ReadsTheCalendarClock)
{
    timespec now{};
    Utilities::Math::getHighResolutionTime(&now);
    // A clock that counts from system start would stay far below this bound, so it tells the
    // calendar clock from a steady one.
    EXPECT_GT(now.tv_sec, 1600000000);
    EXPECT_GE(now.tv_nsec, 0);
    EXPECT_LT(now.tv_nsec, 1000000000);
}

} // namespace
