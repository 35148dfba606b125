#include "GameModeMouseController.h"

#include "InputEvent.h"
#include "utilities/ThreadChecker.h"

namespace Receiver {

bool GameModeMouseController::inputEvent(InputEventPtr event)
{
    if (event->type == InputEvent::MouseMove) {
        return true;
    }
    if (event->type == InputEvent::DragMove) {
        facade()->handleInputEvent(std::move(event));
        facade()->centerCursor();
        return true;
    }
    return false;
}

bool GameModeMouseController::mouseEvent(InputEventPtr event)
{
    TELVANE_ASSERT_UI_THREAD();
    if (event->type == InputEvent::MouseMove) {
        return true;
    }
    return MouseInputAccepted::mouseEvent(std::move(event));
}

} // namespace Receiver
