#include "PenInputIgnored.h"

#include "QtSyncPenEvent.h"

namespace Receiver {

PenInputIgnored::PenInputIgnored(std::shared_ptr<IControllerFacade> facade) : m_inputSystemFacade(std::move(facade)) {}

PenInputIgnored::~PenInputIgnored() = default;

bool PenInputIgnored::event(QtSyncPenEvent* event)
{
    if (event->kind() != 1 && event->kind() != 2) {
        return false;
    }
    m_inputSystemFacade->handlePenEvent(event->penEvent());
    return true;
}

} // namespace Receiver
