#include "FloorControlState.h"

#include "UpdateFloorOwnerEvent.h"

#include <QCoreApplication>

namespace Receiver {

FloorControlState::FloorControlState(IDisplayModel* parent) : IFloorControlState(parent) {}

bool FloorControlState::isOwner() const
{
    return m_owner;
}

void FloorControlState::updateFloorOwner(bool owner)
{
    QCoreApplication::postEvent(this, new UpdateFloorOwnerEvent(owner), Qt::NormalEventPriority);
}

void FloorControlState::reset()
{
    updateFloorOwner(false);
}

void FloorControlState::customEvent(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(UpdateFloorOwnerEvent::_eventId))
        return;
    m_owner.exchange(static_cast<UpdateFloorOwnerEvent*>(event)->owner());
    emit signalFloorOwnerChanged();
}

} // namespace Receiver
