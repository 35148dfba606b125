/*
 * Exercises the data trackers and stopwatches: totals and averages, the sample ring, observers,
 * rates per measurement window and constructor checks. Time comes from a SetTimer or a
 * ManualSteadyClock where exact figures are expected, so those tests neither sleep nor depend on
 * machine speed. Observed records what a tracker reports to its observers, and messageOf turns an
 * exception into text that can be compared.
 */
#include "utilities/Statistics/DataTracker.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Math/TimedMovingAverage.h"
#include "utilities/Math/testing/ManualSteadyClock.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/NullDataTracker.h"
#include "utilities/Statistics/StdTimer.h"
#include "utilities/Statistics/Timer.h"
#include "utilities/Statistics/ValueTracker.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Utilities;
using Testing::ManualSteadyClock;

// A stopwatch that reads whatever the test sets.
class SetTimer : public ITimer {
public:
    // Counts the calls without touching value, so a test can tell whether a tracker started its
    // timer.
    void start() override { ++starts; }
    double elapsed() const override { return value; }
    double value = 0;
    int starts = 0;
};

// Average over the last size samples; the expected averages in these tests follow from that.
std::shared_ptr<Math::SampleWindowMovingAverage> window(double size)
{
    return std::make_shared<Math::SampleWindowMovingAverage>(size);
}

// Returns a marker text when nothing is thrown, so a missing exception shows up as a mismatch
// against the expected message.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// Collects samples, their times and rates through callbacks that capture this. An attached
// Observed must therefore neither move nor be destroyed while its tracker can still report.
struct Observed {
    std::vector<float> samples;
    std::vector<float> rates;
    std::vector<unsigned long long> times;
    void attach(IDataTracker& tracker, const std::string& name = "ui")
    {
        tracker.trackData(
            name,
            [this](float v, unsigned long long t) {
                samples.push_back(v);
                times.push_back(t);
            },
            [this](float v, unsigned long long) { rates.push_back(v); });
    }
};

TEST(DataTrackerTest, UpdatesTotalsAndClear)
{
    auto timer = std::make_shared<SetTimer>();
    DataTracker tracker("bw", window(3), timer);
    EXPECT_EQ(tracker.getId(), "bw");
    // Each row is one call and the state expected after it, and the rows build on each other. The
    // window holds three increments: after the value 40 it has 0, 60 and 40, so the average is 100
    // / 3. The last row shows that plain values do not move the remembered total: 200 is compared
    // with 160, the last total given, and yields 40.
    struct {
        const char* op;
        double argument, time;
        double lastUpdate, average, lastTime;
    } steps[] = {
        {"total", 100, 1, 100, 100, 1}, // the first total counts whole
        {"total", 100, 2, 0, 50, 2},    // same total: increment 0
        {"total", 160, 3, 60, 160.0 / 3, 3},
        {"value", 40, 4, 40, 100.0 / 3, 4},
        {"markValue", 10, 7.5, 10, 110.0 / 3, 7.5},
        {"markTotal", 200, 8, 40, 90.0 / 3, 8},
    };
    for (const auto& s : steps) {
        const std::string op = s.op;
        if (op == "total") {
            tracker.updateWithTotal(s.argument, s.time);
        } else if (op == "value") {
            tracker.update(s.argument, s.time);
        } else {
            // Set before the call, because the mark methods take their time stamp from the timer.
            timer->value = s.time;
            if (op == "markValue") {
                tracker.markTimeAndUpdate(s.argument);
            } else {
                tracker.markTimeAndUpdateWithTotal(s.argument);
            }
        }
        EXPECT_DOUBLE_EQ(tracker.getLastUpdate(), s.lastUpdate) << op << " " << s.argument;
        EXPECT_DOUBLE_EQ(tracker.getAverage(), s.average) << op << " " << s.argument;
        EXPECT_DOUBLE_EQ(tracker.getLastUpdateTime(), s.lastTime) << op << " " << s.argument;
    }
    EXPECT_TRUE(tracker.isFull());
    // Empties the averager but keeps the last update and its time, as the checks below require.
    tracker.clear();
    EXPECT_EQ(tracker.getAverage(), 0);
    EXPECT_FALSE(tracker.isFull());
    EXPECT_DOUBLE_EQ(tracker.getLastUpdate(), 40);
    EXPECT_DOUBLE_EQ(tracker.getLastUpdateTime(), 8);
    tracker.startTimer();
    // Exactly one start shows that the constructor, the mark methods and clear leave an injected
    // timer alone.
    EXPECT_EQ(timer->starts, 1);
    // The base's sample entry points do nothing for this kind.
    Observed observed;
    observed.attach(tracker);
    tracker.addSample(5);
    tracker.markTime();
    EXPECT_EQ(tracker.getUpdateRate(), 0);
    EXPECT_TRUE(observed.samples.empty());
}

TEST(DataTrackerTest, DefaultTimerStampsWallSecondsSinceConstruction)
{
    DataTracker tracker("t", window(2), nullptr);
    tracker.markTimeAndUpdate(1);
    // The bounds are wide on purpose: the default timer reads real time, so an exact value cannot
    // be expected.
    EXPECT_GE(tracker.getLastUpdateTime(), 0);
    EXPECT_LT(tracker.getLastUpdateTime(), 60);
    EXPECT_EQ(messageOf([] { DataTracker("t", nullptr, nullptr); }),
              "Utilities::DataTracker::DataTracker - Averager can't be null");
}

// Drives the ring past its end and checks the rate with a clock that moves only when told to.
TEST(ValueTrackerTest, RingMaximumAndRateWithInjectedClock)
{
    auto clock = ManualSteadyClock::make();
    ValueTracker tracker("v", 3, clock);
    Observed observed;
    observed.attach(tracker);
    EXPECT_EQ(tracker.getAverage(), 0);
    EXPECT_EQ(tracker.getUpdateRate(), 0);
    EXPECT_TRUE(observed.rates.empty()) << "no samples: no rate observer call";
    // Four samples in a window of three overwrite the oldest; the latest value is then found in
    // slot 0.
    for (double v : {1, 2, 3, 4}) {
        tracker.addSample(v);
    }
    EXPECT_EQ(tracker.getAverage(), 4);
    EXPECT_EQ(tracker.getMaximumAverage(), 4);
    EXPECT_EQ(observed.samples, (std::vector<float>{1, 2, 3, 4}));
    // Samples before any time has passed: no rate, no division by zero.
    EXPECT_EQ(tracker.getUpdateRate(), 0);
    EXPECT_TRUE(observed.rates.empty());

    // Also resets the maximum of 4 and restarts the rate period, so the figures below depend on
    // the new samples alone.
    tracker.clear();
    for (int i = 0; i < 10; ++i) {
        clock->advanceMs(200);
        tracker.addSample(-1);
    }
    EXPECT_EQ(tracker.getMaximumAverage(), 0) << "negative values never raise the maximum above 0";
    EXPECT_EQ(tracker.getAverage(), -1);
    // Ten samples 200 ms apart cover 2000 ms, hence 5 per second.
    EXPECT_DOUBLE_EQ(tracker.getUpdateRate(), 5);
    EXPECT_EQ(observed.rates, std::vector<float>{5});
    // The clock has not moved since the last sample, so the time given to the observer must equal
    // its present reading in ticks.
    EXPECT_EQ(observed.times.back(), static_cast<unsigned long long>(clock->now().time_since_epoch().count()));

    // Time that passes before startTimer must not be counted in the first mark.
    clock->advanceMs(1000);
    tracker.startTimer();
    clock->advanceMs(30);
    tracker.markTime();
    clock->advanceMs(20.5);
    // markTime does not restart the stopwatch, so the second mark reads 30 + 20.5 = 50.5 ms and
    // not 20.5.
    tracker.markTime();
    EXPECT_DOUBLE_EQ(observed.samples.back(), 50.5f);
    EXPECT_DOUBLE_EQ(observed.samples[observed.samples.size() - 2], 30.0f);
}

// With one slot the write position stays at 0, and getAverage has to wrap to that same slot.
TEST(ValueTrackerTest, WindowOfOneAndBadWindow)
{
    ValueTracker one("one", 1);
    for (double v : {3, 9, 2}) {
        one.addSample(v);
        EXPECT_EQ(one.getAverage(), v);
    }
    EXPECT_EQ(messageOf([] { ValueTracker("bad", 0); }),
              "Utilities::ValueTracker::ValueTracker - Window size 0 is below the minimum of 1");
}

TEST(ValueTrackerTest, ObserversReplacedRemovedAndEmptyOneThrows)
{
    ValueTracker tracker("v", 2);
    Observed first, second;
    first.attach(tracker, "x");
    // The same name replaces the earlier observer, so first must receive nothing.
    second.attach(tracker, "x");
    tracker.addSample(1);
    EXPECT_TRUE(first.samples.empty());
    EXPECT_EQ(second.samples.size(), 1u);
    // Removing a name that was never registered has no effect and does not throw.
    tracker.removeTracker("never");
    tracker.removeTracker("x");
    tracker.addSample(2);
    EXPECT_EQ(second.samples.size(), 1u);
    tracker.trackData("empty", nullptr, nullptr);
    // Calling an empty std::function throws. The exception leaves addSample while its lock is
    // held, so the later addSample would hang if the lock were not released on unwinding.
    EXPECT_THROW(tracker.addSample(3), std::bad_function_call);
    tracker.removeTracker("empty");
    tracker.addSample(4) /* the locks were released on the way out */;
    EXPECT_EQ(tracker.getAverage(), 4);
}

// The measurement window is 1000 ms and is closed by a sample, not by the clock alone. The rate
// divides by the time that really passed.
TEST(ExecutionDataTrackerTest, RatePerMeasurementWindowWithInjectedClock)
{
    auto clock = ManualSteadyClock::make();
    ExecutionDataTracker tracker("exec", window(500), nullptr, 1000, 60000, clock);
    Observed observed;
    observed.attach(tracker);
    for (int i = 0; i < 30; ++i) {
        clock->advanceMs(30);
        tracker.addSample(i);
    }
    EXPECT_TRUE(observed.rates.empty()) << "900 ms: the window has not ended";
    clock->advanceMs(600);
    tracker.addSample(100);
    ASSERT_EQ(observed.rates.size(), 1u);
    // The closing sample counts too: 30 + 1 samples over 900 + 600 ms give 31 / 1.5, about 20.67
    // per second.
    EXPECT_NEAR(observed.rates[0], 31 / 1.5, 1e-4);
    EXPECT_NEAR(tracker.getUpdateRate(), 31 / 1.5, 1e-9) << "one sample in the rate average";
    EXPECT_EQ(observed.samples.size(), 31u);
    // The count started again: 5 samples in the next 1200 ms give 5 / 1.2.
    for (int i = 0; i < 5; ++i) {
        clock->advanceMs(240);
        tracker.addSample(1);
    }
    ASSERT_EQ(observed.rates.size(), 2u);
    EXPECT_NEAR(observed.rates[1], 5 / 1.2, 1e-4);

    // startTimer / markTime with the default millisecond stopwatch on the same clock.
    tracker.startTimer();
    clock->advanceMs(12.25);
    tracker.markTime();
    EXPECT_FLOAT_EQ(observed.samples.back(), 12.25f);

    tracker.clear();
    EXPECT_EQ(tracker.getAverage(), 0);
    EXPECT_EQ(tracker.getUpdateRate(), 0);
}

TEST(ExecutionDataTrackerTest, ConstructorChecksInOrderAndStartsTheTimer)
{
    const std::string prefix = "Utilities::ExecutionDataTracker::ExecutionDataTracker - ";
    // The first rows break several rules at once, so their messages show the order of the checks:
    // averager, then measurement window, then rate window. Zero and negative sizes have separate
    // messages.
    struct {
        const char* name;
        bool averager;
        double window, rateWindow;
        std::string message;
    } cases[] = {
        {"noAverager", false, 0, 0, prefix + "Averager can't be null"},
        {"zeroWindow", true, 0, 0, prefix + "Measurement Window can't be zero"},
        {"zeroRateWindow", true, 1000, 0, prefix + "Update Rate Window Size can't be zero"},
        {"negativeWindow", true, -5, 100, prefix + "Measurement Window -5.000000 must be above 0 ms"},
        {"negativeRateWindow", true, 5, -100, prefix + "Update Rate Window Size -100.000000 must be above 0 ms"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf([&] {
                      ExecutionDataTracker("e", c.averager ? window(2) : nullptr, nullptr, c.window, c.rateWindow);
                  }),
                  c.message)
            << c.name;
    }
    auto timer = std::make_shared<SetTimer>();
    ExecutionDataTracker tracker("e", window(2), timer, 1000, 1000);
    // Unlike DataTracker, this kind starts an injected timer in its constructor, so markTime gives
    // a reading without a prior startTimer.
    EXPECT_EQ(timer->starts, 1);
    timer->value = 7;
    tracker.markTime();
    EXPECT_EQ(tracker.getAverage(), 7);
    EXPECT_EQ(timer->starts, 1) << "markTime does not restart the timer";
}

// Drives the null tracker through the calls of a real one; the sample of 5 must leave no trace in
// any figure.
TEST(NullDataTrackerTest, ReportsZerosAndIgnoresSamples)
{
    NullDataTracker tracker;
    tracker.startTimer();
    tracker.addSample(5);
    tracker.markTime();
    tracker.clear();
    EXPECT_EQ(tracker.getId(), "NullDataTracker");
    EXPECT_EQ(tracker.getAverage(), 0);
    EXPECT_EQ(tracker.getMaximumAverage(), 0);
    EXPECT_EQ(tracker.getUpdateRate(), 0);
}

TEST(TimerTest, StopwatchesReadTheirUnits)
{
    auto clock = ManualSteadyClock::make();
    MillisecondTimer timer(clock);
    // 1500 microseconds must read as 1.5, which a count of whole milliseconds would cut to 1.
    clock->advance(std::chrono::microseconds(1500));
    EXPECT_DOUBLE_EQ(timer.elapsed(), 1.5) << "milliseconds with a fraction";
    timer.start();
    EXPECT_DOUBLE_EQ(timer.elapsed(), 0);
    // Reads real time in seconds, so it gets loose bounds, unlike the stopwatch on the manual
    // clock.
    Timer wall;
    EXPECT_GE(wall.elapsed(), 0);
    EXPECT_LT(wall.elapsed(), 60);
}

} // namespace
