#include "MouseInputAccepted.h"

namespace Receiver {

MouseInputAccepted::MouseInputAccepted(std::shared_ptr<IControllerFacade> facade)
    : m_inputSystemFacade(std::move(facade))
{
}

MouseInputAccepted::~MouseInputAccepted() = default;

bool MouseInputAccepted::inputEvent(InputEventPtr)
{
    return false;
}

bool MouseInputAccepted::mouseEvent(InputEventPtr event)
{
    return m_inputSystemFacade->handleInputEvent(std::move(event));
}

bool MouseInputAccepted::wheelEvent(InputEventPtr event)
{
    return m_inputSystemFacade->handleInputEvent(std::move(event));
}

void MouseInputAccepted::syncMouse(int x, int y)
{
    m_inputSystemFacade->syncMouse(x, y);
}

} // namespace Receiver
