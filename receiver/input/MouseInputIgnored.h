#pragma once

#include "MouseController.h"

namespace Receiver {

// Pointer input that goes nowhere (setup mode, connection warnings): nothing is consumed or sent.
// Stateless; any thread.
class MouseInputIgnored : public MouseController {
public:
    bool inputEvent(InputEventPtr event) override;
    bool mouseEvent(InputEventPtr event) override;
    bool wheelEvent(InputEventPtr event) override;
    void syncMouse(int x, int y) override;
};

} // namespace Receiver
