#include "InputSystemToQtAdapter.h"

#include "ViewOperations.h"

#include "receiver/director/contract/IUiDirector.h"

#include "receiver/input/GestureNotificationController.h"
#include "receiver/input/UpdateToggleStateEvent.h"

#include "crestal/CrestalRegistry.h"
#include "utilities/Log/LogStream.h"

#include <QCoreApplication>

namespace Receiver {

std::string InputSystemToQtAdapter::m_crestalName = "InputSystemToQtAdapter";

InputSystemToQtAdapter::InputSystemToQtAdapter() = default;

InputSystemToQtAdapter::~InputSystemToQtAdapter() = default;

template <typename Call> void InputSystemToQtAdapter::withUiDirector(Call&& call) const
{
    // Setup-mode keys must never break the key path: without a UI director they go nowhere.
    try {
        call(*Crestal::CrestalRegistry::instance()->get<IUiDirector>(IUiDirector::m_crestalName));
    } catch (...) {
    }
}

template <typename Call> void InputSystemToQtAdapter::withFocusedView(Call&& call) const
{
    if (DisplayView* view = getActiveDisplayView()) {
        call(*view);
    }
}

void InputSystemToQtAdapter::setActiveDisplayViews(std::vector<DisplayView*> views)
{
    m_activeDisplayViews = std::move(views);
}

DisplayView* InputSystemToQtAdapter::getActiveDisplayView() const
{
    for (DisplayView* view : m_activeDisplayViews) {
        if (view != nullptr && viewHasFocus(*view)) {
            return view;
        }
    }
    return nullptr;
}

void InputSystemToQtAdapter::toggleGameMode()
{
    enableGameMode();
}

void InputSystemToQtAdapter::handleSetupModeKeyPress(unsigned short keyCode)
{
    withUiDirector([keyCode](IUiDirector& director) { director.slotQuasiKey(keyCode); });
}

void InputSystemToQtAdapter::handleSetupModeActivation()
{
    withUiDirector([](IUiDirector& director) { director.slotQuasiMode(true); });
}

void InputSystemToQtAdapter::handleSetupModeDeactivation()
{
    withUiDirector([](IUiDirector& director) { director.slotQuasiMode(false); });
}

void InputSystemToQtAdapter::handleVirtualMouseActivated(bool on)
{
    withUiDirector([on](IUiDirector& director) { director.handleVirtualMouseActivated(on); });
}

void InputSystemToQtAdapter::handleShowToolbar()
{
    withUiDirector([](IUiDirector& director) { director.showToolbar(); });
}

void InputSystemToQtAdapter::handleHideToolbar()
{
    withUiDirector([](IUiDirector& director) { director.hideToolbar(); });
}

void InputSystemToQtAdapter::generateUpdateToggleStateEvent()
{
    // Every view, focused or not: a lock key changes the state of the whole keyboard.
    for (DisplayView* view : m_activeDisplayViews) {
        if (view != nullptr) {
            QCoreApplication::postEvent(viewObject(*view), new UpdateToggleStateEvent(), Qt::NormalEventPriority);
        }
    }
}

void InputSystemToQtAdapter::enableGameMode()
{
    withFocusedView([](DisplayView& view) { viewToggleGameMode(view); });
}

void InputSystemToQtAdapter::disableGameMode()
{
    // The view's one operation switches both ways.
    withFocusedView([](DisplayView& view) { viewToggleGameMode(view); });
}

void InputSystemToQtAdapter::centerCursor()
{
    withFocusedView([](DisplayView& view) { viewCenterCursor(view); });
}

void InputSystemToQtAdapter::handleVirtualMouseMove()
{
    withFocusedView([](DisplayView& view) { viewHandleVirtualMouseMove(view); });
}

void InputSystemToQtAdapter::requestDisplayRedraw()
{
    withFocusedView([](DisplayView& view) { viewRepaintAll(view); });
}

void InputSystemToQtAdapter::updateZoomFactor()
{
    withFocusedView([](DisplayView& view) { viewUpdateViewPort(view); });
}

void InputSystemToQtAdapter::beginZoomSequence()
{
    withFocusedView([](DisplayView& view) { viewBeginZoomSequence(view); });
}

void InputSystemToQtAdapter::multiplyZoomAtPosition(const double& factor, const Utilities::Pixel::Point& position)
{
    withFocusedView([&](DisplayView& view) { viewMultiplyZoomAtPosition(view, factor, position); });
}

void InputSystemToQtAdapter::endZoomSquence()
{
    withFocusedView([](DisplayView& view) { viewEndZoomSquence(view); });
}

void InputSystemToQtAdapter::updateRenderingOffset(const int& dx, const int& dy)
{
    withFocusedView([&](DisplayView& view) { viewUpdateRenderingOffset(view, dx, dy); });
}

Utilities::Pixel::Point InputSystemToQtAdapter::translateToViewPort(const Utilities::Pixel::Point& point)
{
    DisplayView* view = getActiveDisplayView();
    return view != nullptr ? viewTranslateToViewPort(*view, point) : point;
}

float InputSystemToQtAdapter::getCurrentScaleFactor()
{
    DisplayView* view = getActiveDisplayView();
    return view != nullptr ? viewGetCurrentScaleFactor(*view) : 1.0f;
}

void InputSystemToQtAdapter::gestureTriggered(GestureId id)
{
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    if (!registry->contains(GestureNotificationController::m_crestalName)) {
        LOG_DEBUG("InputSystemToQtAdapter::gestureTriggered: Had to create the gesture notification controller.");
        GestureNotificationController::create(new GestureNotificationController());
    }
    registry->get<GestureNotificationController>(GestureNotificationController::m_crestalName)->gestureTriggered(id);
}

void InputSystemToQtAdapter::resetGestureNotifications()
{
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    if (registry->contains(GestureNotificationController::m_crestalName)) {
        registry->get<GestureNotificationController>(GestureNotificationController::m_crestalName)->reset();
    }
}

} // namespace Receiver
