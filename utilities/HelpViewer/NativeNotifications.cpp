/*
 * Bridges the platform's full-screen watcher to a Qt signal through a callback.
 */
#include "NativeNotifications.h"

#include "platform/NativeNotifications/FullScreenExitWatcher.h"

namespace Utilities {

INativeNotifications::~INativeNotifications() = default;

MacNativeNotifications::MacNativeNotifications(QObject* parent)
    : INativeNotifications(parent),
      m_watcher(new Platform::FullScreenExitWatcher([this] { Q_EMIT applicationDidExitFullScreen(); }))
{
}

MacNativeNotifications::~MacNativeNotifications() = default;

INativeNotifications* NativeNotificationsFactory::create(QObject* parent)
{
    return new MacNativeNotifications(parent);
}

} // namespace Utilities
