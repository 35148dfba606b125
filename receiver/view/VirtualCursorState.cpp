#include "receiver/view/VirtualCursorState.h"

#include "receiver/display/IDisplayModel.h"
#include "receiver/display/IFloorControlState.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/input/QtSyncPenEvent.h"

#include <QEvent>

namespace Receiver {

VirtualCursorState::VirtualCursorState(std::shared_ptr<IDisplayModel> model, QWidget* view)
    : m_model(std::move(model)), m_view(view)
{
}

bool VirtualCursorState::isVirtualCursorActive() const
{
    return m_requested || m_pen;
}

void VirtualCursorState::toggleVirtualCursor(bool on)
{
    m_requested = on;
    updateCursorState();
}

void VirtualCursorState::toggleGameMode(bool on)
{
    m_gameMode = on;
    updateCursorState();
}

void VirtualCursorState::updateCursorState()
{
    if (!m_model)
        return;
    const std::shared_ptr<LocalCursor> cursor = m_model->getComponent<IRenderState>().localCursor();
    if (!cursor)
        return;
    const bool owner = m_model->getComponent<IFloorControlState>().isOwner();
    const bool on = !owner || m_gameMode || m_requested || m_pen;
    cursor->setVirtualCursorState(on, owner);
}

bool VirtualCursorState::updateState(QEvent* event)
{
    if (!event)
        return false;
    if (event->type() == static_cast<QEvent::Type>(QtSyncPenEvent::_eventId))
        return handlePenEvent(event);
    if (event->type() == QEvent::MouseMove)
        return handleMouseEvent(event);
    return false;
}

bool VirtualCursorState::handlePenEvent(QEvent*)
{
    const bool wasPen = m_pen;
    m_pen = true;
    m_echo = true;
    if (!wasPen)
        updateCursorState();
    return !wasPen;
}

bool VirtualCursorState::handleMouseEvent(QEvent*)
{
    const bool wasPen = m_pen;
    if (!m_echo) {
        m_pen = false;
        if (wasPen)
            updateCursorState();
    }
    m_echo = false;
    return wasPen != m_pen;
}

} // namespace Receiver
