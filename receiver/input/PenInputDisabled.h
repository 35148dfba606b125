#pragma once

#include "PenController.h"

namespace Receiver {

// Pen events while the connection is in trouble: none is consumed. Stateless.
class PenInputDisabled : public PenController {
public:
    bool event(QtSyncPenEvent* event) override;
};

} // namespace Receiver
