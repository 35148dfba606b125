#pragma once

#include "utilities/CustomEvent.h"

#include <utility>

namespace Receiver {

// One value carried to the local cursor's thread; each T has an event type of its own. The event
// owns its payload.
template <typename T> class CursorUpdateEvent : public Utilities::CustomEvent<CursorUpdateEvent<T>> {
public:
    explicit CursorUpdateEvent(T value) : m_value(std::move(value)) {}
    T& value() { return m_value; }

private:
    T m_value;
};

} // namespace Receiver
