#pragma once

#include "receiver/input/GestureId.h"

#include <QObject>

namespace Receiver {

class IDisplayViewWindow;

// The gesture icons of one display window. This platform has no gesture source, so nothing is
// drawn; the calls only keep the started and hidden state a window relies on. Made without parent
// and owned by its window. UI thread.
class MappedGestureNotification : public QObject {
public:
    explicit MappedGestureNotification(IDisplayViewWindow* window) : m_window(window) {}

    void start() { m_started = true; }
    void forceHide() { m_started = false; }
    void showGestureNotification(GestureId) {}
    void showStickyNotification(GestureId) {}
    void hideStickyNotification(GestureId) {}
    void updateNotificationPosition() {}
    bool isStarted() const { return m_started; }
    IDisplayViewWindow* window() const { return m_window; }

private:
    IDisplayViewWindow* m_window;
    bool m_started = false;
};

} // namespace Receiver
