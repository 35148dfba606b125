#pragma once

#include "ControllerStack.h"
#include "IControllerFacade.h"
#include "TabletController.h"

#include <memory>

namespace Receiver {

// The tablet controllers of a session, itself a tablet controller: every event goes to the
// controller on top at the time of the call. Threads as ControllerStack.
class TabletControllerStack : public TabletController, public ControllerStack<TabletController> {
public:
    TabletControllerStack(std::shared_ptr<IControllerFacade> facade,
                          std::shared_ptr<TabletController> defaultController);
    ~TabletControllerStack() override;

    bool tabletEvent(InputEventPtr event) override;

private:
    std::shared_ptr<IControllerFacade> m_inputSystemFacade;
};

} // namespace Receiver
