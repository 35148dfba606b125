#pragma once

#include "InputEventFwd.h"

#include <list>

namespace Receiver {

// A filter that turns key input into sticky-key input. No implementation exists on this
// platform; the facade holds one only when given. Each operation answers the events to send in
// place of the input. UI thread.
class IStickyKeyFilter {
public:
    virtual ~IStickyKeyFilter() = default;

    virtual std::list<InputEventPtr> filterInputEvent(InputEventPtr event) = 0;
    virtual std::list<InputEventPtr> handleStickyKeyEvent(InputEventPtr event) = 0;
    virtual std::list<InputEventPtr> pause() = 0;
    virtual std::list<InputEventPtr> resume() = 0;
    virtual std::list<InputEventPtr> reset() = 0;
};

} // namespace Receiver
