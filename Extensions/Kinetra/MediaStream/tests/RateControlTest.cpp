/*
 * Checks in three layers how measured frame times become a requested frame rate: a limiter that
 * settles competing requests, a calculator that turns frame times into a rate band, and a feedback
 * controller that publishes the band's low edge to a video control. Tables of cases drive most
 * tests, and each row builds fresh objects, so no state passes between rows. Steps within a row do
 * build on each other, and their order matters. Time in the publication table comes from a manual
 * clock, so its results don't depend on how fast the test runs.
 */
#include "Extensions/Kinetra/MediaStream/MediaStreamFeedbackController.h"
#include "Extensions/Kinetra/MediaStream/RateCalculator.h"
#include "Extensions/Kinetra/MediaStream/ValueLimiter.h"

#include "utilities/Exception.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Math/testing/ManualSteadyClock.h"
#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace KinetraMediaStream;

namespace {

// Gives a request its identity. The limiter is handed weak pointers to it, so an owner can expire
// while its request is still held.
struct Owner {
    virtual ~Owner() = default;
};

// Drop is no limiter call: it releases the test's shared pointer, as when a requester is destroyed
// without clearing its request.
enum class Op { Request, Clear, Drop };

// Owner is an index into the two owners the test makes. Value matters for Request alone, and
// returns must be false for Drop, which calls nothing.
struct LimiterStep {
    Op op;
    int owner;
    float value;
    bool returns;
    float current;
};

struct LimiterCase {
    const char* name;
    float upper;
    float lower;
    std::vector<LimiterStep> steps;
};

// A request returns true when it changes the current value, and also when it is the first accepted
// one. In LowestOfTwoOwnersWins the requests 40 and 55 give 40; once owner 0 moves to 70 the
// lowest is 55, so that call returns true. A dropped owner's 40 stays in force until owner 1
// repeats its 55, which then counts as a change.
const std::vector<LimiterCase> kLimiterCases = {
    {"FirstRequestIsReportedEvenUnchanged", 60, 1, {{Op::Request, 0, 60, true, 60}, {Op::Request, 0, 60, false, 60}}},
    {"FirstRequestBelowTheValue", 60, 1, {{Op::Request, 0, 57, true, 57}, {Op::Request, 0, 57, false, 57}}},
    {"LowestOfTwoOwnersWins",
     60,
     1,
     {{Op::Request, 0, 40, true, 40}, {Op::Request, 1, 55, false, 40}, {Op::Request, 0, 70, true, 55}}},
    {"AboveTheMaximumGivesTheMaximum", 60, 10, {{Op::Request, 0, 90, true, 60}}},
    {"BelowTheMinimumGivesTheMinimum", 60, 10, {{Op::Request, 0, 3, true, 10}, {Op::Request, 0, 2, false, 10}}},
    {"GoneOwnerKeepsItsRequestUntilTheNextRequest",
     60,
     1,
     {{Op::Request, 0, 40, true, 40},
      {Op::Request, 1, 55, false, 40},
      {Op::Drop, 0, 0, false, 40},
      {Op::Request, 1, 55, true, 55}}},
    {"ExpiredOwnerIsIgnored", 60, 1, {{Op::Drop, 0, 0, false, 60}, {Op::Request, 0, 20, false, 60}}},
    {"ClearOfTheLastOwnerGoesBackToTheUpperLimit",
     60,
     1,
     {{Op::Request, 0, 30, true, 30}, {Op::Clear, 0, 0, true, 60}, {Op::Clear, 0, 0, false, 60}}},
    {"ClearLeavesTheNextLowest",
     60,
     1,
     {{Op::Request, 0, 30, true, 30}, {Op::Request, 1, 45, false, 30}, {Op::Clear, 0, 0, true, 45}}},
    // With crossed limits a request lets the lower limit win, a withdrawal the upper one.
    {"CrossedLimits", 10, 20, {{Op::Request, 0, 15, true, 20}, {Op::Clear, 0, 0, true, 10}}},
};

class ValueLimiterTable : public ::testing::TestWithParam<LimiterCase> {};

TEST_P(ValueLimiterTable, Steps)
{
    const LimiterCase& row = GetParam();
    ValueLimiter<float, Owner> limiter(row.upper, row.lower);
    std::vector<std::shared_ptr<Owner>> owners{std::make_shared<Owner>(), std::make_shared<Owner>()};
    // Taken before any step runs, so a step can still name an owner whose shared pointer has been
    // dropped.
    std::vector<std::weak_ptr<Owner>> weak{owners[0], owners[1]};
    EXPECT_EQ(limiter.currentValue(), row.upper);
    int index = 0;
    for (const LimiterStep& step : row.steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        bool returned = false;
        switch (step.op) {
        case Op::Request:
            returned = limiter.requestValueChange(step.value, weak[step.owner]);
            break;
        case Op::Clear:
            returned = limiter.clearRequest(weak[step.owner]);
            break;
        case Op::Drop:
            owners[step.owner].reset();
            break;
        }
        EXPECT_EQ(returned, step.returns);
        EXPECT_FLOAT_EQ(limiter.currentValue(), step.current);
    }
}

// The row's name becomes part of the test's name, so it must be unique within its table and hold
// no spaces or punctuation. The other tables here follow the same rule.
INSTANTIATE_TEST_SUITE_P(Cases, ValueLimiterTable, ::testing::ValuesIn(kLimiterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives parameters the constructor accepts, with a new 50-sample average on each call. Copies of
// the result share that average through its pointer.
RateCalculator::RateCalcParams paramsWith(float initial, float tolerance)
{
    RateCalculator::RateCalcParams params;
    params.initialRate = initial;
    params.tolerance = tolerance;
    params.selector = 2;
    params.movingAverage = std::make_shared<Utilities::Math::SampleWindowMovingAverage>(50);
    return params;
}

// Potential is 1000 divided by the average frame time in ms, and the edges are the centre times
// one plus or minus the tolerance. A 16 ms frame gives 62.5, inside 57 to 63, so the centre stays
// 60. Frames of 20 ms give 50, below 57, so the centre moves to 50 and the band to 47.5 to 52.5. A
// potential exactly on the lower edge counts as inside.
struct RateCase {
    const char* name;
    float initial;
    float tolerance;
    std::vector<double> samples;
    float high, centre, low, potential;
};

// Tolerance 0.5 keeps the band edges exact in single precision.
const std::vector<RateCase> kRateCases = {
    {"StartsAroundSixty", 60, 0.05f, {16.0}, 63.0f, 60, 57.0f, 62.5f},
    {"SustainedTwentyMsMovesTheBand", 60, 0.05f, std::vector<double>(50, 20.0), 52.5f, 50, 47.5f, 50},
    {"BelowOneMsIsAThousand", 60, 0.05f, {0.5, 0.25}, 1050, 1000, 950, 1000},
    {"PotentialOnTheLowerEdgeKeepsTheBand", 100, 0.5f, {20.0}, 150, 100, 50, 50},
    {"PotentialInsideKeepsTheBand", 100, 0.5f, {10.0}, 150, 100, 50, 100},
    {"PotentialAboveMovesTheBand", 100, 0.5f, {5.0}, 300, 200, 100, 200},
    {"AverageOfTheWindowDecides", 100, 0.5f, {2.0, 18.0}, 150, 100, 50, 100},
};

class RateCalculatorTable : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateCalculatorTable, BandAfterSamples)
{
    const RateCase& row = GetParam();
    RateCalculator calculator(paramsWith(row.initial, row.tolerance));
    for (double sample : row.samples)
        calculator.addSample(sample);
    const RateCalculator::Rates rates = calculator.getRates();
    EXPECT_FLOAT_EQ(rates.bandHigh, row.high);
    EXPECT_FLOAT_EQ(rates.bandCurrent, row.centre);
    EXPECT_FLOAT_EQ(rates.bandLow, row.low);
    EXPECT_FLOAT_EQ(rates.potentialSpeed, row.potential);
    // The rate asked for is the band's low edge, not the measured potential, and both ways of
    // reading it must agree.
    EXPECT_FLOAT_EQ(rates.requestRate, row.low);
    EXPECT_FLOAT_EQ(calculator.getCalculatedRate(), row.low);
}

INSTANTIATE_TEST_SUITE_P(Cases, RateCalculatorTable, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RateCalculatorTest, WithoutSamplesTheFirstBandIsRequested)
{
    RateCalculator calculator(paramsWith(60, 0.05f));
    EXPECT_FLOAT_EQ(calculator.getCalculatedRate(), 57.0f);
    // Moves the band without a sample: 40 lies outside 57 to 63, so it becomes the centre and the
    // request is 40 * 0.95 = 38.
    calculator.updateWithThresholds(40);
    EXPECT_FLOAT_EQ(calculator.getRates().requestRate, 38.0f);
}

TEST(RateCalculatorTest, InvalidParametersAreRefused)
{
    struct Row {
        const char* name;
        RateCalculator::RateCalcParams params;
    };
    // Each row spoils one parameter of an otherwise valid set, so a refusal can be put down to
    // that parameter.
    auto noAverage = paramsWith(60, 0.05f);
    noAverage.movingAverage.reset();
    auto badSelector = paramsWith(60, 0.05f);
    badSelector.selector = 3;
    for (const Row& row : {Row{"initial", paramsWith(-1, 0.05f)}, Row{"tolerance", paramsWith(60, -1)},
                           Row{"average", noAverage}, Row{"selector", badSelector}}) {
        SCOPED_TRACE(row.name);
        try {
            RateCalculator calculator(row.params);
            // Reached only if the constructor didn't throw. It records the failure without leaving
            // the loop, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const Utilities::Exception& error) {
            EXPECT_STREQ(error.what(), "RateCalculator::RateCalculator - Invalid params passed to RateCalculator");
        }
    }
}

// What the feedback controllers ask of the video control.
class RecordingControl : public IMediaStreamVideoControl {
public:
    void updateRate(float rate, std::weak_ptr<IFeedbackController> owner) override
    {
        rates.push_back(rate);
        // Kept weak, so the recording doesn't prolong the controller's life. Entries here and in
        // rates share an index.
        owners.push_back(std::move(owner));
    }
    void requestFullScreen() override { ++fullScreen; }
    void setQuality(unsigned int quality) override { qualities.push_back(quality); }

    std::vector<float> rates;
    std::vector<std::weak_ptr<IFeedbackController>> owners;
    std::vector<unsigned int> qualities;
    int fullScreen = 0;
};

// The clock advance and the reported frame time are independent inputs. The published count is the
// running total after the step, not the step's own share.
struct PublicationStep {
    double advanceMs;
    float frameMs;
    std::size_t published;
};

struct PublicationCase {
    const char* name;
    std::vector<PublicationStep> steps;
    // Compared only if something was published; the 0 in the silent rows is a filler.
    float lastRate;
};

// Publication needs strictly more than 50 ms since the last one, or since construction. After the
// publication at 51 ms, 49 ms more is too little, and another 2 ms makes 51 and publishes again.
// Five 20 ms frames spread over 51 ms put the centre at 50, hence 47.5.
const std::vector<PublicationCase> kPublicationCases = {
    {"TwoFramesWithinFiftyMsPublishNothing", {{10, 16, 0}, {10, 16, 0}}, 0},
    {"ExactlyFiftyMsDoesNotCount", {{50, 16, 0}}, 0},
    {"JustOverFiftyMsPublishes", {{50.001, 16, 1}}, 57.0f},
    {"TheTimerRestartsAtPublication", {{51, 16, 1}, {49, 16, 1}, {2, 16, 2}}, 57.0f},
    {"SlowFramesLowerTheRequest", {{10, 20, 0}, {10, 20, 0}, {10, 20, 0}, {10, 20, 0}, {11, 20, 1}}, 47.5f},
};

class FeedbackPublicationTable : public ::testing::TestWithParam<PublicationCase> {};

TEST_P(FeedbackPublicationTable, PublishesOnTheClock)
{
    const PublicationCase& row = GetParam();
    auto clock = Utilities::Testing::ManualSteadyClock::make();
    auto stats = Utilities::Statistics::create("Telvane");
    // Declared before the controller that reports to it, so it is destroyed after it.
    RecordingControl control;
    auto controller = std::make_shared<MediaStreamFeedbackController>(control, stats, 2, clock);
    for (const PublicationStep& step : row.steps) {
        // The clock moves first, so the frame is judged at the new time.
        clock->advanceMs(step.advanceMs);
        controller->updateExperience(nullptr, step.frameMs);
        EXPECT_EQ(control.rates.size(), step.published);
    }
    if (!control.rates.empty()) {
        EXPECT_FLOAT_EQ(control.rates.back(), row.lastRate);
        EXPECT_EQ(control.owners.back().lock().get(), controller.get());
        // The 2 in the name is the number given to the controller. A missing tracker makes at()
        // throw, which fails the test.
        const auto tracker =
            stats->getTrackerTree().at("Telvane:MediaStream:FeedbackController:2:RateControl.RequestRate");
        // The average equals the last rate because every publication within a row has the same
        // rate.
        EXPECT_FLOAT_EQ(static_cast<float>(tracker->getAverage()), row.lastRate);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FeedbackPublicationTable, ::testing::ValuesIn(kPublicationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FeedbackControllerTest, TrackersAreNamedAndRemovedWithTheController)
{
    auto stats = Utilities::Statistics::create("Telvane");
    RecordingControl control;
    auto controller = std::make_shared<MediaStreamFeedbackController>(control, stats, 0);
    // A copy taken while the controller lives; the check after its destruction has to fetch the
    // tree again.
    const auto tree = stats->getTrackerTree();
    for (const char* name : {"RateControl.RequestRate", "RateControl.PotentialSpeed", "RateControl.Band.High",
                             "RateControl.Band.Current", "RateControl.Band.Low"})
        EXPECT_EQ(tree.count(std::string("Telvane:MediaStream:FeedbackController:0:") + name), 1u) << name;
    controller->requestFullScreen();
    EXPECT_EQ(control.fullScreen, 1);
    // Releases the test's only shared pointer to the controller, whose end must take its trackers
    // out of the statistics.
    controller.reset();
    EXPECT_TRUE(stats->getTrackerTree().empty());
}

} // namespace
