// The display window the program makes, on a private Xvfb under openbox: each window mode as the
// window manager shows it, the mode and windowed geometry reaching the settings, where a bordered
// window opens and stays, the first remote resolution only recorded, and the disconnect in full
// screen. (Its close, which asks the control panel, is tested with the director's windows.) The
// driver case runs the DisplayViewWindowWm suites again on that display.
#include "receiver/windows/MacDisplayViewWindow.h"
#include "receiver/windows/testing/DisplayWindowRig.h"
#include "receiver/windows/testing/X11WindowState.h"

#include "platform/AppServices/AppServices.h"
#include "receiver/ui/kit/testing/WindowManagerDisplay.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using namespace Receiver;
using namespace Receiver::Testing;

bool keptAbove(QWidget& window)
{
    return Receiver::Testing::windowManagerKeepsAbove(window.winId());
}

TEST(DisplayViewWindowScreens, UnderAWindowManager)
{
    // One display for the three suites: the filter the helper builds is "<suite>.*", so the
    // others ride along after the colons.
    KitTesting::expectSuitePassesUnderWindowManager(
        "DisplayViewWindowWm.*:Modes/DisplayViewWindowModes.*:Places/DisplayViewWindowPlacement");
}

class DisplayViewWindowWm : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!KitTesting::insideWindowManagerDisplay()) {
            GTEST_SKIP() << "runs on the window manager's display that DisplayViewWindowScreens starts";
        }
        SettingsTestEnvironment::prepare();
        rig = std::make_unique<DisplayWindowRig>(std::make_shared<UserProperties>());
    }
    void TearDown() override { rig.reset(); }

    DisplayViewWindow& window() { return *rig->window; }
    // The window manager has put a frame around the window.
    bool framed() { return window().frameGeometry().size() != window().geometry().size(); }

    std::unique_ptr<DisplayWindowRig> rig;
};

struct ModeCase {
    const char* name;
    const char* setting;
    WindowMode mode;
};

class DisplayViewWindowModes : public DisplayViewWindowWm, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DisplayViewWindowModes, ConnectShowsTheWindowInTheStoredMode)
{
    const ModeCase& c = GetParam();
    rig->set("WindowMode", c.setting);
    rig->set(rig->session("Session.#.RemoteDisplayWindow.X"), "120");
    rig->set(rig->session("Session.#.RemoteDisplayWindow.Y"), "90");
    rig->connect(QSize(640, 480));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    EXPECT_EQ(window().getWindowMode(), c.mode);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Arvenic Farlume Receiver (host - 0 fps)"));
    switch (c.mode) {
    case WindowMode::bordered:
        EXPECT_TRUE(settle([&] { return framed(); }));
        EXPECT_FALSE(window().isFramelessWindow());
        EXPECT_TRUE(settle([&] { return window().size() == QSize(640, 480); })) << "the remote size";
        // Before its first map the window cannot know its frame, so the window manager puts the
        // frame around the stored point: the point lies inside the frame's title area.
        EXPECT_TRUE(settle([&] {
            const QPoint offset = QPoint(120, 90) - window().pos();
            return offset.x() >= 0 && offset.x() <= 4 && offset.y() >= 0 && offset.y() <= 40;
        })) << window().pos().x()
            << "," << window().pos().y();
        break;
    case WindowMode::borderless:
        EXPECT_TRUE(window().isFramelessWindow());
        EXPECT_TRUE(settle([&] { return window().geometry() == QRect(120, 90, 640, 480); }));
        EXPECT_EQ(Utilities::presentationOptions(), 5u) << "the menu bar and Dock hide";
        EXPECT_TRUE(settle([&] { return keptAbove(window()); })) << "kept above panels and docks";
        window().slotChangeWindowMode(WindowMode::bordered);
        EXPECT_TRUE(settle([&] { return !keptAbove(window()) && framed(); }))
            << "a bordered window is not; above " << keptAbove(window()) << ", framed " << framed();
        break;
    case WindowMode::maximized:
        EXPECT_TRUE(settle([&] { return window().isMaximized(); }));
        break;
    case WindowMode::fullscreen:
        EXPECT_TRUE(settle([&] { return window().isFullScreen(); }));
        EXPECT_EQ(window().geometry(), QGuiApplication::primaryScreen()->geometry());
        break;
    default:
        FAIL() << "no such case";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayViewWindowModes,
                         ::testing::Values(ModeCase{"Windowed", "windowed", WindowMode::bordered},
                                           ModeCase{"Bordered", "bordered", WindowMode::bordered},
                                           ModeCase{"Borderless", "borderless", WindowMode::borderless},
                                           ModeCase{"Maximized", "maximized", WindowMode::maximized},
                                           ModeCase{"Fullscreen", "fullscreen", WindowMode::fullscreen}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayViewWindowWm, ModeAndGeometryReachTheSettings)
{
    rig->connect(QSize(800, 600));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(settle([&] { return framed(); }));

    const QImage shot = KitTesting::grabFramed(&window());
    EXPECT_FALSE(shot.isNull());
    EXPECT_FALSE(KitTesting::saveArtefact(shot, QStringLiteral("DisplayViewWindow-bordered.png")).isEmpty());

    window().move(200, 150);
    window().resize(700, 500);
    // Until the window manager has granted the resize, a restore from maximised would go back to
    // the size it last granted.
    ASSERT_TRUE(settle([&] {
        return window().savedSize() == QSize(700, 500) && window().savedPosition() == window().pos() &&
               Receiver::Testing::windowSystemHasSize(window().winId(), 700, 500);
    }));
    const QPoint framePosition = window().pos();

    // Maximising through the window system stores the mode; the windowed geometry stays.
    window().showMaximized();
    ASSERT_TRUE(settle([&] { return rig->get("WindowMode") == "maximized"; }));
    EXPECT_EQ(window().getWindowMode(), WindowMode::maximized);
    window().showNormal();
    ASSERT_TRUE(settle([&] { return rig->get("WindowMode") == "bordered"; }));
    // The mode is reported before the window manager has given the windowed size back; the
    // disconnect below saves the geometry the window has, so it waits for that size first. The
    // window notes its geometry in a call it queues behind each resize: the size given back is
    // noted once that call has run, and until then the one noted last may be the maximised one.
    // Under load the window manager may still change the size it just gave: the three are waited
    // for at rest.
    ASSERT_TRUE(settleAtRest([&] {
        return window().size() == QSize(700, 500) &&
               Receiver::Testing::windowSystemHasSize(window().winId(), 700, 500) &&
               window().savedSize() == QSize(700, 500);
    }));

    window().slotDisconnected();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(rig->get(rig->session("Session.#.RemoteDisplayWindow.X")), std::to_string(framePosition.x()));
    EXPECT_EQ(rig->get(rig->session("Session.#.RemoteDisplayWindow.Y")), std::to_string(framePosition.y()));
    EXPECT_EQ(rig->get(rig->session("Session.#.RemoteDisplayWindow.Width")), "700");
    EXPECT_EQ(rig->get(rig->session("Session.#.RemoteDisplayWindow.Height")), "500");
    EXPECT_EQ(rig->get(rig->session("Session.#.Toolbar.IsPinned")), "1") << "the null toolbar is pinned";
    EXPECT_EQ(rig->director.calls, std::vector<std::string>{"hideSettingsWindow"});

    // The next connect opens where the user left it.
    rig->connect(QSize(800, 600));
    EXPECT_TRUE(settle([&] { return window().pos() == framePosition && window().size() == QSize(700, 500); }));
}

// Where a bordered window opens and what it keeps: the person's place is kept as long as 100 x 100
// pixels of the window lie on a screen, also where the rest reaches past the screen's edge, and
// the windowed geometry saved at disconnect is that place; a window with less on the screen goes
// to the primary screen's top-left. Positions count from the available area's right edge.
struct PlacementCase {
    const char* name;
    // The stored X as pixels left of the right edge, and Y below the top (negative: above the
    // bottom edge).
    int storedLeftOfEdge;
    int storedY;
    enum Step { Open, PersonMovesAndReopens, PositionSettingChanges } step;
    // Where the step puts the window, in the same terms.
    int movedLeftOfEdge;
    int movedY;
    bool corrected;
};

class DisplayViewWindowPlacement : public DisplayViewWindowWm, public ::testing::WithParamInterface<PlacementCase> {
protected:
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QPoint place(int leftOfEdge, int y)
    {
        return QPoint(area().x() + area().width() - leftOfEdge, y >= 0 ? area().y() + y : area().bottom() + 1 + y);
    }
    static QPoint primaryScreenTopLeft() { return QGuiApplication::primaryScreen()->geometry().topLeft(); }
    // The frame lies at point: also at the first map, where the window manager first puts the
    // client there.
    bool frameAt(const QPoint& point) { return framed() && window().pos() == point; }
    void setPosition(const QPoint& point)
    {
        rig->set(rig->session("Session.#.RemoteDisplayWindow.X"), std::to_string(point.x()));
        rig->set(rig->session("Session.#.RemoteDisplayWindow.Y"), std::to_string(point.y()));
    }
    std::string setting(const char* keyTemplate) { return rig->get(rig->session(keyTemplate)); }
};

TEST_P(DisplayViewWindowPlacement, AHundredPixelsOnAScreenKeepThePersonsPlace)
{
    const PlacementCase& c = GetParam();
    const QSize remote(640, 480);
    setPosition(place(c.storedLeftOfEdge, c.storedY));
    rig->connect(remote);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(settle([&] { return framed(); }));
    QPoint chosen = place(c.storedLeftOfEdge, c.storedY);
    switch (c.step) {
    case PlacementCase::Open:
        break;
    case PlacementCase::PersonMovesAndReopens:
        chosen = place(c.movedLeftOfEdge, c.movedY);
        window().move(chosen);
        ASSERT_TRUE(settle([&] { return window().savedPosition() == window().pos() && frameAt(chosen); }));
        window().slotDisconnected();
        rig->connect(remote);
        ASSERT_TRUE(settle([&] { return window().isVisible(); }));
        break;
    case PlacementCase::PositionSettingChanges:
        chosen = place(c.movedLeftOfEdge, c.movedY);
        setPosition(chosen);
        break;
    }
    const QPoint wanted = c.corrected ? primaryScreenTopLeft() : chosen;
    EXPECT_TRUE(settle([&] { return frameAt(wanted) && window().size() == remote; }))
        << "frame at " << window().pos().x() << "," << window().pos().y() << " " << window().width() << "x"
        << window().height() << ", wanted at " << wanted.x() << "," << wanted.y();
    if (!c.corrected) {
        EXPECT_FALSE(area().contains(window().frameGeometry())) << "the window still reaches past the edge";
    }

    // What is saved is that place, and the next connect opens there again.
    window().slotDisconnected();
    EXPECT_EQ(setting("Session.#.RemoteDisplayWindow.X"), std::to_string(wanted.x()));
    EXPECT_EQ(setting("Session.#.RemoteDisplayWindow.Y"), std::to_string(wanted.y()));
    EXPECT_EQ(setting("Session.#.RemoteDisplayWindow.Width"), "640");
    EXPECT_EQ(setting("Session.#.RemoteDisplayWindow.Height"), "480");
    rig->connect(remote);
    EXPECT_TRUE(settle([&] { return window().isVisible() && frameAt(wanted) && window().size() == remote; }))
        << "opened again at " << window().pos().x() << "," << window().pos().y();
}

INSTANTIATE_TEST_SUITE_P(
    Places, DisplayViewWindowPlacement,
    ::testing::Values(PlacementCase{"OpensPartlyPastTheRightEdge", 300, 120, PlacementCase::Open, 0, 0, false},
                      PlacementCase{"OpensPartlyPastTheBottomEdge", 900, -200, PlacementCase::Open, 0, 0, false},
                      PlacementCase{"OpensWithFiftyPixelsOnTheScreen", 50, 120, PlacementCase::Open, 0, 0, true},
                      PlacementCase{"MovedPartlyPastTheEdgeOpensThereAgain", 900, 100,
                                    PlacementCase::PersonMovesAndReopens, 250, 200, false},
                      PlacementCase{"PositionSettingPartlyPastTheEdge", 900, 100, PlacementCase::PositionSettingChanges,
                                    200, 150, false},
                      PlacementCase{"PositionSettingAlmostOffTheScreen", 900, 100,
                                    PlacementCase::PositionSettingChanges, 40, 150, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayViewWindowWm, OnlyTheFirstResolutionIsRecorded)
{
    rig->set("WindowMode", "borderless");
    window().slotResolutionModified(1024, 768);
    ASSERT_TRUE(settle([&] { return window().remoteDisplaySize() == QSize(1024, 768); }));
    EXPECT_FALSE(window().isVisible()) << "the first size is only recorded";

    window().slotResolutionModified(0, 700);
    QCoreApplication::sendPostedEvents(&window());
    EXPECT_EQ(window().remoteDisplaySize(), QSize(1024, 768)) << "an invalid size is ignored";

    rig->view->remote = QSize(1024, 768);
    window().connected(QStringLiteral("host"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(settle([&] { return window().size() == QSize(1024, 768); }));

    // A later change re-fits the borderless window to the new remote size.
    rig->view->remote = QSize(640, 400);
    window().slotResolutionModified(640, 400);
    EXPECT_TRUE(settle([&] { return window().size() == QSize(640, 400); }));
    EXPECT_EQ(window().minimumSize(), QSize(640, 400));
}

TEST_F(DisplayViewWindowWm, DisconnectInFullScreenLeavesItAndHides)
{
    rig->set("WindowMode", "fullscreen");
    rig->connect();
    ASSERT_TRUE(settle([&] { return window().isFullScreen(); }));
    window().slotDisconnected();
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(window().isFullScreen());
    EXPECT_TRUE(rig->director.calls == std::vector<std::string>{"hideSettingsWindow"})
        << "leaving full screen neither disconnects again nor asks";
}

} // namespace
