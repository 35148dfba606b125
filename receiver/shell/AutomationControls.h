#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Receiver {

class IReceiverApplication;

// What the application's life cycle needs of the automation interface. In ordinary runs the
// installed instance is a null one: wait() returns at once and there is no endpoint. In automation
// mode the program entry installs the Ice variant (receiver/ui/receiver/automation), which it makes
// through the factory the program registers with setIceFactory. Installed by the program entry on
// the main thread; the shutdown thread disables and destroys it.
class AutomationControls {
public:
    virtual ~AutomationControls() = default;

    // The controlling program has called Start: sets the started flag and releases wait().
    virtual void start() = 0;
    // Returns once the controlling program has called Start; at once without automation.
    virtual void wait() = 0;
    virtual void enableReceiverApp(IReceiverApplication* application) = 0;
    virtual void disableReceiverApp() = 0;
    // The endpoint text the controlling program reads; empty when automation is off.
    virtual std::string getEndpoint() = 0;

    // The installed instance; a null one when none was installed.
    static std::shared_ptr<AutomationControls> getInstance();
    // Both drop the installed instance outside the registry's lock (its destructor waits for the
    // automation requests in progress, which may ask for the instance) and clear the started flag.
    static void setInstance(std::shared_ptr<AutomationControls> controls);
    static void destroy();

    // What makes the automation-mode instance; without one, automation cannot be set up and
    // makeIceInstance throws Utilities::Exception.
    using Factory = std::function<std::shared_ptr<AutomationControls>()>;
    static void setIceFactory(Factory factory);
    static std::shared_ptr<AutomationControls> makeIceInstance();

    // The started flag: set by start(), read by the servants on any thread without a lock.
    static std::atomic<bool> m_isAppConnected;
};

} // namespace Receiver
