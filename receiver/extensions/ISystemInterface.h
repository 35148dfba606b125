#pragma once

#include <memory>
#include <string>

class ILayoutMonitor;
class ISettingsWindow;
class ISystemLogger;
class IUserInterface;

namespace Utilities {
class IProperties;
class Statistics;
} // namespace Utilities

// The host's process-wide services as an extension sees them: given to every extension at
// initialisation and to each library's property registration. The host owns it for the whole run
// and passes a plain pointer. The getters may be called from any of the extension's threads; they
// only copy what the host stored, so an empty pointer is a service the host does not offer (no
// layout monitor on the receiving side, no user interface before it is up). The order of the
// operations is fixed: the extension library is compiled separately.
class ISystemInterface {
public:
    virtual ~ISystemInterface() = default;
    virtual std::shared_ptr<ILayoutMonitor> layoutMonitor() = 0;
    virtual std::shared_ptr<ISystemLogger> logger() = 0;
    virtual std::shared_ptr<Utilities::IProperties> properties() = 0;
    // The root of the host's statistics tree.
    virtual std::shared_ptr<Utilities::Statistics> stats() = 0;
    // The folder holding the running executable (UTF-8), without a trailing separator.
    virtual std::string getApplicationPath() = 0;
    virtual std::shared_ptr<IUserInterface> userInterface() = 0;
    // Called once by the host on the UI thread, before the extensions are initialised.
    virtual void initializeUIInterface(std::shared_ptr<ISettingsWindow> settings) = 0;
};
