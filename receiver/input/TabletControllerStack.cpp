#include "TabletControllerStack.h"

namespace Receiver {

TabletControllerStack::TabletControllerStack(std::shared_ptr<IControllerFacade> facade,
                                             std::shared_ptr<TabletController> defaultController)
    : ControllerStack<TabletController>(std::move(defaultController)), m_inputSystemFacade(std::move(facade))
{
    LOG_DEBUG("TabletControllerStack::ctor");
}

TabletControllerStack::~TabletControllerStack() = default;

bool TabletControllerStack::tabletEvent(InputEventPtr event)
{
    // A stack made without a default controller has nobody on top; its events are left alone.
    const auto top = front();
    return top && top->tabletEvent(std::move(event));
}

} // namespace Receiver
