/*
 * Answers false to every event, so pointer input stays available to whatever the caller asks next.
 */
#include "MouseInputIgnored.h"

namespace Receiver {

bool MouseInputIgnored::inputEvent(InputEventPtr)
{
    return false;
}

bool MouseInputIgnored::mouseEvent(InputEventPtr)
{
    return false;
}

bool MouseInputIgnored::wheelEvent(InputEventPtr)
{
    return false;
}

void MouseInputIgnored::syncMouse(int, int) {}

} // namespace Receiver
