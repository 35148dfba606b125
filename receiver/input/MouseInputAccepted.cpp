/*
 * Passes mouse events, wheel events and pointer moves to the facade, checking for the UI thread
 * first. The controller keeps no pointer state of its own.
 */
#include "MouseInputAccepted.h"
#include "utilities/ThreadChecker.h"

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
    TELVANE_ASSERT_UI_THREAD();
    // The facade decides whether the event counts as consumed; false leaves it to others.
    return m_inputSystemFacade->handleInputEvent(std::move(event));
}

bool MouseInputAccepted::wheelEvent(InputEventPtr event)
{
    TELVANE_ASSERT_UI_THREAD();
    return m_inputSystemFacade->handleInputEvent(std::move(event));
}

void MouseInputAccepted::syncMouse(int x, int y)
{
    TELVANE_ASSERT_UI_THREAD();
    m_inputSystemFacade->syncMouse(x, y);
}

} // namespace Receiver
