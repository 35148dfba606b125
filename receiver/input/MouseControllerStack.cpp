/*
 * Forwards each pointer operation to whichever controller is on top at that moment and returns
 * that controller's answer unchanged. Pushing another controller therefore changes the session's
 * pointer behaviour without its callers noticing.
 */
#include "MouseControllerStack.h"

namespace Receiver {

MouseControllerStack::MouseControllerStack(std::shared_ptr<IControllerFacade> facade,
                                           std::shared_ptr<MouseController> defaultController)
    : ControllerStack<MouseController>(std::move(defaultController)), m_inputSystemFacade(std::move(facade))
{
    LOG_DEBUG("MouseControllerStack::ctor");
}

MouseControllerStack::~MouseControllerStack() = default;

// A stack made without a default controller has nobody on top; its events are left alone.

bool MouseControllerStack::inputEvent(InputEventPtr event)
{
    // Fetched once per call, so the null test and the forwarded call concern the same controller.
    const auto top = front();
    return top && top->inputEvent(std::move(event));
}

bool MouseControllerStack::mouseEvent(InputEventPtr event)
{
    const auto top = front();
    return top && top->mouseEvent(std::move(event));
}

bool MouseControllerStack::wheelEvent(InputEventPtr event)
{
    const auto top = front();
    return top && top->wheelEvent(std::move(event));
}

void MouseControllerStack::syncMouse(int x, int y)
{
    if (const auto top = front()) {
        top->syncMouse(x, y);
    }
}

} // namespace Receiver
