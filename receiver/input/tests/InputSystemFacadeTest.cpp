// The facade of one session: which events pass the key filter, sending lists of events, the
// setup and game mode flags it keeps, the disconnection, and the interceptor's native filter.

#include "receiver/input/tests/InputSystemFixture.h"

#include "receiver/input/IStickyKeyFilter.h"
#include "receiver/input/InputHotkeySequenceFilter.h"
#include "receiver/input/KeyboardInterceptor.h"
#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include <QAbstractEventDispatcher>

namespace Receiver {
namespace Testing {
namespace {

using namespace OrvKeybdMouse;
using FacadeTest = InputSystemFixture;

// Answers each operation with the events it was given, writing down the operation.
class ScriptedStickyKeyFilter : public IStickyKeyFilter {
public:
    explicit ScriptedStickyKeyFilter(std::shared_ptr<CallLog> log) : m_log(std::move(log)) {}

    std::list<InputEventPtr> filterInputEvent(InputEventPtr) override { return answer("filter"); }
    std::list<InputEventPtr> handleStickyKeyEvent(InputEventPtr) override { return answer("sticky"); }
    std::list<InputEventPtr> pause() override { return answer("pause"); }
    std::list<InputEventPtr> resume() override { return answer("resume"); }
    std::list<InputEventPtr> reset() override { return answer("reset"); }

    std::list<InputEventPtr> events;

private:
    std::list<InputEventPtr> answer(const std::string& name)
    {
        m_log->push_back("sticky " + name);
        return events;
    }
    std::shared_ptr<CallLog> m_log;
};

TEST_F(FacadeTest, KeyEventsPassTheStickyFilterOthersGoStraightOn)
{
    const auto sticky = std::make_shared<ScriptedStickyKeyFilter>(log);
    sticky->events = {key(InputEvent::KeyDown, LeftAlt), key(InputEvent::KeyDown, RightAlt),
                      key(InputEvent::KeyDown, LeftControl)};
    facade->setStickyKeyFilter(sticky);
    transport->refused = RightAlt;
    EXPECT_TRUE(facade->handleInputEvent(std::make_shared<InputEvent>(InputEvent::MouseMove)));
    // The refused second event does not stop the third.
    EXPECT_FALSE(facade->handleInputEvent(key(InputEvent::KeyUp, Space)));
    EXPECT_EQ(*log, (CallLog{"transport handleInputEvent 4 0", "sticky filter", "transport handleInputEvent 7 1",
                             "transport handleInputEvent 7 2", "transport handleInputEvent 7 3"}));
    sticky->events.clear();
    EXPECT_TRUE(facade->handleStickyKeyEvent(key(InputEvent::KeyDown, Space)));
    log->clear();
    facade->pauseStickyKeys();
    facade->resumeStickyKeys();
    facade->resetActiveGesture();
    EXPECT_EQ(*log, (CallLog{"sticky pause", "sticky resume", "ui resetGestureNotifications", "sticky reset"}));
}

TEST_F(FacadeTest, WithoutStickyFilterKeysGoToTheTransport)
{
    transport->consumes = false;
    EXPECT_FALSE(facade->handleInputEvent(key(InputEvent::KeyDown, Space)));
    EXPECT_FALSE(facade->handleStickyKeyEvent(key(InputEvent::KeyUp, Space)));
    facade->pauseStickyKeys();
    facade->resumeStickyKeys();
    EXPECT_EQ(*log, (CallLog{"transport handleInputEvent 7 17", "transport handleInputEvent 8 17"}));
    EXPECT_TRUE(facade->dispatchInputEvent(std::list<InputEventPtr>{}));
}

TEST_F(FacadeTest, SetupModeIsAskedOfTheOperatorOnce)
{
    facade->handleSetupModeActivation();
    EXPECT_EQ(keyboard->filter().getQuasiState(), 1);
    EXPECT_TRUE(router->getMouseControllerStack()->isActiveController(setupModeMouse));
    // Switched off behind the facade's back: a second enable through the operator would switch
    // it on again.
    keyboard->setQuasiMode(false);
    facade->handleSetupModeActivation();
    EXPECT_EQ(keyboard->filter().getQuasiState(), 0);
    EXPECT_EQ(*log, (CallLog{"ui handleSetupModeActivation", "ui handleSetupModeActivation"}));

    facade->handleSetupModeDeactivation();
    EXPECT_FALSE(router->getMouseControllerStack()->isActiveController(setupModeMouse));
    keyboard->setQuasiMode(true);
    facade->handleSetupModeDeactivation();
    EXPECT_EQ(keyboard->filter().getQuasiState(), 1);
    EXPECT_FALSE(facade->isSetupModeActive());
}

TEST_F(FacadeTest, DisconnectionEndsBothModesTellingTheUiOfGameModeOnly)
{
    facade->enableGameMode();
    facade->enableGameMode();
    facade->enableSetupMode();
    log->clear();
    facade->handleDisconnected();
    EXPECT_EQ(*log, (CallLog{"ui disableGameMode"}));
    EXPECT_FALSE(facade->isGameModeActive());
    EXPECT_FALSE(facade->isSetupModeActive());
    EXPECT_EQ(keyboard->filter().getQuasiState(), 0);
    facade->toggleGameMode();
    facade->toggleGameMode();
    EXPECT_EQ(*log, (CallLog{"ui disableGameMode", "ui enableGameMode", "ui disableGameMode"}));
}

TEST_F(FacadeTest, ForwardsToTheAdapters)
{
    facade->updateCurrentOffset(2.9, -2.9);
    facade->multiplyZoomAtPosition(1.5, Utilities::Pixel::Point(3, 4));
    facade->endZoomSequence();
    facade->syncMouse(5, 6);
    facade->centerCursor();
    facade->handleVirtualMouseActivation();
    facade->gestureTriggered(TwoFingerTap);
    EXPECT_EQ(*log, (CallLog{"ui updateRenderingOffset 2 -2", "ui multiplyZoomAtPosition 1.500000 3 4",
                             "ui endZoomSquence", "transport syncMouse 5 6", "ui centerCursor",
                             "ui handleVirtualMouseActivated 1", "ui gestureTriggered 1"}));
    EXPECT_EQ(facade->translateCoordinateToZoomFactor(Utilities::Pixel::Point(1, 2)), Utilities::Pixel::Point(2, 3));
    EXPECT_FLOAT_EQ(facade->getCurrentScaleFactor(), 2.0f);
}

TEST_F(FacadeTest, ConnectionWarningReleasesHeldInputAndIgnoresKeys)
{
    facade->handleConnectionWarning();
    EXPECT_EQ(*log, (CallLog{"transport releaseAllActiveInput"}));
    EXPECT_NE(router->getKeyboardController(), keyboard);
    facade->handleConnectionOk();
    EXPECT_EQ(router->getKeyboardController(), keyboard);
}

// A view that answers native events as told and counts them.
class NativeView : private FakeViewParts, public DisplayView {
public:
    NativeView() : FakeViewParts(), DisplayView(session, nullptr, "NativeView", model) {}
    void toggleGameMode() override {}
    void centerCursor() override {}
    void handleVirtualMouseMove() override {}
    void repaintAll() override {}
    void updateViewPort() override {}
    float getCurrentScaleFactor() override { return 1.0f; }
    void beginZoomSequence() override {}
    void multiplyZoomAtPosition(double, Utilities::Pixel::Point) override {}
    void endZoomSquence() override {}
    void updateRenderingOffset(int, int) override {}
    Utilities::Pixel::Point translateToViewPort(Utilities::Pixel::Point point) override { return point; }
    bool processNativeEvent(void* message) override
    {
        messages.push_back(message);
        return handles;
    }

    bool handles = false;
    std::vector<void*> messages;
};

TEST(KeyboardInterceptorTest, AnswersTheViewsVerdictAndClearsTheResultOfHandledEvents)
{
    NativeView view;
    KeyboardInterceptor interceptor(view);
    int message = 0;
    long result = 9;
    EXPECT_FALSE(interceptor.nativeEventFilter("xcb_generic_event_t", &message, &result));
    EXPECT_EQ(result, 9);
    view.handles = true;
    EXPECT_TRUE(interceptor.nativeEventFilter("xcb_generic_event_t", &message, &result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(interceptor.nativeEventFilter("", &message, nullptr));
    EXPECT_EQ(view.messages, (std::vector<void*>{&message, &message, &message}));
}

TEST(KeyboardInterceptorTest, FiltersTheApplicationsNativeEventsWhileItLives)
{
    NativeView view;
    view.handles = true;
    int message = 0;
    long result = 5;
    {
        KeyboardInterceptor interceptor(view);
        EXPECT_TRUE(QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result));
    }
    EXPECT_FALSE(QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result));
    EXPECT_EQ(view.messages.size(), 1u);
}

} // namespace
} // namespace Testing
} // namespace Receiver
