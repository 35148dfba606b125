#pragma once

#include "ILayoutMonitor.h"
#include "ISettingsWindow.h"
#include "ISystemLogger.h"
#include "IUserInterface.h"

#include <memory>
#include <string>

namespace Utilities {
class IProperties;
class Statistics;
} // namespace Utilities

// The host's process-wide services, handed to every extension at initialisation and to its
// property registration. The host owns it; it lives from start-up to the end of the program.
// The getters copy pointers fixed before the extensions start, so any thread may call them.
class ISystemInterface {
public:
    virtual ~ISystemInterface() = default;
    // Empty on this host.
    virtual std::shared_ptr<ILayoutMonitor> layoutMonitor() = 0;
    virtual std::shared_ptr<ISystemLogger> logger() = 0;
    virtual std::shared_ptr<Utilities::IProperties> properties() = 0;
    // The root of the statistics tree "Telvane".
    virtual std::shared_ptr<Utilities::Statistics> stats() = 0;
    // The folder of the running executable (UTF-8), empty when unknown.
    virtual std::string getApplicationPath() = 0;
    // Empty until initializeUIInterface.
    virtual std::shared_ptr<IUserInterface> userInterface() = 0;
    // UI thread, once, before the extensions are initialised.
    virtual void initializeUIInterface(std::shared_ptr<ISettingsWindow> settings) = 0;
};
