/*
 * Fixes the concrete window class in one place; callers get only the interface and need no
 * platform header.
 */
#include "DisplayViewWindowFactory.h"

#include "MacDisplayViewWindow.h"

namespace Receiver {

IDisplayViewWindow* DisplayViewWindowFactory::create(IDisplayViewWindowDirector& director,
                                                     IDisplayViewWindowPanel* panel)
{
    return new MacDisplayViewWindow(director, panel);
}

} // namespace Receiver
