#pragma once

#include "receiver/extensions/ILayoutMonitor.h"

namespace SenderTesting {

// A layout monitor that never reports a change.
class QuietLayoutMonitor : public ILayoutMonitor {
public:
    void notifyEvent() override {}
    void addLayoutCallback(std::weak_ptr<std::function<void()>>) override {}
    void clearExpired() override {}
};

} // namespace SenderTesting
