/*
 * The base handler runs first and accepts the event; ignore() must follow it, or the toolbar would
 * see no press or release.
 */
#include "ToolbarMoveButton.h"

#include <QMouseEvent>

namespace Receiver {

void ToolbarMoveButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    event->ignore();
}

void ToolbarMoveButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    event->ignore();
}

void ToolbarMoveButton::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

} // namespace Receiver
