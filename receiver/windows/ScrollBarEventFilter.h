#pragma once

#include <QObject>

class QResizeEvent;
class QScrollArea;
class QScrollBar;

namespace Receiver {

// Watches one scroll bar's show, hide and resize events (never consuming them) so that the scroll
// area's viewport and its other bar stay clear of it. Installs itself on the bar; the bar must
// outlive the filter. UI thread.
class ScrollBarEventFilter : public QObject {
public:
    explicit ScrollBarEventFilter(QScrollBar* bar);
    ~ScrollBarEventFilter() override;

    virtual void handleResizeEvent(QResizeEvent* event) = 0;
    virtual void handleShowEvent() = 0;
    virtual void handleHideEvent() = 0;
    QScrollBar* getScrollBar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* m_bar;
};

// The vertical bar: while shown, the viewport and the horizontal bar end at its left side.
class VerticalScrollBarEventFilter : public ScrollBarEventFilter {
public:
    VerticalScrollBarEventFilter(QWidget* viewport, QScrollArea* area);

    void handleResizeEvent(QResizeEvent* event) override;
    void handleShowEvent() override;
    void handleHideEvent() override;
    bool wasWidthChanged(const QResizeEvent* event) const;
    void adjustViewportToScrollBarWidth();
    void updateViewportWidth(int width);

private:
    QWidget* m_viewport;
    QScrollArea* m_area;
};

// The horizontal bar: while shown, the viewport and the vertical bar end at its top side.
class HorizontalScrollBarEventFilter : public ScrollBarEventFilter {
public:
    HorizontalScrollBarEventFilter(QWidget* viewport, QScrollArea* area);

    void handleResizeEvent(QResizeEvent* event) override;
    void handleShowEvent() override;
    void handleHideEvent() override;
    bool wasHeightChanged(const QResizeEvent* event) const;
    void adjustViewportToScrollBarHeight();
    void updateViewportHeight(int height);

private:
    QWidget* m_viewport;
    QScrollArea* m_area;
};

} // namespace Receiver
