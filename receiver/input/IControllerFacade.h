#pragma once

#include "IInputSystemFacade.h"

namespace Receiver {

// The rest of the session's facade that the controllers and the router operator call: pointer
// sync, cursor centring, lock-key refresh and the release of held input. The session's
// InputSystemFacade implements it. Called on the UI thread, releaseAllActiveInput also on the
// thread that reports the connection state.
class IControllerFacade : public IInputSystemFacade {
public:
    // Moves the remote pointer to (x, y).
    virtual void syncMouse(int x, int y) = 0;
    // Puts the local cursor in the middle of the visible view.
    virtual void centerCursor() = 0;
    // Sends the local lock-key states.
    virtual void updateToggleState() = 0;
    // Releases every key and button still held at the sender.
    virtual void releaseAllActiveInput() = 0;
};

} // namespace Receiver
