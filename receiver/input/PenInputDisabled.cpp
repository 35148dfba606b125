#include "PenInputDisabled.h"

namespace Receiver {

bool PenInputDisabled::event(QtSyncPenEvent*)
{
    return false;
}

} // namespace Receiver
