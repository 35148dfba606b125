#pragma once

// Watches the local display layout for an extension. This host offers none: ISystemInterface
// answers an empty pointer.
class ILayoutMonitor {
public:
    virtual ~ILayoutMonitor() = default;
};
