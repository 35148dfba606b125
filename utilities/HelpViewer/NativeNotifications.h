#pragma once

#include "INativeNotifications.h"

#include <memory>

namespace Platform {
class FullScreenExitWatcher;
}

namespace Utilities {

// Observes the application's windows and emits once per full-screen exit of any of them.
class MacNativeNotifications : public INativeNotifications {
public:
    explicit MacNativeNotifications(QObject* parent = nullptr);
    ~MacNativeNotifications() override;

private:
    std::unique_ptr<Platform::FullScreenExitWatcher> m_watcher;
};

// Never emits.
class NullNativeNotifications : public INativeNotifications {
public:
    using INativeNotifications::INativeNotifications;
};

class NativeNotificationsFactory {
public:
    // A new MacNativeNotifications owned by parent.
    static INativeNotifications* create(QObject* parent);
};

} // namespace Utilities
