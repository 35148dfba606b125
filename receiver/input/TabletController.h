#pragma once

#include "InputEventFwd.h"

namespace Receiver {

// What a session does with tablet pen input in one state. Called on the UI thread; answers true
// when the event was consumed.
class TabletController {
public:
    virtual ~TabletController() = default;

    virtual bool tabletEvent(InputEventPtr event) = 0;
};

} // namespace Receiver
