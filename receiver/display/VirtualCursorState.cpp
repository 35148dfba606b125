#include "VirtualCursorState.h"

#include "DisplayModel.h"
#include "IFloorControlState.h"
#include "IRenderState.h"
#include "LocalCursor.h"
#include "receiver/input/QtSyncPenEvent.h"
#include "utilities/Log/LogStream.h"

#include <QEvent>

namespace Receiver {

VirtualCursorState::VirtualCursorState(std::shared_ptr<DisplayModel> model, QWidget* view)
    : m_model(std::move(model)), m_view(view)
{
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
    try {
        const auto cursor = m_model->getComponent<IRenderState>().localCursor();
        if (!cursor)
            return;
        const bool owner = m_model->getComponent<IFloorControlState>().isOwner();
        const bool on = !owner || m_gameMode || m_requested || m_pen;
        cursor->setVirtualCursorState(on, owner);
    } catch (const Utilities::Exception& e) {
        LOG_WARN("VirtualCursorState::updateCursorState: " << e.what());
    }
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
    const bool was = m_pen;
    m_pen = true;
    m_echo = true;
    if (!was)
        updateCursorState();
    return !was;
}

bool VirtualCursorState::handleMouseEvent(QEvent*)
{
    const bool was = m_pen;
    if (!m_echo) {
        m_pen = false;
        if (was)
            updateCursorState();
    }
    m_echo = false;
    return was != m_pen;
}

} // namespace Receiver
