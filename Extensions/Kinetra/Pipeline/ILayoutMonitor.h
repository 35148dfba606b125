#pragma once

#include "IEventMonitor.h"

#include <functional>
#include <memory>

// The host's monitor of the local desktop layout: it calls every registered callback that still
// exists whenever the layout of the displays changes, from its one thread. Callbacks are held
// weakly. No implementation is part of the system.
class ILayoutMonitor : public IEventMonitor {
public:
    virtual void addLayoutCallback(std::weak_ptr<std::function<void()>> callback) = 0;
};
