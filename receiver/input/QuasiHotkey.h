#pragma once

// The setup-mode command keys, known by the native virtual key codes of their letters.
class QuasiHotkey {
public:
    enum Hotkey : int {
        ShowControlPanel = 0,
        Minimize = 1,
        Close = 2,
        ToggleGameMode = 3,
        HideToolbar = 4,
        FitWindow = 5
    };

    // True when keyCode is the hotkey's key; false for a value outside the enumeration.
    static bool isHotkey(int keyCode, Hotkey hotkey);
    // The hotkey's key code; -1 for a value outside the enumeration.
    static int keyCodeOf(Hotkey hotkey);
};
