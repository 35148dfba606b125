#include "PenInputAccepted.h"

#include "QtSyncPenEvent.h"
#include "utilities/ThreadChecker.h"

namespace Receiver {

PenInputAccepted::PenInputAccepted(std::shared_ptr<IControllerFacade> facade) : m_inputSystemFacade(std::move(facade))
{
}

PenInputAccepted::~PenInputAccepted() = default;

bool PenInputAccepted::event(QtSyncPenEvent* event)
{
    TELVANE_ASSERT_UI_THREAD();
    m_inputSystemFacade->handlePenEvent(event->penEvent());
    return true;
}

} // namespace Receiver
