// The UI director's session events: each slot runs on the thread that emitted the signal and
// posts what touches widgets or the session tables to the UI thread, where customEvent runs it.
#include "UIDirector.h"

#include "DirectorEvents.h"
#include "ZqStatusHandler.h"

#include "receiver/commands/CommandFactory.h"
#include "receiver/commands/ICommand.h"
#include "receiver/globals/Globals.h"
#include "receiver/input/InputSystemFacade.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/handlers/ReceiverHandlers.h"
#include "receiver/ui/handlers/SettingHandlers.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/VessaUdpStatisticsProvider.h"

#include <QCoreApplication>
#include <QThread>

namespace Receiver {

namespace {

// A lock that cannot be read stays locked.
bool mutableSetting(const char* key)
{
    try {
        return UserProperties::get<bool>(key);
    } catch (const std::exception& exception) {
        LOG_WARN("UIDirector: the setting " << key << " cannot be read: " << exception.what());
        return false;
    }
}

QString eventHost(IReceiverSession& session)
{
    const auto address = session.getSocketAddress();
    return address ? QString::fromStdString(address->hostname()) : QString();
}

template <typename Event> void post(QObject* director, IReceiverSession& session)
{
    QCoreApplication::postEvent(director, new Event(session.getId(), eventHost(session)), Qt::NormalEventPriority);
}

template <typename Event> void postId(QObject* director, IReceiverSession& session)
{
    QCoreApplication::postEvent(director, new Event(session.getId()), Qt::NormalEventPriority);
}

} // namespace

void UIDirector::slotDisconnectBySender(IReceiverSession& session)
{
    post<DisconnectBySenderEvent>(this, session);
}

void UIDirector::slotReconnect(IReceiverSession& session, const std::string& cookie)
{
    QCoreApplication::postEvent(this, new ReconnectEvent(session.getId(), QString::fromLatin1(cookie.c_str())),
                                Qt::NormalEventPriority);
}

void UIDirector::slotDisconnecting(IReceiverSession& session)
{
    post<DisconnectingEvent>(this, session);
}

void UIDirector::slotDisconnected(IReceiverSession& session)
{
    // The rest of the reaction (the input system, the panel, the signal) reads the session tables
    // and touches widgets, so it runs with the event on the UI thread.
    post<DisconnectedEvent>(this, session);
}

void UIDirector::slotConnectionError(IReceiverSession& session)
{
    post<ConnectionErrorEvent>(this, session);
}

void UIDirector::slotReconnectError(IReceiverSession& session)
{
    post<ReconnectErrorEvent>(this, session);
}

void UIDirector::slotCodecChanged(IReceiverSession& session)
{
    postId<CodecChangedEvent>(this, session);
}

void UIDirector::slotExperienceModeNotSupported(IReceiverSession& session)
{
    postId<ExperienceModeNotSupportedEvent>(this, session);
}

void UIDirector::showControlPanel()
{
    QCoreApplication::postEvent(this, new ShowControlPanelEvent(), Qt::NormalEventPriority);
}

void UIDirector::hideControlPanel()
{
    QCoreApplication::postEvent(this, new HideControlPanelEvent(), Qt::NormalEventPriority);
}

void UIDirector::disconnectInputSystemFacade(IReceiverSession& session)
{
    const auto entry = m_inputFacades.find(session.getId());
    if (entry == m_inputFacades.end()) {
        return;
    }
    // A copy: the facade may be replaced while it handles the disconnect.
    const std::shared_ptr<InputSystemFacade> facade = entry->second;
    if (facade) {
        facade->handleDisconnected();
    }
}

void UIDirector::customEvent(QEvent* event)
{
    const int type = event->type();
    if (type == ShowControlPanelEvent::_eventId) {
        if (m_mainWindow) {
            m_mainWindow->showNormal();
            m_mainWindow->raise();
            m_mainWindow->activateWindow();
        }
        Globals::isGuiEnabled = true;
    } else if (type == HideControlPanelEvent::_eventId) {
        Globals::isGuiEnabled = false;
        if (m_mainWindow) {
            m_mainWindow->lower();
            m_mainWindow->hide();
        }
    } else {
        handleSessionEvent(event);
    }
}

void UIDirector::dispatchFor(int id, const char* missing, EmbeddedDisconnectReason reason, int error)
{
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end() || session->second == nullptr) {
        LOG_DEBUG(missing);
        return;
    }
    CommandFactory(*session->second).createDisconnectCommand(reason)->dispatch();
    if (error >= 0) {
        Error::error(static_cast<Error::ErrorId>(error), m_controlPanel.data(), true);
    }
}

void UIDirector::handleSessionEvent(QEvent* event)
{
    const int type = event->type();
    if (type == DisconnectBySenderEvent::_eventId) {
        dispatchFor(static_cast<DisconnectBySenderEvent*>(event)->sessionId,
                    "UIDirector::handleDisconnectBySenderEvent - Session not found!",
                    EmbeddedDisconnectReason::ClosedBySender, -1);
    } else if (type == ReconnectEvent::_eventId) {
        LOG_DEBUG("UIDirector::handleReconnectEvent - at top");
        const auto* reconnect = static_cast<ReconnectEvent*>(event);
        const auto session = m_sessions.find(reconnect->sessionId);
        if (session == m_sessions.end() || session->second == nullptr) {
            LOG_DEBUG("UIDirector::handleReconnectEvent - Session not found!");
            return;
        }
        disconnectInputSystemFacade(*session->second);
        CommandFactory(*session->second).createReconnectCommand(reconnect->cookie().toStdString())->dispatch();
    } else if (type == DisconnectingEvent::_eventId) {
        const auto* disconnecting = static_cast<DisconnectingEvent*>(event);
        if (m_sessions.count(disconnecting->sessionId) != 0) {
            LOG_INFO("Disconnecting from " << disconnecting->hostname.toStdString());
            m_statusHandler->disconnecting(disconnecting->hostname.toUtf8().constData());
        }
    } else if (type == DisconnectedEvent::_eventId) {
        const auto* disconnected = static_cast<DisconnectedEvent*>(event);
        handleDisconnected(disconnected->sessionId, disconnected->hostname);
    } else if (type == ReconnectErrorEvent::_eventId) {
        dispatchFor(static_cast<ReconnectErrorEvent*>(event)->sessionId,
                    "UIDirector::handleReconnectionErrorEvent - Session not found",
                    EmbeddedDisconnectReason::ConnectionTimeout, 41);
    } else if (type == ConnectionErrorEvent::_eventId) {
        dispatchFor(static_cast<ConnectionErrorEvent*>(event)->sessionId,
                    "UIDirector::handleConnectionErrorEvent - Session not found!",
                    EmbeddedDisconnectReason::ConnectionTimeout, 0);
    } else if (type == CodecChangedEvent::_eventId) {
        m_handlers->apply({ExperienceModeHandler::NUMBER, HandlerStep::P});
        m_handlers->apply({ExperienceIsMutableHandler::NUMBER, HandlerStep::M});
        m_handlers->apply({ExperienceModeHandler::NUMBER, HandlerStep::M});
    } else if (type == ExperienceModeNotSupportedEvent::_eventId) {
        m_handlers->apply({ExperienceModeHandler::NUMBER, HandlerStep::M});
    }
}

void UIDirector::handleDisconnected(int id, const QString& host)
{
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end() || session->second == nullptr) {
        return;
    }
    LOG_INFO("Disconnected from " << host.toStdString());
    m_statusHandler->disconnected(host.toUtf8().constData());
    const auto window = m_displayViewWindows.find(id);
    if (window != m_displayViewWindows.end() && window->second != nullptr) {
        window->second->slotDisconnected();
        if (m_focusedWindow == window->second) {
            // The next focus change must not mute a session that is gone.
            m_focusedWindow = nullptr;
        }
    }
    const auto view = m_displayViews.find(id);
    if (view != m_displayViews.end() && view->second != nullptr) {
        view->second->disconnected();
    }
    m_audioSessions.erase(id);
    m_micSessions.erase(id);
    m_clipboardSessions.erase(id);
    const int active = countActiveSessions();
    if (m_controlPanel) {
        if (active != m_sessionCount) {
            m_controlPanel->setConnectEnabled(true);
        }
        if (active == 0) {
            // The last session has ended: the panel goes back to its idle look.
            m_controlPanel->setDisconnectEnabled(false);
            m_controlPanel->setNetworkTimeoutEnabled(mutableSetting("Network.Timeout.IsMutable"));
        }
    }
    if (active == 0) {
        m_handlers->reapply(HandlerOccasion::SessionDisconnected);
    }
    if (m_controlPanel) {
        m_controlPanel->setupConnectSignals(false, true);
    }
    m_handlers->apply({ExperienceIsMutableHandler::NUMBER, HandlerStep::M});
    m_handlers->apply({ExperienceModeHandler::NUMBER, HandlerStep::M});
    emit signalSessionDisconnected(id);
    disconnectInputSystemFacade(*session->second);
    if (isVessaUdpActive()) {
        m_transportStatistics->logAllStats();
    }
    setMicControlsEnabled(true);
}

} // namespace Receiver
