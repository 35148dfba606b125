#pragma once

#include "receiver/extensions/ISystemInterface.h"

#include <memory>
#include <string>

namespace Utilities {
class PropertiesSystem;
}

namespace WholeRoad {

// The process-wide services the sender host hands libKinetra in service mode: a property system
// under "Telvane", the statistics root "Telvane", a log on standard error (lines at the level
// given, prefixed "kinetra: "), a layout monitor that never reports a change (the test displays
// keep their layout), "Legacy.Video.AllowOverride" as a host program's settings table has it
// ("DisplayStream MediaStream") and the program folder given, whose Extensions/Video holds the component
// plug-ins. No user interface. Any thread.
class SenderHostSystem : public ISystemInterface {
public:
    SenderHostSystem(std::string applicationPath, int logLevel);
    ~SenderHostSystem() override;

    std::shared_ptr<ILayoutMonitor> layoutMonitor() override;
    std::shared_ptr<ISystemLogger> logger() override;
    std::shared_ptr<Utilities::IProperties> properties() override;
    std::shared_ptr<Utilities::Statistics> stats() override;
    std::string getApplicationPath() override;
    std::shared_ptr<IUserInterface> userInterface() override;
    void initializeUIInterface(std::shared_ptr<ISettingsWindow>) override {}

    const std::shared_ptr<Utilities::PropertiesSystem>& propertySystem() const { return m_properties; }

private:
    std::string m_applicationPath;
    std::shared_ptr<ISystemLogger> m_logger;
    std::shared_ptr<ILayoutMonitor> m_layoutMonitor;
    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    std::shared_ptr<Utilities::Statistics> m_statistics;
};

} // namespace WholeRoad
