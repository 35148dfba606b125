#include "ScrollBarEventFilter.h"

#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace Receiver {

ScrollBarEventFilter::ScrollBarEventFilter(QScrollBar* bar) : m_bar(bar)
{
    if (m_bar != nullptr) {
        m_bar->installEventFilter(this);
    }
}

ScrollBarEventFilter::~ScrollBarEventFilter() = default;

bool ScrollBarEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar) {
        switch (event->type()) {
        case QEvent::Hide:
            handleHideEvent();
            break;
        case QEvent::Show:
            handleShowEvent();
            break;
        case QEvent::Resize:
            handleResizeEvent(static_cast<QResizeEvent*>(event));
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

VerticalScrollBarEventFilter::VerticalScrollBarEventFilter(QWidget* viewport, QScrollArea* area)
    : ScrollBarEventFilter(area->verticalScrollBar()), m_viewport(viewport), m_area(area)
{
}

void VerticalScrollBarEventFilter::handleShowEvent()
{
    updateViewportWidth(m_area->geometry().width() - getScrollBar()->geometry().width());
}

void VerticalScrollBarEventFilter::handleHideEvent()
{
    updateViewportWidth(m_area->geometry().width());
}

void VerticalScrollBarEventFilter::handleResizeEvent(QResizeEvent* event)
{
    if (wasWidthChanged(event)) {
        adjustViewportToScrollBarWidth();
    }
}

bool VerticalScrollBarEventFilter::wasWidthChanged(const QResizeEvent* event) const
{
    return event->size().width() != event->oldSize().width();
}

void VerticalScrollBarEventFilter::adjustViewportToScrollBarWidth()
{
    if (getScrollBar()->isVisible()) {
        handleShowEvent();
    } else {
        handleHideEvent();
    }
}

void VerticalScrollBarEventFilter::updateViewportWidth(int width)
{
    m_viewport->setFixedWidth(width);
    m_area->horizontalScrollBar()->setFixedWidth(width);
}

HorizontalScrollBarEventFilter::HorizontalScrollBarEventFilter(QWidget* viewport, QScrollArea* area)
    : ScrollBarEventFilter(area->horizontalScrollBar()), m_viewport(viewport), m_area(area)
{
}

void HorizontalScrollBarEventFilter::handleShowEvent()
{
    updateViewportHeight(m_area->geometry().height() - getScrollBar()->geometry().height());
}

void HorizontalScrollBarEventFilter::handleHideEvent()
{
    updateViewportHeight(m_area->geometry().height());
}

void HorizontalScrollBarEventFilter::handleResizeEvent(QResizeEvent* event)
{
    if (wasHeightChanged(event)) {
        adjustViewportToScrollBarHeight();
    }
}

bool HorizontalScrollBarEventFilter::wasHeightChanged(const QResizeEvent* event) const
{
    return event->size().height() != event->oldSize().height();
}

void HorizontalScrollBarEventFilter::adjustViewportToScrollBarHeight()
{
    if (getScrollBar()->isVisible()) {
        handleShowEvent();
    } else {
        handleHideEvent();
    }
}

void HorizontalScrollBarEventFilter::updateViewportHeight(int height)
{
    m_viewport->setFixedHeight(height);
    m_area->verticalScrollBar()->setFixedHeight(height);
}

} // namespace Receiver
