#pragma once

#include "IControllerFacade.h"
#include "MouseController.h"

#include <memory>

namespace Receiver {

// Pointer input while the session is healthy: toolkit mouse and wheel events go to the sender
// through the facade; native events of the general path are left to the keyboard controller.
// UI thread.
class MouseInputAccepted : public MouseController {
public:
    explicit MouseInputAccepted(std::shared_ptr<IControllerFacade> facade);
    ~MouseInputAccepted() override;

    // Never consumes.
    bool inputEvent(InputEventPtr event) override;
    bool mouseEvent(InputEventPtr event) override;
    bool wheelEvent(InputEventPtr event) override;
    void syncMouse(int x, int y) override;

protected:
    const std::shared_ptr<IControllerFacade>& facade() const { return m_inputSystemFacade; }

private:
    std::shared_ptr<IControllerFacade> m_inputSystemFacade;
};

} // namespace Receiver
