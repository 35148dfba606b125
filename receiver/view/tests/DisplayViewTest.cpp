// The display view on the offscreen platform over the display model's fakes and the real settings
// table: scaling and zoom requests, the viewport inside a scroll area, the mouse filter and the
// mapping to sender coordinates, focus, the session's overlays and modes, and display matching.

#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/display/testing/FakeRenderer.h"
#include "receiver/input/InputRouter.h"
#include "receiver/input/InputSourceFilter.h"
#include "receiver/input/MouseController.h"
#include "receiver/input/MouseControllerStack.h"
#include "receiver/ui/receiver/QProperty.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/Log/testing/LogCapture.h"

#include <ISenderDisplayIntf.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace Receiver {
namespace Testing {
namespace {

using Utilities::IProperty;
using Utilities::Rendering::ScaleMode;
using Strings = std::vector<std::string>;
using Utilities::Testing::LogCapture;

// Handles the UI thread's events until done holds, at most the limit; whether it came to hold.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    // The condition is tested before the clock, so one that already holds returns true without a
    // single event being handled, and one that comes true in the last pass still counts although
    // the limit has run out.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Each pass handles events for about 5 ms at most and then sleeps 1 ms. The sleep gives
        // the fake sender's threads time to run and keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A view whose user-facing messages are written down instead of shown.
class TestView : public DisplayView {
public:
    using DisplayView::checkForResolutionUpdateRequest;
    using DisplayView::DisplayView;
    std::vector<unsigned> errors;
    std::vector<QString> customErrors;

    // Display matching to its end, the test's own loop handling the UI thread's events meanwhile
    // (outside any session event): true with the width and height it adopted.
    bool match(int& width, int& height)
    {
        // The result lives on the heap and the callback holds its own share of it. If the wait
        // runs out and this method returns false, a callback that comes late still writes into
        // live memory, not into a stack frame that has gone.
        const auto adopted = std::make_shared<std::optional<std::pair<int, int>>>();
        checkForResolutionUpdateRequest(width, height, [adopted](int w, int h) { *adopted = std::make_pair(w, h); });
        if (!runUntil([&] { return adopted->has_value(); }))
            return false;
        // The caller's width and height are written here and nowhere earlier, so after a false
        // return they still hold the values passed in.
        width = (*adopted)->first;
        height = (*adopted)->second;
        return true;
    }

protected:
    // Both overrides catch what the view would tell the user, so no dialog can hold up a test. The
    // ids and texts are kept in order and add up over several matches on one view; a test that
    // matches twice clears errors in between.
    void showError(unsigned id) override { errors.push_back(id); }
    void showCustomError(const QString& text) override { customErrors.push_back(text); }
};

// Gives each test a fresh settings table, fake parts and a view built over them. The view has one
// of two owners: the unique_ptr at first, the scroll area once host() has run. Everything that
// destroys or replaces the view therefore goes through dropView().
class DisplayViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        table = std::make_shared<UserProperties>();
        PropertiesGlobalAccessor::Initialize(table);
        makeView();
    }
    void TearDown() override
    {
        // The view was built over the session and model in parts, so it goes before them, and the
        // global table is cleared after both.
        dropView();
        parts.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    // A hosted view belongs to its scroll area.
    void dropView()
    {
        // After host() the area and the unique_ptr both name the same widget. Releasing the
        // pointer leaves the deletion to area.reset(); without that, view.reset() would delete the
        // widget a second time. For a view that was not hosted, area is null and view.reset() does
        // the work.
        if (area)
            (void)view.release();
        area.reset();
        view.reset();
    }
    // Can be called again within a test to replace the view made in SetUp, as the touch test does.
    // The old view is dropped first because assigning parts destroys the session and model it was
    // built over. Fake state set earlier is lost, and so is a gesture stamp.
    void makeView(bool touchNoDelay = false)
    {
        dropView();
        parts = std::make_unique<FakeViewParts>(touchNoDelay);
        view = std::make_unique<TestView>(parts->session, nullptr, "view", parts->model);
        // Set-ups happen while the session is connected.
        parts->session.connected = true;
    }
    // Hosts the view as its display window does: the widget of a scroll area, shown.
    void host(QSize areaSize)
    {
        // Host a view once: assigning a second area would destroy the first one together with the
        // view inside it, while the unique_ptr still pointed there. The view keeps its own size
        // because the area is not resizable, so it can be larger than the area and be scrolled.
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(false);
        area->setWidget(view.release());
        area->resize(areaSize);
        area->show();
        // The pointer is taken back so that the tests and helpers can go on using view, although
        // the area now owns the widget. It is the same object as before, so the cast holds and
        // connections made earlier still work.
        view.reset(static_cast<TestView*>(area->widget()));
        QApplication::processEvents();
    }
    void set(const std::string& name, const std::string& value)
    {
        // The value goes in as if given on the command line. A refused property fails with its
        // name, but ASSERT_TRUE leaves just this helper: the test body runs on after the failure.
        ASSERT_TRUE(table->setProperty(name, value, IProperty::COMMANDLINE)) << name;
    }
    // The gesture window is measured from construction on the steady clock; these move its
    // start so that the test does not depend on how fast it runs.
    void passGestureWindow() { view->setGestureStamp(std::chrono::steady_clock::now() - DisplayView::kGestureWindow); }
    // With the stamp an hour ahead, the time passed since it stays negative for the whole test, so
    // mouse events count as inside the window. passGestureWindow() puts the stamp exactly one
    // window back, so at least the full window has passed by the time an event arrives.
    void holdGestureWindow() { view->setGestureStamp(std::chrono::steady_clock::now() + std::chrono::hours(1)); }
    void sendMouse(QEvent::Type type, QPointF position, Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
    {
        // One position serves as the local, window and global one, so a result does not depend on
        // which of them is read. The left button is reported as held for moves and releases too.
        // sendEvent delivers at once, so a test can check the outcome on its next line.
        QMouseEvent event(type, position, position, position, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, source);
        QApplication::sendEvent(viewWidget(), &event);
    }
    QWidget* viewWidget() { return view.get(); }
    // These casts are unchecked. They hold because FakeViewParts fills the model with the fakes; a
    // test that puts in a real component, as RouterVerdictTest does for the input state, must not
    // use the matching accessor.
    FakeRenderState& render() { return static_cast<FakeRenderState&>(parts->component<IRenderState>()); }
    FakeInputState& input() { return static_cast<FakeInputState&>(parts->component<IInputState>()); }
    FakeDecoderState& decoder() { return static_cast<FakeDecoderState&>(parts->component<IDecoderState>()); }
    FakeTabletState& tablet() { return static_cast<FakeTabletState&>(parts->component<ITabletState>()); }
    FakeResolutionState& resolution()
    {
        return static_cast<FakeResolutionState&>(parts->component<IResolutionState>());
    }

    std::shared_ptr<UserProperties> table;
    std::unique_ptr<FakeViewParts> parts;
    // Once hosted, this and area would both delete the same widget on destruction, which is why
    // TearDown has to run dropView() before the members go.
    std::unique_ptr<TestView> view;
    std::unique_ptr<QScrollArea> area;
};

struct ScalingCase {
    const char* name;
    const char* setting; // null: the setting is left at its default
    bool enable;
    ScaleMode expected;
};

class ScalingModeTest : public DisplayViewTest, public ::testing::WithParamInterface<ScalingCase> {};

TEST_P(ScalingModeTest, SettingSelectsTheRenderStatesMode)
{
    const ScalingCase& c = GetParam();
    if (c.setting)
        set("ScalingMode", c.setting);
    // The render state starts in a known mode. For the row that expects this same mode the
    // comparison alone could not tell a request from none, so the number of calls is checked as
    // well.
    render().scaleMode = ScaleMode::ScaleToWindow;
    view->changeScalingMode(c.enable);
    EXPECT_EQ(render().scaleMode, c.expected);
    EXPECT_EQ(render().scaleModeCalls, 1);
}

// The setting is compared exactly: a capital letter or a trailing blank is enough to miss
// "anisotropic" and end in the aspect-keeping mode, which is also the default. With scaling off
// the setting has no say and the result is ScaleFactor.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalingModeTest,
    ::testing::Values(ScalingCase{"Anisotropic", "anisotropic", true, ScaleMode::ScaleToWindow},
                      ScalingCase{"Isotropic", "isotropic", true, ScaleMode::AspectScaleToWindow},
                      ScalingCase{"Default", nullptr, true, ScaleMode::AspectScaleToWindow},
                      ScalingCase{"OtherCase", "Anisotropic", true, ScaleMode::AspectScaleToWindow},
                      ScalingCase{"TrailingBlank", "anisotropic ", true, ScaleMode::AspectScaleToWindow},
                      ScalingCase{"OffWhateverTheSetting", "anisotropic", false, ScaleMode::ScaleFactor}),
    [](const ::testing::TestParamInfo<ScalingCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayViewTest, ZoomStepsScaleTheFactorAtTheStartOfTheSequence)
{
    auto renderer = std::make_shared<FakeRenderer>();
    render().renderer = renderer;
    // 1.5 has an exact float value, so the products below can be compared as doubles. A start such
    // as 1.8f would bring its float error into the comparison.
    renderer->scaleFactor = 1.5f;
    view->beginZoomSequence();
    view->multiplyZoomAtPosition(1.2, Utilities::Pixel::Point(5, 5));
    EXPECT_DOUBLE_EQ(render().scaleFactor, 1.5 * 1.2);
    // The renderer has moved on; the next step still starts from 1.5, so steps do not compound.
    renderer->scaleFactor = 1.8f;
    view->multiplyZoomAtPosition(1.5, Utilities::Pixel::Point(0, 0));
    // 1.5 from the start of the sequence times 1.5 is 2.25; had the step begun at the renderer's
    // present 1.8, it would be 2.7. A factor is thus relative to beginZoomSequence(), not to the
    // step before, and ending the sequence leaves the last factor in place.
    EXPECT_DOUBLE_EQ(render().scaleFactor, 2.25);
    view->endZoomSquence();
    EXPECT_DOUBLE_EQ(render().scaleFactor, 2.25);
}

TEST_F(DisplayViewTest, ViewportTakesTheDesiredSizeForTheScrollAreasSizes)
{
    host(QSize(400, 300));
    render().desiredSize = QSize(1280, 720);
    view->slotUpdateViewport();
    EXPECT_EQ(view->size(), QSize(1280, 720));
    // The render state is told two sizes: the area's viewport, which is the space inside its frame
    // and scroll bars, and the 400 x 300 of the area as a whole. The view then takes the size the
    // render state answers with, here larger than the area.
    EXPECT_EQ(render().lastMinimumSize, area->viewport()->size());
    EXPECT_EQ(render().lastWindowSize, QSize(400, 300));
    // A scale-mode change asks for the viewport again.
    render().desiredSize = QSize(500, 400);
    view->changeScalingMode(false);
    // The new size is looked at after the events have been handled, so the viewport update may be
    // queued by the mode change instead of being made inside the call.
    QApplication::processEvents();
    EXPECT_EQ(view->size(), QSize(500, 400));
    // Scrolling moves the area's bars by the offsets.
    view->updateRenderingOffset(30, 40);
    // A 500 x 400 view in a 400 x 300 area leaves each bar a range of at least 100, so the offsets
    // 30 and 40 are reached in full. A bar would cut off an offset beyond its range.
    EXPECT_EQ(area->horizontalScrollBar()->value(), 30);
    EXPECT_EQ(area->verticalScrollBar()->value(), 40);
}

TEST_F(DisplayViewTest, SetupSetsTheResolutionAndHandlesTheResizeBeforeItIsDone)
{
    host(QSize(800, 600));
    render().desiredSize = QSize(1920, 1080);
    // A size that set-up would not choose, so the check below cannot pass on a value left from
    // before.
    resolution().resolution = QSize(1, 1);
    QSize resizedWhenDone;
    int done = 0;
    view->setup(1920, 1080, [&] {
        ++done;
        // Taken inside the callback, because a look after the wait could not tell whether the
        // resize had been handled before or after set-up reported that it was done.
        resizedWhenDone = render().lastWindowSize;
    });
    EXPECT_EQ(resolution().resolution, QSize(1920, 1080));
    // Without display matching the resolution is set inside the setup() call itself, while the
    // callback comes later from the event loop. Code that needs the resized view has to wait for
    // the callback.
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(runUntil([&] { return done == 1; }));
    EXPECT_EQ(resizedWhenDone, QSize(800, 600));
    EXPECT_EQ(view->size(), QSize(1920, 1080));
    EXPECT_TRUE(parts->session.requestedLayouts.empty());
}

TEST_F(DisplayViewTest, MouseWithinTheGestureWindowIsIgnoredAndLaterPassesRounded)
{
    holdGestureWindow();
    sendMouse(QEvent::MouseButtonPress, QPointF(3, 4));
    EXPECT_TRUE(input().events.empty());
    passGestureWindow();
    sendMouse(QEvent::MouseButtonPress, QPointF(2.5, 4.4));
    sendMouse(QEvent::MouseMove, QPointF(7.5, 8.6));
    sendMouse(QEvent::MouseButtonRelease, QPointF(7, 8));
    // Halves go up: 2.5, 4.4 becomes 3,4 and 7.5, 8.6 becomes 8,9. The press at 3,4 from inside
    // the gesture window is missing here, so it was dropped and not put off until later.
    EXPECT_EQ(input().events, (Strings{"press 3,4", "move 8,9", "release 7,8"}));
}

TEST_F(DisplayViewTest, SetupModeIgnoresMouseButNotTheWheel)
{
    passGestureWindow();
    view->handleSetupModeActivation();
    sendMouse(QEvent::MouseButtonPress, QPointF(3, 4));
    sendMouse(QEvent::MouseMove, QPointF(3, 4));
    // The pixel delta is left empty, so the 120 in the recorded event can have come from nothing
    // but the angle delta.
    QWheelEvent wheel(QPointF(10, 20), QPointF(10, 20), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewWidget(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(input().events, (Strings{"wheel 10,20 120"}));
    view->handleSetupModeDeactivation();
    sendMouse(QEvent::MouseButtonPress, QPointF(3, 4));
    EXPECT_EQ(input().events.back(), "press 3,4");
}

TEST_F(DisplayViewTest, TabletModeAcceptsMouseWithoutTheInputState)
{
    passGestureWindow();
    tablet().tabletMode = true;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A new event starts out accepted. Refusing it first makes the check below show that the view
    // itself accepted it, although the input state saw nothing.
    press.ignore();
    QApplication::sendEvent(viewWidget(), &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_TRUE(input().events.empty());
}

TEST_F(DisplayViewTest, TouchNoDelayWithVirtualMouseDropsSynthesizedEventsOnly)
{
    makeView(true);
    // Has to follow makeView(), since the new view measures its gesture window from its own
    // construction.
    passGestureWindow();
    view->handleVirtualMouseActivated(true);
    sendMouse(QEvent::MouseButtonPress, QPointF(1, 1), Qt::MouseEventSynthesizedBySystem);
    sendMouse(QEvent::MouseButtonPress, QPointF(2, 2), Qt::MouseEventNotSynthesized);
    // Both presses come with the virtual mouse on and the touch delay off; they differ in their
    // source. The one the system made up from touch is dropped, the one from a real mouse goes
    // through.
    EXPECT_EQ(input().events, (Strings{"press 2,2"}));
}

TEST_F(DisplayViewTest, MovesOutsideTheRemoteDisplayEmitNoMoveSignal)
{
    passGestureWindow();
    // The remote display covers x from 10 to 109, so the move to 5,5 lies left of it and the one
    // to 50,5 lies inside. Both moves reach the input state; the area decides about the signal
    // alone.
    input().displayArea = QRect(10, 0, 100, 100);
    int signalled = 0;
    // Declared after the counter, so it is destroyed first and ends the connection while the
    // counter still exists. The view lives on until TearDown.
    const QObject body;
    QObject::connect(view.get(), &DisplayView::signalMouseMoveEvent, &body, [&](QMouseEvent*) { ++signalled; });
    sendMouse(QEvent::MouseMove, QPointF(5, 5));
    sendMouse(QEvent::MouseMove, QPointF(50, 5));
    EXPECT_EQ(input().events, (Strings{"move 5,5", "move 50,5"}));
    EXPECT_EQ(signalled, 1);
}

struct MappingCase {
    const char* name;
    // Left, top, right and bottom edge of the picture in the view, not a position with a width and
    // height: {0, 60, 960, 600} is a picture 960 wide and 540 high.
    Utilities::Rendering::Quad quad;
    Utilities::Pixel::Point view, sender;
};

class ViewportMappingTest : public DisplayViewTest, public ::testing::WithParamInterface<MappingCase> {};

// A 1920 x 1080 remote display drawn into the quad: view points map into sender pixels.
TEST_P(ViewportMappingTest, ViewPointsMapToSenderPixels)
{
    const MappingCase& c = GetParam();
    render().quad = c.quad;
    render().remoteWidth = 1920;
    render().remoteHeight = 1080;
    EXPECT_EQ(view->translateToViewPort(c.view), c.sender);
}

// For Letterboxed, 480 * 1920 / 960 gives 960, and (330 - 60) * 1080 / 540 gives 540, so the top
// bar is taken off before scaling. For Doubled, 3839 / 2 is 1919.5 and is cut to 1919: rounding up
// would give 1920, one past the sender's last pixel.
INSTANTIATE_TEST_SUITE_P(Table, ViewportMappingTest,
                         ::testing::Values(MappingCase{"Native", {0, 0, 1920, 1080}, {100, 200}, {100, 200}},
                                           MappingCase{"Halved", {0, 0, 960, 540}, {100, 200}, {200, 400}},
                                           MappingCase{"Letterboxed", {0, 60, 960, 600}, {480, 330}, {960, 540}},
                                           MappingCase{"Doubled", {0, 0, 3840, 2160}, {3839, 2159}, {1919, 1079}}),
                         [](const ::testing::TestParamInfo<MappingCase>& info) {
                             return std::string(info.param.name);
                         });

// (The release of a keyboard grab needs a window system that grants grabs: the Xvfb tests.)
TEST_F(DisplayViewTest, FocusInAndOutAreSignalled)
{
    DisplayView* focused = nullptr;
    int outs = 0;
    // The view outlives the body and loses its focus on the way out: the counting connections end
    // with the body.
    const QObject body;
    // Connected before the view is hosted, because showing the area may already give the view its
    // focus.
    QObject::connect(view.get(), &DisplayView::signalFocusIn, &body, [&](DisplayView* v) { focused = v; });
    QObject::connect(view.get(), &DisplayView::signalFocusOut, &body, [&] { ++outs; });
    host(QSize(200, 200));
    // A widget reports the focus just while its window is the active one, so the area is made
    // active before the view asks for the focus.
    QApplication::setActiveWindow(area.get());
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(focused, view.get());
    // The event is sent straight to the view and no focus really moves, so the count does not
    // depend on how the platform hands the focus on.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(viewWidget(), &out);
    EXPECT_EQ(outs, 1);
}

TEST_F(DisplayViewTest, ConnectionWarningHidesSetupModeAndColorizerUntilRecovery)
{
    view->enableColorizer(true);
    view->handleSetupModeActivation();
    EXPECT_TRUE(decoder().colorizerEnabled);
    view->slotConnectionWarning(parts->session);
    EXPECT_FALSE(decoder().colorizerEnabled);
    view->setHighlightColorEnable(true); // the warning keeps the highlight off as well
    view->slotConnectionOk(parts->session);
    // The colorizer returns without another enableColorizer() call. The view thus keeps what was
    // asked for apart from what the decoder state shows, and a warning changes the latter.
    EXPECT_TRUE(decoder().colorizerEnabled);
    EXPECT_TRUE(view->isSetupModeActive());
    view->disconnected();
    EXPECT_FALSE(view->isSetupModeActive());
    EXPECT_TRUE(decoder().colorizerEnabled); // kept across connections
}

TEST_F(DisplayViewTest, ConnectionWarningOffInSettingsChangesNothing)
{
    set("Network.Timeout.IsGuiEnabled", "0");
    view->enableColorizer(true);
    int updates = 0;
    const QObject body;
    // The setting was changed after the view had been made, so the view has to go by its value at
    // the time of the warning. No signalUpdate means that a warning that is switched off does not
    // even ask for a repaint.
    QObject::connect(view.get(), &DisplayView::signalUpdate, &body, [&] { ++updates; });
    view->slotConnectionWarning(parts->session);
    EXPECT_TRUE(decoder().colorizerEnabled);
    EXPECT_EQ(updates, 0);
}

TEST_F(DisplayViewTest, ConnectAndDisconnectFanOutToTheModel)
{
    view->setup(640, 480);
    // Entries from construction and set-up are removed, so the lists below hold what connecting
    // and disconnecting wrote. Both go through the components in the same order; disconnecting
    // does not reverse it.
    parts->journal.clear();
    view->connected();
    view->disconnected();
    EXPECT_EQ(parts->journal.namesFor("onConnect"),
              (Strings{"render", "floor", "decoder", "resolution", "input", "tablet"}));
    EXPECT_EQ(parts->journal.namesFor("onDisconnect"),
              (Strings{"render", "floor", "decoder", "resolution", "input", "tablet"}));
    EXPECT_FALSE(input().mouseSync);
}

TEST_F(DisplayViewTest, ToggleStateEventIsDroppedWhileNotConnected)
{
    LogCapture log;
    // makeView() marks the session as connected, so this test has to take that back. The log
    // capture is already in place, as the message appears while the event is handled.
    parts->session.connected = false;
    parts->component<IFloorControlState>().updateFloorOwner(true);
    view->slotFloorOwnerChanged();
    QApplication::processEvents();
    EXPECT_TRUE(log.anyLineHolds("Session not connected. Will not handle the event."));
}

TEST_F(DisplayViewTest, MinimiseAndRestorePauseAndResumeTheVideo)
{
    view->slotWindowMinimized();
    view->slotWindowRestored();
    EXPECT_EQ(parts->session.pauses, 1);
    EXPECT_EQ(parts->session.resumes, 1);
}

// Display matching.

OrvDisplayInt::DisplayProperties display(int x, int y, int width, int height)
{
    OrvDisplayInt::DisplayProperties d;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    d.active = true;
    return d;
}

struct LayoutCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    bool match;
    // Widths of the requested layout's displays; empty: no request.
    std::vector<int> requestedWidths;
};

class LayoutChoiceTest : public DisplayViewTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutChoiceTest, ChoosesTheLayoutToRequest)
{
    const LayoutCase& c = GetParam();
    for (const auto& [name, value] : c.settings)
        set(name, value);
    parts->session.matchResolution = c.match;
    parts->session.internalDisplays = {display(0, 0, 1920, 1080), display(1920, 0, 1920, 1080)};
    // Confirms as soon as the layout is asked for, so these rows are about the choice of a layout
    // and do not spend the 200 ms wait.
    parts->session.onDisplayResolution = [&](const OrvDisplayInt::Displays&) {
        parts->session.screenResolutionUpdated = true;
    };
    view->setResolutionUpdateTimeout(std::chrono::milliseconds(200));
    int width = 800, height = 600;
    ASSERT_TRUE(view->match(width, height));
    if (c.requestedWidths.empty()) {
        EXPECT_TRUE(parts->session.requestedLayouts.empty());
        return;
    }
    ASSERT_EQ(parts->session.requestedLayouts.size(), 1u);
    std::vector<int> widths;
    for (const auto& d : parts->session.requestedLayouts[0])
        widths.push_back(d.width);
    EXPECT_EQ(widths, c.requestedWidths);
}

// The session's own properties come first: the last row also has global ones and matching on, yet
// requests 1024 and 800. Global properties need UseDisplayProperties, and the switch without any
// sizes requests nothing. Matching takes the two local displays as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutChoiceTest,
    ::testing::Values(LayoutCase{"Nothing", {}, false, {}},
                      LayoutCase{"UseDisplayPropertiesWithoutSettings", {{"UseDisplayProperties", "1"}}, false, {}},
                      LayoutCase{"Matched", {}, true, {1920, 1920}},
                      LayoutCase{"Global",
                                 {{"UseDisplayProperties", "1"},
                                  {"Telvane.Display.1.Width", "1280"},
                                  {"Telvane.Display.1.Height", "1024"}},
                                 false,
                                 {1280}},
                      LayoutCase{"GlobalIgnoredWithoutTheSwitch",
                                 {{"Telvane.Display.1.Width", "1280"}, {"Telvane.Display.1.Height", "1024"}},
                                 false,
                                 {}},
                      LayoutCase{"SessionWinsOverMatching",
                                 {{"UseDisplayProperties", "1"},
                                  {"Telvane.Display.1.Width", "1280"},
                                  {"Telvane.Display.1.Height", "1024"},
                                  {"Telvane.Session.1.Display.1.Width", "1024"},
                                  {"Telvane.Session.1.Display.1.Height", "768"},
                                  {"Telvane.Session.1.Display.2.X", "1024"},
                                  {"Telvane.Session.1.Display.2.Width", "800"},
                                  {"Telvane.Session.1.Display.2.Height", "600"}},
                                 true,
                                 {1024, 800}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayViewTest, InvalidSessionLayoutShowsOneMessageAndRequestsNothing)
{
    set("Telvane.Session.1.Display.1.Width", "0");
    set("Telvane.Session.1.Display.1.Height", "0");
    parts->session.matchResolution = true;
    int width = 800, height = 600;
    // Matching still ends by calling back, with the size it was given, so set-up can go on at 800
    // x 600. The session's properties are examined here although UseDisplayProperties is not set.
    ASSERT_TRUE(view->match(width, height));
    EXPECT_TRUE(parts->session.requestedLayouts.empty());
    ASSERT_EQ(view->customErrors.size(), 1u);
    EXPECT_TRUE(view->customErrors[0].startsWith("The provided display properties are invalid.\n\n"));
    EXPECT_TRUE(view->customErrors[0].endsWith("\n\nConnection is proceeding without display matching."));
    EXPECT_EQ(width, 800);
}

// The sender confirms through a posted event, which only runs while the UI thread keeps handling
// its events during the wait; the confirmed size replaces the one set-up was given, and the
// window goes to the layout's top-left corner.
TEST_F(DisplayViewTest, ConfirmedMatchAdoptsTheBoundingSizeWithoutBlockingTheUiThread)
{
    parts->session.matchResolution = true;
    parts->session.internalDisplays = {display(-1280, 0, 1280, 1024), display(0, 0, 1920, 1080)};
    // The box around both displays runs from x = -1280 to 1920, which is 3200 wide, and takes the
    // greater height, 1080. The sender reports just that size, so the request counts as fulfilled.
    parts->session.displayWidth = 3200;
    parts->session.displayHeight = 1080;
    parts->session.onDisplayResolution = [&](const OrvDisplayInt::Displays& displays) {
        view->updateMinXY(displays); // as the session does before it sends the layout
        QTimer::singleShot(0, view.get(), [&] { parts->session.screenResolutionUpdated = true; });
    };
    int width = 800, height = 600;
    ASSERT_TRUE(view->match(width, height));
    EXPECT_EQ(width, 3200);
    EXPECT_EQ(height, 1080);
    EXPECT_TRUE(view->isMatchResolutionActive());
    EXPECT_EQ(view->minimumX(), -1280);
    EXPECT_EQ(view->minimumY(), 0);
    EXPECT_EQ(table->get<int>("Session.1.RemoteDisplayWindow.X"), -1280);
    EXPECT_TRUE(view->errors.empty());
    view->disconnected();
    EXPECT_FALSE(view->isMatchResolutionActive());
}

TEST_F(DisplayViewTest, ConfirmationFromAnotherThreadEndsTheWait)
{
    parts->session.matchResolution = true;
    parts->session.internalDisplays = {display(0, 0, 1920, 1080)};
    std::thread sender;
    parts->session.onDisplayResolution = [&](const OrvDisplayInt::Displays&) {
        // Nothing is posted to the UI thread here, so the wait can end just because the view looks
        // at the flag again by itself.
        sender = std::thread([&] { parts->session.screenResolutionUpdated = true; });
    };
    int width = 800, height = 600;
    ASSERT_TRUE(view->match(width, height));
    sender.join();
    EXPECT_EQ(width, 1920);
    EXPECT_TRUE(view->errors.empty());
}

// A sender that answers the layout and its size late: the view waits for both answers, as long as
// they take, while the UI thread keeps handling its events, and adopts the size they confirm.
TEST_F(DisplayViewTest, LateAnswersAreWaitedForWhileTheUiThreadHandlesItsEvents)
{
    parts->session.matchResolution = true;
    parts->session.internalDisplays = {display(0, 0, 1920, 1080), display(1920, 0, 1920, 1080)};
    parts->session.displayWidth = 3840;
    parts->session.displayHeight = 1080;
    parts->session.answerDelay = std::chrono::milliseconds(300);
    parts->session.onDisplayResolution = [&](const OrvDisplayInt::Displays&) {
        parts->session.screenResolutionUpdated = true;
    };
    int ticks = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    int width = 800, height = 600;
    ASSERT_TRUE(view->match(width, height));
    EXPECT_EQ(width, 3840);
    EXPECT_EQ(height, 1080);
    EXPECT_TRUE(view->isMatchResolutionActive());
    EXPECT_TRUE(view->errors.empty());
    // Two answers of 300 ms each, the UI thread's timer running meanwhile.
    EXPECT_GE(ticks, 10);
}

// The session may end while the view waits for the sender, and take the view with it (a person
// closes the window meanwhile): the set-up then touches nothing of the view.
TEST_F(DisplayViewTest, AViewThatGoesWhileItWaitsForTheSenderIsSetUpNoFurther)
{
    parts->session.matchResolution = true;
    parts->session.internalDisplays = {display(0, 0, 1920, 1080)};
    parts->session.answerDelay = std::chrono::milliseconds(300);
    // The view is deleted by the timer below, so the fixture gives it up here; dropView() then
    // finds nothing to delete. match() cannot be used, because the view must be free to go during
    // the wait.
    TestView* going = view.release();
    bool matched = false;
    going->checkForResolutionUpdateRequest(800, 600, [&](int, int) { matched = true; });
    const QPointer<TestView> watched(going);
    // 50 ms falls well inside the 300 ms the sender takes to answer, so the view goes while its
    // request is still open.
    QTimer::singleShot(50, going, [going] { delete going; });
    ASSERT_TRUE(runUntil([&] { return watched.isNull(); }));
    // The layout's answer, in once the fake sender's threads are joined, finds nothing to go on with.
    parts.reset();
    // Delivers an answer that was posted to the UI thread before the threads were joined. It has
    // to run before the check, or a callback into the deleted view's set-up could go unnoticed.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(matched);
}

struct OutcomeCase {
    const char* name;
    bool confirms;
    int senderWidth;
    std::vector<unsigned> errors;
    bool active;
    const char* line;
};

class RequestOutcomeTest : public DisplayViewTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(RequestOutcomeTest, OutcomeOfTheRequest)
{
    const OutcomeCase& c = GetParam();
    LogCapture log;
    parts->session.matchResolution = true;
    parts->session.internalDisplays = {display(0, 0, 1920, 1080)};
    parts->session.displayWidth = c.senderWidth;
    parts->session.displayHeight = 1080;
    parts->session.onDisplayResolution = [&](const OrvDisplayInt::Displays&) {
        if (c.confirms)
            parts->session.screenResolutionUpdated = true;
    };
    view->setResolutionUpdateTimeout(std::chrono::milliseconds(100));
    int width = 800, height = 600;
    ASSERT_TRUE(view->match(width, height));
    EXPECT_EQ(view->errors, c.errors);
    EXPECT_EQ(view->isMatchResolutionActive(), c.active);
    // The sender's size is adopted when the match holds; otherwise the size given to set-up stays.
    EXPECT_EQ(width, c.active ? 1920 : 800);
    EXPECT_TRUE(log.anyLineHolds(c.line)) << c.line;
    EXPECT_EQ(log.anyLineHolds("Wait for sender screen update timed out."), !c.confirms);
}

// The sender's size decides whether the match holds, and the confirmation decides which error is
// shown when it does not: 27 after a confirmation, 47 after a time-out. A time-out with the right
// size is a success without an error, though the log still notes the time-out.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestOutcomeTest,
    ::testing::Values(OutcomeCase{"Confirmed", true, 1920, {}, true, "Resolution change succeeded"},
                      OutcomeCase{"OtherSize", true, 1280, {27}, false, "Resolution change failed"},
                      OutcomeCase{"TimedOut",
                                  false,
                                  1280,
                                  {47},
                                  false,
                                  "Unable to confirm if resolution change succeeded as the update request timed out."},
                      OutcomeCase{"TimedOutButMatching", false, 1920, {}, true, "Resolution change succeeded"}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// The wait counts as timed out once its whole time has passed, even when the poll at that point
// finds the confirmation: the sizes then decide between success and the time-out error.
TEST_F(DisplayViewTest, AConfirmationFirstSeenAtTheEndOfTheWaitCountsAsTimedOut)
{
    struct Case {
        const char* name;
        int senderWidth;
        std::vector<unsigned> errors;
        bool active;
    } cases[] = {{"otherSize", 1280, {47}, false}, {"matching", 1920, {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Both rounds use the same view, and its list would otherwise still hold the 47 of the
        // first.
        view->errors.clear();
        parts->session.matchResolution = true;
        parts->session.internalDisplays = {display(0, 0, 1920, 1080)};
        parts->session.displayWidth = c.senderWidth;
        parts->session.displayHeight = 1080;
        // Confirmed just as the wait's whole (zero) time has passed, when the size is asked.
        parts->session.onAskDisplayResolution = [&] { parts->session.screenResolutionUpdated = true; };
        // With no time to wait, the first poll is already at the end of the wait. That the time is
        // judged before the flag shows in the error: 47 for the other size, where a confirmation
        // seen in time gives 27.
        view->setResolutionUpdateTimeout(std::chrono::milliseconds(0));
        int width = 800, height = 600;
        ASSERT_TRUE(view->match(width, height));
        EXPECT_TRUE(log.anyLineHolds("Wait for sender screen update timed out."));
        EXPECT_EQ(view->errors, c.errors);
        EXPECT_EQ(view->isMatchResolutionActive(), c.active);
        parts->session.onDisplayResolution = nullptr;
    }
}

TEST_F(DisplayViewTest, RefusedLayoutsClearTheMatch)
{
    parts->session.matchResolution = true;
    parts->session.internalDisplays = {display(0, 0, 1920, 1080)};
    parts->session.onDisplayResolution = [](const OrvDisplayInt::Displays&) {
        throw Sender::DisplayResolutionNotSupportedException();
    };
    int width = 800, height = 600;
    ASSERT_TRUE(view->match(width, height));
    // A layout the sender does not support is reported with the same error as a confirmed but
    // different size. Matching still ends normally, so the connection goes on at 800 x 600.
    EXPECT_EQ(view->errors, (std::vector<unsigned>{27}));
    EXPECT_FALSE(view->isMatchResolutionActive());

    view->errors.clear();
    // A sender that does not authorize the change is treated more quietly: the match is cleared
    // and the old size kept, but no error is shown. The list was emptied above so that the 27 of
    // the first round cannot hide this.
    parts->session.onDisplayResolution = [](const OrvDisplayInt::Displays&) {
        throw Sender::DisplayResolutionNotAuthorizedException();
    };
    ASSERT_TRUE(view->match(width, height));
    EXPECT_TRUE(view->errors.empty());
    EXPECT_FALSE(view->isMatchResolutionActive());
    EXPECT_EQ(width, 800);
}

// A mouse controller that answers every press and release as the test says.
class AnsweringMouse : public MouseController {
public:
    bool inputEvent(InputEventPtr) override { return false; }
    bool mouseEvent(InputEventPtr) override
    {
        // Counted before answering, so a test can tell an event that was refused from one that did
        // not reach the controller.
        ++asked;
        return answer;
    }
    bool wheelEvent(InputEventPtr) override { return true; }
    void syncMouse(int, int) override {}
    bool answer = true;
    int asked = 0;
};

// The widget around the view: notes the presses and releases Qt hands on to it.
class Surroundings : public QWidget {
public:
    std::vector<std::string> seen;

protected:
    void mousePressEvent(QMouseEvent* event) override { note("press", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { note("release", event); }

private:
    void note(const char* what, QMouseEvent* event)
    {
        seen.push_back(what);
        // Qt hands a mouse event to a handler as accepted. Without this the surroundings would
        // take the event, and the test would read it as accepted even where the view had refused
        // it.
        event->ignore();
    }
};

struct VerdictCase {
    const char* name;
    QEvent::Type type;
    QPointF position; // in the view; the picture covers (0, 0)-(200, 100)
    bool routerAnswer;
    int asked;
    bool accepted;
    Strings handedOn; // what reached the widget around the view's scroll area
};

// GoogleTest finds this function through the type of its argument, so it has to stay in the
// namespace of VerdictCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const VerdictCase& row, std::ostream* out)
{
    *out << row.name;
}

class RouterVerdictTest : public ::testing::TestWithParam<VerdictCase> {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        table = std::make_shared<UserProperties>();
        PropertiesGlobalAccessor::Initialize(table);
        // The display model's fakes, but the real input state and its router.
        auto makers = fakeComponentMakers(&parts.journal);
        // Replaces the maker of the input state and leaves the others as fakes, so the cast of the
        // render state below still holds.
        makers[4] = DisplayModel::makeInputState;
        model = std::make_shared<DisplayModel>(parts.session, makers);
        auto& render = static_cast<FakeRenderState&>(model->getComponent<IRenderState>());
        // The picture is as large as the remote display, 200 x 100, so a point in the view is the
        // same point on the sender. The view is made 300 x 150, which leaves a margin that belongs
        // to the view but not to the picture.
        render.quad = Utilities::Rendering::Quad{0.0f, 0.0f, 200.0f, 100.0f};
        render.remoteWidth = 200;
        render.remoteHeight = 100;
        const auto router = model->getComponent<IInputState>().getInputRouter();
        router->setInputSourceFilter(InputSourceFilter::create(false, boost::posix_time::seconds(1)));
        // The controller is shared with the fixture, so each row can still set its answer after
        // the router has been given it.
        router->setMouseControllerStack(std::make_shared<MouseControllerStack>(nullptr, mouse));
        // Hosted as its display window hosts it: the widget of a scroll area.
        view = new DisplayView(parts.session, nullptr, "view", model);
        view->resize(300, 150);
        view->setGestureStamp(std::chrono::steady_clock::now() - DisplayView::kGestureWindow);
        area = new QScrollArea(&surroundings);
        // From here on the area owns the view, and surroundings is the parent of the area; the two
        // plain pointers own nothing.
        area->setWidget(view);
        area->resize(350, 200);
        surroundings.resize(400, 300);
        surroundings.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Takes the view with it. Left to the destructor of surroundings, the view would go after
        // the model and the global table it works with, so it is deleted first by hand.
        delete area;
        model.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    std::shared_ptr<UserProperties> table;
    FakeViewParts parts;
    std::shared_ptr<DisplayModel> model;
    std::shared_ptr<AnsweringMouse> mouse = std::make_shared<AnsweringMouse>();
    Surroundings surroundings;
    QScrollArea* area = nullptr;
    DisplayView* view = nullptr;
};

// The router's verdict is the event's: a press or release it refuses goes on to the widgets
// around the view; one off the picture is not the router's to judge and stays as Qt gave it.
TEST_P(RouterVerdictTest, TheRoutersVerdictDecidesWhetherTheEventGoesOn)
{
    const VerdictCase& row = GetParam();
    mouse->answer = row.routerAnswer;
    // As Qt reports it, the buttons held include the one just pressed but no longer the one just
    // released.
    const Qt::MouseButtons held = row.type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(row.type, row.position, row.position, row.position, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
    EXPECT_EQ(mouse->asked, row.asked);
    EXPECT_EQ(event.isAccepted(), row.accepted);
    // A press or release that the view leaves unaccepted is passed by Qt from parent to parent,
    // through the scroll area to the surroundings. An accepted one stops at the view, and the list
    // stays empty.
    EXPECT_EQ(surroundings.seen, row.handedOn);
}

// The last point, 250, 120, is inside the 300 x 150 view but outside the 200 x 100 picture. The
// controller is not asked, so its refusal has no effect, and the event keeps the accepted state it
// was created with and goes no further.
INSTANTIATE_TEST_SUITE_P(
    Table, RouterVerdictTest,
    ::testing::Values(VerdictCase{"PressTaken", QEvent::MouseButtonPress, {30.4, 40.6}, true, 1, true, {}},
                      VerdictCase{"PressRefused", QEvent::MouseButtonPress, {30.4, 40.6}, false, 1, false, {"press"}},
                      VerdictCase{"ReleaseTaken", QEvent::MouseButtonRelease, {50, 60}, true, 1, true, {}},
                      VerdictCase{"ReleaseRefused", QEvent::MouseButtonRelease, {50, 60}, false, 1, false, {"release"}},
                      VerdictCase{"PressOffThePicture", QEvent::MouseButtonPress, {250, 120}, false, 0, true, {}}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Testing
} // namespace Receiver
