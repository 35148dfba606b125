#pragma once

#include "DisplayModelComponent.h"

class QTabletEvent;

namespace Receiver {

// Tablet input of the view. UI thread.
class ITabletState : public DisplayModelComponent<ITabletState> {
    Q_OBJECT

public:
    using DisplayModelComponent<ITabletState>::DisplayModelComponent;

    virtual bool inTabletMode() = 0;
    virtual void tabletEvent(QTabletEvent* event) = 0;
};

} // namespace Receiver
