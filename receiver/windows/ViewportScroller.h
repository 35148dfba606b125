#pragma once

#include <QObject>
#include <QPoint>

namespace Receiver {

class IDisplayViewWindow;

// Scrolls the remote display while the user drags with the right mouse button over a window whose
// scroll bars show (setup mode only: the window holds one while it lasts). Installs itself as an
// event filter on the window and removes itself when destroyed; the window must outlive it. UI
// thread.
class ViewportScroller : public QObject {
public:
    explicit ViewportScroller(IDisplayViewWindow* window);
    ~ViewportScroller() override;

    bool isScrolling() const { return m_scrolling; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pressStep(QEvent* event);
    bool moveStep(QEvent* event);

    IDisplayViewWindow* m_window;
    bool m_scrolling = false;
    QPoint m_last{0, 0};
};

} // namespace Receiver
