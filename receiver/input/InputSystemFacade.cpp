#include "InputSystemFacade.h"

#include "IStickyKeyFilter.h"
#include "InputEvent.h"
#include "InputRouterOperator.h"
#include "InputSystemToTransportAdapter.h"
#include "InputSystemToUiAdapter.h"

namespace Receiver {

template <typename Call> void InputSystemFacade::withOperator(Call&& call) const
{
    if (const std::shared_ptr<InputRouterOperator> op = routerOperator()) {
        call(*op);
    }
}

InputSystemFacade::InputSystemFacade(std::shared_ptr<InputSystemToTransportAdapter> transportAdapter,
                                     std::shared_ptr<InputSystemToUiAdapter> uiAdapter)
    : m_transportAdapter(std::move(transportAdapter)), m_uiAdapter(std::move(uiAdapter))
{
}

InputSystemFacade::~InputSystemFacade() = default;

void InputSystemFacade::setInputRouterOperator(std::shared_ptr<InputRouterOperator> routerOperator)
{
    std::atomic_store(&m_inputRouterOperator, std::move(routerOperator));
}

std::shared_ptr<InputRouterOperator> InputSystemFacade::routerOperator() const
{
    // The connection reports come from other threads and may come after the session has let its
    // operator go.
    return std::atomic_load(&m_inputRouterOperator);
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
    withOperator([&](InputRouterOperator& op) { op.resetGestures(); });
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
    if (!m_isSetupModeActive.exchange(true)) {
        withOperator([&](InputRouterOperator& op) { op.enableSetupMode(); });
    }
}

void InputSystemFacade::disableSetupMode()
{
    if (m_isSetupModeActive.exchange(false)) {
        withOperator([&](InputRouterOperator& op) { op.disableSetupMode(); });
    }
}

void InputSystemFacade::enableGameMode()
{
    if (!m_isGameModeActive.exchange(true)) {
        withOperator([&](InputRouterOperator& op) { op.enableGameMode(); });
        m_uiAdapter->enableGameMode();
    }
}

void InputSystemFacade::disableGameMode()
{
    if (m_isGameModeActive.exchange(false)) {
        withOperator([&](InputRouterOperator& op) { op.disableGameMode(); });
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
    withOperator([&](InputRouterOperator& op) { op.handleConnectionOk(); });
}

void InputSystemFacade::handleConnectionWarning()
{
    withOperator([&](InputRouterOperator& op) { op.handleConnectionWarning(); });
}

void InputSystemFacade::handleDisconnected()
{
    withOperator([&](InputRouterOperator& op) { op.handleDisconnected(); });
    disableGameMode();
    // The user interface leaves setup mode on its own when the session goes.
    disableSetupMode();
}

void InputSystemFacade::handleVirtualMouseActivation()
{
    m_uiAdapter->handleVirtualMouseActivated(true);
    withOperator([&](InputRouterOperator& op) { op.enableVirtualMouse(); });
}

void InputSystemFacade::handleVirtualMouseDeactivation()
{
    m_uiAdapter->handleVirtualMouseActivated(false);
    withOperator([&](InputRouterOperator& op) { op.disableVirtualMouse(); });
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
    withOperator([&](InputRouterOperator& op) { op.loadGestureMappings(); });
}

void InputSystemFacade::addSpecialKeySequence(const std::string& sequence, int id)
{
    withOperator([&](InputRouterOperator& op) { op.addSpecialKeySequence(sequence, id); });
}

void InputSystemFacade::removeSpecialKeySequence(int id)
{
    withOperator([&](InputRouterOperator& op) { op.removeSpecialKeySequence(id); });
}

void InputSystemFacade::enableFirstKeyPassthroughForSpecialSequences()
{
    withOperator([&](InputRouterOperator& op) { op.enableFirstKeyPassthroughForSpecialSequences(); });
}

void InputSystemFacade::disableFirstKeyPassthroughForSpecialSequences()
{
    withOperator([&](InputRouterOperator& op) { op.disableFirstKeyPassthroughForSpecialSequences(); });
}

void InputSystemFacade::enableKeyRepeatForSpecialSequences()
{
    withOperator([&](InputRouterOperator& op) { op.enableKeyRepeatForSpecialSequences(); });
}

void InputSystemFacade::disableKeyRepeatForSpecialSequences()
{
    withOperator([&](InputRouterOperator& op) { op.disableKeyRepeatForSpecialSequences(); });
}

} // namespace Receiver
