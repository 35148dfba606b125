// The display window offscreen, around a real view over the component fakes: the toolbar reveal
// rule and what the window forwards to its toolbar, the key that cycles windows, dragging with
// snapping, scrolling from the settings, setup mode, the virtual-mouse tutorial, the geometry
// saving rules, and the title and menu-bar hiding of the program's variant.
#include "receiver/windows/MacDisplayViewWindow.h"
#include "receiver/windows/NullToolbar.h"
#include "receiver/windows/ViewportScroller.h"
#include "receiver/windows/testing/DisplayWindowRig.h"

#include "platform/AppServices/AppServices.h"
#include "receiver/ui/dialogs/VirtualMouseTutorial.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Receiver;
using namespace Receiver::Testing;

// A toolbar that writes down what its window asks of it.
class RecordingToolbar : public NullToolbar {
public:
    bool isPinned() override { return pinned; }
    bool isMouseOver() override { return mouseOver; }
    void show() override { calls.push_back("show"); }
    void hide() override { calls.push_back("hide"); }
    void setTavixSwiftlaneStatusActive() override { calls.push_back("active"); }
    void setTavixSwiftlaneStatusMonitoring() override { calls.push_back("monitoring"); }
    void setTavixSwiftlaneStatusDisabled() override { calls.push_back("disabled"); }
    void setBandwidth(const QString& text) override { calls.push_back("bandwidth " + text.toStdString()); }
    void setNumUpdates(const QString& text) override { calls.push_back("fps " + text.toStdString()); }
    // Flags are written as 1 or 0, so a test can compare a whole exchange, order included, as a
    // plain list such as "pin 1", "show".
    void setPinButtonIsChecked(bool checked) override { calls.push_back(std::string("pin ") + (checked ? "1" : "0")); }
    void setVirtualMouseButtonIsChecked(bool checked) override
    {
        calls.push_back(std::string("virtualMouse ") + (checked ? "1" : "0"));
    }
    void setSetupModeButtonIsChecked(bool checked) override
    {
        calls.push_back(std::string("setupMode ") + (checked ? "1" : "0"));
    }

    // The answers the window gets from isPinned and isMouseOver. The test alone changes them: a
    // recorded "pin 0" leaves pinned as it was.
    bool pinned = false;
    bool mouseOver = false;
    std::vector<std::string> calls;
};

// Gives each case a fresh rig, settings table and recording toolbar. The window starts
// disconnected; a case that needs a session calls rig->connect() itself, often after storing the
// settings the window should open with.
class DisplayViewWindowInteraction : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to run before the rig is built, as the rig creates its settings accessor and window
        // at once.
        SettingsTestEnvironment::prepare();
        rig = std::make_unique<DisplayWindowRig>(std::make_shared<UserProperties>());
        toolbar = new RecordingToolbar;
        rig->window->setToolbar(toolbar);
        // The menu bar and Dock state is reached through free functions, not through the window,
        // so it can outlast a case. Each case starts with nothing hidden.
        Utilities::autoHideMenuAndDock(false, false);
    }
    void TearDown() override { rig.reset(); }
    DisplayViewWindow& window() { return *rig->window; }
    // Delivers the key straight to the window and returns once it is handled, so neither keyboard
    // focus nor the event loop plays a part and the effect can be checked on the next line.
    void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(&window(), &event);
    }

    std::unique_ptr<DisplayWindowRig> rig;
    RecordingToolbar* toolbar = nullptr;
};

// One pointer height, in window coordinates, and the single call the toolbar should get for it.
struct RevealCase {
    const char* name;
    qreal y;
    bool mouseOver;
    const char* expected;
};

class ToolbarRevealTest : public DisplayViewWindowInteraction, public ::testing::WithParamInterface<RevealCase> {};

TEST_P(ToolbarRevealTest, PointerNearTheTopRevealsTheToolbar)
{
    const RevealCase& c = GetParam();
    // The heights in the cases lie close around this limit, so they mean something only while it
    // is 20.
    ASSERT_EQ(window().toolbarActivationHeight(), 20);
    toolbar->mouseOver = c.mouseOver;
    window().applyToolbarActivation(c.y);
    EXPECT_EQ(toolbar->calls, std::vector<std::string>{c.expected});
}

// The height is rounded before it is compared with the range 0 to 19: 19.5 becomes 20 and is out,
// 19.4 becomes 19 and is in, -0.4 becomes 0 and is in, -0.6 becomes -1 and is out. At 300 the
// pointer is far below the area, but being over the toolbar is enough to show it.
INSTANTIATE_TEST_SUITE_P(Heights, ToolbarRevealTest,
                         ::testing::Values(RevealCase{"HalfRoundsUpOutOfTheArea", 19.5, false, "hide"},
                                           RevealCase{"JustInside", 19.4, false, "show"},
                                           RevealCase{"SlightlyAboveRoundsToZero", -0.4, false, "show"},
                                           RevealCase{"AboveTheWindow", -0.6, false, "hide"},
                                           RevealCase{"FarButOverTheToolbar", 300, true, "show"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayViewWindowInteraction, APinnedToolbarIsNeverHidden)
{
    toolbar->pinned = true;
    window().showToolbar(false);
    // The second way to ask for a hide, the pointer leaving the window. The empty list below
    // covers this and the direct request above.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window(), &leave);
    EXPECT_TRUE(toolbar->calls.empty());
    // The fake goes on answering that it is pinned after "pin 0", so the window still sees a
    // pinned toolbar when it decides about hiding, and no "hide" follows.
    window().toggleToolbar();
    EXPECT_EQ(toolbar->calls, (std::vector<std::string>{"pin 0"})) << "unpinning asks for no hide while pinned";
}

// With the fake unpinned, the same toggle takes the other branch: it checks the pin button first
// and then shows the toolbar, and the list comparison holds it to that order.
TEST_F(DisplayViewWindowInteraction, ToggleOfAnUnpinnedToolbarPinsAndShowsIt)
{
    window().toggleToolbar();
    EXPECT_EQ(toolbar->calls, (std::vector<std::string>{"pin 1", "show"}));
}

TEST_F(DisplayViewWindowInteraction, ForwardsTransportStateAndFiguresToTheToolbar)
{
    // Two inputs share one indicator: status true gives "active" and false "monitoring", while
    // enabled true gives "monitoring" again and false "disabled". Hence "monitoring" stands twice
    // in the expected list.
    window().updateVessaUdpStatus(true);
    window().updateVessaUdpStatus(false);
    window().updateVessaUdpEnabled(true);
    window().updateVessaUdpEnabled(false);
    window().setVirtualMouseEnabled(true);
    window().slotSetBandwidth(QStringLiteral("120 kbit/s"));
    window().slotSetNumUpdates(QStringLiteral("30 fps"));
    EXPECT_EQ(toolbar->calls, (std::vector<std::string>{"active", "monitoring", "monitoring", "disabled",
                                                        "virtualMouse 1", "bandwidth 120 kbit/s"}))
        << "the program's window puts the frame rate in its title instead";
    // The nine characters compared are the whole tail "- 30 fps)", closing bracket included, so
    // the text before it does not matter here.
    EXPECT_EQ(window().windowTitle().right(9), QStringLiteral("- 30 fps)"));
}

TEST_F(DisplayViewWindowInteraction, TabReleasesWithAnyModifierCycleWindows)
{
    QSignalSpy cycles(&window(), &DisplayViewWindow::signalCycleSessionWindows);
    sendKey(QEvent::KeyPress, Qt::Key_Tab);
    EXPECT_EQ(cycles.count(), 0) << "the press does nothing";
    sendKey(QEvent::KeyRelease, Qt::Key_Tab);
    // Qt reports Shift+Tab as Key_Backtab, a key of its own, so the window has to accept both
    // codes. The three counted releases are Tab, Backtab and Ctrl+Tab; the release of A adds
    // nothing.
    sendKey(QEvent::KeyRelease, Qt::Key_Backtab, Qt::ShiftModifier);
    sendKey(QEvent::KeyRelease, Qt::Key_Tab, Qt::ControlModifier);
    sendKey(QEvent::KeyRelease, Qt::Key_A);
    EXPECT_EQ(cycles.count(), 3);
}

TEST_F(DisplayViewWindowInteraction, DraggingAFramelessWindowSnapsToTheScreenEdge)
{
    rig->connect();
    // Changing the flags of a widget hides it, so they are set before show().
    window().setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window().setGeometry(QRect(100, 100, 300, 200));
    window().show();
    QCursor::setPos(500, 300);
    // The drag is driven by moving the real cursor, so on a platform that ignores setPos the rest
    // of the case could not be judged.
    if (QCursor::pos() != QPoint(500, 300)) {
        GTEST_SKIP() << "this platform does not move the pointer";
    }
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    window().startDragging(&right);
    EXPECT_FALSE(window().isMoving()) << "only the left button drags";

    QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    window().startDragging(&left);
    ASSERT_TRUE(window().isMoving());
    EXPECT_EQ(window().cursor().shape(), Qt::SizeAllCursor);
    // The delta counts from the cursor's place at the press, not from the previous move. The event
    // carries the same local point each time, so the window has to take its new place from the
    // cursor's screen position.
    const auto dragBy = [&](QPoint delta) {
        QCursor::setPos(QPoint(500, 300) + delta);
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window(), &move);
    };
    // The window started at x 100, so -91 would put it at 9, close enough to snap to 0. The next
    // move gives 100 - 90 = 10, which stays, and also shows that a snapped window comes free
    // again. In both, y is 100 + 40 = 140.
    dragBy(QPoint(-91, 40));
    EXPECT_EQ(window().geometry(), QRect(0, 140, 300, 200)) << "9 px from the left edge snaps";
    dragBy(QPoint(-90, 40));
    EXPECT_EQ(window().geometry(), QRect(10, 140, 300, 200)) << "10 px away does not";
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window(), &release);
    EXPECT_FALSE(window().isMoving());
    EXPECT_NE(window().cursor().shape(), Qt::SizeAllCursor) << "the cursor is restored";
}

TEST_F(DisplayViewWindowInteraction, AFullScreenWindowWithAFrameDoesNotDrag)
{
    window().setWindowState(Qt::WindowFullScreen);
    EXPECT_FALSE(window().canStartDragging());
    // The full-screen state is the same in both halves; the frameless flag alone turns the answer
    // round.
    window().setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window().setWindowState(Qt::WindowFullScreen);
    EXPECT_TRUE(window().canStartDragging());
}

TEST_F(DisplayViewWindowInteraction, ScrollingTakesThePositionFromTheSettings)
{
    rig->view->remote = QSize(2000, 1500);
    rig->connect(QSize(2000, 1500));
    // The window must be smaller than the 2000 x 1500 view, or there would be nothing to scroll.
    window().resize(400, 300);
    QCoreApplication::processEvents();
    // The setting is the position of the view's top-left corner inside the window, so scrolling to
    // the right or down makes it negative.
    rig->set(rig->session("Session.#.RemoteDisplayWindow.ScrollX"), "-30");
    rig->set(rig->session("Session.#.RemoteDisplayWindow.ScrollY"), "-20");
    ASSERT_TRUE(settle([&] { return rig->view->pos() == QPoint(-30, -20); }))
        << rig->view->pos().x() << "," << rig->view->pos().y();
    // The stored -30 still holds, so a call with 42 leaves the view in place: the slot serves as a
    // notice to read the setting again.
    window().setScrollX(42);
    EXPECT_EQ(rig->view->pos(), QPoint(-30, -20)) << "the argument is not used";
}

TEST_F(DisplayViewWindowInteraction, SetupModeHoldsAScrollerAndItsEndStopsADrag)
{
    rig->connect();
    window().slotQuasiMode(true);
    EXPECT_NE(window().viewportScroller(), nullptr);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    window().startDragging(&left);
    ASSERT_TRUE(window().isMoving());
    // No button release has been sent, so the drag is still under way here. Ending setup mode has
    // to stop it and restore the cursor by itself.
    window().slotQuasiMode(false);
    EXPECT_EQ(window().viewportScroller(), nullptr);
    EXPECT_FALSE(window().isMoving());
    EXPECT_NE(window().cursor().shape(), Qt::SizeAllCursor);
    // The list is not cleared after connect, so it also holds what the toolbar was asked while the
    // session connected.
    EXPECT_EQ(toolbar->calls, (std::vector<std::string>{"setupMode 0", "show", "setupMode 1", "setupMode 0"}));

    // The setting takes effect at the next start of the mode, with no events served between the
    // two lines.
    rig->set("Hotkeys.IsViewportScrollerEnabled", "0");
    window().slotQuasiMode(true);
    EXPECT_EQ(window().viewportScroller(), nullptr) << "switched off by its setting";
}

TEST_F(DisplayViewWindowInteraction, TheTutorialShowsOnlyWhenSwitchingOnWithItsSettingOn)
{
    window().resize(800, 600);
    window().show();
    // Switching off comes first, while the tutorial has not been shown yet, so this checks that
    // the request does not open it.
    window().slotVirtualMouseRequested(false);
    EXPECT_FALSE(window().virtualMouseTutorial()->isVisible());
    window().slotVirtualMouseRequested(true);
    EXPECT_TRUE(window().virtualMouseTutorial()->isVisible());
    const QSize tutorial = window().virtualMouseTutorial()->size();
    // The window is 800 x 600, so its middle is (400, 300), and half the tutorial's size is taken
    // off each way. A tutorial 300 wide would start at x 250.
    EXPECT_EQ(window().virtualMouseTutorial()->pos(), QPoint(400 - tutorial.width() / 2, 300 - tutorial.height() / 2));
    // Emitting the signal stands in for a click on the close button. The last call is the one
    // looked at, because opening the tutorial may have left others before it.
    emit window().virtualMouseTutorial()->signalCloseClicked();
    EXPECT_EQ(toolbar->calls.back(), "virtualMouse 0") << "closing it unchecks the button";

    rig->set("Gestures.VirtualMouse.IsTutorialEnabled", "0");
    window().slotVirtualMouseRequested(true);
    EXPECT_FALSE(window().virtualMouseTutorial()->isVisible());
}

// Takes the conditions for saving one at a time. Each step uses a size of its own, so a size saved
// in the wrong step could not pass for the right one.
TEST_F(DisplayViewWindowInteraction, GeometryIsSavedOnlyWhenConnectedBorderedAndSettled)
{
    window().setGeometry(QRect(50, 60, 500, 400));
    window().saveWindowPosition();
    EXPECT_EQ(window().savedSize(), QSize(0, 0)) << "not while disconnected";

    rig->connect();
    // With an hour to settle, the mode change made by connecting still counts as recent, however
    // slowly the test runs.
    window().setModeChangeSettleTime(std::chrono::hours(1));
    window().resize(510, 410);
    window().saveWindowPosition();
    // Just the new size is ruled out, as connecting may have noted a size of its own.
    EXPECT_NE(window().savedSize(), QSize(510, 410)) << "not right after a mode change";

    window().setModeChangeSettleTime(std::chrono::milliseconds(0));
    window().resize(520, 420);
    window().saveWindowPosition();
    EXPECT_EQ(window().savedSize(), QSize(520, 420));
}

TEST_F(DisplayViewWindowInteraction, SavedSizeBelowOneTakesTheRemoteSize)
{
    // Stored before connecting, because the size is chosen as the window opens. A width of 0
    // discards the stored pair as a whole: the result is 900 x 700, not the remote width with a
    // stored height.
    rig->set(rig->session("Session.#.RemoteDisplayWindow.Width"), "0");
    rig->connect(QSize(900, 700));
    EXPECT_EQ(window().savedSize(), QSize(900, 700));
}

TEST_F(DisplayViewWindowInteraction, ASavedPositionOffEveryScreenMovesToThePrimaryScreen)
{
    // Far enough out that no part of the window can reach a screen near the origin. The correction
    // is made on opening, so both values are stored before connect.
    rig->set(rig->session("Session.#.RemoteDisplayWindow.X"), "-5000");
    rig->set(rig->session("Session.#.RemoteDisplayWindow.Y"), "-5000");
    rig->connect();
    EXPECT_EQ(window().frameGeometry().topLeft(), QGuiApplication::primaryScreen()->geometry().topLeft());
}

TEST_F(DisplayViewWindowInteraction, PositionAndSizeSettingsPlaceAConnectedWindow)
{
    rig->connect(QSize(400, 300));
    // X and Y are two settings and so two changes; the wait ends once both have reached the
    // window.
    rig->set(rig->session("Session.#.RemoteDisplayWindow.X"), "150");
    rig->set(rig->session("Session.#.RemoteDisplayWindow.Y"), "100");
    EXPECT_TRUE(settle([&] { return window().pos() == QPoint(150, 100); }));
    // Y still holds 100, yet the window goes to the screen's corner in both directions: an
    // unreachable target is replaced as a whole, not one coordinate at a time.
    rig->set(rig->session("Session.#.RemoteDisplayWindow.X"), "-9000");
    EXPECT_TRUE(settle([&] { return window().pos() == QGuiApplication::primaryScreen()->geometry().topLeft(); }))
        << "a target off every screen goes to the primary screen";
    rig->set(rig->session("Session.#.RemoteDisplayWindow.Width"), "420");
    rig->set(rig->session("Session.#.RemoteDisplayWindow.Height"), "310");
    EXPECT_TRUE(settle([&] { return window().size() == QSize(420, 310); }));

    // From here on a change of Width must leave the window alone. The events are served before the
    // check, so that a queued resize would have had its chance to show.
    window().slotDisconnected();
    rig->set(rig->session("Session.#.RemoteDisplayWindow.Width"), "500");
    QCoreApplication::processEvents();
    EXPECT_EQ(window().size(), QSize(420, 310)) << "a disconnected window ignores them";
}

TEST_F(DisplayViewWindowInteraction, AResolutionEqualToTheStoredOneDoesNothing)
{
    rig->connect(QSize(800, 600));
    const QSize before = window().size();
    // connect has already reported 800 x 600, so this second report is the equal one.
    window().handleResolutionUpdated(800, 600);
    EXPECT_EQ(window().size(), before);
    EXPECT_EQ(window().remoteDisplaySize(), QSize(800, 600));
}

TEST_F(DisplayViewWindowInteraction, ResolutionMatchingOpensBorderlessAtTheTopLeftOfAllScreens)
{
    // The local display has the very size the remote side reports, so matching can succeed without
    // a further change.
    OrvDisplayInt::DisplayProperties local;
    local.x = 0;
    local.y = 0;
    local.width = 800;
    local.height = 600;
    local.active = true;
    auto& session = rig->parts->session;
    session.matchResolution = true;
    session.internalDisplays = {local};
    session.displayWidth = 800;
    session.displayHeight = 600;
    // Plays the remote side's answer to the resolution request. The view learns the displays'
    // origin at once, but the updated flag is set from the event loop, after the request has
    // returned, as an answer from outside would arrive.
    session.onDisplayResolution = [&](const OrvDisplayInt::Displays& displays) {
        rig->view->updateMinXY(displays);
        QTimer::singleShot(0, [&] { session.screenResolutionUpdated = true; });
    };
    // Matching goes on only for a session that is still connected.
    session.connected = true;
    bool matched = false;
    // The callback marks the end of matching. The window may connect only after that, since it
    // decides on its mode and place from the view's matching state.
    rig->view->checkForResolutionUpdateRequest(800, 600, [&](int, int) { matched = true; });
    ASSERT_TRUE(settle([&] { return matched; }));
    ASSERT_TRUE(rig->view->isMatchResolutionActive());

    // Both stored values speak against the expected result: while matching is active, the window
    // ignores the bordered mode and the X of 300.
    rig->set("WindowMode", "bordered");
    rig->set(rig->session("Session.#.RemoteDisplayWindow.X"), "300");
    rig->connect(QSize(800, 600));
    EXPECT_EQ(window().getWindowMode(), WindowMode::borderless);
    EXPECT_TRUE(window().isFramelessWindow());
    // A null rectangle united with a screen gives that screen, so the loop needs no special first
    // step. Screens starting at x 0 and x -1920 would give a left edge of -1920.
    QRect all;
    for (QScreen* screen : QGuiApplication::screens()) {
        all = all.united(screen->geometry());
    }
    EXPECT_EQ(window().pos(), all.topLeft());
}

// A window that takes a mode (as a session's window does once it connects) becomes the active
// window, except over a box that waits for an answer: the box keeps the activation, and with it
// the keys.
TEST_F(DisplayViewWindowInteraction, AModeChangeActivatesTheWindowUnlessAModalBoxWaits)
{
    rig->connect();
    QDialog box;
    box.setModal(true);
    box.show();
    // The platform's activation of the box is handled while the box exists.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    // Makes the box active explicitly, so the case does not depend on the platform doing so by
    // itself. No events are served before the check below, which therefore sees what the mode
    // change did directly.
    QApplication::setActiveWindow(&box);
    window().slotChangeWindowMode(WindowMode::borderless);
    EXPECT_EQ(QApplication::activeWindow(), &box) << "the window took the activation from the box";
    box.hide();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    window().slotChangeWindowMode(WindowMode::bordered);
    EXPECT_EQ(QApplication::activeWindow(), &window());
    // Serves what the last mode change queued while the box and the window both still exist.
    QCoreApplication::processEvents();
}

// The mode the window connects in, the user's setting, and the presentation options expected right
// after the change to borderless and once the delay has passed. 0 stands for nothing hidden.
struct AutoHideCase {
    const char* name;
    const char* from;
    const char* userSetting;
    unsigned atOnce;
    unsigned later;
};

class MenuBarHidingTest : public DisplayViewWindowInteraction, public ::testing::WithParamInterface<AutoHideCase> {};

TEST_P(MenuBarHidingTest, BorderlessHidesTheMenuBarAndDock)
{
    const AutoHideCase& c = GetParam();
    // The cast is unchecked: it relies on the factory making this type of window. The delay can be
    // set through this type.
    auto& mac = static_cast<MacDisplayViewWindow&>(window());
    // Short enough for the wait of 2000 ms below, but not zero, so that the value at once and the
    // value after the delay can be told apart.
    mac.setLeaveFullScreenDelay(30);
    rig->set("AutoHideMenuAndDock", c.userSetting);
    rig->set("WindowMode", c.from);
    rig->connect();
    // Connecting applies the starting mode, which may touch the options. Clearing them here makes
    // the next check measure the change to borderless alone.
    Utilities::autoHideMenuAndDock(false, false);
    window().slotChangeWindowMode(WindowMode::borderless);
    EXPECT_EQ(Utilities::presentationOptions(), c.atOnce);
    EXPECT_TRUE(settle([&] { return Utilities::presentationOptions() == c.later; }, 2000));
    if (c.atOnce != c.later) {
        // Compares once more so that a failure prints the value found, which the wait above cannot
        // do.
        EXPECT_EQ(Utilities::presentationOptions(), c.later);
    }
    window().slotChangeWindowMode(WindowMode::bordered);
    EXPECT_EQ(Utilities::presentationOptions(), 0u) << "a bordered window restores them";
}

// From a bordered window the options go to 5 before the call returns. From full screen they stay 0
// until the 30 ms have passed and then become 5. With the user's setting at 0 they remain 0
// throughout.
INSTANTIATE_TEST_SUITE_P(Modes, MenuBarHidingTest,
                         ::testing::Values(AutoHideCase{"FromWindowedAtOnce", "bordered", "1", 5, 5},
                                           AutoHideCase{"FromFullScreenAfterTheDelay", "fullscreen", "1", 0, 5},
                                           AutoHideCase{"NeverWhenTheUserSaysNo", "bordered", "0", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

using namespace Receiver;
using namespace Receiver::Testing;

// The window's per-session settings: each key carries the session's id, has its default, and
// reaches the window: any visibility change shows it, the pin state goes to the toolbar.
TEST_F(DisplayViewWindowInteraction, ThePerSessionSettingsReachTheWindow)
{
    const std::string colour = rig->session("Session.#.RemoteDisplayWindow.HighlightColor");
    // The # of the template has become the session's id, here 1. A search is used instead of a
    // comparison, so the key may carry more text around this part.
    EXPECT_NE(colour.find("Session.1.RemoteDisplayWindow.HighlightColor"), std::string::npos) << colour;
    EXPECT_EQ(rig->get(colour), "0.5 128 128 128");
    EXPECT_EQ(rig->get(rig->session("Session.#.RemoteDisplayWindow.IsVisible")), "1");
    EXPECT_EQ(rig->get(rig->session("Session.#.Toolbar.IsPinned")), "0");

    // Hidden by hand first, so that the window can be visible again only through the setting. Its
    // default is "1", so "0" is a real change, and even that value shows the window.
    window().hide();
    rig->set(rig->session("Session.#.RemoteDisplayWindow.IsVisible"), "0");
    EXPECT_TRUE(settle([&] { return window().isVisible(); })) << "the handler never hides the window";

    // Without this, a "pin 1" recorded earlier would satisfy the wait below.
    toolbar->calls.clear();
    rig->set(rig->session("Session.#.Toolbar.IsPinned"), "1");
    EXPECT_TRUE(settle(
        [&] { return std::find(toolbar->calls.begin(), toolbar->calls.end(), "pin 1") != toolbar->calls.end(); }));
    // Text that is no colour reaches the view as zeros, never as an error.
    rig->set(colour, "grey");
    // Gives the handling of the unreadable colour its turn. The setting itself keeps the text as
    // written and is not put back to the default.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig->get(colour), "grey");
}

} // namespace
