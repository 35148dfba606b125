// The pacing controllers: push, pull and hybrid against observers whose readiness the test
// drives, the hybrid's frame period on a test clock, and the factory.
#include "Extensions/Kinetra/Pipeline/HybridController.h"
#include "Extensions/Kinetra/Pipeline/PullController.h"
#include "Extensions/Kinetra/Pipeline/PushController.h"
#include "Extensions/Kinetra/Pipeline/SourceControllerFactory.h"
#include "Extensions/Kinetra/Pipeline/testing/FakeSourceObserver.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace Pipeline;
using PipelineTesting::FakeSourceObserver;
using namespace std::chrono_literals;

namespace {

// A clock that moves only when told.
struct TestClock {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point(1h);
    PacingClock clock()
    {
        return [this] { return now; };
    }
};

std::shared_ptr<FakeSourceObserver> observer(bool ready, bool wantsFull)
{
    auto made = std::make_shared<FakeSourceObserver>();
    made->ready = ready;
    if (!wantsFull)
        made->requiresFullUpdate();
    return made;
}

struct CountingSynchronizer : ISourceSynchronizer {
    void synchronize() override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(PushControllerTest, NeverWaitsAndKeepsANotReadyObserversRequest)
{
    auto sync = std::make_shared<CountingSynchronizer>();
    auto push = std::make_shared<PushController>(sync);
    auto waiting = observer(false, true);
    EXPECT_EQ(push->checkForNextRequest({waiting, nullptr}), UpdateMode::Partial);
    EXPECT_EQ(sync->calls, 0);
    EXPECT_EQ(push->waitForNextRequest({waiting}), UpdateMode::Partial);
    EXPECT_EQ(sync->calls, 1);
    waiting->ready = true;
    EXPECT_EQ(push->checkForNextRequest({waiting}), UpdateMode::Full);
    EXPECT_EQ(push->checkForNextRequest({waiting}), UpdateMode::Partial);
    EXPECT_EQ(push->pacingMode(), 2u);
}

TEST(PullControllerTest, ChecksAndWaitsForEveryObserver)
{
    auto pull = std::make_shared<PullController>(nullptr);
    EXPECT_EQ(pull->checkForNextRequest({}), UpdateMode::Partial);
    auto first = observer(true, false), second = observer(true, true);
    EXPECT_EQ(pull->checkForNextRequest({first, second}), UpdateMode::Full);
    EXPECT_FALSE(second->requiresFullUpdate()) << "consumed";

    auto late = observer(false, true);
    EXPECT_EQ(pull->checkForNextRequest({first, late}), UpdateMode::NoUpdate);
    EXPECT_TRUE(late->requiresFullUpdate()) << "kept while not ready";
    late->requestFullVideoUpdate();

    // The wait ends when the late observer asks, through the callback it was left.
    auto result = std::async(std::launch::async, [&] { return pull->waitForNextRequest({first, late}); });
    while (!late->holdsCallback())
        std::this_thread::yield();
    late->becomeReady();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), UpdateMode::Full);
    EXPECT_EQ(pull->pacingMode(), 1u);
}

// The callback a timed-out wait leaves behind holds its controller only weakly.
TEST(PullControllerTest, CallbackOutlivingItsControllerDoesNothing)
{
    auto late = observer(false, false);
    {
        auto hybrid = std::make_shared<HybridController>(nullptr, 200);
        hybrid->waitForRequest(late);
        EXPECT_TRUE(late->holdsCallback());
    }
    late->becomeReady();
    EXPECT_FALSE(late->holdsCallback());
}

TEST(HybridControllerTest, FrameIsDueOnePeriodAfterThePrevious)
{
    TestClock time;
    auto hybrid = std::make_shared<HybridController>(nullptr, 20, time.clock());
    EXPECT_EQ(hybrid->period(), 50ms);
    EXPECT_EQ(hybrid->pacingMode(), 3u);
    auto idle = observer(false, false);
    // Due at construction.
    EXPECT_EQ(hybrid->checkForNextRequest({idle}), UpdateMode::Partial);
    time.now += 49ms;
    EXPECT_EQ(hybrid->checkForNextRequest({idle}), UpdateMode::NoUpdate);
    time.now += 1ms;
    EXPECT_EQ(hybrid->checkForNextRequest({idle}), UpdateMode::Partial);
    time.now += 10ms;
    EXPECT_EQ(hybrid->checkForNextRequest({idle}), UpdateMode::NoUpdate);
    idle->ready = true;
    EXPECT_EQ(hybrid->checkForNextRequest({idle}), UpdateMode::Partial);

    EXPECT_EQ(HybridController(nullptr, 0).period(), 1s);
}

TEST(HybridControllerTest, WaitEndsOnRequestOrAfterOnePeriod)
{
    // 5 ms periods keep the time-out short.
    auto hybrid = std::make_shared<HybridController>(nullptr, 200);
    auto idle = observer(false, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(hybrid->waitForNextRequest({idle}), UpdateMode::Full);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5ms);

    auto slow = std::make_shared<HybridController>(nullptr, 0);
    auto late = observer(false, false);
    auto result = std::async(std::launch::async, [&] { return slow->waitForNextRequest({late}); });
    while (!late->holdsCallback())
        std::this_thread::yield();
    late->becomeReady();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), UpdateMode::Partial);
}

TEST(SourceControllerFactoryTest, PicksByPacingMode)
{
    struct Case {
        std::int32_t mode;
        unsigned int pacing;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 2}, Case{7, 2}}) {
        StreamEncodeConfiguration configuration;
        configuration.sourceControllerMode = c.mode;
        EXPECT_EQ(SourceControllerFactory::createController(configuration, nullptr)->pacingMode(), c.pacing) << c.mode;
    }
}
