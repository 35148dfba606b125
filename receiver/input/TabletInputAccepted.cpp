#include "TabletInputAccepted.h"

namespace Receiver {

TabletInputAccepted::TabletInputAccepted(std::shared_ptr<IControllerFacade> facade)
    : m_inputSystemFacade(std::move(facade))
{
}

TabletInputAccepted::~TabletInputAccepted() = default;

bool TabletInputAccepted::tabletEvent(InputEventPtr event)
{
    return m_inputSystemFacade->handleInputEvent(std::move(event));
}

} // namespace Receiver
