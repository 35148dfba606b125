#pragma once

#include "receiver/extensions/ISystemInterface.h"

#include <memory>
#include <string>

// The host's ISystemInterface: g_logger through a LoggerInterface, the program's property system,
// the statistics root "Telvane", the executable's folder and, once the user interface is up, the
// application user interface. Made once at start-up, before the extension manager.
//
// Threads: the getters from any thread; initializeUIInterface once on the UI thread before the
// extensions are initialised, so the getters need no lock.
class ReceiverSystemInterfaces : public ISystemInterface {
public:
    // Throws Utilities::Exception "Properties system has expired" when the property system is gone.
    ReceiverSystemInterfaces();

    std::shared_ptr<ILayoutMonitor> layoutMonitor() override;
    std::shared_ptr<ISystemLogger> logger() override;
    std::shared_ptr<Utilities::IProperties> properties() override;
    std::shared_ptr<Utilities::Statistics> stats() override;
    std::string getApplicationPath() override;
    std::shared_ptr<IUserInterface> userInterface() override;
    // Makes an ApplicationUserInterface over settings, replacing any earlier one.
    void initializeUIInterface(std::shared_ptr<ISettingsWindow> settings) override;

private:
    std::shared_ptr<ILayoutMonitor> m_layoutMonitor;
    std::shared_ptr<ISystemLogger> m_logger;
    std::shared_ptr<Utilities::IProperties> m_properties;
    std::shared_ptr<Utilities::Statistics> m_stats;
    std::string m_applicationPath;
    std::shared_ptr<IUserInterface> m_userInterface;
};
