#include "FloorControlState.h"

#include "UpdateFloorOwnerEvent.h"

#include "utilities/Log/LogStream.h"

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
    updateFloorOwner(true);
}

void FloorControlState::customEvent(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(UpdateFloorOwnerEvent::_eventId))
        return;
    const bool owner = static_cast<UpdateFloorOwnerEvent*>(event)->owner();
    // Once per change: the sender repeats its word, and the view follows every one of them.
    if (m_owner.exchange(owner) != owner) {
        LOG_INFO("this receiver " << (owner ? "holds" : "no longer holds") << " the floor");
    }
    emit signalFloorOwnerChanged();
}

} // namespace Receiver
