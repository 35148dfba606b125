#include "InputSystemFacade.h"

#include "IStickyKeyFilter.h"
#include "InputEvent.h"
#include "InputRouterOperator.h"
#include "InputSystemToTransportAdapter.h"
#include "InputSystemToUiAdapter.h"

namespace Receiver {

InputSystemFacade::InputSystemFacade(std::shared_ptr<InputSystemToTransportAdapter> transportAdapter,
                                     std::shared_ptr<InputSystemToUiAdapter> uiAdapter)
    : m_transportAdapter(std::move(transportAdapter)), m_uiAdapter(std::move(uiAdapter))
{
}

InputSystemFacade::~InputSystemFacade() = default;

void InputSystemFacade::setInputRouterOperator(std::shared_ptr<InputRouterOperator> routerOperator)
{
    m_inputRouterOperator = std::move(routerOperator);
}

void InputSystemFacade::setStickyKeyFilter(std::shared_ptr<IStickyKeyFilter> filter)
{
    m_stickyKeyFilter = std::move(filter);
}

void InputSystemFacade::handlePenEvent(std::shared_ptr<Pen::IPenEvent> event)
{
    m_transportAdapter->sendPenEvent(std::move(event));
}

bool InputSystemFacade::handleInputEvent(InputEventPtr event)
{
    switch (event->type) {
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
    case InputEvent::SpecialKeySequence:
        return handleInputEventFilter(std::move(event));
    default:
        return m_transportAdapter->handleInputEvent(std::move(event));
    }
}

bool InputSystemFacade::handleInputEventFilter(InputEventPtr event)
{
    if (!m_stickyKeyFilter) {
        return dispatchInputEvent(std::move(event));
    }
    return dispatchInputEvent(m_stickyKeyFilter->filterInputEvent(std::move(event)));
}

bool InputSystemFacade::handleStickyKeyEvent(InputEventPtr event)
{
    if (!m_stickyKeyFilter) {
        return dispatchInputEvent(std::move(event));
    }
    return dispatchInputEvent(m_stickyKeyFilter->handleStickyKeyEvent(std::move(event)));
}

void InputSystemFacade::pauseStickyKeys()
{
    if (m_stickyKeyFilter) {
        dispatchInputEvent(m_stickyKeyFilter->pause());
    }
}

void InputSystemFacade::resumeStickyKeys()
{
    if (m_stickyKeyFilter) {
        dispatchInputEvent(m_stickyKeyFilter->resume());
    }
}

bool InputSystemFacade::dispatchInputEvent(const std::list<InputEventPtr>& events)
{
    bool all = true;
    for (const InputEventPtr& event : events) {
        // Every event is sent even after one was refused: a release must never be lost.
        all = m_transportAdapter->handleInputEvent(event) && all;
    }
    return all;
}

bool InputSystemFacade::dispatchInputEvent(InputEventPtr event)
{
    return m_transportAdapter->handleInputEvent(std::move(event));
}

void InputSystemFacade::resetActiveGesture()
{
    m_uiAdapter->resetGestureNotifications();
    if (m_stickyKeyFilter) {
        m_stickyKeyFilter->reset();
    }
}

void InputSystemFacade::resetGestureStates()
{
    m_inputRouterOperator->resetGestures();
}

void InputSystemFacade::syncMouse(int x, int y)
{
    m_transportAdapter->syncMouse(x, y);
}

void InputSystemFacade::centerCursor()
{
    m_uiAdapter->centerCursor();
}

void InputSystemFacade::updateToggleState()
{
    m_transportAdapter->updateToggleState();
}

void InputSystemFacade::releaseAllActiveInput()
{
    m_transportAdapter->releaseAllActiveInput();
}

void InputSystemFacade::sendCtrlAltDel()
{
    m_transportAdapter->sendCtrlAltDel();
}

void InputSystemFacade::generateUpdateToggleStateEvent()
{
    m_uiAdapter->generateUpdateToggleStateEvent();
}

void InputSystemFacade::handleSetupModeKeyPress(unsigned short keyCode)
{
    m_uiAdapter->handleSetupModeKeyPress(keyCode);
}

void InputSystemFacade::handleSetupModeActivation()
{
    m_uiAdapter->handleSetupModeActivation();
    enableSetupMode();
}

void InputSystemFacade::handleSetupModeDeactivation()
{
    m_uiAdapter->handleSetupModeDeactivation();
    disableSetupMode();
}

void InputSystemFacade::enableSetupMode()
{
    if (!m_isSetupModeActive) {
        m_inputRouterOperator->enableSetupMode();
        m_isSetupModeActive = true;
    }
}

void InputSystemFacade::disableSetupMode()
{
    if (m_isSetupModeActive) {
        m_inputRouterOperator->disableSetupMode();
        m_isSetupModeActive = false;
    }
}

void InputSystemFacade::enableGameMode()
{
    if (!m_isGameModeActive) {
        m_isGameModeActive = true;
        m_inputRouterOperator->enableGameMode();
        m_uiAdapter->enableGameMode();
    }
}

void InputSystemFacade::disableGameMode()
{
    if (m_isGameModeActive) {
        m_isGameModeActive = false;
        m_inputRouterOperator->disableGameMode();
        m_uiAdapter->disableGameMode();
    }
}

void InputSystemFacade::toggleGameMode()
{
    if (m_isGameModeActive) {
        disableGameMode();
    } else {
        enableGameMode();
    }
}

void InputSystemFacade::handleConnectionOk()
{
    m_inputRouterOperator->handleConnectionOk();
}

void InputSystemFacade::handleConnectionWarning()
{
    m_inputRouterOperator->handleConnectionWarning();
}

void InputSystemFacade::handleDisconnected()
{
    m_inputRouterOperator->handleDisconnected();
    disableGameMode();
    // The user interface leaves setup mode on its own when the session goes.
    if (m_isSetupModeActive) {
        m_inputRouterOperator->disableSetupMode();
        m_isSetupModeActive = false;
    }
}

void InputSystemFacade::handleVirtualMouseActivation()
{
    m_uiAdapter->handleVirtualMouseActivated(true);
    m_inputRouterOperator->enableVirtualMouse();
}

void InputSystemFacade::handleVirtualMouseDeactivation()
{
    m_uiAdapter->handleVirtualMouseActivated(false);
    m_inputRouterOperator->disableVirtualMouse();
}

void InputSystemFacade::handleVirtualMouseMove()
{
    m_uiAdapter->handleVirtualMouseMove();
}

void InputSystemFacade::handleShowToolbar()
{
    m_uiAdapter->handleShowToolbar();
}

void InputSystemFacade::handleHideToolbar()
{
    m_uiAdapter->handleHideToolbar();
}

void InputSystemFacade::beginZoomSequence()
{
    m_uiAdapter->beginZoomSequence();
}

void InputSystemFacade::multiplyZoomAtPosition(double factor, Utilities::Pixel::Point position)
{
    m_uiAdapter->multiplyZoomAtPosition(factor, position);
}

void InputSystemFacade::endZoomSequence()
{
    m_uiAdapter->endZoomSquence();
}

void InputSystemFacade::updateCurrentOffset(double dx, double dy)
{
    const int x = static_cast<int>(dx);
    const int y = static_cast<int>(dy);
    m_uiAdapter->updateRenderingOffset(x, y);
}

Utilities::Pixel::Point InputSystemFacade::translateCoordinateToZoomFactor(Utilities::Pixel::Point point)
{
    return m_uiAdapter->translateToViewPort(point);
}

float InputSystemFacade::getCurrentScaleFactor()
{
    return m_uiAdapter->getCurrentScaleFactor();
}

void InputSystemFacade::gestureTriggered(GestureId id)
{
    m_uiAdapter->gestureTriggered(id);
}

void InputSystemFacade::loadGestureMappings()
{
    m_inputRouterOperator->loadGestureMappings();
}

void InputSystemFacade::addSpecialKeySequence(const std::string& sequence, int id)
{
    m_inputRouterOperator->addSpecialKeySequence(sequence, id);
}

void InputSystemFacade::removeSpecialKeySequence(int id)
{
    m_inputRouterOperator->removeSpecialKeySequence(id);
}

void InputSystemFacade::enableFirstKeyPassthroughForSpecialSequences()
{
    m_inputRouterOperator->enableFirstKeyPassthroughForSpecialSequences();
}

void InputSystemFacade::disableFirstKeyPassthroughForSpecialSequences()
{
    m_inputRouterOperator->disableFirstKeyPassthroughForSpecialSequences();
}

void InputSystemFacade::enableKeyRepeatForSpecialSequences()
{
    m_inputRouterOperator->enableKeyRepeatForSpecialSequences();
}

void InputSystemFacade::disableKeyRepeatForSpecialSequences()
{
    m_inputRouterOperator->disableKeyRepeatForSpecialSequences();
}

} // namespace Receiver
