#pragma once

#include "SystemKeySequenceControl.h"

#include <memory>
#include <string>

class QWidget;

namespace Receiver {

class GestureController;
class IControllerFacade;
class InputRouter;
class InputSourceFilter;
class KeyboardController;
class MouseController;
class MouseControllerStack;
class PenController;
class TabletController;
class TabletControllerStack;

// Decides which controllers are in force for one session: it knows every controller of the
// session's input system and rearranges the router's slots and stacks when the connection state
// (ok, warning, disconnected), setup mode or game mode changes. The modes are read off the stacks;
// the operator keeps no state of its own.
//
// The connection reports come on the thread that reports the connection state, the mode switches
// on the UI thread. Each slot and stack change takes its own lock; a sequence of steps is not
// atomic, so an event routed between two steps sees the state in between. The hotkey-sequence
// operations always reach the accepting keyboard controller, whatever the keyboard slot holds.
class InputRouterOperator : public SpecialKeySequenceControl {
public:
    explicit InputRouterOperator(std::shared_ptr<InputRouter> router);
    ~InputRouterOperator() override;

    void setInputSystemFacade(std::shared_ptr<IControllerFacade> facade);
    void setKeyboardInputAccepted(std::shared_ptr<KeyboardController> controller);
    void setKeyboardInputIgnored(std::shared_ptr<KeyboardController> controller);
    void setMouseInputAccepted(std::shared_ptr<MouseController> controller);
    void setSetupModeMouseController(std::shared_ptr<MouseController> controller);
    void setConnectionWarningMouseController(std::shared_ptr<MouseController> controller);
    void setGameModeMouseController(std::shared_ptr<MouseController> controller);
    // Also puts the controller in the router's pen slot.
    void setPenInputAccepted(std::shared_ptr<PenController> controller);
    void setPenInputIgnored(std::shared_ptr<PenController> controller);
    void setPenInputDisabled(std::shared_ptr<PenController> controller);
    void setTabletInputAccepted(std::shared_ptr<TabletController> controller);
    void setTabletInputIgnored(std::shared_ptr<TabletController> controller);
    void setGestureInputVirtualMouse(std::shared_ptr<GestureController> controller);
    void setGestureInputIgnored(std::shared_ptr<GestureController> controller);
    void setGestureInputMappingMode(std::shared_ptr<GestureController> controller);
    // Puts the filter in the router.
    void setInputSourceFilter(std::shared_ptr<InputSourceFilter> filter);

    // A new stack with the accepting controller as its default, installed in the router in place
    // of any earlier one.
    void createMouseControllerStack();
    void createTabletControllerStack();

    void handleConnectionOk();
    void handleConnectionWarning();
    void handleDisconnected();
    void enableGameMode();
    void disableGameMode();
    void enableSetupMode();
    void disableSetupMode();

    void addSpecialKeySequence(const std::string& sequence, int id) override;
    void removeSpecialKeySequence(int id) override;
    void enableFirstKeyPassthroughForSpecialSequences() override;
    void disableFirstKeyPassthroughForSpecialSequences() override;
    void enableKeyRepeatForSpecialSequences() override;
    void disableKeyRepeatForSpecialSequences() override;

    // No gesture source on this platform: these do nothing.
    void enableVirtualMouse();
    void disableVirtualMouse();
    void createGestureControllerStack(QWidget* view);
    void resetGestures();
    void loadGestureMappings();

private:
    std::shared_ptr<MouseControllerStack> mouseStack() const;
    std::shared_ptr<TabletControllerStack> tabletStack() const;

    std::shared_ptr<InputRouter> m_inputRouter;
    std::shared_ptr<IControllerFacade> m_inputSystemFacade;
    std::shared_ptr<KeyboardController> m_keyboardInputAccepted;
    std::shared_ptr<KeyboardController> m_keyboardInputIgnored;
    std::shared_ptr<MouseController> m_mouseInputAccepted;
    std::shared_ptr<TabletController> m_tabletInputAccepted;
    std::shared_ptr<TabletController> m_tabletInputIgnored;
    std::shared_ptr<MouseController> m_setupModeMouseController;
    std::shared_ptr<MouseController> m_connectionWarningMouseController;
    std::shared_ptr<MouseController> m_gameModeMouseController;
    std::shared_ptr<PenController> m_penInputAccepted;
    std::shared_ptr<PenController> m_penInputIgnored;
    std::shared_ptr<PenController> m_penInputDisabled;
    std::shared_ptr<GestureController> m_gestureInputVirtualMouse;
    std::shared_ptr<GestureController> m_gestureInputIgnored;
    std::shared_ptr<GestureController> m_gestureInputMappingMode;
};

} // namespace Receiver
