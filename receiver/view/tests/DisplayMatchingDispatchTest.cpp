// Display matching started inside a session event's dispatch, as the session's connected and
// reconnected events start it: the dispatch returns before the sender has answered, no event
// loop runs under it, and a session that disconnects, goes or reconnects while matching waits
// (for the sender's confirmation, or for a late answer to the layout) gets nothing of the old
// set-up applied afterwards; a slow sender still gets its layout, and one that never confirms the
// time-out's outcome.

#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Receiver {
namespace Testing {
namespace {

using namespace std::chrono_literals;
using Utilities::Testing::LogCapture;

class RecordingView : public DisplayView {
public:
    using DisplayView::DisplayView;
    std::vector<unsigned> errors;

protected:
    void showError(unsigned id) override { errors.push_back(id); }
    void showCustomError(const QString&) override {}
};

// Stands in for the session's event receiver: runs its handler inside a posted event's dispatch
// and knows whether that dispatch is on the stack.
class SessionEventReceiver : public QObject {
public:
    std::function<void()> handler;
    int depth = 0;
    bool returned = false;

    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    void customEvent(QEvent*) override
    {
        ++depth;
        handler();
        --depth;
        returned = true;
    }
};

// An event posted while the session's event is handled: it must wait until that dispatch returns.
class Probe : public QObject {
public:
    explicit Probe(const SessionEventReceiver& dispatch) : m_dispatch(dispatch) {}
    bool handled = false;
    bool underDispatch = false;

protected:
    void customEvent(QEvent*) override
    {
        handled = true;
        underDispatch = m_dispatch.depth > 0;
    }

private:
    const SessionEventReceiver& m_dispatch;
};

void runEventsFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
}

bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

OrvDisplayInt::DisplayProperties layoutDisplay(int x, int y, int w, int h)
{
    OrvDisplayInt::DisplayProperties d;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    return d;
}

constexpr auto kConfirmationWait = 150ms;
constexpr auto kLateAnswer = 100ms;

class MatchingDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        table = std::make_shared<UserProperties>();
        PropertiesGlobalAccessor::Initialize(table);
        parts = std::make_unique<FakeViewParts>();
        view = new RecordingView(parts->session, nullptr, "view", parts->model);
        watched = view;
        parts->session.connected = true;
        parts->session.matchResolution = true;
        parts->session.internalDisplays = {layoutDisplay(0, 0, 1920, 1080)};
        resolution().resolution = QSize(1, 1);
        view->setResolutionUpdateTimeout(kConfirmationWait);
    }
    void TearDown() override
    {
        delete watched.data();
        // The fake sender's answering threads are joined before the queue is emptied.
        parts.reset();
        QCoreApplication::sendPostedEvents();
        PropertiesGlobalAccessor::ClearInstance();
    }

    // Starts the set-up inside the session's event and returns once that dispatch has returned.
    void setUpInsideTheSessionEvent(int width, int height)
    {
        events.handler = [this, width, height] {
            QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
            view->setup(width, height);
            resolutionWhenReturned = resolution().resolution;
        };
        events.post();
        ASSERT_TRUE(runEventsUntil([&] { return events.returned; }));
    }
    // What the old set-up would have applied by now, had it gone on: past the whole wait and every
    // answer.
    void runPastTheSetUp() { runEventsFor(kConfirmationWait + 2 * kLateAnswer + 100ms); }

    FakeResolutionState& resolution()
    {
        return static_cast<FakeResolutionState&>(parts->component<IResolutionState>());
    }

    std::shared_ptr<UserProperties> table;
    std::unique_ptr<FakeViewParts> parts;
    RecordingView* view = nullptr;
    QPointer<RecordingView> watched;
    SessionEventReceiver events;
    Probe probe{events};
    QSize resolutionWhenReturned;
};

enum class Phase { ConfirmationWait, LateLayout };
enum class Ending { Disconnect, Destroy, Reconnect };

struct EndingCase {
    const char* name;
    Phase phase;
    Ending ending;
};

class MatchingEndingTest : public MatchingDispatchTest, public ::testing::WithParamInterface<EndingCase> {};

// The session's end while matching waits: the view's disconnected (the session's disconnect, the
// sender's included), the view's deletion with its window (Destroy), or the reconnect's set-up.
TEST_P(MatchingEndingTest, AnEndWhileMatchingWaitsAppliesNothingOfTheOldSetUp)
{
    const EndingCase& c = GetParam();
    LogCapture log;
    // The sender never confirms and reports another size: the old set-up, had it gone on, would
    // show the time-out's error and set 800x600.
    parts->session.displayWidth = 1280;
    if (c.phase == Phase::LateLayout)
        parts->session.answerDelay = kLateAnswer;
    bool endedUnderDispatch = false;
    QTimer::singleShot(20, &events, [&] {
        endedUnderDispatch = events.depth > 0;
        switch (c.ending) {
        case Ending::Disconnect:
            parts->session.connected = false;
            view->disconnected();
            break;
        case Ending::Destroy:
            parts->session.connected = false;
            view->deleteLater();
            break;
        case Ending::Reconnect:
            // The reconnect asks for no layout this time: its size is set at once.
            parts->session.matchResolution = false;
            view->setup(1024, 768);
            break;
        }
    });
    setUpInsideTheSessionEvent(800, 600);
    EXPECT_EQ(resolutionWhenReturned, QSize(1, 1)) << "the dispatch waited for the sender";
    runPastTheSetUp();

    EXPECT_FALSE(probe.underDispatch) << "an event loop ran inside the session's event";
    EXPECT_TRUE(probe.handled);
    EXPECT_FALSE(endedUnderDispatch);
    EXPECT_EQ(parts->session.requestedLayouts.size(), 1u);
    EXPECT_FALSE(log.anyLineHolds("Unable to confirm if resolution change succeeded"));
    if (c.ending == Ending::Destroy) {
        EXPECT_TRUE(watched.isNull());
        return;
    }
    EXPECT_TRUE(view->errors.empty());
    EXPECT_EQ(resolution().resolution, c.ending == Ending::Reconnect ? QSize(1024, 768) : QSize(1, 1));
    EXPECT_FALSE(view->isMatchResolutionActive());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchingEndingTest,
    ::testing::Values(EndingCase{"DisconnectDuringTheConfirmationWait", Phase::ConfirmationWait, Ending::Disconnect},
                      EndingCase{"DestroyDuringTheConfirmationWait", Phase::ConfirmationWait, Ending::Destroy},
                      EndingCase{"ReconnectDuringTheConfirmationWait", Phase::ConfirmationWait, Ending::Reconnect},
                      EndingCase{"DisconnectDuringALateLayout", Phase::LateLayout, Ending::Disconnect},
                      EndingCase{"DestroyDuringALateLayout", Phase::LateLayout, Ending::Destroy},
                      EndingCase{"ReconnectDuringALateLayout", Phase::LateLayout, Ending::Reconnect}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

struct RoadCase {
    const char* name;
    bool confirms;
    int senderWidth;
    QSize adopted;
    std::vector<unsigned> errors;
    const char* line;
};

class MatchingRoadTest : public MatchingDispatchTest, public ::testing::WithParamInterface<RoadCase> {};

// A slow sender that answers within the wait gets its layout; one that never confirms gets the
// time-out's outcome once the whole wait has passed. Both after the session's event has returned.
TEST_P(MatchingRoadTest, ASlowSenderGetsTheOutcomeAfterTheSessionEventReturned)
{
    const RoadCase& c = GetParam();
    LogCapture log;
    parts->session.answerDelay = kLateAnswer;
    parts->session.displayWidth = c.senderWidth;
    parts->session.onDisplayResolution = [&](const OrvDisplayInt::Displays&) {
        if (c.confirms)
            parts->session.screenResolutionUpdated = true;
    };
    const auto start = std::chrono::steady_clock::now();
    setUpInsideTheSessionEvent(800, 600);
    EXPECT_EQ(resolutionWhenReturned, QSize(1, 1)) << "the dispatch waited for the sender";
    ASSERT_TRUE(runEventsUntil([&] { return resolution().resolution != QSize(1, 1); }));
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_FALSE(probe.underDispatch) << "an event loop ran inside the session's event";
    EXPECT_EQ(resolution().resolution, c.adopted);
    EXPECT_EQ(view->errors, c.errors);
    EXPECT_TRUE(log.anyLineHolds(c.line)) << c.line;
    EXPECT_EQ(log.anyLineHolds("Wait for sender screen update timed out."), !c.confirms);
    if (!c.confirms)
        EXPECT_GE(took, kConfirmationWait + kLateAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchingRoadTest,
    ::testing::Values(RoadCase{"SlowButConfirming", true, 1920, QSize(1920, 1080), {}, "Resolution change succeeded"},
                      RoadCase{"NeverConfirming",
                               false,
                               1280,
                               QSize(800, 600),
                               {47},
                               "Unable to confirm if resolution change succeeded as the update request timed out."}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Testing
} // namespace Receiver
