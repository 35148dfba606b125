#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Utilities {
class Statistics;
}

// The optional diagnostic panel, implemented in a library placed in "DebugPlugins" beside the
// executable, which exports "createDebugControlPanel" (no arguments, a new panel) and
// "destroyDebugControlPanel" (frees it). Every call comes on the main thread.
class IDebugControlPanel {
public:
    using StatisticsProvider = std::function<std::shared_ptr<Utilities::Statistics>()>;

    virtual ~IDebugControlPanel() = default;
    // The executable's folder, and what gives the root of the process-wide statistics tree.
    virtual void setUp(const std::string& executableFolder, StatisticsProvider statistics) = 0;
    virtual void view(const std::string& first, const std::string& second, const std::string& third) = 0;
    virtual void shutDown() = 0;
};

extern "C" {
typedef IDebugControlPanel* (*CreateDebugControlPanelFunction)();
typedef void (*DestroyDebugControlPanelFunction)(IDebugControlPanel* panel);
}
