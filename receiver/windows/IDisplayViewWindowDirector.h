#pragma once

class QObject;

namespace Receiver {

class IDisplayViewWindow;

// What a display window asks of the UI director (UI thread). The director outlives its windows;
// the window keeps a reference and owns nothing of it.
class IDisplayViewWindowDirector {
public:
    virtual ~IDisplayViewWindowDirector() = default;

    // Disconnects the session of the window.
    virtual void disconnect(IDisplayViewWindow* window) = 0;
    virtual void sendCtrlAltDel(IDisplayViewWindow* window) = 0;
    virtual void hideSettingsWindow() = 0;
    // The window-mode setting handler; the window invokes its slot "slotUiHandler(WindowMode)" by
    // name. Null when there is none.
    virtual QObject* getWindowModeHandler() = 0;
};

} // namespace Receiver
