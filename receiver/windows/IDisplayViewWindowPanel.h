#pragma once

namespace Receiver {

// What a display window asks of the control panel (UI thread); not owned by the window.
class IDisplayViewWindowPanel {
public:
    virtual ~IDisplayViewWindowPanel() = default;

    // Asks the user whether to disconnect; true to go ahead.
    virtual bool promptForDisconnectAndGetResponse(bool all) = 0;
    virtual void setSetupModeEnabled(bool enabled) = 0;
};

} // namespace Receiver
