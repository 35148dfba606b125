#pragma once

#include "utilities/CustomEvent.h"

namespace Receiver {

// Asks a display view to refresh the lock-key states at the sender. Posted, so the refresh runs
// after the key event that changed them; Qt owns it once posted.
class UpdateToggleStateEvent : public Utilities::CustomEvent<UpdateToggleStateEvent> {
public:
    static int eventId() { return Utilities::CustomEvent<UpdateToggleStateEvent>::_eventId; }
};

} // namespace Receiver
