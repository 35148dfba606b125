// The rate controller: the period of each rate, the window it opens, and that a wait never
// returns before the window's whole milliseconds have passed. Times are bounded from below only,
// so a loaded machine cannot fail these cases.
#include "utilities/RateControllers/HighPerformanceRateController.h"

#include <gtest/gtest.h>

#include <chrono>

namespace Utilities {
namespace {

using Clock = std::chrono::steady_clock;

struct PeriodCase {
    const char* name;
    std::uint32_t rate;
    std::uint64_t period;
};

class PeriodTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodTest, PeriodIsOneSecondDividedByTheRate)
{
    HighPerformanceRateController controller(GetParam().rate);
    EXPECT_EQ(controller.period(), GetParam().period);
    EXPECT_EQ(controller.getMaximumUpdateRate(), GetParam().rate);
    EXPECT_EQ(controller.getMinimumUpdateRate(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rates, PeriodTest,
                         ::testing::Values(PeriodCase{"Sixty", 60, 16666666}, PeriodCase{"FiveHundred", 500, 2000000},
                                           PeriodCase{"One", 1, 1000000000}, PeriodCase{"Zero", 0, 0},
                                           PeriodCase{"AboveOneBillion", 1000000001u, 0},
                                           PeriodCase{"Maximum", 0xFFFFFFFFu, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HighPerformanceRateControllerTest, FirstWaitReturnsAtOnceAndOpensAWindow)
{
    HighPerformanceRateController controller(1);
    EXPECT_TRUE(controller.inUpdateWindow());
    const auto before = Clock::now();
    controller.waitForNextUpdate();
    // The window end starts at the clock's epoch: nothing to sleep. A 1 s window is open now.
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(900));
    EXPECT_GT(controller.remainingWindowTime(), 0);
    EXPECT_LE(controller.remainingWindowTime(), 1000);
    EXPECT_FALSE(controller.inUpdateWindow());
}

TEST(HighPerformanceRateControllerTest, WaitSleepsTheWholeMillisecondsOfTheWindow)
{
    HighPerformanceRateController controller(50); // 20 ms windows
    controller.advanceWindow();
    const auto before = Clock::now();
    controller.waitForNextUpdate();
    controller.waitForNextUpdate();
    // Two windows, each slept down to less than one millisecond of its end.
    EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(2 * 19));
}

TEST(HighPerformanceRateControllerTest, NewRateTakesEffectFromTheNextWindow)
{
    HighPerformanceRateController controller(1);
    controller.advanceWindow();
    const std::int64_t remaining = controller.remainingWindowTime();
    controller.setUpdateRate(1000);
    // The open window keeps its end.
    EXPECT_GE(controller.remainingWindowTime(), remaining - 100);
    controller.advanceWindow();
    EXPECT_LE(controller.remainingWindowTime(), 1);
    EXPECT_EQ(controller.getMaximumUpdateRate(), 1000u);
}

TEST(HighPerformanceRateControllerTest, ZeroRateNeverSleeps)
{
    HighPerformanceRateController controller(0);
    for (int i = 0; i < 1000; ++i)
        controller.waitForNextUpdate();
    EXPECT_TRUE(controller.inUpdateWindow());
    EXPECT_EQ(controller.remainingWindowTime(), 0);
}

} // namespace
} // namespace Utilities
