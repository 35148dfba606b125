#pragma once

#include "IControllerFacade.h"
#include "PenController.h"

#include <memory>

namespace Receiver {

// Pen events in setup mode: only events of kinds 1 and 2 still reach the facade (and are
// consumed); the rest are left alone. UI thread.
class PenInputIgnored : public PenController {
public:
    explicit PenInputIgnored(std::shared_ptr<IControllerFacade> facade);
    ~PenInputIgnored() override;

    bool event(QtSyncPenEvent* event) override;

private:
    std::shared_ptr<IControllerFacade> m_inputSystemFacade;
};

} // namespace Receiver
