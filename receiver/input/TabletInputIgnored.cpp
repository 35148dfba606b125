#include "TabletInputIgnored.h"

namespace Receiver {

bool TabletInputIgnored::tabletEvent(InputEventPtr)
{
    return false;
}

} // namespace Receiver
