#pragma once

#include "receiver/extensions/IEventMonitor.h"

#include <functional>
#include <memory>

// The sending host's monitor of the local desktop layout, which the host gives out through
// ISystemInterface::layoutMonitor (the receiving host has none and answers an empty pointer). It
// calls every registered callback that still exists whenever the layout of the displays changes,
// from its one thread; callbacks are held weakly, so their owners decide how long they live. No
// implementation is part of the system. The order of the operations is fixed: the host and the
// extension library are compiled separately.
class ILayoutMonitor : public IEventMonitor {
public:
    // Any thread.
    virtual void addLayoutCallback(std::weak_ptr<std::function<void()>> callback) = 0;
    // Drops the callbacks whose owners are gone; the extension manager calls it at shut-down.
    virtual void clearExpired() = 0;
};
