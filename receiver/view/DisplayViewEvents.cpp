// The view's side of its session's events and of the user's modes: connect and disconnect, the
// warning, setup-mode and colorizer overlays, the cursor rules, window minimise and restore, and
// the pen system's notifications.
#include "receiver/view/DisplayView.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/channels/KeybdMouseSession.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/IDecoderState.h"
#include "receiver/display/IDisplaySession.h"
#include "receiver/display/IFloorControlState.h"
#include "receiver/display/IInputState.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/ITabletState.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/display/SetupModeOverlay.h"
#include "receiver/display/WarningOverlay.h"
#include "receiver/input/InputRouter.h"
#include "receiver/inputsystem/ReceiverPenSystem.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/GeometryUpdateEvent.h"
#include "receiver/view/VirtualCursorState.h"
#include "utilities/Displays/IDisplaysInfo.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <IceUtil/Exception.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <mutex>

namespace Receiver {

using Lock = std::lock_guard<boost::recursive_mutex>;

void DisplayView::connectModel()
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_modelConnected) {
        return;
    }
    // Set before the call, so a connectModel reached from within onConnect returns at once.
    // disconnected clears it for the next connect.
    m_modelConnected = true;
    m_model->onConnect();
}

// Ends in one of four ways. Without a keyboard and mouse session the model is told at once and the
// sync state is left alone; with a session but no channel it throws; if the question cannot be
// sent, sync counts as off and the connect finishes here; otherwise it finishes when the answer
// arrives.
void DisplayView::connected()
{
    TELVANE_ASSERT_UI_THREAD();
    // The rest of the connect, once the sender answered the mouse-sync question.
    const auto finish = [](DisplayView& view, bool enabled) {
        view.m_model->getComponent<IInputState>().setMouseSyncEnabled(enabled);
        LOG_DEBUG("DisplayView::connected: mouse sync " << (enabled ? "enabled" : "disabled"));
        view.connectModel();
    };
    // Lets a late answer be recognised. A first connect is round 1, its disconnect makes 2 and a
    // reconnect 3, so an answer to round 1 finds 3 and changes nothing in the view.
    const std::uint64_t round = ++m_connectRound;
    KeybdMouseSession* keybdMouse = m_session.getKeybdMouseSession();
    if (keybdMouse == nullptr) {
        connectModel();
        return;
    }
    const bool wanted = UserProperties::get<bool>("IsMouseSyncEnabled");
    const OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr channel = keybdMouse->getKeybdMouseSession();
    if (!channel) {
        // Before the model is told; the application's event dispatch logs it.
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // The sender's answer is waited for by nobody: the rest of the connect follows it here, unless
    // the view went or its session disconnected (or connected anew) meanwhile.
    QPointer<DisplayView> self(this);
    const bool asked =
        channel->setMouseSyncAsync(wanted, [self, round, channel, wanted, finish](std::exception_ptr failure) {
            // Moves the answer to the UI thread, whichever thread delivers it. The application
            // object is the context rather than the view, which may be gone by then; the guarded
            // pointer is therefore tested only inside the queued call.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, round, channel, wanted, failure, finish] {
                    // Done before the view and round are checked, so the channel completes its
                    // request even when nobody is left to use the answer. The captured handle
                    // keeps the channel alive until then.
                    const bool enabled = channel->finishMouseSync(wanted, failure);
                    if (self != nullptr && self->m_connectRound == round) {
                        finish(*self, enabled);
                    }
                },
                Qt::QueuedConnection);
        });
    if (!asked) {
        finish(*this, false);
    }
}

void DisplayView::disconnected()
{
    TELVANE_ASSERT_UI_THREAD();
    // A display matching still waiting for the sender applies nothing of its answers.
    ++m_setupRun;
    // Makes a mouse-sync answer still under way stale, as the line above does for display
    // matching.
    ++m_connectRound;
    // Both flags must be cleared before updateOverlays, which reads them. The colorizer flag is
    // kept, so the user's choice holds for the next connect.
    m_connectionWarning = false;
    m_setupMode = false;
    updateOverlays();
    m_model->getComponent<IInputState>().setMouseSyncEnabled(false);
    m_matchResolutionActive = false;
    if (const auto pen = penSystem())
        pen->handleDisconnected();
    // Cleared so that the next connect tells the model again; connectModel would otherwise return
    // early.
    m_modelConnected = false;
    m_model->onDisconnect();
}

// The warning outranks both modes. With setup mode and colorizer on, a warning leaves only its own
// overlay active; the flags keep their values, so both return when the warning ends. The warning
// flag is read once because the connection-status thread may change it during the call.
void DisplayView::updateOverlays()
{
    const bool warning = m_connectionWarning;
    m_warningOverlay->setActive(warning);
    IDecoderState& decoder = m_model->getComponent<IDecoderState>();
    if (warning) {
        m_setupModeOverlay->setActive(false);
        decoder.setColorizerOverlayEnabled(false);
    } else {
        m_setupModeOverlay->setActive(m_setupMode);
        decoder.setColorizerOverlayEnabled(m_colorizer);
    }
}

void DisplayView::slotConnectionWarning(IDisplaySession&)
{
    // With the setting off the flag is never raised. slotConnectionOk does not ask the setting, so
    // a warning raised earlier is still taken down after the setting is switched off.
    if (!UserProperties::get<bool>("Network.Timeout.IsGuiEnabled"))
        return;
    m_connectionWarning = true;
    updateOverlays();
    emit signalUpdate();
}

void DisplayView::slotConnectionOk(IDisplaySession&)
{
    m_connectionWarning = false;
    updateOverlays();
    m_virtualCursorState->updateCursorState();
    emit signalUpdate();
}

void DisplayView::slotSetConnectionWarningColor(uint color)
{
    TELVANE_ASSERT_UI_THREAD();
    m_warningOverlay->setColor(color);
}

void DisplayView::enableColorizer(bool enable)
{
    TELVANE_ASSERT_UI_THREAD();
    m_colorizer = enable;
    updateOverlays();
    emit signalUpdate();
}

void DisplayView::handleSetupModeActivation()
{
    TELVANE_ASSERT_UI_THREAD();
    // updateCursor takes the same lock again, which works only because the mutex is recursive.
    // From here on shouldIgnoreMouseEvent drops the view's mouse events.
    Lock lock(m_viewLock);
    m_setupMode = true;
    updateOverlays();
    updateCursor();
    emit signalUpdate();
}

void DisplayView::handleSetupModeDeactivation()
{
    handleSetupModeDeactivation(true);
}

void DisplayView::handleSetupModeDeactivation(bool updateCursorNow)
{
    TELVANE_ASSERT_UI_THREAD();
    Lock lock(m_viewLock);
    // Passing false ends the mode without touching the cursor, for a caller that does not want its
    // shape or visibility changed now.
    if (updateCursorNow)
        updateCursor();
    m_setupMode = false;
    updateOverlays();
    emit signalUpdate();
}

void DisplayView::setHighlightColor(double alpha, int red, int green, int blue)
{
    TELVANE_ASSERT_UI_THREAD();
    m_setupModeOverlay->setColor(static_cast<float>(alpha), static_cast<unsigned>(red), static_cast<unsigned>(green),
                                 static_cast<unsigned>(blue));
}

void DisplayView::setHighlightColorEnable(bool enable)
{
    TELVANE_ASSERT_UI_THREAD();
    // Changes the overlay alone, not the setup-mode flag, so the next updateOverlays sets it from
    // that flag again. An active warning keeps the highlight off.
    m_setupModeOverlay->setActive(enable && !m_warningOverlay->isActive());
}

void DisplayView::handleVirtualMouseActivated(bool active)
{
    TELVANE_ASSERT_UI_THREAD();
    m_virtualMouse = active;
    Lock lock(m_viewLock);
    // Toggled only on a real change, so a repeated activation does not run the switch twice. It
    // precedes updateCursor, which reads the virtual cursor's state to choose the shape.
    if (active != m_virtualCursorState->isVirtualCursorActive())
        m_virtualCursorState->toggleVirtualCursor(active);
    updateCursor();
    m_virtualCursorState->updateCursorState();
}

void DisplayView::handleVirtualMouseMove()
{
    updateCursor();
}

void DisplayView::updateCursor()
{
    Lock lock(m_viewLock);
    const auto cursor = m_model->getComponent<IRenderState>().localCursor();
    if (!cursor)
        return;
    // Floor ownership is tested first: a user without the floor gets the same cursor state whether
    // or not the virtual cursor is active. The blank cursor is for the owner whose virtual cursor
    // is active.
    if (!m_model->getComponent<IFloorControlState>().isOwner())
        cursor->setVirtualCursorState(true, false);
    else if (m_virtualCursorState->isVirtualCursorActive())
        cursor->setCursor(Qt::BlankCursor);
    else
        cursor->setVirtualCursorState(false, true);
}

void DisplayView::slotFloorOwnerChanged()
{
    TELVANE_ASSERT_UI_THREAD();
    Lock lock(m_viewLock);
    // The virtual cursor's state is refreshed first, because the choice below depends on it.
    m_virtualCursorState->updateCursorState();
    const auto cursor = m_model->getComponent<IRenderState>().localCursor();
    if (m_model->getComponent<IFloorControlState>().isOwner()) {
        if (cursor) {
            if (m_virtualCursorState->isVirtualCursorActive())
                cursor->setCursor(Qt::BlankCursor);
            else
                cursor->setVirtualCursorState(false, true);
        }
        // Only gaining the floor posts this. Being posted, it is handled after this slot has
        // returned and released the lock; customEvent then passes it to the router.
        QCoreApplication::postEvent(this, new UpdateToggleStateEvent());
    } else if (cursor) {
        cursor->setVirtualCursorState(true, false);
    }
}

void DisplayView::slotSetCursorPosition()
{
    TELVANE_ASSERT_UI_THREAD();
    Lock lock(m_viewLock);
    const auto cursor = m_model->getComponent<IRenderState>().localCursor();
    if (!cursor || !m_model->getComponent<IFloorControlState>().isOwner())
        return;
    IInputState& input = m_model->getComponent<IInputState>();
    // The local pointer follows the sender's only for the floor's owner with mouse sync on and no
    // tablet in use; otherwise two sources would move the same pointer.
    if (!input.isMouseSyncEnabled() || m_model->getComponent<ITabletState>().inTabletMode())
        return;
    const Utilities::Geometry::PointT<int> sender = cursor->position();
    QPoint position(sender.x, sender.y);
    // The lookup comes first and so runs even without the focus, but the pointer is moved only
    // with it, so a user working in another window keeps their pointer where it is.
    if (input.findMousePosition(position) && hasFocus())
        cursor->moveCursorToSenderPosition();
}

void DisplayView::centerCursor()
{
    const auto cursor = m_model->getComponent<IRenderState>().localCursor();
    if (!cursor || !m_model->getComponent<IFloorControlState>().isOwner())
        return;
    // The centre of the visible part, in global coordinates. For 800x600 visible at the view's
    // origin, with that origin at global (100, 50), QRect gives (399, 299) and the pointer goes to
    // (499, 349).
    const QPoint centre = mapToGlobal(visibleRegion().boundingRect().center());
    cursor->moveCursorToPosition(Utilities::Geometry::PointT<int>{centre.x(), centre.y()});
}

void DisplayView::toggleGameMode()
{
    if (UserProperties::get<bool>("Hotkeys.IsGameModeEnabled"))
        setGameMode(true);
}

void DisplayView::setGameMode(bool enable)
{
    TELVANE_ASSERT_UI_THREAD();
    if (enable)
        LOG_ERROR("DisplayView::toggleGameMode: game mode not supported on sender");
}

void DisplayView::customEvent(QEvent* event)
{
    if (event->type() == static_cast<QEvent::Type>(ResizeEvent::_eventId)) {
        slotUpdateViewport();
    } else if (event->type() == static_cast<QEvent::Type>(UpdateToggleStateEvent::eventId())) {
        // Tested on delivery, since the session may have disconnected after the event was posted.
        if (m_session.isConnected()) {
            if (const auto router = getInputRouter())
                router->updateToggleStateEvent(event);
        } else {
            LOG_DEBUG("DisplayView::customEvent - Session not connected. Will not handle the event.");
        }
    } else if (event->type() == static_cast<QEvent::Type>(GeometryUpdateEvent::_eventId)) {
        displayViewGeometryChange();
    }
}

void DisplayView::slotWindowMinimized()
{
    TELVANE_ASSERT_UI_THREAD();
    // The stream stays paused until slotWindowRestored resumes it, so the two slots have to be
    // called in pairs.
    m_session.pauseVideoStream();
    if (const auto pen = penSystem())
        pen->handleDisplayViewMinimizedEvent();
}

void DisplayView::slotWindowRestored()
{
    TELVANE_ASSERT_UI_THREAD();
    m_session.resumeVideoStream();
    if (const auto pen = penSystem())
        pen->handleDisplayViewRestoredEvent();
}

std::shared_ptr<ReceiverPenSystem> DisplayView::penSystem() const
{
    // Held weakly, so the view does not prolong the pen system's life. Null before
    // setupReceiverPenSystem and after the object is gone; otherwise the returned pointer keeps it
    // alive while the caller uses it.
    return m_penSystem.lock();
}

void DisplayView::setupReceiverPenSystem()
{
    TELVANE_ASSERT_UI_THREAD();
    const auto pen = Crestal::CrestalRegistry::instance()->get<ReceiverPenSystem>(ReceiverPenSystem::m_crestalName);
    // Stored before displayViewGeometryChange, which finds the pen system through this member and
    // would do nothing without it. If the lookup above throws, the member keeps its former value.
    m_penSystem = pen;
    pen->updateDisplayView(this);
    displayViewGeometryChange();
    // Reported without asking whether the view has the focus: a focus-in that came before this
    // point found no pen system to tell.
    pen->handleDisplayViewFocusInEvent();
    emit signalRequestDisplayViewHandleInfo();
}

void DisplayView::displayViewGeometryChange()
{
    if (const auto pen = penSystem()) {
        // Global coordinates, so a move of the window changes the rectangle even when its size
        // stays the same.
        Utilities::Pixel::Rectangle rectangle = getDisplayViewRect();
        pen->notifyTranslatorOfDisplayViewChanges(rectangle);
    }
}

void DisplayView::displayViewScrollChange()
{
    if (const auto pen = penSystem()) {
        // The corner is in the view's own coordinates and so equals the scroll offset: scrolled by
        // (300, 200), it reports (300, 200) wherever the window stands.
        const QPoint corner = visibleRegion().boundingRect().topLeft();
        Utilities::Pixel::Point scroll(corner.x(), corner.y());
        pen->notifyTranslatorOfScrollChanges(scroll);
    }
}

void DisplayView::slotDisplayViewHandleGeometryInfo(int width, int height, int x, int y)
{
    if (const auto pen = penSystem()) {
        Utilities::Pixel::Rectangle rectangle(Utilities::Pixel::Point(x, y), width, height);
        pen->notifyTranslatorOfDisplayViewHandleChanges(rectangle);
    }
}

void DisplayView::slotReceiverResolutionChanged(int)
{
    TELVANE_ASSERT_UI_THREAD();
    if (const auto pen = penSystem()) {
        // The number of the changed screen is ignored; the whole virtual display's size is read
        // afresh, and only when there is a pen system to tell.
        const auto displays = OrvDisplayInt::createDisplaysInfo();
        pen->notifyTranslatorOfReceiverScreenChanges(static_cast<double>(displays->getVirtualDisplayWidth()),
                                                     static_cast<double>(displays->getVirtualDisplayHeight()));
    }
}

} // namespace Receiver
