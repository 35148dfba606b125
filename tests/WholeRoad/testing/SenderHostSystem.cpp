#include "tests/WholeRoad/testing/SenderHostSystem.h"

#include "Extensions/Kinetra/Pipeline/testing/QuietLayoutMonitor.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/extensions/ISystemLogger.h"
#include "utilities/Statistics/Statistics.h"

#include <cstdio>
#include <mutex>

namespace WholeRoad {

namespace {

// The library's lines go to standard error, one write a line, so they never interleave with the
// host's own "name value" lines on standard output.
class StderrLogger : public ISystemLogger {
public:
    explicit StderrLogger(int level) : m_level(static_cast<Utilities::Log::Level>(level)) {}
    void print(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::fprintf(stderr, "kinetra: %s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
        std::fflush(stderr);
    }
    Utilities::Log::Level level() override { return m_level; }
    void registerForLevelChange(std::weak_ptr<std::function<void(Utilities::Log::Level)>>) override {}
    void clearExpired() override {}

private:
    std::mutex m_mutex;
    Utilities::Log::Level m_level;
};

} // namespace

SenderHostSystem::SenderHostSystem(std::string applicationPath, int logLevel)
    : m_applicationPath(std::move(applicationPath)), m_logger(std::make_shared<StderrLogger>(logLevel)),
      m_layoutMonitor(std::make_shared<SenderTesting::QuietLayoutMonitor>()),
      m_properties(std::make_shared<Utilities::PropertiesSystem>("Telvane")),
      m_statistics(Utilities::Statistics::create("Telvane"))
{
    // As a host program's own settings table has it before any extension loads: both generations
    // that take video over from the legacy image path may do so (each registers its own name alone).
    PropertyInfo allowed;
    allowed.name = "Legacy.Video.AllowOverride";
    allowed.value = "DisplayStream MediaStream";
    m_properties->addProperty(allowed, Utilities::IProperty::DEFAULT);
}

SenderHostSystem::~SenderHostSystem() = default;

std::shared_ptr<ILayoutMonitor> SenderHostSystem::layoutMonitor()
{
    return m_layoutMonitor;
}

std::shared_ptr<ISystemLogger> SenderHostSystem::logger()
{
    return m_logger;
}

std::shared_ptr<Utilities::IProperties> SenderHostSystem::properties()
{
    return m_properties;
}

std::shared_ptr<Utilities::Statistics> SenderHostSystem::stats()
{
    return m_statistics;
}

std::string SenderHostSystem::getApplicationPath()
{
    return m_applicationPath;
}

std::shared_ptr<IUserInterface> SenderHostSystem::userInterface()
{
    return nullptr;
}

} // namespace WholeRoad
