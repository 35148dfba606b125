#pragma once

#include "MouseInputAccepted.h"

namespace Receiver {

// Pointer input in game mode: plain pointer moves are neither sent nor passed on; a drag move of
// the general path is sent and the local cursor is put back in the middle of the view, so that
// the pointer never runs into the view's edge. Everything else as MouseInputAccepted. UI thread.
class GameModeMouseController : public MouseInputAccepted {
public:
    using MouseInputAccepted::MouseInputAccepted;

    bool inputEvent(InputEventPtr event) override;
    bool mouseEvent(InputEventPtr event) override;
};

} // namespace Receiver
