#pragma once

namespace Receiver {

class IDisplayViewWindow;
class IDisplayViewWindowDirector;
class IDisplayViewWindowPanel;

// The one place a session's display window is made.
class DisplayViewWindowFactory {
public:
    // A new MacDisplayViewWindow, hidden and disconnected; the caller owns it. UI thread.
    static IDisplayViewWindow* create(IDisplayViewWindowDirector& director, IDisplayViewWindowPanel* panel);
};

} // namespace Receiver
