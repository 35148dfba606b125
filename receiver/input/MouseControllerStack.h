#pragma once

#include "ControllerStack.h"
#include "IControllerFacade.h"
#include "MouseController.h"

#include <memory>

namespace Receiver {

// The mouse controllers of a session, itself a mouse controller: every operation goes to the
// controller on top at the time of the call. Threads as ControllerStack.
class MouseControllerStack : public MouseController, public ControllerStack<MouseController> {
public:
    MouseControllerStack(std::shared_ptr<IControllerFacade> facade, std::shared_ptr<MouseController> defaultController);
    ~MouseControllerStack() override;

    bool inputEvent(InputEventPtr event) override;
    bool mouseEvent(InputEventPtr event) override;
    bool wheelEvent(InputEventPtr event) override;
    void syncMouse(int x, int y) override;

private:
    std::shared_ptr<IControllerFacade> m_inputSystemFacade;
};

} // namespace Receiver
