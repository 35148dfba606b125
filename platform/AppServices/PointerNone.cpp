#include "platform/AppServices/AppServices.h"

namespace Utilities {

// Without a window system's pointer there is nothing to set.
bool setPointerAgainWhereItIs()
{
    return false;
}

} // namespace Utilities
