// The input state over a real input router: the viewport test and clipping at the quad's edges,
// view-to-sender mapping of presses, releases, moves, wheels and tablet events, a drag that leaves
// the picture, the forbidden cursor off the picture, and the mouse synchronisation history.
#include "receiver/display/InputState.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/display/testing/FakeReceiverSession.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/input/InputEvent.h"
#include "receiver/input/InputRouter.h"
#include "receiver/input/InputSourceFilter.h"
#include "receiver/input/MouseController.h"
#include "receiver/input/MouseControllerStack.h"
#include "receiver/input/TabletController.h"
#include "receiver/input/TabletControllerStack.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

using namespace Receiver;
using namespace Receiver::Testing;

namespace {

// What reached the router's controllers: "press 0 0", "move 10 20", "sync 5 6", "wheel 1 2",
// "tablet 3 4 3.5 4.5".
struct Seen {
    // Lines are appended in arrival order and the tests compare the whole list, so an extra,
    // missing or reordered event fails as clearly as a wrong coordinate.
    std::vector<std::string> lines;
    // The answer that mouse and tablet events get from the recorders. Setting it to false plays a
    // sender side that refuses the event; wheel events do not look at it.
    bool accept = true;
};

// Other types come out as "type" plus their number, so an unexpected event shows up in the
// comparison instead of passing for a known one.
std::string typeName(InputEvent::EventType type)
{
    switch (type) {
    case InputEvent::MousePress:
        return "press";
    case InputEvent::MouseRelease:
        return "release";
    case InputEvent::MouseMove:
        return "move";
    default:
        return "type" + std::to_string(int(type));
    }
}

// Sits at the end of the router's mouse path and writes down what arrives. Its coordinates are
// therefore the ones the input state has already mapped.
class SeenMouse : public MouseController {
public:
    explicit SeenMouse(Seen& seen) : m_seen(seen) {}
    bool inputEvent(InputEventPtr) override { return false; }
    bool mouseEvent(InputEventPtr e) override
    {
        // The line is written before the answer is given, so a refused event still leaves its
        // trace. The refused release in the drag test depends on this.
        m_seen.lines.push_back(typeName(e->type) + " " + std::to_string(e->x) + " " + std::to_string(e->y));
        return m_seen.accept;
    }
    bool wheelEvent(InputEventPtr e) override
    {
        m_seen.lines.push_back("wheel " + std::to_string(e->x) + " " + std::to_string(e->y));
        return true;
    }
    // A synchronisation arrives through its own call, not as a mouse event. The different word in
    // the line lets a test tell a replaced move from one that was sent as a move.
    void syncMouse(int x, int y) override
    {
        m_seen.lines.push_back("sync " + std::to_string(x) + " " + std::to_string(y));
    }

private:
    Seen& m_seen;
};

class SeenTablet : public TabletController {
public:
    explicit SeenTablet(Seen& seen) : m_seen(seen) {}
    bool tabletEvent(InputEventPtr e) override
    {
        // A stream prints 0.5 as "0.5", where std::to_string would give "0.500000", so the
        // expected tablet lines stay short.
        std::ostringstream line;
        line << "tablet " << e->x << " " << e->y << " " << e->hiResX << " " << e->hiResY;
        m_seen.lines.push_back(line.str());
        return m_seen.accept;
    }

private:
    Seen& m_seen;
};

// A local cursor that records the shapes it is given.
class ShapeCursor : public LocalCursor {
public:
    ShapeCursor(QWidget* view, IRenderState& render) : LocalCursor(view, render) {}
    // Neither override calls the base class, so the view's real pointer is left alone. The number
    // is Qt's enum value: the forbidden cursor is recorded as "set 14".
    void setCursor(Qt::CursorShape shape) override { shapes.push_back("set " + std::to_string(int(shape))); }
    void restoreCursor() override { shapes.push_back("restore"); }
    std::vector<std::string> shapes;
};

// Lets the fixture supply the local cursor after the model has been built. The cursor's
// constructor needs the render state, so the render state has to exist first.
class CursorRenderState : public FakeRenderState {
public:
    using FakeRenderState::FakeRenderState;
    std::shared_ptr<LocalCursor> localCursor() override { return cursor; }
    std::shared_ptr<LocalCursor> cursor;
};

// The picture fills (100, 50)-(740, 530) of the view: 640x480 view pixels for a 1280x960 sender.
class InputStateTest : public ::testing::Test {
protected:
    InputStateTest()
    {
        // The makers fill in the render pointer while the model is being built. The lines below
        // dereference it, so they must come after this statement.
        model = std::make_unique<DisplayModel>(session, std::vector<DisplayModel::ComponentMaker>{
                                                            [this](IDisplaySession&, IDisplayModel* m) {
                                                                render = new CursorRenderState(m, nullptr, "render");
                                                                return render;
                                                            },
                                                            DisplayModel::makeInputState,
                                                        });
        // The edges are given as left, top, right, bottom. With the remote size below, the scale
        // is 1280 / 640 = 2 and 960 / 480 = 2, so a sender position is (view - corner) * 2, for
        // example 110 -> (110 - 100) * 2 = 20.
        render->quad = Utilities::Rendering::Quad{100.0f, 50.0f, 740.0f, 530.0f};
        render->remoteWidth = 1280;
        render->remoteHeight = 960;
        cursor = std::make_shared<ShapeCursor>(&view, *render);
        render->cursor = cursor;
        auto router = input().getInputRouter();
        router->setInputSourceFilter(InputSourceFilter::create(false, boost::posix_time::seconds(1)));
        router->setMouseControllerStack(
            std::make_shared<MouseControllerStack>(nullptr, std::make_shared<SeenMouse>(seen)));
        router->setTabletControllerStack(
            std::make_shared<TabletControllerStack>(nullptr, std::make_shared<SeenTablet>(seen)));
    }

    // The downcast is unchecked. It holds because the fixture registers
    // DisplayModel::makeInputState; a different maker for this component would make the cast
    // invalid.
    InputState& input() { return static_cast<InputState&>(model->getComponent<IInputState>()); }

    bool press(int x, int y)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return input().mousePressEvent(&e);
    }
    bool release(int x, int y)
    {
        // Qt's list of held buttons describes the state after the event, so a left release names
        // the left button as its cause and reports none as held.
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return input().mouseReleaseEvent(&e);
    }
    bool move(double x, double y)
    {
        // No button is reported as held, even when a test moves during a drag. The drag behaviour
        // checked here therefore rests on the press remembered earlier, not on this event's
        // buttons.
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        return input().mouseMoveEvent(&e);
    }

    FakeReceiverSession session;
    // Declared before the cursor, which is built with its address; members are destroyed in
    // reverse order, so the view goes after the fixture's cursor pointer.
    QWidget view;
    CursorRenderState* render = nullptr;
    std::shared_ptr<ShapeCursor> cursor;
    std::unique_ptr<DisplayModel> model;
    Seen seen;
};

// The viewport test and the clipping use different limits, so a point carries both expectations:
// it can count as inside and still be moved by the clipping.
struct PointCase {
    const char* name;
    int x, y;
    bool inside;
    int clippedX, clippedY;
};

class InputStatePoints : public InputStateTest, public ::testing::WithParamInterface<PointCase> {};

} // namespace

TEST_P(InputStatePoints, ViewportTestAndClippingAtTheQuadsEdges)
{
    const PointCase p = GetParam();
    EXPECT_EQ(input().inDisplayArea(p.x, p.y), p.inside);
    // The clipping changes its arguments in place, so it works on copies and the case keeps its
    // input.
    int x = p.x, y = p.y;
    input().getPointClippedToDisplayView(x, y);
    EXPECT_EQ(x, p.clippedX);
    EXPECT_EQ(y, p.clippedY);
}

// The viewport test includes the right and bottom edges, while clipping stops one pixel before
// them: x = 740 is inside yet becomes 739, and 741 is outside and also becomes 739. On the left
// and top both use the edge itself, so 99 becomes 100.
INSTANTIATE_TEST_SUITE_P(Table, InputStatePoints,
                         ::testing::Values(PointCase{"TopLeftCorner", 100, 50, true, 100, 50},
                                           PointCase{"Centre", 420, 290, true, 420, 290},
                                           PointCase{"RightEdge", 740, 290, true, 739, 290},
                                           PointCase{"BottomEdge", 420, 530, true, 420, 529},
                                           PointCase{"LeftOfTheQuad", 99, 290, false, 100, 290},
                                           PointCase{"RightOfTheQuad", 741, 290, false, 739, 290},
                                           PointCase{"AboveTheQuad", 420, 49, false, 420, 50},
                                           PointCase{"BelowRight", 900, 700, false, 739, 529},
                                           PointCase{"FarNegative", -5000, -5000, false, 100, 50}),
                         [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

namespace {

struct MappingCase {
    const char* name;
    int viewX, viewY;
    const char* sent;
};

class InputStateMapping : public InputStateTest, public ::testing::WithParamInterface<MappingCase> {};

} // namespace

TEST_P(InputStateMapping, APressOnThePictureReachesTheRouterInSenderCoordinates)
{
    const MappingCase c = GetParam();
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(c.viewX, c.viewY), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Qt creates mouse events as accepted. Clearing the flag first means that a true value
    // afterwards can only come from the input state.
    e.setAccepted(false);
    // The expected line also selects the outcome: where there is one, the press must be taken,
    // accepted and recorded; otherwise it must be refused, left unaccepted and unrecorded.
    const bool onPicture = c.sent[0] != '\0';
    EXPECT_EQ(input().mousePressEvent(&e), onPicture);
    EXPECT_EQ(e.isAccepted(), onPicture);
    EXPECT_EQ(seen.lines, onPicture ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
}

// A press counted as inside is mapped without clipping, so the right and bottom edges give (740 -
// 100) * 2 = 1280 and (530 - 50) * 2 = 960, one past the last sender pixel. A release outside the
// quad is clipped first and ends at 1278 and 958.
INSTANTIATE_TEST_SUITE_P(Table, InputStateMapping,
                         ::testing::Values(MappingCase{"Origin", 100, 50, "press 0 0"},
                                           MappingCase{"Centre", 420, 290, "press 640 480"},
                                           MappingCase{"OddPixel", 101, 51, "press 2 2"},
                                           MappingCase{"RightAndBottomEdges", 740, 530, "press 1280 960"},
                                           MappingCase{"OffThePicture", 741, 290, ""}),
                         [](const ::testing::TestParamInfo<MappingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(InputStateTest, AReleaseAfterAPressOnThePictureIsSentAtTheNearestEdge)
{
    ASSERT_TRUE(press(700, 300));
    EXPECT_TRUE(input().isPressInside());
    EXPECT_TRUE(release(900, 600));
    EXPECT_FALSE(input().isPressInside());
    // x = right - 1 = 739 -> (739 - 100) * 2; y = bottom - 1 = 529 -> (529 - 50) * 2.
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"press 1200 500", "release 1278 958"}));

    seen.lines.clear();
    EXPECT_FALSE(press(20, 20));
    EXPECT_FALSE(release(30, 30)) << "press and release off the picture reach nobody";
    EXPECT_TRUE(seen.lines.empty());
    // The press was off the picture, so this release goes through because of its own position
    // alone: (200 - 100) * 2 = 200 and (100 - 50) * 2 = 100.
    EXPECT_FALSE(press(20, 20));
    EXPECT_TRUE(release(200, 100)) << "a release on the picture is forwarded";
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"release 200 100"}));
}

TEST_F(InputStateTest, ADragOffThePictureKeepsMovingAtTheEdgeAndARefusedReleaseKeepsTheDrag)
{
    ASSERT_TRUE(press(400, 300));
    // The position is rounded before it is scaled: y = 300.5 becomes 301, then (301 - 50) * 2 =
    // 502, where scaling first would give 501. x = 800 is clipped to 739 and sent as 1278.
    EXPECT_TRUE(move(800.4, 300.5));
    // From here the recorder refuses events. The release is still offered to the router, but the
    // remembered press may only be dropped once a release has been taken.
    seen.accept = false;
    EXPECT_FALSE(release(800, 300));
    EXPECT_TRUE(input().isPressInside()) << "the sender has not seen the release yet";
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"press 600 500", "move 1278 502", "release 1278 500"}));
    EXPECT_TRUE(cursor->shapes.empty()) << "dragging is no reason for the forbidden cursor";
}

TEST_F(InputStateTest, MovingOffThePictureShowsTheForbiddenCursorUntilTheNextMoveOnIt)
{
    // Two moves off the picture set the shape twice, so the input state does not remember that it
    // is already shown. The single move back on the picture restores it once.
    EXPECT_FALSE(move(20, 20));
    EXPECT_FALSE(move(30, 20));
    EXPECT_TRUE(seen.lines.empty());
    // Rounding gives (101, 50), so the sender position is (2, 0). The fractions lie on both sides
    // of one half to show that the value is rounded and not cut off.
    EXPECT_TRUE(move(100.5, 50.49));
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"move 2 0"}));
    EXPECT_EQ(cursor->shapes, (std::vector<std::string>{"set 14", "set 14", "restore"}));
}

TEST_F(InputStateTest, AWheelOffThePictureIsDroppedButAccepted)
{
    QWheelEvent off(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    // Wheel events also start out accepted, so the flag is cleared to prove that the input state
    // sets it even when it drops the event.
    off.ignore();
    input().mouseWheelEvent(&off);
    EXPECT_TRUE(off.isAccepted());
    QWheelEvent on(QPointF(110, 60), QPointF(110, 60), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    input().mouseWheelEvent(&on);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"wheel 20 20"}));
}

TEST_F(InputStateTest, TabletEventsAreMappedTwiceAndProximityPassesFromAnywhere)
{
    auto tablet = [this](QEvent::Type type, QPointF at) {
        QTabletEvent e(type, at, at, QTabletEvent::Stylus, QTabletEvent::Pen, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, 1,
                       Qt::NoButton, Qt::NoButton);
        return input().tabletEvent(&e);
    };
    // The whole-number position is rounded before scaling: (100, 51) gives 0 and 2. The fine
    // position keeps its fraction: 0.25 * 2 = 0.5 and 0.75 * 2 = 1.5.
    EXPECT_TRUE(tablet(QEvent::TabletMove, QPointF(100.25, 50.75)));
    EXPECT_FALSE(tablet(QEvent::TabletMove, QPointF(10, 10)));
    EXPECT_TRUE(tablet(QEvent::TabletEnterProximity, QPointF(10, 10)));
    // The move on the picture and the proximity event make two lines; the move at (10, 10) leaves
    // none. The check is fatal because the first line is read next.
    ASSERT_EQ(seen.lines.size(), 2u);
    EXPECT_EQ(seen.lines[0], "tablet 0 2 0.5 1.5");
}

TEST_F(InputStateTest, TheSyncHistoryKeepsTheLastTwentyMovesAndAMismatchReplacesTheNextMove)
{
    QPoint unused;
    EXPECT_FALSE(input().needToSyncMouseMoves(unused, QPoint(1, 1)));
    EXPECT_TRUE(input().sentMoves().empty()) << "without mouse sync nothing is recorded";

    input().setMouseSyncEnabled(true);
    // View x runs from 110 to 134, which is sender x 20 to 68. Keeping twenty of the 25 drops the
    // first five, so the oldest one left is (115 - 100) * 2 = 30.
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(move(110 + i, 60));
    auto moves = input().sentMoves();
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(moves.front(), QPoint(30, 20));
    EXPECT_EQ(moves.back(), QPoint(68, 20));

    QPoint far(1000, 900);
    EXPECT_FALSE(input().findMousePosition(far)) << "with 20 moves stored a report is ignored";
    EXPECT_EQ(far, QPoint(1000, 900));

    // One pixel away from the stored (50, 20) in both directions, and still taken as a match. That
    // entry is the sixteenth move, so it and the nine after it remain.
    QPoint near(51, 21);
    EXPECT_FALSE(input().findMousePosition(near));
    moves = input().sentMoves();
    ASSERT_EQ(moves.size(), 10u) << "the matching entry stays, the older ones go";
    EXPECT_EQ(moves.front(), QPoint(50, 20));

    // Now that the history is below twenty entries, the same report counts as a mismatch. The
    // point is changed in place to 1000 / 2 + 100 = 600 and 900 / 2 + 50 = 500.
    EXPECT_TRUE(input().findMousePosition(far));
    EXPECT_EQ(far, QPoint(600, 500)) << "moved into view coordinates for the local cursor";
    seen.lines.clear();
    // The mismatch is settled by the next move, which goes out as a synchronisation to the
    // reported position instead of its own. Only the move after it is sent normally, and it is
    // then the sole entry in the history.
    EXPECT_TRUE(move(420, 290));
    EXPECT_TRUE(move(422, 290));
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"sync 1000 900", "move 644 480"}));
    EXPECT_EQ(input().sentMoves(), (std::vector<QPoint>{QPoint(644, 480)}));
}

// A press or release puts the sender's cursor where it happened, as a move does: the sender's
// report of that position is its echo, which neither moves the local pointer nor turns the next
// move into a synchronisation. The first move of each case was replaced by the synchronisation a
// report of the sender's starting position asked for, so only the button event was sent there.
struct EchoCase {
    const char* name;
    // The button events sent at (110, 60) before the sender reports that position.
    bool released;
};

class InputStateEchoes : public InputStateTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(InputStateEchoes, TheSendersReportOfAButtonsPositionIsNoMismatch)
{
    input().setMouseSyncEnabled(true);
    QPoint start(0, 0);
    ASSERT_TRUE(input().findMousePosition(start)) << "nothing sent yet: the starting position is a mismatch";
    // This move is used up by the synchronisation to (0, 0), so (20, 20) is not sent as a move.
    // Only the button events below can make the later report of that position known.
    EXPECT_TRUE(move(110, 60));
    EXPECT_TRUE(press(110, 60));
    if (GetParam().released)
        EXPECT_TRUE(release(110, 60));
    // A later move comes before the report, as when the sender lags behind: the echo must be
    // matched against an older position, not the latest one.
    EXPECT_TRUE(move(300, 60));

    QPoint echo(20, 20);
    EXPECT_FALSE(input().findMousePosition(echo)) << "the local pointer stays where the person put it";
    // Had the echo been taken for a mismatch, this move would be recorded as "sync 20 20" instead
    // of "move 640 20".
    EXPECT_TRUE(move(420, 60));
    const std::vector<std::string> released{"sync 0 0", "press 20 20", "release 20 20", "move 400 20", "move 640 20"};
    const std::vector<std::string> held{"sync 0 0", "press 20 20", "move 400 20", "move 640 20"};
    EXPECT_EQ(seen.lines, GetParam().released ? released : held) << "every move after the first reaches the router";
}

INSTANTIATE_TEST_SUITE_P(Table, InputStateEchoes,
                         ::testing::Values(EchoCase{"ReportedDuringADrag", false},
                                           EchoCase{"ReportedAfterAClick", true}),
                         [](const ::testing::TestParamInfo<EchoCase>& info) { return std::string(info.param.name); });
