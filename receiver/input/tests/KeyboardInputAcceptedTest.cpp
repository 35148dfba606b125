// The accepting keyboard controller on a real facade, router and operator: the setup-mode road
// and the keys setup mode takes or refuses, Ctrl-Alt-End, the replay of abandoned sequences, the
// lock-key refresh and focus changes.

#include "receiver/input/tests/InputSystemFixture.h"

#include "receiver/input/InputHotkeySequenceFilter.h"
#include "utilities/Log/testing/LogCapture.h"

namespace Receiver {
namespace Testing {
namespace {

using namespace OrvKeybdMouse;
using KeyboardAcceptedTest = InputSystemFixture;

TEST_F(KeyboardAcceptedTest, SetupSequenceEntersAndLeavesSetupModeUnseenBySender)
{
    EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyDown, LeftShift)));
    EXPECT_FALSE(keyboard->inputEvent(key(InputEvent::KeyDown, LeftShift, 0, true)));
    EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyDown, Space)));
    EXPECT_EQ(keyboard->heldEvents().size(), 2u);
    EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyUp, Space)));
    EXPECT_TRUE(keyboard->heldEvents().empty());
    EXPECT_EQ(*log, (CallLog{"transport releaseAllActiveInput", "ui handleSetupModeActivation"}));
    EXPECT_EQ(keyboard->filter().getQuasiState(), 1);
    EXPECT_TRUE(facade->isSetupModeActive());
    EXPECT_EQ(router->getKeyboardController(), keyboard);
    EXPECT_TRUE(router->getMouseControllerStack()->isActiveController(setupModeMouse));

    log->clear();
    EXPECT_FALSE(keyboard->inputEvent(key(InputEvent::KeyUp, LeftShift)));
    EXPECT_EQ(*log, (CallLog{"ui handleSetupModeDeactivation"}));
    EXPECT_EQ(keyboard->filter().getQuasiState(), 0);
    EXPECT_FALSE(facade->isSetupModeActive());
    EXPECT_FALSE(router->getMouseControllerStack()->isActiveController(setupModeMouse));
}

// A key typed in setup mode: the answers to its press and release and what it caused.
struct SetupKeyRow {
    const char* name;
    KeyValues value;
    unsigned native;
    const char* gameModeEnabled;
    std::pair<bool, bool> answers;
    CallLog calls;
};

void PrintTo(const SetupKeyRow& row, std::ostream* os)
{
    *os << row.name;
}

class SetupModeKeyTest : public InputSystemFixture, public ::testing::WithParamInterface<SetupKeyRow> {};

TEST_P(SetupModeKeyTest, IsACommandNeverSent)
{
    const SetupKeyRow& row = GetParam();
    set("Hotkeys.IsGameModeEnabled", row.gameModeEnabled);
    enterSetupMode();
    log->clear();
    EXPECT_EQ(tap(row.value, row.native), row.answers);
    EXPECT_EQ(*log, row.calls);
    EXPECT_FALSE(sentAnything());
    EXPECT_EQ(keyboard->filter().getQuasiState(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SetupModeKeyTest,
    ::testing::Values(
        SetupKeyRow{"controlPanel", NoKeyValue, 46, "1", {false, true}, {"ui handleSetupModeKeyPress 46"}},
        SetupKeyRow{"minimize", NoKeyValue, 45, "1", {false, true}, {"ui handleSetupModeKeyPress 45"}},
        SetupKeyRow{"close", NoKeyValue, 8, "1", {false, true}, {"ui handleSetupModeKeyPress 8"}},
        SetupKeyRow{"hideToolbar", NoKeyValue, 4, "1", {false, true}, {"ui handleSetupModeKeyPress 4"}},
        SetupKeyRow{"fitWindow", NoKeyValue, 3, "1", {false, true}, {"ui handleSetupModeKeyPress 3"}},
        SetupKeyRow{"gameMode", NoKeyValue, 5, "1", {false, true}, {"ui enableGameMode"}},
        SetupKeyRow{
            "gameModeDisabledGoesToDirector", NoKeyValue, 5, "0", {false, true}, {"ui handleSetupModeKeyPress 5"}},
        SetupKeyRow{"otherLetterGoesToDirector", NoKeyValue, 12, "1", {false, true}, {"ui handleSetupModeKeyPress 12"}},
        SetupKeyRow{"capsLockAlsoRefreshesLocks",
                    CapsLock,
                    57,
                    "1",
                    {false, true},
                    {"ui handleSetupModeKeyPress 57", "ui generateUpdateToggleStateEvent"}},
        SetupKeyRow{"spaceSwallowed", Space, 0, "1", {true, true}, {}},
        SetupKeyRow{"ctrlSwallowed", LeftControl, 0, "1", {true, true}, {}},
        SetupKeyRow{"endSwallowed", End, 0, "1", {true, true}, {}}),
    [](const ::testing::TestParamInfo<SetupKeyRow>& info) { return std::string(info.param.name); });

TEST_F(KeyboardAcceptedTest, SetupModeSwitchedOffStillSwallowsSequenceButTypesKeys)
{
    set("Hotkeys.IsSetupModeEnabled", "0");
    enterSetupMode();
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(keyboard->filter().getQuasiState(), 0);
    EXPECT_FALSE(facade->isSetupModeActive());
    // With the first key still held, a letter is an ordinary key.
    EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyDown, NoKeyValue, 46)));
    EXPECT_EQ(*log, (CallLog{"transport handleInputEvent 7 0"}));
}

TEST_F(KeyboardAcceptedTest, CtrlAltEndSendsCtrlAltDelOnly)
{
    for (const KeyValues value : {LeftControl, LeftAlt, End}) {
        EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyDown, value)));
    }
    for (const KeyValues value : {End, LeftAlt}) {
        EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyUp, value)));
    }
    EXPECT_FALSE(keyboard->inputEvent(key(InputEvent::KeyUp, LeftControl)));
    EXPECT_EQ(*log, (CallLog{"transport sendCtrlAltDel"}));
    EXPECT_TRUE(keyboard->heldEvents().empty());
}

TEST_F(KeyboardAcceptedTest, AbandonedSequenceIsReplayedInOrderBeforeTheKeyThatBrokeIt)
{
    facade->addSpecialKeySequence("LShift Down, LCtrl Down, LAlt Down, End Down", 5);
    for (const KeyValues value : {LeftShift, LeftControl, LeftAlt}) {
        EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyDown, value)));
    }
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyDown, NoKeyValue, 38)));
    EXPECT_EQ(*log, (CallLog{"transport handleInputEvent 7 5", "pause 5", "transport handleInputEvent 7 3", "pause 5",
                             "transport handleInputEvent 7 1", "pause 5", "transport handleInputEvent 7 0"}));
    EXPECT_TRUE(keyboard->heldEvents().empty());
}

TEST_F(KeyboardAcceptedTest, PointerActivityReplaysHeldKeysAndIsLeftToThePointerPath)
{
    EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyDown, LeftShift)));
    const auto click = std::make_shared<InputEvent>(InputEvent::MousePress, MouseButton::LeftButton, 1, 2, 0);
    EXPECT_FALSE(keyboard->inputEvent(click));
    EXPECT_EQ(*log, (CallLog{"transport handleInputEvent 7 5", "pause 5"}));
}

TEST_F(KeyboardAcceptedTest, SequencesTooLongToReplayQuicklyAreRefused)
{
    Utilities::Testing::LogCapture capture(Utilities::Log::WARN);
    const std::size_t before = keyboard->filter().getQuasiSequences().size();
    facade->addSpecialKeySequence("LShift Down, LCtrl Down, LAlt Down, RShift Down, RCtrl Down, End Down", 6);
    EXPECT_EQ(keyboard->filter().getQuasiSequences().size(), before);
    EXPECT_TRUE(capture.anyLineHolds("Hotkey sequence 6: 6 steps exceed the limit of 5"));

    // The longest allowed one holds four presses and pauses after each of them only.
    facade->addSpecialKeySequence("LShift Down, LCtrl Down, LAlt Down, RShift Down, End Down", 6);
    for (const KeyValues value : {LeftShift, LeftControl, LeftAlt, RightShift}) {
        keyboard->inputEvent(key(InputEvent::KeyDown, value));
    }
    keyboard->inputEvent(key(InputEvent::KeyDown, NoKeyValue, 38));
    EXPECT_EQ(std::count(log->begin(), log->end(), "pause 5"), 4);
    EXPECT_EQ(log->size(), 9u);
}

TEST_F(KeyboardAcceptedTest, LockKeyReleaseRefreshesLockStatesAfterTheKey)
{
    tap(CapsLock, 57);
    EXPECT_EQ(*log, (CallLog{"transport handleInputEvent 7 15", "transport handleInputEvent 8 15",
                             "ui generateUpdateToggleStateEvent"}));
    log->clear();
    tap(NumLock);
    tap(ScrollLock);
    EXPECT_EQ(std::count(log->begin(), log->end(), "ui generateUpdateToggleStateEvent"), 2);
    log->clear();
    tap(LeftShift);
    EXPECT_EQ(*log, (CallLog{"transport handleInputEvent 7 5", "pause 5", "transport handleInputEvent 8 5"}));
}

TEST_F(KeyboardAcceptedTest, FocusLossDropsHeldKeysAndLeavesSetupMode)
{
    keyboard->inputEvent(key(InputEvent::KeyDown, LeftShift));
    keyboard->focusOutEvent(nullptr);
    EXPECT_TRUE(keyboard->heldEvents().empty());
    EXPECT_EQ(*log, (CallLog{"transport releaseAllActiveInput", "ui handleSetupModeDeactivation"}));
    EXPECT_FALSE(sentAnything());
    // The sequence starts afresh.
    EXPECT_TRUE(keyboard->inputEvent(key(InputEvent::KeyDown, LeftShift)));
    EXPECT_FALSE(sentAnything());
}

TEST_F(KeyboardAcceptedTest, FocusInRestoresSetupModeTheOperatorAskedFor)
{
    // Set by the operator itself, not through the facade, so the focus loss does not end it.
    routerOperator->enableSetupMode();
    EXPECT_EQ(keyboard->filter().getQuasiState(), 1);
    keyboard->focusOutEvent(nullptr);
    EXPECT_EQ(keyboard->filter().getQuasiState(), 0);
    log->clear();
    keyboard->focusInEvent(nullptr);
    EXPECT_EQ(keyboard->filter().getQuasiState(), 1);
    EXPECT_EQ(*log, (CallLog{"transport updateToggleState"}));
}

TEST_F(KeyboardAcceptedTest, CompletedSequencesActByTheirIds)
{
    keyboard->slotQuasiSequenceActivated(2);
    keyboard->slotQuasiSequenceActivated(1);
    keyboard->slotQuasiSequenceActivated(7);
    keyboard->slotQuasiSequenceDeactivated(1);
    EXPECT_EQ(*log, (CallLog{"transport sendCtrlAltDel", "transport sendCtrlAltDel"}));
}

TEST_F(KeyboardAcceptedTest, ControlsReachTheFilter)
{
    facade->enableFirstKeyPassthroughForSpecialSequences();
    facade->enableKeyRepeatForSpecialSequences();
    EXPECT_TRUE(keyboard->filter().isProcessingFirstKey());
    EXPECT_TRUE(keyboard->filter().isAcknowledgingKeyRepeat());
    facade->removeSpecialKeySequence(1);
    facade->removeSpecialKeySequence(9);
    facade->addSpecialKeySequence("LCtrl Down, End Down", 0);
    std::vector<int> ids;
    for (const QuasiSequence& sequence : keyboard->filter().getQuasiSequences()) {
        ids.push_back(sequence.getId());
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 0}));
    EXPECT_EQ(keyboard->filter().getQuasiSequences().back().getKeys(), (std::vector<int>{9, 21}));
    EXPECT_EQ(keyboard->getSessionId(), 3);
}

TEST(InputFilterTest, ClassifiesEveryEventType)
{
    InputSpecialKeySequenceFilter filter;
    for (int type = 0; type <= 21; ++type) {
        const auto event = std::make_shared<InputEvent>(static_cast<InputEvent::EventType>(type));
        const SpecialKeyVerdict verdict = filter.filterInputEvent(event);
        switch (type) {
        case InputEvent::KeyDown:
        case InputEvent::KeyUp:
        case InputEvent::SpecialKeySequence:
            EXPECT_EQ(verdict, Process) << type;
            break;
        default:
            // Pointer and tablet activity with no sequence typed is dropped as well.
            EXPECT_EQ(verdict, Ignore) << type;
        }
    }
}

} // namespace
} // namespace Testing
} // namespace Receiver
