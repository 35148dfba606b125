#pragma once

#include "IPenEvent.h"
#include "InputEventFwd.h"

#include <memory>

namespace Receiver {

// Where the session's input system hands input for the sender. One per session. Called on the UI
// thread; releaseAllActiveInput also on the thread that reports the connection state. May throw
// whatever the session's device sessions throw.
class InputSystemToTransportAdapter {
public:
    virtual ~InputSystemToTransportAdapter() = default;

    // Releases every key and mouse button still held at the sender.
    virtual void releaseAllActiveInput() = 0;
    virtual void sendCtrlAltDel() = 0;
    // Sends the local lock-key states.
    virtual void updateToggleState() = 0;
    // True when the event was used.
    virtual bool handleInputEvent(InputEventPtr event) = 0;
    virtual void sendPenEvent(std::shared_ptr<Pen::IPenEvent> event) = 0;
    virtual void syncMouse(int x, int y) = 0;
};

} // namespace Receiver
