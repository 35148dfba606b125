/*
 * Checks, for each mouse, keyboard, tablet and pen controller, which events it claims as consumed
 * and which calls it passes to the session. A table row builds a controller on a recording facade,
 * runs one action and compares the answer and the full list of calls, so an extra call or a
 * changed order fails too. The recorded text does not show which object was passed, so two further
 * tests compare the event pointers themselves.
 */
#include "receiver/input/GameModeMouseController.h"
#include "receiver/input/InputEvent.h"
#include "receiver/input/KeyboardInputIgnored.h"
#include "receiver/input/MouseInputAccepted.h"
#include "receiver/input/MouseInputIgnored.h"
#include "receiver/input/PenInputAccepted.h"
#include "receiver/input/PenInputDisabled.h"
#include "receiver/input/PenInputIgnored.h"
#include "receiver/input/QtSyncPenEvent.h"
#include "receiver/input/TabletInputAccepted.h"
#include "receiver/input/TabletInputIgnored.h"
#include "receiver/input/testing/RecordingFacade.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Receiver;
using Receiver::Testing::RecordingFacade;
using Calls = std::vector<std::string>;
using FacadePtr = std::shared_ptr<RecordingFacade>;

// Builds an event from its type alone, which is enough for the rows below.
InputEventPtr event(InputEvent::EventType type)
{
    return std::make_shared<InputEvent>(type);
}

// Wraps a new pen event with the given kind and returns the controller's answer. The wrapper lives
// on the stack, so a controller may use the pointer only during the call; the carried pen event is
// shared and can live longer.
bool penEvent(PenController& controller, int kind)
{
    class Stroke : public Pen::IPenEvent {};
    QtSyncPenEvent qt(std::make_shared<Stroke>(), kind);
    return controller.event(&qt);
}

struct ControllerCase {
    const char* name;
    // Creates the controller on the facade it is given, runs the action and returns the answer;
    // actions without an answer return a fixed false.
    std::function<bool(const FacadePtr&)> act;
    bool answer;
    Calls calls;
    // What the facade answers for a sent event.
    bool facadeConsumes = true;
};

void PrintTo(const ControllerCase& c, std::ostream* os)
{
    *os << c.name;
}

class ControllerBehaviour : public ::testing::TestWithParam<ControllerCase> {};

TEST_P(ControllerBehaviour, ConsumesAndSendsAsItsModeSays)
{
    const auto facade = std::make_shared<RecordingFacade>();
    facade->consumes = GetParam().facadeConsumes;
    // The action runs here, so the list of calls can be compared only after this line.
    EXPECT_EQ(GetParam().act(facade), GetParam().answer);
    EXPECT_EQ(facade->calls, GetParam().calls);
}

// The number after handleInputEvent is the event type as an integer: in these rows a mouse press
// is 0, a mouse move 4, a drag move 6, a wheel 9 and a tablet press 16. Renumbering the enum would
// change the expected texts. An empty list means that the session must not be called at all.
const ControllerCase controllerCases[] = {
    {"AcceptedMouseNeverConsumesTheGeneralPath",
     [](const FacadePtr& f) { return MouseInputAccepted(f).inputEvent(event(InputEvent::MousePress)); },
     false,
     {}},
    {"AcceptedMouseSendsAPress",
     [](const FacadePtr& f) { return MouseInputAccepted(f).mouseEvent(event(InputEvent::MousePress)); },
     true,
     {"handleInputEvent 0"}},
    {"AcceptedMouseAnswersAsTheSession",
     [](const FacadePtr& f) { return MouseInputAccepted(f).mouseEvent(event(InputEvent::MouseMove)); },
     false,
     {"handleInputEvent 4"},
     false},
    {"AcceptedMouseSendsAWheel",
     [](const FacadePtr& f) { return MouseInputAccepted(f).wheelEvent(event(InputEvent::Wheel)); },
     true,
     {"handleInputEvent 9"}},
    {"AcceptedMouseSyncs",
     [](const FacadePtr& f) {
         // syncMouse has no answer, so the false below merely fills the column and the recorded
         // call is the real check.
         MouseInputAccepted(f).syncMouse(5, -6);
         return false;
     },
     false,
     {"syncMouse 5 -6"}},
    {"IgnoredMouseSendsNothing",
     [](const FacadePtr&) {
         MouseInputIgnored ignored;
         ignored.syncMouse(1, 1);
         // The chain stops at the first true, so a false result means that all three methods were
         // asked and declined.
         return ignored.inputEvent(event(InputEvent::MousePress)) ||
                ignored.mouseEvent(event(InputEvent::MousePress)) || ignored.wheelEvent(event(InputEvent::Wheel));
     },
     false,
     {}},
    {"GameModeSwallowsANativeMove",
     [](const FacadePtr& f) { return GameModeMouseController(f).inputEvent(event(InputEvent::MouseMove)); },
     true,
     {}},
    {"GameModeSendsADragMoveThenCentresTheCursor",
     [](const FacadePtr& f) { return GameModeMouseController(f).inputEvent(event(InputEvent::DragMove)); },
     true,
     {"handleInputEvent 6", "centerCursor"}},
    {"GameModeLeavesANativePressAlone",
     [](const FacadePtr& f) { return GameModeMouseController(f).inputEvent(event(InputEvent::MousePress)); },
     false,
     {}},
    {"GameModeSwallowsAToolkitMove",
     [](const FacadePtr& f) { return GameModeMouseController(f).mouseEvent(event(InputEvent::MouseMove)); },
     true,
     {}},
    {"GameModeSendsAToolkitPress",
     [](const FacadePtr& f) { return GameModeMouseController(f).mouseEvent(event(InputEvent::MousePress)); },
     true,
     {"handleInputEvent 0"}},
    {"GameModeSendsAWheel",
     [](const FacadePtr& f) { return GameModeMouseController(f).wheelEvent(event(InputEvent::Wheel)); },
     true,
     {"handleInputEvent 9"}},
    {"IgnoredKeyboardDropsAKeyDown",
     [](const FacadePtr& f) { return KeyboardInputIgnored(f).inputEvent(event(InputEvent::KeyDown)); },
     true,
     {}},
    {"IgnoredKeyboardDropsAKeyUp",
     [](const FacadePtr& f) { return KeyboardInputIgnored(f).inputEvent(event(InputEvent::KeyUp)); },
     true,
     {}},
    {"IgnoredKeyboardDropsTheReleaseSequence",
     [](const FacadePtr& f) { return KeyboardInputIgnored(f).inputEvent(event(InputEvent::SpecialKeySequence)); },
     true,
     {}},
    {"IgnoredKeyboardLeavesAMousePressAlone",
     [](const FacadePtr& f) { return KeyboardInputIgnored(f).inputEvent(event(InputEvent::MousePress)); },
     false,
     {}},
    {"IgnoredKeyboardFocusInRefreshesLocksThenResumesStickyKeys",
     [](const FacadePtr& f) {
         // A null focus event is enough, as the reaction does not depend on its contents. The
         // expected list fixes the order: lock states are refreshed before sticky keys resume.
         KeyboardInputIgnored(f).focusInEvent(nullptr);
         return false;
     },
     false,
     {"updateToggleState", "resumeStickyKeys"}},
    {"IgnoredKeyboardFocusOutPausesStickyKeysThenReleasesEverything",
     [](const FacadePtr& f) {
         // Sticky keys have to be paused before the active input is released, and the comparison
         // of the whole list fails if the two are swapped.
         KeyboardInputIgnored(f).focusOutEvent(nullptr);
         return false;
     },
     false,
     {"pauseStickyKeys", "releaseAllActiveInput"}},
    {"IgnoredKeyboardRefreshesLocks",
     [](const FacadePtr& f) {
         // Three calls are made but one entry is expected: the mode change and the added sequence
         // must not reach the session, while the lock refresh still does.
         KeyboardInputIgnored keyboard(f);
         keyboard.updateToggleStateEvent(nullptr);
         keyboard.setQuasiMode(true);
         keyboard.addSpecialKeySequence("End Down", 1);
         return false;
     },
     false,
     {"updateToggleState"}},
    {"AcceptedTabletSends",
     [](const FacadePtr& f) { return TabletInputAccepted(f).tabletEvent(event(InputEvent::TabletPress)); },
     false,
     {"handleInputEvent 16"},
     false},
    {"IgnoredTabletSendsNothing",
     [](const FacadePtr&) { return TabletInputIgnored().tabletEvent(event(InputEvent::TabletPress)); },
     false,
     {}},
    {"AcceptedPenSendsEveryKind",
     [](const FacadePtr& f) {
         PenInputAccepted pen(f);
         // If the first call were declined, the second would be skipped and one entry would be
         // missing. The facade's pen method returns nothing, so the true comes from the controller
         // itself.
         return penEvent(pen, 0) && penEvent(pen, 3);
     },
     true,
     {"handlePenEvent", "handlePenEvent"}},
    {"IgnoredPenSendsKindsOneAndTwo",
     [](const FacadePtr& f) {
         PenInputIgnored pen(f);
         return penEvent(pen, 1) && penEvent(pen, 2);
     },
     true,
     {"handlePenEvent", "handlePenEvent"}},
    {"IgnoredPenLeavesOtherKindsAlone",
     [](const FacadePtr& f) {
         PenInputIgnored pen(f);
         // Joined with "or", so both kinds have to be declined for the result to be false.
         return penEvent(pen, 0) || penEvent(pen, 3);
     },
     false,
     {}},
    {"DisabledPenSendsNothing",
     [](const FacadePtr&) {
         PenInputDisabled pen;
         // Uses kind 1, which the ignoring controller above does pass on, so the row shows the
         // difference between ignored and disabled.
         return penEvent(pen, 1);
     },
     false,
     {}},
};

// GoogleTest accepts letters, digits and underscores in these names and needs them to be unique
// within the table.
INSTANTIATE_TEST_SUITE_P(Table, ControllerBehaviour, ::testing::ValuesIn(controllerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AcceptedPen, HandsOnTheCarriedEvent)
{
    const auto facade = std::make_shared<RecordingFacade>();
    class Stroke : public Pen::IPenEvent {};
    const auto stroke = std::make_shared<Stroke>();
    QtSyncPenEvent qt(stroke, 0);
    PenInputAccepted(facade).event(&qt);
    // ASSERT leaves the test on failure, which keeps the next line from indexing an empty vector.
    ASSERT_EQ(facade->penEvents.size(), 1u);
    EXPECT_EQ(facade->penEvents[0], stroke);
}

TEST(AcceptedMouse, SendsTheSameEvent)
{
    const auto facade = std::make_shared<RecordingFacade>();
    const auto press = event(InputEvent::MousePress);
    // The test keeps its own pointer to the event, so the comparison below fails if the controller
    // sends a copy of the event instead of the same object.
    MouseInputAccepted(facade).mouseEvent(press);
    ASSERT_EQ(facade->events.size(), 1u);
    EXPECT_EQ(facade->events[0], press);
}

} // namespace
