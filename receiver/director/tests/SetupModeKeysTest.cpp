/*
 * Runs a table of key codes through SetupModeKeys twice: commandOf must classify the code without
 * running anything, then run must make the matching call on a recorder standing in for the real
 * actions. Checking both catches a key that is classified correctly but dispatched to the wrong
 * action.
 */
#include "receiver/director/SetupModeKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each setup-mode key and the one action it runs, by the virtual key codes the input system
// delivers.
TEST(SetupModeKeysTest, EachKeyRunsItsOneActionAndOtherKeysNone)
{
    using Action = Receiver::SetupModeKeys::Action;
    struct Recorder : Receiver::SetupModeKeys::Actions {
        void closeFocusedWindow() override { calls.push_back("close"); }
        void showHotkeySettings() override { calls.push_back("hotkey settings"); }
        void minimizeFocusedWindow() override { calls.push_back("minimize"); }
        void toggleToolbars() override { calls.push_back("toolbars"); }
        void fitWindows() override { calls.push_back("fit"); }
        // Keeps the id in the recorded text, so focusing the wrong session fails the comparison
        // too.
        void focusSession(int sessionId) override { calls.push_back("focus " + std::to_string(sessionId)); }
        std::vector<std::string> calls;
    };
    struct Row {
        const char* key;
        int code;
        Action action;
        // Zero-based, so key 1 means session 0; -1 where the command concerns no session.
        int sessionId;
        const char* call; // "" for none
    };
    // Digit codes are no fixed offset from the session: 18 gives 0, but 23 gives 4 and 25 gives 8.
    const Row rows[] = {
        {"C", 8, Action::CloseFocusedWindow, -1, "close"},
        {"M", 46, Action::ShowHotkeySettings, -1, "hotkey settings"},
        {"N", 45, Action::MinimizeFocusedWindow, -1, "minimize"},
        {"H", 4, Action::ToggleToolbars, -1, "toolbars"},
        {"F", 3, Action::FitWindows, -1, "fit"},
        {"1", 18, Action::FocusSession, 0, "focus 0"},
        {"5", 23, Action::FocusSession, 4, "focus 4"},
        {"9", 25, Action::FocusSession, 8, "focus 8"},
        {"keypad 1", 83, Action::FocusSession, 0, "focus 0"},
        {"keypad 9", 92, Action::FocusSession, 8, "focus 8"},
        {"G (no command in setup mode)", 5, Action::None, -1, ""},
        {"0", 29, Action::None, -1, ""},
        {"keypad 0", 82, Action::None, -1, ""},
        {"Space", 49, Action::None, -1, ""},
        {"negative", -1, Action::None, -1, ""},
    };
    for (const Row& row : rows) {
        // Fresh for each row, so calls from an earlier key cannot satisfy or spoil this one.
        Recorder recorder;
        Receiver::SetupModeKeys keys(recorder);
        const Receiver::SetupModeKeys::Command command = Receiver::SetupModeKeys::commandOf(row.code);
        EXPECT_EQ(command.action, row.action) << row.key;
        EXPECT_EQ(command.sessionId, row.sessionId) << row.key;
        const bool ran = keys.run(row.code);
        EXPECT_EQ(ran, row.call[0] != '\0') << row.key;
        // Comparing the whole list also fails on a second call, or on a call made although run
        // returned false.
        EXPECT_EQ(recorder.calls, ran ? std::vector<std::string>{row.call} : std::vector<std::string>{}) << row.key;
    }
}

} // namespace
