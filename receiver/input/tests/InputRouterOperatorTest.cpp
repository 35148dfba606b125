/*
 * Drives an InputRouterOperator through connection, game mode and setup mode changes and checks
 * which controllers the router then holds. Mouse and tablet controllers sit on stacks whose top is
 * in force, while keyboard and pen have one slot each. Session wires up the whole system, run()
 * turns step names into operator calls, and its describing methods turn the router's state into
 * text that the table can compare. The remaining tests look at side effects: calls recorded by the
 * facade and the accepting keyboard, log lines, and where a mouse move ends up.
 */
#include "receiver/input/InputRouterOperator.h"
#include "receiver/input/GameModeMouseController.h"
#include "receiver/input/InputRouter.h"
#include "receiver/input/InputSourceFilter.h"
#include "receiver/input/KeyboardInputIgnored.h"
#include "receiver/input/MouseControllerStack.h"
#include "receiver/input/MouseInputAccepted.h"
#include "receiver/input/MouseInputIgnored.h"
#include "receiver/input/PenInputAccepted.h"
#include "receiver/input/PenInputDisabled.h"
#include "receiver/input/PenInputIgnored.h"
#include "receiver/input/TabletControllerStack.h"
#include "receiver/input/TabletInputAccepted.h"
#include "receiver/input/TabletInputIgnored.h"
#include "receiver/input/testing/RecordingControllers.h"
#include "receiver/input/testing/RecordingFacade.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Receiver;
using Receiver::Testing::RecordingFacade;
using Receiver::Testing::RecordingKeyboardController;
using Receiver::Testing::Trace;

// One session's input system as the factory builds it, with a recording stand-in for the
// accepting keyboard controller and the session's facade.
struct Session {
    // Members are built in the order they are declared, so the trace must come before the keyboard
    // controller that records into it, the facade before the controllers that take it, and the
    // router before its operator.
    Trace trace;
    std::shared_ptr<RecordingFacade> facade = std::make_shared<RecordingFacade>();
    std::shared_ptr<InputRouter> router = InputRouter::create();
    InputRouterOperator routerOperator{router};

    // Keeps the recording type, not the base class, so tests can read quasiMode.
    std::shared_ptr<RecordingKeyboardController> keyboardAccepted =
        std::make_shared<RecordingKeyboardController>("KA", trace);
    std::shared_ptr<KeyboardController> keyboardIgnored = std::make_shared<KeyboardInputIgnored>(facade);
    std::shared_ptr<MouseController> A = std::make_shared<MouseInputAccepted>(facade);
    // S and W are two objects of the same class. Only their addresses tell them apart, which is
    // why the stack checks compare pointers.
    std::shared_ptr<MouseController> S = std::make_shared<MouseInputIgnored>();
    std::shared_ptr<MouseController> W = std::make_shared<MouseInputIgnored>();
    std::shared_ptr<MouseController> G = std::make_shared<GameModeMouseController>(facade);
    std::shared_ptr<TabletController> TA = std::make_shared<TabletInputAccepted>(facade);
    std::shared_ptr<TabletController> TI = std::make_shared<TabletInputIgnored>();
    std::shared_ptr<PenController> penAccepted = std::make_shared<PenInputAccepted>(facade);
    std::shared_ptr<PenController> penIgnored = std::make_shared<PenInputIgnored>(facade);
    std::shared_ptr<PenController> penDisabled = std::make_shared<PenInputDisabled>();

    // Hands over each controller before creating the stack that uses it. Right after this the
    // stacks hold only A and TA and the pen is accepted, but the keyboard slot stays empty until a
    // connection or mode step fills it.
    Session()
    {
        routerOperator.setInputSystemFacade(facade);
        routerOperator.setKeyboardInputAccepted(keyboardAccepted);
        routerOperator.setKeyboardInputIgnored(keyboardIgnored);
        routerOperator.setMouseInputAccepted(A);
        routerOperator.setSetupModeMouseController(S);
        routerOperator.setConnectionWarningMouseController(W);
        routerOperator.setGameModeMouseController(G);
        routerOperator.createMouseControllerStack();
        routerOperator.setPenInputAccepted(penAccepted);
        routerOperator.setPenInputIgnored(penIgnored);
        routerOperator.setPenInputDisabled(penDisabled);
        routerOperator.setTabletInputAccepted(TA);
        routerOperator.setTabletInputIgnored(TI);
        routerOperator.createTabletControllerStack();
        routerOperator.setInputSourceFilter(InputSourceFilter::create(false, boost::posix_time::seconds(1)));
    }

    // Lets a table row spell its operator calls as words, run in order on one session, so that
    // later steps see the state left by earlier ones.
    void run(const std::string& step)
    {
        if (step == "ok") {
            routerOperator.handleConnectionOk();
        } else if (step == "warning") {
            routerOperator.handleConnectionWarning();
        } else if (step == "disconnected") {
            routerOperator.handleDisconnected();
        } else if (step == "game on") {
            routerOperator.enableGameMode();
        } else if (step == "game off") {
            routerOperator.disableGameMode();
        } else if (step == "setup on") {
            routerOperator.enableSetupMode();
        } else if (step == "setup off") {
            routerOperator.disableSetupMode();
        } else {
            // Without this a misspelt step would be skipped silently and the case would test a
            // shorter sequence than it claims. The failure isn't fatal, so the remaining steps
            // still run.
            ADD_FAILURE() << "unknown step " << step;
        }
    }

    // Lists the stack from the top down by asking, for each level, which of the named controllers
    // is there. With setup mode over game mode it finds S at level 0, G at 1 and A at 2, and
    // returns "S, G, A".
    template <typename Stack, typename T>
    static std::string describe(const Stack& stack,
                                const std::vector<std::pair<std::string, std::shared_ptr<T>>>& named)
    {
        std::string out;
        for (unsigned level = 0;; ++level) {
            std::string found;
            for (const auto& entry : named) {
                if (stack.isControllerAtStackLevel(entry.second, level)) {
                    found = entry.first;
                }
            }
            // This is the only way out of the loop, so it relies on the stack answering false for
            // levels past its bottom. A controller missing from the list would end the text early
            // too.
            if (found.empty()) {
                return out;
            }
            out += (level == 0 ? "" : ", ") + found;
        }
    }

    std::string mouseStack() const
    {
        // The template arguments are spelled out because they can't be deduced from a braced list.
        return describe<MouseControllerStack, MouseController>(*router->getMouseControllerStack(),
                                                               {{"A", A}, {"S", S}, {"W", W}, {"G", G}});
    }
    std::string tabletStack() const
    {
        return describe<TabletControllerStack, TabletController>(*router->getTabletControllerStack(),
                                                                 {{"TA", TA}, {"TI", TI}});
    }
    // Compares by identity, so "empty" also covers a controller that is neither of the two known
    // ones.
    std::string keyboardSlot() const
    {
        const auto keyboard = router->getKeyboardController();
        return keyboard == keyboardAccepted ? "accepted" : keyboard == keyboardIgnored ? "ignored" : "empty";
    }
    std::string penSlot() const
    {
        const auto pen = router->getPenController();
        return pen == penAccepted   ? "accepted"
               : pen == penIgnored  ? "ignored"
               : pen == penDisabled ? "disabled"
                                    : "empty";
    }
};

// The steps start from a freshly built session. The mouse and tablet texts list the top of the
// stack first, and the keyboard and pen texts name what is in the slot.
struct ModeCase {
    const char* name;
    std::vector<std::string> steps;
    std::string mouse;
    std::string tablet;
    std::string keyboard;
    std::string pen;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class OperatorStacks : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OperatorStacks, SequenceLeavesTheseControllersInForce)
{
    // A new session for each row keeps one sequence from affecting the next.
    Session session;
    for (const auto& step : GetParam().steps) {
        session.run(step);
    }
    EXPECT_EQ(session.mouseStack(), GetParam().mouse);
    EXPECT_EQ(session.tabletStack(), GetParam().tablet);
    EXPECT_EQ(session.keyboardSlot(), GetParam().keyboard);
    EXPECT_EQ(session.penSlot(), GetParam().pen);
}

// Setup mode stays on top whichever order the modes are entered in, because game mode slips in
// under it. An ok takes the top mouse controller off unless it is the default one, so without a
// warning it removes G or S instead, and it leaves the tablet stack alone. A repeated warning
// pushes nothing new. Game mode is pushed once outside setup mode, but goes under S again on a
// second call: S, G, A becomes S, G, G, A. Leaving it then removes only a G directly below S, so
// S, W, G, A stays as it is.
const ModeCase modeCases[] = {
    {"AsBuilt", {}, "A", "TA", "empty", "accepted"},
    {"Warning", {"warning"}, "W, A", "TA", "ignored", "disabled"},
    {"WarningOk", {"warning", "ok"}, "A", "TA", "accepted", "accepted"},
    {"GameOn", {"ok", "game on"}, "G, A", "TA", "accepted", "accepted"},
    {"GameOnSetupOn", {"ok", "game on", "setup on"}, "S, G, A", "TI, TA", "accepted", "ignored"},
    {"SetupOnGameOn", {"ok", "setup on", "game on"}, "S, G, A", "TI, TA", "accepted", "ignored"},
    {"SetupOnGameOnGameOff", {"ok", "setup on", "game on", "game off"}, "S, A", "TI, TA", "accepted", "ignored"},
    {"GameOnSetupOnSetupOff", {"ok", "game on", "setup on", "setup off"}, "G, A", "TA", "accepted", "accepted"},
    {"GameOnWarning", {"ok", "game on", "warning"}, "W, G, A", "TA", "ignored", "disabled"},
    {"GameOnWarningOk", {"ok", "game on", "warning", "ok"}, "G, A", "TA", "accepted", "accepted"},
    {"TwoWarningsPushOnce", {"warning", "warning"}, "W, A", "TA", "ignored", "disabled"},
    {"TwoWarningsOneOk", {"warning", "warning", "ok"}, "A", "TA", "accepted", "accepted"},
    {"OkAloneKeepsTheDefault", {"ok"}, "A", "TA", "accepted", "accepted"},
    {"OkWithoutWarningRemovesGameMode", {"ok", "game on", "ok"}, "A", "TA", "accepted", "accepted"},
    {"OkDuringSetupRemovesSetupsMouseOnly", {"ok", "setup on", "ok"}, "A", "TI, TA", "accepted", "accepted"},
    {"GameOnTwicePushesOnce", {"ok", "game on", "game on"}, "G, A", "TA", "accepted", "accepted"},
    {"GameOnTwiceInSetupGoesUnderTwice",
     {"ok", "setup on", "game on", "game on"},
     "S, G, G, A",
     "TI, TA",
     "accepted",
     "ignored"},
    {"GameOffInSetupTakesOnlyTheOneDirectlyUnder",
     {"ok", "setup on", "game on", "game on", "game off"},
     "S, G, A",
     "TI, TA",
     "accepted",
     "ignored"},
    {"GameOffInSetupLeavesGameModeNotDirectlyUnder",
     {"ok", "game on", "warning", "setup on", "game off"},
     "S, W, G, A",
     "TI, TA",
     "accepted",
     "ignored"},
    {"GameOffOutsideGameModeChangesNothing", {"ok", "game off"}, "A", "TA", "accepted", "accepted"},
    {"SetupOffOutsideSetupModeChangesNoStack", {"ok", "game on", "setup off"}, "G, A", "TA", "accepted", "accepted"},
    {"DisconnectedChangesNothing", {"ok", "game on", "disconnected"}, "G, A", "TA", "accepted", "accepted"},
};

INSTANTIATE_TEST_SUITE_P(Table, OperatorStacks, ::testing::ValuesIn(modeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputRouterOperator, WarningReleasesHeldInputAndOkRefreshesTheLockStates)
{
    Utilities::Testing::LogCapture log;
    Session session;
    session.routerOperator.handleConnectionWarning();
    // The list is compared as a whole, so the warning must make exactly this one call on the
    // facade.
    EXPECT_EQ(session.facade->calls, std::vector<std::string>{"releaseAllActiveInput"});
    session.routerOperator.handleConnectionOk();
    // The trace covers the whole session, so the single entry also shows that the warning recorded
    // nothing on the accepting keyboard. The refresh is passed a null event, as no key press
    // caused it.
    EXPECT_EQ(session.trace, Trace{"KA.updateToggleStateEvent null"});
    EXPECT_TRUE(log.anyLineHolds("DEBUG"));
    EXPECT_TRUE(log.anyLineHolds("InputRouterOperator::handleConnectionWarning"));
    EXPECT_TRUE(log.anyLineHolds("InputRouterOperator::handleConnectionOk"));
}

// The flag belongs to the accepting controller itself, not to the router's slot, so it must change
// even though the slot is still empty when setup mode starts here.
TEST(InputRouterOperator, SetupModeSwitchesTheAcceptingKeyboardsQuasiMode)
{
    Session session;
    session.routerOperator.enableSetupMode();
    EXPECT_TRUE(session.keyboardAccepted->quasiMode);
    // An ok during setup mode leaves the keyboard in setup mode.
    session.routerOperator.handleConnectionOk();
    EXPECT_TRUE(session.keyboardAccepted->quasiMode);
    session.routerOperator.disableSetupMode();
    EXPECT_FALSE(session.keyboardAccepted->quasiMode);
}

TEST(InputRouterOperator, HotkeyControlsReachTheAcceptingKeyboardWhileTheSlotHoldsTheIgnoredOne)
{
    Session session;
    session.routerOperator.handleConnectionWarning();
    // Fatal, because the test proves nothing unless the accepting keyboard is out of the slot.
    ASSERT_EQ(session.keyboardSlot(), "ignored");
    // Hotkeys registered during a warning must go to the controller that will handle keys once the
    // connection recovers; sent to whatever fills the slot, they would land on the ignoring one.
    session.routerOperator.addSpecialKeySequence("LCtrl Down, LAlt Down, End Down", 3);
    session.routerOperator.removeSpecialKeySequence(3);
    session.routerOperator.enableFirstKeyPassthroughForSpecialSequences();
    session.routerOperator.disableFirstKeyPassthroughForSpecialSequences();
    session.routerOperator.enableKeyRepeatForSpecialSequences();
    session.routerOperator.disableKeyRepeatForSpecialSequences();
    // Comparing the full trace fixes the order and rules out extra calls. The additional
    // parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(session.trace, (Trace{"KA.addSpecialKeySequence LCtrl Down, LAlt Down, End Down 3",
                                    "KA.removeSpecialKeySequence 3", "KA.enableFirstKeyPassthrough",
                                    "KA.disableFirstKeyPassthrough", "KA.enableKeyRepeat", "KA.disableKeyRepeat"}));
}

TEST(InputRouterOperator, GameModeLogsWhereItPutsItsController)
{
    Utilities::Testing::LogCapture log;
    Session session;
    // Setup mode has to be on first, since only then does game mode go below the top controller
    // and log that it did.
    session.routerOperator.enableSetupMode();
    session.routerOperator.enableGameMode();
    EXPECT_TRUE(log.anyLineHolds("InputRouterOperator::enableGameMode - m_gameModeMouseController pushed after "
                                 "m_setupModeMouseController on m_mouseControllerStack"));
    // With S still on top, game mode has to be taken from below it, which is the branch that
    // writes this second message.
    session.routerOperator.disableGameMode();
    EXPECT_TRUE(log.anyLineHolds("InputRouterOperator::disableGameMode - m_setupModeMouseController on top of "
                                 "m_mouseControllerStack"));
}

// Follows one move event through the router under three different top controllers: A, then G, then
// W.
TEST(InputRouterOperator, RoutedInputFollowsTheMode)
{
    Session session;
    session.routerOperator.handleConnectionOk();
    const auto move = std::make_shared<InputEvent>(InputEvent::MouseMove);
    EXPECT_TRUE(session.router->mouseEvent(move));
    session.routerOperator.enableGameMode();
    // Game mode reports the move as handled just as the accepting controller does, so the return
    // value can't tell them apart. Only the facade's call list below shows the difference.
    EXPECT_TRUE(session.router->mouseEvent(move));
    session.routerOperator.handleConnectionWarning();
    // The warning's controller goes above game mode's, and it reports the move as not handled.
    EXPECT_FALSE(session.router->mouseEvent(move));
    // Only the first move reached the session: game mode swallowed the second, the warning the third.
    EXPECT_EQ(session.facade->calls, (std::vector<std::string>{"handleInputEvent 4", "releaseAllActiveInput"}));
}

} // namespace
