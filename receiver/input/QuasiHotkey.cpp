#include "QuasiHotkey.h"

int QuasiHotkey::keyCodeOf(Hotkey hotkey)
{
    switch (hotkey) {
    case ShowControlPanel:
        return 46; // M
    case Minimize:
        return 45; // N
    case Close:
        return 8; // C
    case ToggleGameMode:
        return 5; // G
    case HideToolbar:
        return 4; // H
    case FitWindow:
        return 3; // F
    }
    return -1;
}

bool QuasiHotkey::isHotkey(int keyCode, Hotkey hotkey)
{
    const int code = keyCodeOf(hotkey);
    return code != -1 && keyCode == code;
}
