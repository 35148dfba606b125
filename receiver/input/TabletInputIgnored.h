#pragma once

#include "TabletController.h"

namespace Receiver {

// Tablet input that goes nowhere (setup mode): nothing is consumed. Stateless.
class TabletInputIgnored : public TabletController {
public:
    bool tabletEvent(InputEventPtr event) override;
};

} // namespace Receiver
