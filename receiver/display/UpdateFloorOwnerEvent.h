#pragma once

#include "utilities/CustomEvent.h"

namespace Receiver {

// The floor owner the sender announced, on its way to the floor control state's thread.
class UpdateFloorOwnerEvent : public Utilities::CustomEvent<UpdateFloorOwnerEvent> {
public:
    explicit UpdateFloorOwnerEvent(bool owner) : m_owner(owner) {}
    bool owner() const { return m_owner; }

private:
    bool m_owner;
};

} // namespace Receiver
