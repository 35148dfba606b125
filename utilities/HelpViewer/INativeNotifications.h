#pragma once

#include <QObject>

namespace Utilities {

// Turns the platform's "a window left full screen" notification into a Qt signal. Lives on the
// UI thread; its Qt parent owns it.
class INativeNotifications : public QObject {
    Q_OBJECT
public:
    explicit INativeNotifications(QObject* parent = nullptr) : QObject(parent) {}
    ~INativeNotifications() override;

Q_SIGNALS:
    void applicationDidExitFullScreen();
};

} // namespace Utilities
