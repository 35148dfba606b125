#pragma once

#include "IControllerFacade.h"
#include "PenController.h"

#include <memory>

namespace Receiver {

// Pen events while the session is healthy: every one goes to the facade and is consumed.
// UI thread.
class PenInputAccepted : public PenController {
public:
    explicit PenInputAccepted(std::shared_ptr<IControllerFacade> facade);
    ~PenInputAccepted() override;

    bool event(QtSyncPenEvent* event) override;

private:
    std::shared_ptr<IControllerFacade> m_inputSystemFacade;
};

} // namespace Receiver
