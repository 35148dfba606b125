#pragma once

#include "IPenEvent.h"
#include "InputEventFwd.h"

#include <memory>

namespace Receiver {

// The session's input system as its controllers reach it: accepted input goes to the sender
// through here. Called on the UI thread; may throw whatever the session's transport throws.
class IInputSystemFacade {
public:
    virtual ~IInputSystemFacade() = default;

    virtual void handlePenEvent(std::shared_ptr<Pen::IPenEvent> event) = 0;
    virtual bool handleStickyKeyEvent(InputEventPtr event) = 0;
    // Sends the event; answers whether it was consumed.
    virtual bool handleInputEvent(InputEventPtr event) = 0;
    virtual void pauseStickyKeys() = 0;
    virtual void resumeStickyKeys() = 0;
    virtual void resetActiveGesture() = 0;
    virtual void resetGestureStates() = 0;
};

} // namespace Receiver
