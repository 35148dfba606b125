#pragma once

#include <memory>

class QWidget;

namespace Receiver {

class GameModeMouseController;
class InputRouter;
class InputRouterOperator;
class InputSystemFacade;
class KeyboardController;
class MouseController;
class PenController;
class TabletController;

// Builds the input system of one session on its display view's router: the facade over the
// program's UI adapter and a transport adapter registered for the session, the router operator,
// every controller and the input-source filter, and loads the session's hotkey settings into the
// accepting keyboard controller. Made on the stack for one call; UI thread.
class InputSystemFactory {
public:
    // Throws Crestal::RegistryNotFoundException when the session already has a transport adapter;
    // nothing is returned then. Settings that are missing throw as the property adapter does.
    std::shared_ptr<InputSystemFacade> createInputSystemFacade(std::shared_ptr<InputRouter> router, QWidget* view,
                                                               int sessionId);

private:
    void createInputSystemFacade();
    void createInputRouterOperator();
    void createControllers();
    void initInputRouterOperator();
    void initInputSystemFacade();
    void initSetupMode();

    int m_sessionId = -1;
    std::shared_ptr<InputRouter> m_inputRouter;
    std::shared_ptr<InputSystemFacade> m_facade;
    std::shared_ptr<InputRouterOperator> m_inputRouterOperator;
    std::shared_ptr<KeyboardController> m_keyboardInputAccepted;
    std::shared_ptr<KeyboardController> m_keyboardInputIgnored;
    std::shared_ptr<MouseController> m_mouseInputAccepted;
    std::shared_ptr<MouseController> m_setupModeMouseController;
    std::shared_ptr<MouseController> m_connectionWarningMouseController;
    std::shared_ptr<MouseController> m_gameModeMouseController;
    std::shared_ptr<PenController> m_penInputAccepted;
    std::shared_ptr<PenController> m_penInputIgnored;
    std::shared_ptr<PenController> m_penInputDisabled;
    std::shared_ptr<TabletController> m_tabletInputAccepted;
    std::shared_ptr<TabletController> m_tabletInputIgnored;
    QWidget* m_widget = nullptr;
};

} // namespace Receiver
