#pragma once

#include "InputEventFwd.h"

namespace Receiver {

// What a session does with pointer input in one state. Every event operation answers true when
// the event was consumed here (nothing after it sees the event), false when it was left alone.
// Called on the UI thread; a controller holds no locks and is shared by the stacks that hold it.
class MouseController {
public:
    virtual ~MouseController() = default;

    // An event of the router's general path (native events).
    virtual bool inputEvent(InputEventPtr event) = 0;
    // A toolkit mouse press, release or move.
    virtual bool mouseEvent(InputEventPtr event) = 0;
    virtual bool wheelEvent(InputEventPtr event) = 0;
    // Moves the remote pointer to (x, y).
    virtual void syncMouse(int x, int y) = 0;
};

} // namespace Receiver
