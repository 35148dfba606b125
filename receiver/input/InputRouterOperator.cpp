#include "InputRouterOperator.h"

#include "GestureController.h"
#include "IControllerFacade.h"
#include "InputRouter.h"
#include "InputSourceFilter.h"
#include "KeyboardController.h"
#include "MouseControllerStack.h"
#include "PenController.h"
#include "TabletControllerStack.h"

#include "utilities/Log/LogStream.h"

namespace Receiver {

namespace {

template <typename Stack, typename Controller>
void pushUnlessOnTop(const std::shared_ptr<Stack>& stack, const std::shared_ptr<Controller>& controller)
{
    if (stack && !stack->isActiveController(controller)) {
        stack->push(controller);
    }
}

template <typename Stack, typename Controller>
void popIfOnTop(const std::shared_ptr<Stack>& stack, const std::shared_ptr<Controller>& controller)
{
    if (stack && stack->isActiveController(controller)) {
        stack->pop();
    }
}

} // namespace

InputRouterOperator::InputRouterOperator(std::shared_ptr<InputRouter> router) : m_inputRouter(std::move(router)) {}

InputRouterOperator::~InputRouterOperator() = default;

void InputRouterOperator::setInputSystemFacade(std::shared_ptr<IControllerFacade> facade)
{
    m_inputSystemFacade = std::move(facade);
}

void InputRouterOperator::setKeyboardInputAccepted(std::shared_ptr<KeyboardController> controller)
{
    m_keyboardInputAccepted = std::move(controller);
}

void InputRouterOperator::setKeyboardInputIgnored(std::shared_ptr<KeyboardController> controller)
{
    m_keyboardInputIgnored = std::move(controller);
}

void InputRouterOperator::setMouseInputAccepted(std::shared_ptr<MouseController> controller)
{
    m_mouseInputAccepted = std::move(controller);
}

void InputRouterOperator::setSetupModeMouseController(std::shared_ptr<MouseController> controller)
{
    m_setupModeMouseController = std::move(controller);
}

void InputRouterOperator::setConnectionWarningMouseController(std::shared_ptr<MouseController> controller)
{
    m_connectionWarningMouseController = std::move(controller);
}

void InputRouterOperator::setGameModeMouseController(std::shared_ptr<MouseController> controller)
{
    m_gameModeMouseController = std::move(controller);
}

void InputRouterOperator::setPenInputAccepted(std::shared_ptr<PenController> controller)
{
    m_penInputAccepted = std::move(controller);
    m_inputRouter->setPenController(m_penInputAccepted);
}

void InputRouterOperator::setPenInputIgnored(std::shared_ptr<PenController> controller)
{
    m_penInputIgnored = std::move(controller);
}

void InputRouterOperator::setPenInputDisabled(std::shared_ptr<PenController> controller)
{
    m_penInputDisabled = std::move(controller);
}

void InputRouterOperator::setTabletInputAccepted(std::shared_ptr<TabletController> controller)
{
    m_tabletInputAccepted = std::move(controller);
}

void InputRouterOperator::setTabletInputIgnored(std::shared_ptr<TabletController> controller)
{
    m_tabletInputIgnored = std::move(controller);
}

void InputRouterOperator::setGestureInputVirtualMouse(std::shared_ptr<GestureController> controller)
{
    m_gestureInputVirtualMouse = std::move(controller);
}

void InputRouterOperator::setGestureInputIgnored(std::shared_ptr<GestureController> controller)
{
    m_gestureInputIgnored = std::move(controller);
}

void InputRouterOperator::setGestureInputMappingMode(std::shared_ptr<GestureController> controller)
{
    m_gestureInputMappingMode = std::move(controller);
}

void InputRouterOperator::setInputSourceFilter(std::shared_ptr<InputSourceFilter> filter)
{
    m_inputRouter->setInputSourceFilter(std::move(filter));
}

void InputRouterOperator::createMouseControllerStack()
{
    m_inputRouter->setMouseControllerStack(
        std::make_shared<MouseControllerStack>(m_inputSystemFacade, m_mouseInputAccepted));
}

void InputRouterOperator::createTabletControllerStack()
{
    m_inputRouter->setTabletControllerStack(
        std::make_shared<TabletControllerStack>(m_inputSystemFacade, m_tabletInputAccepted));
}

std::shared_ptr<MouseControllerStack> InputRouterOperator::mouseStack() const
{
    return m_inputRouter->getMouseControllerStack();
}

std::shared_ptr<TabletControllerStack> InputRouterOperator::tabletStack() const
{
    return m_inputRouter->getTabletControllerStack();
}

void InputRouterOperator::handleConnectionOk()
{
    LOG_DEBUG("InputRouterOperator::handleConnectionOk");
    m_inputRouter->setKeyboardController(m_keyboardInputAccepted);
    m_inputRouter->setPenController(m_penInputAccepted);
    // Whatever is on top goes, not only the warning's controller: the stack's default returns
    // when the stack would be empty.
    if (const auto stack = mouseStack()) {
        stack->pop();
    }
    m_inputRouter->updateToggleStateEvent(nullptr);
}

void InputRouterOperator::handleConnectionWarning()
{
    LOG_DEBUG("InputRouterOperator::handleConnectionWarning");
    if (m_inputSystemFacade) {
        m_inputSystemFacade->releaseAllActiveInput();
    }
    m_inputRouter->setKeyboardController(m_keyboardInputIgnored);
    m_inputRouter->setPenController(m_penInputDisabled);
    pushUnlessOnTop(mouseStack(), m_connectionWarningMouseController);
}

void InputRouterOperator::handleDisconnected()
{
    LOG_DEBUG("InputRouterOperator::handleDisconnected");
}

void InputRouterOperator::enableSetupMode()
{
    if (m_keyboardInputAccepted) {
        m_keyboardInputAccepted->setQuasiMode(true);
    }
    m_inputRouter->setKeyboardController(m_keyboardInputAccepted);
    m_inputRouter->setPenController(m_penInputIgnored);
    pushUnlessOnTop(mouseStack(), m_setupModeMouseController);
    pushUnlessOnTop(tabletStack(), m_tabletInputIgnored);
}

void InputRouterOperator::disableSetupMode()
{
    if (m_keyboardInputAccepted) {
        m_keyboardInputAccepted->setQuasiMode(false);
    }
    m_inputRouter->setKeyboardController(m_keyboardInputAccepted);
    popIfOnTop(mouseStack(), m_setupModeMouseController);
    popIfOnTop(tabletStack(), m_tabletInputIgnored);
    m_inputRouter->setPenController(m_penInputAccepted);
}

void InputRouterOperator::enableGameMode()
{
    const auto stack = mouseStack();
    if (!stack) {
        return;
    }
    if (stack->isActiveController(m_setupModeMouseController)) {
        // Game mode takes effect when setup mode ends.
        stack->pushUnder(m_gameModeMouseController);
        LOG_DEBUG("InputRouterOperator::enableGameMode - m_gameModeMouseController pushed after "
                  "m_setupModeMouseController on m_mouseControllerStack");
    } else if (!stack->isActiveController(m_gameModeMouseController)) {
        stack->push(m_gameModeMouseController);
        LOG_DEBUG("InputRouterOperator::enableGameMode - m_gameModeMouseController pushed on top of "
                  "m_mouseControllerStack");
    }
}

void InputRouterOperator::disableGameMode()
{
    const auto stack = mouseStack();
    if (!stack) {
        return;
    }
    if (stack->isActiveController(m_gameModeMouseController)) {
        stack->pop();
        LOG_DEBUG("InputRouterOperator::disableGameMode - m_gameModeMouseController removal from top of "
                  "m_mouseControllerStack");
    } else if (stack->isActiveController(m_setupModeMouseController) &&
               stack->isControllerAtStackLevel(m_gameModeMouseController, 1)) {
        stack->popNext();
        LOG_DEBUG("InputRouterOperator::disableGameMode - m_gameModeMouseController removal from "
                  "m_mouseControllerStack");
        LOG_DEBUG("InputRouterOperator::disableGameMode - m_setupModeMouseController on top of "
                  "m_mouseControllerStack");
    }
}

void InputRouterOperator::addSpecialKeySequence(const std::string& sequence, int id)
{
    if (m_keyboardInputAccepted) {
        m_keyboardInputAccepted->addSpecialKeySequence(sequence, id);
    }
}

void InputRouterOperator::removeSpecialKeySequence(int id)
{
    if (m_keyboardInputAccepted) {
        m_keyboardInputAccepted->removeSpecialKeySequence(id);
    }
}

void InputRouterOperator::enableFirstKeyPassthroughForSpecialSequences()
{
    if (m_keyboardInputAccepted) {
        m_keyboardInputAccepted->enableFirstKeyPassthroughForSpecialSequences();
    }
}

void InputRouterOperator::disableFirstKeyPassthroughForSpecialSequences()
{
    if (m_keyboardInputAccepted) {
        m_keyboardInputAccepted->disableFirstKeyPassthroughForSpecialSequences();
    }
}

void InputRouterOperator::enableKeyRepeatForSpecialSequences()
{
    if (m_keyboardInputAccepted) {
        m_keyboardInputAccepted->enableKeyRepeatForSpecialSequences();
    }
}

void InputRouterOperator::disableKeyRepeatForSpecialSequences()
{
    if (m_keyboardInputAccepted) {
        m_keyboardInputAccepted->disableKeyRepeatForSpecialSequences();
    }
}

void InputRouterOperator::enableVirtualMouse() {}

void InputRouterOperator::disableVirtualMouse() {}

void InputRouterOperator::createGestureControllerStack(QWidget*) {}

void InputRouterOperator::resetGestures() {}

void InputRouterOperator::loadGestureMappings() {}

} // namespace Receiver
