#pragma once

#include <functional>
#include <memory>

// The sending side's monitor of the local desktop layout. This host has none (its system interface
// answers an empty pointer); only what the extension manager's shut-down calls is declared here.
class ILayoutMonitor {
public:
    virtual ~ILayoutMonitor() = default;
    // Drops the layout callbacks whose owners are gone.
    virtual void clearExpired() = 0;
};
