#pragma once

#include <memory>
#include <string>

namespace Receiver {

class IReceiverApplication;

// What the application's life cycle needs of the automation interface. Until the Ice automation
// servant exists the installed instance is a null one: wait() returns at once and there is no
// endpoint, so the program entry refuses -enableIceAutomation. Installed by the program entry on
// the main thread; the shutdown thread disables and destroys it.
class AutomationControls {
public:
    virtual ~AutomationControls() = default;

    virtual void enableReceiverApp(IReceiverApplication* application) = 0;
    virtual void disableReceiverApp() = 0;
    // The endpoint line the controlling program reads; empty when automation is off.
    virtual std::string getEndpoint() = 0;
    // Returns once the controlling program has called Start; at once without automation.
    virtual void wait() = 0;

    // The installed instance; a null one when none was installed.
    static std::shared_ptr<AutomationControls> getInstance();
    static void setInstance(std::shared_ptr<AutomationControls> controls);
    static void destroy();
};

} // namespace Receiver
