#pragma once

#include "receiver/input/IPenEvent.h"

#include <memory>

namespace Pen {

// An event of the pen library's own input model; this platform has no pen library and never
// reads one.
struct InputEvent;

namespace Receiver {

// The pen library's way into the receiver's pen system: input and device events to hand on.
class IPenLibraryDomain {
public:
    virtual ~IPenLibraryDomain() = default;

    virtual void sendInputEvent(std::shared_ptr<Pen::InputEvent> event) = 0;
    virtual void sendDeviceEvent(std::shared_ptr<Pen::IPenEvent> event) = 0;
};

} // namespace Receiver
} // namespace Pen
