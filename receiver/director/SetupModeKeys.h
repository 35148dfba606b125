#pragma once

namespace Receiver {

// The command keys of setup mode, known by the native virtual key codes the input system
// delivers: C closes the focused display window (after asking), M shows the hotkey settings and
// leaves setup mode, N minimises the focused display window, H shows or hides every window's
// toolbar, F fits every window to its display, and the digits 1 to 9 (row or keypad) bring the
// window of the session the window picker numbers so to the front. Any other key does nothing. UI
// thread.
class SetupModeKeys {
public:
    enum class Action {
        None,
        CloseFocusedWindow,
        ShowHotkeySettings,
        MinimizeFocusedWindow,
        ToggleToolbars,
        FitWindows,
        FocusSession
    };
    // What a key asks for; sessionId is the place a digit names (0 for the digit 1: the picker's
    // positions in session-id order, not an id), else -1.
    struct Command {
        Action action = Action::None;
        int sessionId = -1;
        bool operator==(const Command& other) const { return action == other.action && sessionId == other.sessionId; }
    };

    // What the actions act on (the director's windows and control panel); called on the UI thread
    // from run.
    class Actions {
    public:
        virtual ~Actions() = default;
        virtual void closeFocusedWindow() = 0;
        virtual void showHotkeySettings() = 0;
        virtual void minimizeFocusedWindow() = 0;
        virtual void toggleToolbars() = 0;
        virtual void fitWindows() = 0;
        // The window of the session at that place to the front, when it exists and is connected.
        virtual void focusSession(int position) = 0;
    };

    // actions must outlive this object.
    explicit SetupModeKeys(Actions& actions) : m_actions(actions) {}

    static Command commandOf(int keyCode);
    // The place a digit key names, -1 for none; the two zero keys are digits naming none.
    static int numericKeySessionId(int keyCode);
    static bool isNumericKey(int keyCode);
    // Runs the key's action; false for a key that names none.
    bool run(int keyCode);

private:
    Actions& m_actions;
};

} // namespace Receiver
