#include "RenderWidget.h"

RenderWidget::RenderWidget(Utilities::Geometry::RectangleT<int> rect, QWidget* parent) : QWidget(parent), m_rect(rect)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_MouseTracking);
    setAutoFillBackground(false);
}

QPaintEngine* RenderWidget::paintEngine() const
{
    return nullptr;
}

void RenderWidget::scheduleDelete()
{
    if (m_deleteScheduled) {
        return;
    }
    m_deleteScheduled = true;
    deleteLater();
}
