// The UI director's connect and disconnect requests, over the sender connector.
#include "UIDirector.h"

#include "SenderConnector.h"
#include "ZqStatusHandler.h"
#include "receiver/commands/CommandFactory.h"
#include "receiver/commands/ICommand.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/ThreadChecker.h"

namespace Receiver {

void UIDirector::connectToSender(const std::string& host)
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_sessions.empty()) {
        LOG_ERROR("UIDirector::connectToSender - no sessions exist, cannot connect");
        // The panel disabled Connect for this request: without a session nothing would ever
        // answer it, so it is answered here as a failed connect.
        if (m_controlPanel) {
            m_controlPanel->connectFailed();
        }
        m_statusHandler->connectionFailed();
        return;
    }
    UserProperties::printProperties();
    m_senderConnector->connectAll({{m_sessions.begin()->second, host}});
}

void UIDirector::connectToSender(IReceiverSession& session, const std::string& host)
{
    TELVANE_ASSERT_UI_THREAD();
    UserProperties::printProperties();
    m_senderConnector->connectAll({{&session, host}});
}

void UIDirector::connectAll()
{
    TELVANE_ASSERT_UI_THREAD();
    if (!Globals::isEmbeddedReceiver && !Globals::directoryModeReceiver) {
        return;
    }
    UserProperties::printProperties();
    LOG_DEBUG("UIDirector::connectAll - " << m_sessions.size() << " sessions");
    SenderConnector::ConnectList list;
    for (const auto& entry : m_sessions) {
        if (entry.second != nullptr) {
            list.emplace_back(entry.second, getSenderHostName(entry.first).toStdString());
        }
    }
    m_senderConnector->connectAll(std::move(list));
}

void UIDirector::connectAllFromControlPanel()
{
    TELVANE_ASSERT_UI_THREAD();
    if (ZqMainUI* panel = controlPanel()) {
        panel->slotConnectAll();
        return;
    }
    connectAll();
}

void UIDirector::slotConnectToSender(IReceiverSession* session, bool& ok)
{
    ok = true;
    try {
        connectToSender(*session);
    } catch (const Utilities::Exception& exception) {
        ok = false;
        const auto address = session->getSocketAddress();
        LOG_WARN("cannot connect to sender " << (address ? address->displayAddress() : std::string())
                                             << ", ex: " << exception.what());
    }
}

void UIDirector::connectToSender(IReceiverSession& session)
{
    TELVANE_ASSERT_UI_THREAD();
    const int id = session.getId();
    const auto address = session.getSocketAddress();
    const std::string display = address ? address->displayAddress() : std::string();
    LOG_DEBUG("UIDirector::connectToSender - "
              << " host: " << display << " sessionID: " << id);
    if (session.isConnecting()) {
        throw Utilities::Exception("Connection failed.");
    }
    const QString host = QString::fromStdString(address ? address->hostname() : std::string());
    // A session already connected to this very host stays as it is; a connection to another host
    // (also one whose name merely begins with this one) is closed first.
    const bool sameHost = isSameHost(getSenderHostName(id), host);
    if (sameHost && session.isConnected()) {
        return;
    }
    if (session.isConnected()) {
        dispatchDisconnect(session);
    }
    if (!sameHost) {
        m_hostnames[id] = host;
    }
    if (m_controlPanel) {
        m_controlPanel->beginConnect(display);
    }
    m_statusHandler->connecting(display.c_str());
    showWindowCaption(id);
    LOG_DEBUG("UIDirector::connectToSender - creating ConnectCommand");
    const auto command = CommandFactory(session).createConnectCommand();
    LOG_DEBUG("UIDirector::connectToSender - dispatching connectCommand");
    command->dispatch();
}

void UIDirector::showWindowCaption(int id)
{
    const auto window = m_displayViewWindows.find(id);
    if (window == m_displayViewWindows.end() || window->second == nullptr) {
        return;
    }
    const Utilities::QProperty* caption = UserProperties::getPropertyObjectConst(
        m_userProperties->buildPerSessionPropertyName("Session.#.RemoteDisplayWindow.Caption", id));
    window->second->setWindowTitle(
        QString::fromStdString(caption != nullptr ? caption->slotGetValue() : std::string()));
}

void UIDirector::dispatchDisconnect(IReceiverSession& session)
{
    CommandFactory(session).createDisconnectCommand(EmbeddedDisconnectReason::ClosedByReceiver)->dispatch();
}

void UIDirector::disconnectAll()
{
    TELVANE_ASSERT_UI_THREAD();
    LOG_DEBUG("UIDirector::disconnectAll - " << countActiveSessions() << " sessions connected");
    for (const auto& entry : m_sessions) {
        if (entry.second != nullptr) {
            dispatchDisconnect(*entry.second);
        }
    }
}

void UIDirector::disconnect(IDisplayViewWindow* window)
{
    TELVANE_ASSERT_UI_THREAD();
    if (window == nullptr) {
        return;
    }
    const auto id = m_windowSessions.find(window);
    if (id == m_windowSessions.end()) {
        return;
    }
    LOG_DEBUG("UIDirector::disconnect - session " << id->second);
    const auto session = m_sessions.find(id->second);
    if (session != m_sessions.end() && session->second != nullptr) {
        dispatchDisconnect(*session->second);
    }
}

} // namespace Receiver
