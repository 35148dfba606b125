#pragma once

#include "DisplayModelComponent.h"

namespace Receiver {

// Whether this receiver owns the floor (may send input) in a shared session.
class IFloorControlState : public DisplayModelComponent<IFloorControlState> {
    Q_OBJECT

public:
    using DisplayModelComponent<IFloorControlState>::DisplayModelComponent;

    virtual bool isOwner() const = 0;
    virtual void updateFloorOwner(bool owner) = 0;

signals:
    void signalFloorOwnerChanged();
};

} // namespace Receiver
