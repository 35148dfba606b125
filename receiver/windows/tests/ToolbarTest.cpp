// The full toolbar: its visibility state machine's transitions as a table, with delays chosen per
// case so that a transition that must not wait would time out if it did; and the mode and scaling
// buttons reporting the window's state without sending requests back.
#include "receiver/windows/Toolbar.h"
#include "receiver/windows/NullToolbar.h"
#include "receiver/windows/ToolbarFactory.h"
#include "receiver/windows/ToolbarVisibilityState.h"
#include "receiver/windows/contract/testing/NullDisplayViewWindow.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace Receiver;
using Utilities::IProperty;

constexpr int kLong = 60000; // a wait no case may sit out
// Milliseconds, used for the short delays, for the default slide duration and as the unit of the
// settling wait.
constexpr int kShort = 20;

// A display window the toolbar can report to.
class HostWindow : public Testing::NullDisplayViewWindow {
public:
    // The handle test slides the toolbar far past this width and expects it to stop at the edge.
    HostWindow() { resize(1280, 800); }
};

// The toolbar stays null until a test calls make(), since the settings it reads have to be in the
// table first.
class ToolbarFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        table = std::make_shared<UserProperties>();
        PropertiesGlobalAccessor::Initialize(table);
    }
    void TearDown() override
    {
        // The toolbar was built on a raw pointer to the window, so it goes first. If the window is
        // its Qt parent, deleting the window first would delete the toolbar too, and the
        // unique_ptr would then free it a second time. The settings accessor is cleared once both
        // are gone.
        toolbar.reset();
        window.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }
    // ASSERT_TRUE returns from this helper only: a refused value marks the test failed, but the
    // caller carries on.
    void set(const std::string& name, const std::string& value)
    {
        ASSERT_TRUE(table->setProperty(name, value, IProperty::COMMANDLINE)) << name;
    }
    // Writes the three settings before constructing the toolbar, because the delays are fixed when
    // its states are built. It can be called again in one test to get a fresh window and toolbar
    // with other delays.
    void make(int showDelay, int hideDelay, int duration = kShort)
    {
        set("Ui.Toolbar.ShowDelay", std::to_string(showDelay));
        set("Ui.Toolbar.HideDelay", std::to_string(hideDelay));
        set("Ui.Toolbar.AnimationDuration", std::to_string(duration));
        // Assigning the new window destroys the old one, so on a second call the old toolbar has
        // to be gone by then.
        toolbar.reset();
        window = std::make_unique<HostWindow>();
        toolbar = std::make_unique<Toolbar>(window.get());
        toolbar->move(0, 0);
        window->show();
        QCoreApplication::processEvents();
    }
    // Polls every 5 ms; qWait runs the event loop, so timers and slides advance between looks. A
    // state already reached is seen without waiting, but one that lasts less than a poll can be
    // missed, so the callers wait for states that hold.
    bool reaches(const char* state, int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (toolbar->stateName() != QLatin1String(state) && clock.elapsed() < timeoutMs) {
            QTest::qWait(5);
        }
        return toolbar->stateName() == QLatin1String(state);
    }

    std::shared_ptr<UserProperties> table;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<Toolbar> toolbar;
};

struct TransitionCase {
    const char* name;
    int showDelay;
    int hideDelay;
    // Brings the machine to the case's starting point.
    std::function<void(ToolbarFixture&)> arrange;
    // Runs straight after arrange; the time allowed for reaching the expected state is counted
    // from its return.
    std::function<void(Toolbar&)> act;
    const char* expected;
    bool atTop; // the toolbar ends at y 0 (else at minus its height)
};

class ToolbarStateMachineTest : public ToolbarFixture, public ::testing::WithParamInterface<TransitionCase> {};

// The starting points.
void atShown(ToolbarFixture&) {}
// Needs a short hide delay: with kLong the default limit of 5000 ms would run out before the
// toolbar left "Hiding".
void atHidden(ToolbarFixture& f)
{
    f.toolbar->hide();
    ASSERT_TRUE(f.reaches("Hidden"));
}
// Needs a long hide delay, which keeps the toolbar in "Hiding", still at y 0, when the case acts.
void waitingToHide(ToolbarFixture& f)
{
    f.toolbar->hide();
    ASSERT_TRUE(f.reaches("Hiding"));
}
// Stands in for a slide under way: the toolbar is put 10 px up while the long delay still holds
// the state, so the case need not catch a running animation.
void halfHidden(ToolbarFixture& f)
{
    waitingToHide(f);
    f.toolbar->move(0, -10);
}
// Needs a short hide delay to get to "Hidden" and a long show delay to stay in "Showing".
void waitingToShow(ToolbarFixture& f)
{
    f.toolbar->hide();
    ASSERT_TRUE(f.reaches("Hidden", kLong));
    f.toolbar->show();
    ASSERT_TRUE(f.reaches("Showing"));
}

TEST_P(ToolbarStateMachineTest, Transition)
{
    const TransitionCase& c = GetParam();
    make(c.showDelay, c.hideDelay);
    // Each starting point is reached from here, so a new toolbar has to begin in "Shown".
    ASSERT_EQ(toolbar->stateName(), QStringLiteral("Shown"));
    c.arrange(*this);
    c.act(*toolbar);
    // Settles well inside the long delays: a case that waited for one would fail here.
    ASSERT_TRUE(reaches(c.expected, 3000)) << "ended in " << toolbar->stateName().toStdString();
    // For the cases where the request is ignored, reaches() returns at once, and this wait is what
    // gives a wrongly started transition time to show. With a 20 ms delay and a 20 ms slide it
    // would be done after about 40 ms, inside these 60.
    QTest::qWait(kShort * 3);
    EXPECT_EQ(toolbar->stateName(), QLatin1String(c.expected)) << "and stays there";
    // The state name alone does not prove that the slide finished, so the resting position is
    // checked as well.
    EXPECT_EQ(toolbar->y(), c.atTop ? 0 : -toolbar->height());
}

const auto show = [](Toolbar& t) { t.show(); };
const auto hide = [](Toolbar& t) { t.hide(); };

// A kLong delay is either one that the case's starting point needs to hold or one that the
// transition must not wait for. For example, "ShowDuringTheHideDelayEndsAtOnce" has 60000 ms both
// ways and must still settle within 3000.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolbarStateMachineTest,
    ::testing::Values(
        TransitionCase{"ShownHidesAfterItsDelay", kLong, kShort, atShown, hide, "Hidden", false},
        TransitionCase{"ShowWhileShownIsIgnored", kShort, kShort, atShown, show, "Shown", true},
        TransitionCase{"HideWhileHiddenIsIgnored", kShort, kShort, atHidden, hide, "Hidden", false},
        TransitionCase{"HiddenShowsAfterItsDelay", kShort, kShort, atHidden, show, "Shown", true},
        TransitionCase{"ShowDuringTheHideDelayEndsAtOnce", kLong, kLong, waitingToHide, show, "Shown", true},
        TransitionCase{"ShowMidSlideReversesWithoutTheShowDelay", kLong, kLong, halfHidden, show, "Shown", true},
        TransitionCase{"HideDuringTheShowDelayEndsAtOnce", kLong, kShort, waitingToShow, hide, "Hidden", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolbarFixture, HideMidSlideReversesWithoutTheHideDelay)
{
    make(kShort, kShort);
    atHidden(*this);
    // Rebuilt with a long hide delay, starting from a toolbar partly slid in.
    make(kShort, kLong);
    // From y 0 the hide would sit out its 60 s delay. Put at its hidden position first, the
    // toolbar has to get to "Hidden" within 3 s.
    toolbar->move(0, -toolbar->height());
    toolbar->hide();
    ASSERT_TRUE(reaches("Hidden", 3000));
    toolbar->show();
    ASSERT_TRUE(reaches("Showing"));
    // Partly in view at y -5, the hide must turn back at once: waiting for the 60 s delay would
    // overrun the 3 s limit below.
    toolbar->move(0, -5);
    toolbar->hide();
    ASSERT_TRUE(reaches("Hidden", 3000));
    EXPECT_EQ(toolbar->y(), -toolbar->height());
}

TEST_F(ToolbarFixture, DelaysAndDurationAreReadWhenTheStatesAreBuilt)
{
    // Two different values, so that delays swapped between the states would be noticed.
    make(600, 800);
    EXPECT_EQ(toolbar->showingState()->delayMs(), 600);
    EXPECT_EQ(toolbar->hidingState()->delayMs(), 800);
    set("Ui.Toolbar.ShowDelay", "5");
    EXPECT_EQ(toolbar->showingState()->delayMs(), 600) << "a later change does not reach this toolbar";
}

TEST_F(ToolbarFixture, LockedModeShowsOnlyTheReportedModeWithoutARequest)
{
    make(kShort, kShort);
    const Ui_Toolbar& ui = toolbar->form();
    QSignalSpy requests(toolbar.get(), &IToolbar::signalChangeWindowMode);
    toolbar->slotEnableWindowModeButtons();
    ASSERT_TRUE(ui.fullScreenPB->isEnabled());
    ui.fullScreenPB->click();
    ASSERT_EQ(requests.count(), 1) << "the user's click is a request";
    // The spy stores arguments as QVariant, so the mode is taken out by its type.
    EXPECT_EQ(requests.at(0).at(0).value<WindowMode>(), WindowMode::fullscreen);
    ui.fullScreenPB->click();
    EXPECT_EQ(requests.count(), 1) << "unchecking asks for nothing";

    set("WindowMode.IsMutable", "0");
    // The slot is called again after the setting changes, and the buttons are checked only after
    // that call.
    toolbar->slotEnableWindowModeButtons();
    EXPECT_FALSE(ui.windowedPB->isEnabled());
    EXPECT_FALSE(ui.borderlessPB->isEnabled());
    EXPECT_FALSE(ui.fullScreenPB->isEnabled());

    // A report from the window, not a click: it enables and checks the one button that matches,
    // while the others stay locked.
    toolbar->setBorderlessButtonIsChecked(true);
    EXPECT_TRUE(ui.borderlessPB->isEnabled());
    EXPECT_TRUE(ui.borderlessPB->isChecked());
    EXPECT_FALSE(ui.windowedPB->isEnabled());
    EXPECT_FALSE(ui.fullScreenPB->isEnabled());
    EXPECT_EQ(requests.count(), 1) << "the window's report is no request";
}

TEST_F(ToolbarFixture, ScalingReportLeavesTheScalingRequestUnsent)
{
    make(kShort, kShort);
    QSignalSpy requests(toolbar.get(), &IToolbar::signalEnableScaling);
    const Ui_Toolbar& ui = toolbar->form();
    // The starting point matters: scaling is off, so the report below has to flip both buttons.
    EXPECT_TRUE(ui.scaleOffPB->isChecked());
    toolbar->setScalingButtonIsChecked(true);
    EXPECT_TRUE(ui.scalePB->isChecked());
    EXPECT_FALSE(ui.scaleOffPB->isChecked());
    EXPECT_EQ(requests.count(), 0);
}

TEST_F(ToolbarFixture, SlidingTheHandleStopsFlushWithTheWindowEdge)
{
    make(kShort, kShort);
    toolbar->move(100, 0);
    const QPoint handle = toolbar->form().toolbarMovePB->geometry().center();
    QTest::mousePress(toolbar.get(), Qt::LeftButton, Qt::NoModifier, handle);
    // The target lies 5000 px right of the handle in a window 1280 wide, so only a clamp can leave
    // the toolbar's right edge on the window's. A move event names no button of its own; the left
    // one is passed as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(5000, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(toolbar.get(), &move);
    EXPECT_EQ(toolbar->x(), window->width() - toolbar->width());
    QMouseEvent back(QEvent::MouseMove, QPointF(handle - QPoint(9000, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(toolbar.get(), &back);
    EXPECT_EQ(toolbar->x(), 0);
}

TEST(NullToolbar, IsPinnedNeverHoveredAndIsWhatTheFactoryHandsOut)
{
    std::unique_ptr<IToolbar> toolbar(ToolbarFactory::create(nullptr));
    // The cast gives null for any other toolbar type. The unique_ptr above owns what the factory
    // returned.
    ASSERT_NE(dynamic_cast<NullToolbar*>(toolbar.get()), nullptr);
    EXPECT_TRUE(toolbar->isPinned());
    EXPECT_FALSE(toolbar->isMouseOver());
    EXPECT_FALSE(toolbar->isVisible());
}

} // namespace
