#include "TabletInputAccepted.h"
#include "utilities/ThreadChecker.h"

namespace Receiver {

TabletInputAccepted::TabletInputAccepted(std::shared_ptr<IControllerFacade> facade)
    : m_inputSystemFacade(std::move(facade))
{
}

TabletInputAccepted::~TabletInputAccepted() = default;

bool TabletInputAccepted::tabletEvent(InputEventPtr event)
{
    TELVANE_ASSERT_UI_THREAD();
    return m_inputSystemFacade->handleInputEvent(std::move(event));
}

} // namespace Receiver
