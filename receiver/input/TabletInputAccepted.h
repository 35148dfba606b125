#pragma once

#include "IControllerFacade.h"
#include "TabletController.h"

#include <memory>

namespace Receiver {

// Tablet input while the session takes it: every event goes to the sender through the facade.
// UI thread.
class TabletInputAccepted : public TabletController {
public:
    explicit TabletInputAccepted(std::shared_ptr<IControllerFacade> facade);
    ~TabletInputAccepted() override;

    bool tabletEvent(InputEventPtr event) override;

private:
    std::shared_ptr<IControllerFacade> m_inputSystemFacade;
};

} // namespace Receiver
