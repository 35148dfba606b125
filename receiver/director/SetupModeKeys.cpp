#include "SetupModeKeys.h"

#include "receiver/input/QuasiHotkey.h"

namespace Receiver {

int SetupModeKeys::numericKeySessionId(int keyCode)
{
    // Virtual key codes of the digit row's 1 to 9 and of the keypad's, in digit order. (A key code
    // is not a character: '1' is 18 on the target's keyboard, and 49, the character's value, is
    // Space, which must not pick a window.)
    static const int digitRow[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
    static const int keypad[] = {83, 84, 85, 86, 87, 88, 89, 91, 92};
    for (int index = 0; index < 9; ++index) {
        if (keyCode == digitRow[index] || keyCode == keypad[index]) {
            return index;
        }
    }
    return -1;
}

bool SetupModeKeys::isNumericKey(int keyCode)
{
    // The two zero keys belong to the range but name no session.
    return numericKeySessionId(keyCode) != -1 || keyCode == 29 || keyCode == 82;
}

SetupModeKeys::Command SetupModeKeys::commandOf(int keyCode)
{
    static const struct {
        QuasiHotkey::Hotkey hotkey;
        Action action;
    } letters[] = {
        {QuasiHotkey::Close, Action::CloseFocusedWindow},
        {QuasiHotkey::ShowControlPanel, Action::ShowHotkeySettings},
        {QuasiHotkey::Minimize, Action::MinimizeFocusedWindow},
        {QuasiHotkey::HideToolbar, Action::ToggleToolbars},
        {QuasiHotkey::FitWindow, Action::FitWindows},
    };
    for (const auto& letter : letters) {
        if (QuasiHotkey::isHotkey(keyCode, letter.hotkey)) {
            return {letter.action, -1};
        }
    }
    const int sessionId = numericKeySessionId(keyCode);
    if (sessionId != -1) {
        return {Action::FocusSession, sessionId};
    }
    return {};
}

bool SetupModeKeys::run(int keyCode)
{
    const Command command = commandOf(keyCode);
    switch (command.action) {
    case Action::None:
        return false;
    case Action::CloseFocusedWindow:
        m_actions.closeFocusedWindow();
        break;
    case Action::ShowHotkeySettings:
        m_actions.showHotkeySettings();
        break;
    case Action::MinimizeFocusedWindow:
        m_actions.minimizeFocusedWindow();
        break;
    case Action::ToggleToolbars:
        m_actions.toggleToolbars();
        break;
    case Action::FitWindows:
        m_actions.fitWindows();
        break;
    case Action::FocusSession:
        m_actions.focusSession(command.sessionId);
        break;
    }
    return true;
}

} // namespace Receiver
