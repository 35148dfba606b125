// The floor control state (posted from any thread), the resolution state and the surface it
// resizes, the tablet state's pen presence rules, and the virtual cursor rule.
#include "receiver/display/DesktopSizeLimit.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/FloorControlState.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/display/ResolutionState.h"
#include "receiver/display/TabletState.h"
#include "receiver/display/testing/FakeReceiverSession.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/input/QtSyncPenEvent.h"
#include "receiver/view/VirtualCursorState.h"
#include "utilities/Log/testing/LogCapture.h"

#include "platform/SystemInfo/SystemDescription.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QWidget>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace Receiver;
using namespace Receiver::Testing;
using Utilities::Testing::LogCapture;

namespace {

// Stands in for the decoder and notes each requested surface size in call order, without resizing
// anything. The tests can then check how often the resolution state asked for a resize as well as
// the sizes it asked for.
class ResizeCountingDecoder : public FakeDecoderState {
public:
    using FakeDecoderState::FakeDecoderState;
    void resizePrimarySurface(int width, int height) override { resizes.emplace_back(width, height); }
    std::vector<std::pair<int, int>> resizes;
};

// Notes the type and the causing button of each tablet event that the tablet state passes on. The
// values are copied out as ints because the events sent by these tests live on the stack and are
// gone by the time the vectors are compared. Entry n of both vectors belongs to the same event.
class TabletCountingInput : public FakeInputState {
public:
    using FakeInputState::FakeInputState;
    bool tabletEvent(QTabletEvent* event) override
    {
        types.push_back(int(event->type()));
        buttons.push_back(int(event->button()));
        return true;
    }
    std::vector<int> types;
    std::vector<int> buttons;
};

// Keeps the (on, owner) pair of each call in order. Repeated calls with equal values are kept too,
// so a test sees every request and not just the last state.
class StateCursor : public LocalCursor {
public:
    using LocalCursor::LocalCursor;
    void setVirtualCursorState(bool on, bool owner) override { calls.emplace_back(on, owner); }
    std::vector<std::pair<bool, bool>> calls;
};

// Hands out whatever cursor the test has put in, and null until then. The null case is what the
// test without a local cursor relies on.
class CursorRenderState : public FakeRenderState {
public:
    using FakeRenderState::FakeRenderState;
    std::shared_ptr<LocalCursor> localCursor() override { return cursor; }
    std::shared_ptr<LocalCursor> cursor;
};

// Real floor control, resolution and tablet states between recording fakes.
class SmallStatesTest : public ::testing::Test {
protected:
    SmallStatesTest()
    {
        // The real states are made by the model's own makers and the fakes by lambdas, which also
        // keep a plain pointer so that the tests can read what was recorded. The fixture never
        // deletes through these pointers.
        model = std::make_shared<DisplayModel>(session, std::vector<DisplayModel::ComponentMaker>{
                                                            [this](IDisplaySession&, IDisplayModel* m) {
                                                                render = new CursorRenderState(m, nullptr, "render");
                                                                return render;
                                                            },
                                                            DisplayModel::makeFloorControlState,
                                                            [this](IDisplaySession&, IDisplayModel* m) {
                                                                decoder =
                                                                    new ResizeCountingDecoder(m, nullptr, "decoder");
                                                                return decoder;
                                                            },
                                                            DisplayModel::makeResolutionState,
                                                            [this](IDisplaySession&, IDisplayModel* m) {
                                                                input = new TabletCountingInput(m, nullptr, "input");
                                                                return input;
                                                            },
                                                            DisplayModel::makeTabletState,
                                                        });
    }

    // The cast is unchecked, so it holds only as long as the component registered for ITabletState
    // is the one made by makeTabletState above.
    TabletState& tablet() { return static_cast<TabletState&>(model->getComponent<ITabletState>()); }
    IFloorControlState& floor() { return model->getComponent<IFloorControlState>(); }

    // Delivers the event synchronously through the application, so event filters installed there
    // see it before the target does. The left button is set both as the causing button and as
    // held, which gives the later check for NoButton something to tell apart.
    static bool sendTablet(QObject* to, QEvent::Type type, QTabletEvent::PointerType pointer = QTabletEvent::Pen)
    {
        QTabletEvent e(type, QPointF(5, 5), QPointF(5, 5), QTabletEvent::Stylus, pointer, 0.5, 0, 0, 0, 0, 0,
                       Qt::NoModifier, 7, Qt::LeftButton, Qt::LeftButton);
        return QCoreApplication::sendEvent(to, &e);
    }
    static void sendMouseMove(QObject* to)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &e);
    }

    // Declared ahead of the model, which is built on it: members are destroyed in reverse order,
    // so the fixture lets go of the model while the session still exists.
    FakeReceiverSession session;
    CursorRenderState* render = nullptr;
    ResizeCountingDecoder* decoder = nullptr;
    TabletCountingInput* input = nullptr;
    std::shared_ptr<DisplayModel> model;
};

} // namespace

// A receiver alone with its sender holds the floor: such a sender never speaks of it. The word of a
// sender that shares its floor arrives on an Ice thread and is taken on the state's own thread.
TEST_F(SmallStatesTest, TheFloorOwnerChangesOnTheStatesThreadOncePerWord)
{
    EXPECT_TRUE(floor().isOwner()) << "before any word of the sender";
    QSignalSpy changed(&floor(), &IFloorControlState::signalFloorOwnerChanged);
    std::thread ice([this] {
        floor().updateFloorOwner(false);
        floor().updateFloorOwner(false);
    });
    // Joining first ensures that both words have been given before anything is checked, and that
    // no other thread touches the state from here on.
    ice.join();
    EXPECT_TRUE(floor().isOwner()) << "nothing changes before the UI thread handles the word";
    // Delivers the events queued for this one object right here, on the test's thread, without a
    // running event loop.
    QCoreApplication::sendPostedEvents(&floor());
    EXPECT_FALSE(floor().isOwner());
    // The second word repeats the first and still emits: the signal counts words handled, not
    // changes of the value.
    EXPECT_EQ(changed.count(), 2);
    floor().reset();
    QCoreApplication::sendPostedEvents(&floor());
    EXPECT_TRUE(floor().isOwner()) << "the next session starts alone with its sender";
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(SmallStatesTest, TheResolutionStartsAt1920x1200AndResizesTheSurfaceOnlyWhenAsked)
{
    auto& resolution = model->getComponent<IResolutionState>();
    // The model has been built but not initialized, so there is no size yet; the default comes
    // with initialize below.
    EXPECT_EQ(resolution.getResolution(), QSize(0, 0));
    QSignalSpy modified(&resolution, &IResolutionState::signalResolutionModified);
    model->initialize(nullptr);
    EXPECT_EQ(resolution.getResolution(), QSize(1920, 1200));
    EXPECT_EQ(decoder->resizes, (std::vector<std::pair<int, int>>{{1920, 1200}}));
    // With false as the last argument the size is taken and signalled, but the decoder is not
    // asked to resize, so its list keeps the single entry from initialize.
    resolution.setResolution(1280, 720, false);
    resolution.setResolution(1280, 720, false);
    EXPECT_EQ(decoder->resizes.size(), 1u);
    // One signal comes from initialize and one from each setResolution call, including the second
    // one that repeats the same size.
    ASSERT_EQ(modified.count(), 3);
    EXPECT_EQ(modified.at(2), (QList<QVariant>{1280, 720}));
}

// A sender's desktop size sizes the primary surface: a layout of displays within what this
// machine can hold is taken; a size past that, or one no layout has, is refused with a WARN line
// and leaves the resolution and the surface as they were.
TEST_F(SmallStatesTest, TheResolutionTakesTheDesktopsItCanHoldAndRefusesTheRest)
{
    struct Case {
        std::string name;
        std::int64_t width;
        std::int64_t height;
        bool taken;
    };
    // The limit on this machine, as a row 16384 wide at it and one a row of pixels past it.
    const std::int64_t limit = DesktopSizeLimit::maxPixels(Platform::physicalMemoryBytes());
    // The 8K row has 33177600 pixels, about 2 GiB at 64 bytes each, so it is taken only on a
    // machine with about 4 GiB of memory or more. The row 32769 wide has just 524304 pixels, so
    // its side is what gets it refused, not its area. The product of 65536 by 65536 is 2 to the
    // power of 32, which would wrap to 0 in 32 bits and look harmless if the area were not
    // computed in a wider type.
    const std::vector<Case> cases = {
        {"oneEightK", 7680, 4320, true},
        {"atThisMachinesLimit", 16384, limit / 16384, true},
        {"pastThisMachinesLimit", 16384, limit / 16384 + 1, false},
        {"pastTheLargestDesktop", 32768, 8192, false},
        {"sideOverTheLimit", 32769, 16, false},
        {"16384Square", 16384, 16384, false},
        {"65536Square", 65536, 65536, false},
        {"largestInt", 2147483647, 2147483647, false},
    };
    auto& resolution = model->getComponent<IResolutionState>();
    model->initialize(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same accepted size, so its result does not depend on the case
        // before. The resize this causes is made before the count is read and is therefore not
        // part of the comparison.
        resolution.setResolution(800, 600, true);
        const std::size_t resizes = decoder->resizes.size();
        // A new capture for each case keeps a refusal logged by an earlier one from satisfying the
        // checks below.
        Utilities::Testing::LogCapture log(Utilities::Log::WARN);
        // Every value in the table fits an int, the largest being exactly 2147483647, so the casts
        // change nothing.
        resolution.setResolution(static_cast<int>(c.width), static_cast<int>(c.height), true);
        const QSize asked(static_cast<int>(c.width), static_cast<int>(c.height));
        EXPECT_EQ(resolution.getResolution(), c.taken ? asked : QSize(800, 600));
        EXPECT_EQ(decoder->resizes.size(), resizes + (c.taken ? 1 : 0));
        EXPECT_EQ(log.anyLineHolds("resolution refused"), !c.taken);
        EXPECT_EQ(log.anyLineHolds("; 800 x 600 is kept"), !c.taken);
    }
}

// What a desktop may cost follows the machine's memory: half of it, at 64 bytes a pixel, and
// never past 16384 x 8192 (four 8K displays), which a machine of 16 GB or more takes whole.
TEST(DesktopSizeLimitTest, ADesktopMayCostHalfOfTheMachinesMemory)
{
    // The 64-bit type matters: 16 * GiB is 17179869184, which does not fit in 32 bits.
    constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
    struct Case {
        const char* name;
        std::uint64_t memory;
        std::int64_t width;
        std::int64_t height;
        bool taken;
    } cases[] = {
        {"fourEightKOn16GiB", 16 * GiB, 15360, 8640, true},
        {"fourEightKInARowOn16GiB", 16 * GiB, 30720, 4320, true},
        {"eight4096x2304On16GiB", 16 * GiB, 32768, 2304, true},
        {"theLargestDesktopOn16GiB", 16 * GiB, 16384, 8192, true},
        {"pastTheLargestDesktopOn64GiB", 64 * GiB, 16384, 8193, false},
        {"twoEightKSideBySideOn8GiB", 8 * GiB, 15360, 4320, true},
        {"twoEightKStackedOn8GiB", 8 * GiB, 7680, 8640, true},
        {"atTheLimitOn8GiB", 8 * GiB, 16384, 4096, true},
        {"pastTheLimitOn8GiB", 8 * GiB, 16384, 4097, false},
        {"fourEightKOn8GiB", 8 * GiB, 15360, 8640, false},
        {"memoryNotKnown", 0, 16384, 8192, true},
        {"pastTheLargestDesktopMemoryNotKnown", 0, 32768, 8192, false},
    };
    // Half of 8 GiB at 64 bytes a pixel gives 67108864 pixels, exactly 16384 x 4096. Two 8K
    // displays have 66355200 pixels and fit whether side by side or stacked; four have 132710400
    // and need the larger machine. Zero memory means the size is unknown, and then only the fixed
    // limits apply.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text means that the desktop is accepted; otherwise the text gives the reason.
        EXPECT_EQ(DesktopSizeLimit::refusal(c.width, c.height, c.memory).empty(), c.taken);
    }
    EXPECT_EQ(DesktopSizeLimit::refusal(16384, 8192, 8 * GiB),
              "a desktop of 16384 x 8192 (134217728 pixels, about 8192 MiB to show) exceeds the limit of 67108864 "
              "pixels (4096 MiB, half of this machine's memory)");
    // Half of 64 GiB would pay for 536870912 pixels, so here the fixed bound is the one exceeded,
    // and the message does not mention the machine's memory.
    EXPECT_EQ(DesktopSizeLimit::refusal(32768, 8192, 64 * GiB),
              "a desktop of 32768 x 8192 (268435456 pixels, about 16384 MiB to show) exceeds the limit of 134217728 "
              "pixels (8192 MiB)");
}

TEST_F(SmallStatesTest, WithoutTabletSupportNothingIsForwardedAndTabletModeStaysOff)
{
    model->onConnect(); // no keyboard-and-mouse keeper: nothing changes
    EXPECT_FALSE(tablet().isTabletInputEnabled());
    QTabletEvent e(QEvent::TabletPress, QPointF(5, 5), QPointF(5, 5), QTabletEvent::Stylus, QTabletEvent::Pen, 0.5, 0,
                   0, 0, 0, 0, Qt::NoModifier, 7, Qt::LeftButton, Qt::LeftButton);
    // Both ways in are tried: an event handed over directly, and one sent through the application,
    // where a filter would catch it.
    tablet().tabletEvent(&e);
    sendTablet(qApp, QEvent::TabletEnterProximity);
    EXPECT_TRUE(input->types.empty());
    EXPECT_FALSE(tablet().inTabletMode());
}

TEST_F(SmallStatesTest, ThePenStaysPresentForTwentyMouseEventsAndProximityIsForwardedOnChange)
{
    tablet().enableTabletInput();
    // A bare QObject is enough as a target, because the tablet state watches events through the
    // application and not through a particular widget.
    QObject target;
    sendTablet(&target, QEvent::TabletEnterProximity);
    EXPECT_TRUE(tablet().inTabletMode());
    sendTablet(&target, QEvent::TabletEnterProximity);
    EXPECT_EQ(input->types, (std::vector<int>{QEvent::TabletEnterProximity})) << "only a change is forwarded";
    EXPECT_EQ(input->buttons, (std::vector<int>{Qt::NoButton})) << "the copy carries no causing button";

    // Twenty mouse events are still tolerated after the pen was last seen; the next one, the
    // twenty-first, ends tablet mode.
    for (int i = 0; i < 20; ++i)
        sendMouseMove(&target);
    EXPECT_TRUE(tablet().inTabletMode());
    sendMouseMove(&target);
    EXPECT_FALSE(tablet().inTabletMode());
    EXPECT_FALSE(tablet().inTabletMode()) << "proximity was cleared";

    // A tablet press through the view resets the count and reaches the input state.
    sendTablet(&target, QEvent::TabletEnterProximity);
    // Fifteen moves stay within the twenty allowed, so the pen is still present and the press has
    // a count to set back to 0.
    for (int i = 0; i < 15; ++i)
        sendMouseMove(&target);
    QTabletEvent press(QEvent::TabletPress, QPointF(5, 5), QPointF(5, 5), QTabletEvent::Stylus, QTabletEvent::Pen, 0.5,
                       0, 0, 0, 0, 0, Qt::NoModifier, 7, Qt::LeftButton, Qt::LeftButton);
    tablet().tabletEvent(&press);
    EXPECT_EQ(tablet().mouseEventsSinceTablet(), 0);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(input->types.back(), int(QEvent::TabletPress));
    // Ends the watching of application events before the local target and the fixture go away.
    tablet().onDisconnect();
}

TEST_F(SmallStatesTest, AnUnknownPointerTypeIsLoggedOnceAndNotForwarded)
{
    tablet().enableTabletInput();
    LogCapture log(Utilities::Log::ERROR);
    QObject target;
    // The event type is a valid one; only the pointer type is unknown. The 0 in the logged line is
    // Qt's value for UnknownPointer, not the type of the event.
    sendTablet(&target, QEvent::TabletEnterProximity, QTabletEvent::UnknownPointer);
    sendTablet(&target, QEvent::TabletEnterProximity, QTabletEvent::UnknownPointer);
    EXPECT_TRUE(input->types.empty());
    EXPECT_FALSE(tablet().inTabletMode());
    // Two bad events give a single line, so a device that keeps sending them does not flood the
    // log.
    EXPECT_EQ(log.linesWith("invalid tablet event type: 0").size(), 1u);
    tablet().onDisconnect();
}

TEST_F(SmallStatesTest, ADisconnectReportedOnAnotherThreadRemovesTheFilterOnTheUiThread)
{
    tablet().enableTabletInput();
    QObject target;
    // The call comes from a thread that does not own the tablet state. After the join the request
    // is waiting in the queue but has not run.
    std::thread status([this] { tablet().onDisconnect(); });
    status.join();
    sendMouseMove(&target);
    EXPECT_EQ(tablet().mouseEventsSinceTablet(), 1) << "the filter stays until the UI thread runs the request";
    // Runs the waiting request on this thread. The second move is then no longer counted, and the
    // count stays at 1 instead of reaching 2.
    QCoreApplication::sendPostedEvents(&tablet());
    sendMouseMove(&target);
    EXPECT_EQ(tablet().mouseEventsSinceTablet(), 1);
}

namespace {

// Adds the real cursor rule on top of the same model. The recording cursor is made here but not
// given to the render state, so each test decides whether the rule finds one.
class VirtualCursorTest : public SmallStatesTest {
protected:
    VirtualCursorTest()
    {
        // The render pointer can be used already: the base constructor has built the model, and
        // the makers that set it have run.
        cursor = std::make_shared<StateCursor>(&view, *render);
        state = std::make_unique<VirtualCursorState>(model, &view);
    }
    // Posts the word and delivers it at once, so the rule sees the new owner on the next line of
    // the test.
    void setOwner(bool owner)
    {
        floor().updateFloorOwner(owner);
        QCoreApplication::sendPostedEvents(&floor());
    }
    // Comes first so that it is constructed before the cursor and the state, which are both given
    // its address.
    QWidget view;
    std::shared_ptr<StateCursor> cursor;
    std::unique_ptr<VirtualCursorState> state;
};

} // namespace

TEST_F(VirtualCursorTest, WithoutALocalCursorTheRuleDoesNothing)
{
    // The render state returns null here, so the rule has no cursor to tell, and the one made by
    // the fixture must stay untouched.
    state->updateCursorState();
    EXPECT_TRUE(cursor->calls.empty());
}

TEST_F(VirtualCursorTest, AnotherOwnerForcesTheVirtualCursorAndGameModeTurnsItOnForTheOwner)
{
    render->cursor = cursor;
    using Calls = std::vector<std::pair<bool, bool>>;
    setOwner(false);
    state->updateCursorState();
    // Asking for the virtual cursor to be off has no effect while another receiver holds the
    // floor: the second call is again (true, false).
    state->toggleVirtualCursor(false);
    EXPECT_EQ(cursor->calls, (Calls{{true, false}, {true, false}}));

    // Drops the calls made without the floor, so that the next comparison covers the owner's part
    // alone.
    cursor->calls.clear();
    setOwner(true);
    state->toggleGameMode(true);
    state->toggleGameMode(false);
    EXPECT_EQ(cursor->calls, (Calls{{true, true}, {false, true}}));
    EXPECT_FALSE(state->isVirtualCursorActive());
    // The owner can also switch the cursor on by hand, without game mode.
    state->toggleVirtualCursor(true);
    EXPECT_TRUE(state->isVirtualCursorActive());
}

TEST_F(VirtualCursorTest, ThePensEchoKeepsItActiveUntilTheSecondMouseMove)
{
    render->cursor = cursor;
    setOwner(true);
    QtSyncPenEvent pen(nullptr, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);

    // In this sequence updateState returns true exactly where the cursor is switched: on at the
    // pen event and off at the second move. The first move is swallowed and the key press between
    // the moves changes nothing, so the cursor is called just twice.
    EXPECT_TRUE(state->updateState(&pen));
    EXPECT_TRUE(state->isVirtualCursorActive());
    EXPECT_FALSE(state->updateState(&move)) << "the pen's own echo";
    EXPECT_TRUE(state->isVirtualCursorActive());
    EXPECT_FALSE(state->updateState(&key));
    EXPECT_TRUE(state->updateState(&move));
    EXPECT_FALSE(state->isVirtualCursorActive());
    EXPECT_EQ(cursor->calls, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
}
