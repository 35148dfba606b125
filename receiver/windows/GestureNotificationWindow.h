#pragma once

#include "Ui_MappedGestureNotification.h"

#include <QWidget>

class QEvent;

namespace Receiver {

// One gesture icon of a display window: a frameless translucent tool window (top level, no Qt
// parent once made) that shows a gesture's picture. It shows itself only while its display window
// is the application's active window and follows that window's focus and minimising. The owner
// is not owned and must outlive the icon; whoever made the icon deletes it. UI thread.
class GestureNotificationWindow : public QWidget {
public:
    explicit GestureNotificationWindow(QWidget* owner);
    ~GestureNotificationWindow() override = default;

    void setupTransparency();
    // Shows and raises the icon only while the owner is the active window.
    void show();
    // The picture of ":gestures/<name>"; an empty name leaves the rectangle without a picture.
    void updateImage(const QString& name);
    // An event of the owner: focus out hides, minimising hides, focus in, activation and any other
    // window-state change show (as show() allows).
    void updateEvent(QEvent* event);

    QWidget* owner() const { return m_owner; }
    QWidget* gestureIcon() const { return m_form.gestureIcon; }

private:
    QWidget* m_owner;
    Ui_MappedGestureNotification m_form;
};

} // namespace Receiver
