// The UI director's session lookups, counts and host texts.
#include "UIDirector.h"

#include "receiver/connection/ConnectExceptions.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/shell/Directory.h"
#include "receiver/shell/DirectoryException.h"
#include "receiver/shell/DirectoryFactory.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"
#include "utilities/Exception.h"
#include "utilities/HandlerScope.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>

#include <functional>
#include <string>

namespace Receiver {

namespace {

// Embedded (automation) and directory mode run every session; normal mode only the first.
bool everySessionCounts()
{
    return Globals::isEmbeddedReceiver || Globals::directoryModeReceiver;
}

// Outside the every-session modes the answer is 0 or 1 and depends on the lowest id alone, as the
// map is ordered by id. With sessions 0 and 1 both connected, normal mode gives 1 and directory
// mode 2. If only session 1 is connected, normal mode gives 0.
int countSessions(const std::map<int, IReceiverSession*>& sessions,
                  const std::function<bool(IReceiverSession&)>& counted)
{
    if (!everySessionCounts()) {
        const auto first = sessions.begin();
        return first != sessions.end() && first->second != nullptr && counted(*first->second) ? 1 : 0;
    }
    int count = 0;
    for (const auto& entry : sessions) {
        if (entry.second != nullptr && counted(*entry.second)) {
            ++count;
        }
    }
    return count;
}

} // namespace

// Asks the directory for the user's hosts and rebuilds all sessions when the list differs from the
// present one. Returns true only after a rebuild. A failed lookup leaves the host list empty,
// which ends in false with the present sessions untouched.
bool UIDirector::refreshDirectoryModeHostNames()
{
    TELVANE_ASSERT_UI_THREAD();
    std::vector<std::string> hosts;
    unsigned error = 0;
    std::string reason;
    try {
        hosts = DirectoryFactory::Instance().createDirectory()->getHostNames();
    } catch (const Utilities::UnhandledIceException& failure) {
        // Only logged: error stays 0, so no box is shown for this failure.
        LOG_ERROR("UIDirector::refreshDirectoryModeHostNames - " << failure.what());
    } catch (const DirectoryException::FindDirectoryException& failure) {
        error = 3;
        reason = failure.what();
    } catch (const DirectoryException::LookupUserNameException& failure) {
        error = 4;
        reason = failure.what();
    } catch (const DirectoryException::LookupMySystemsException& failure) {
        error = 12;
        reason = failure.what();
    } catch (const DirectoryException::LookupMySystemsNoneException& failure) {
        error = 13;
        reason = failure.what();
    }
    if (error != 0) {
        // A directory failure the user is told of: the reason is logged, then its box is posted.
        LOG_ERROR("UIDirector::refreshDirectoryModeHostNames - " << reason << " (error " << error << ")");
        Error::error(error, nullptr, true);
        // Runs pending events, so other handlers can run here. The current hosts are read only
        // afterwards.
        QCoreApplication::processEvents();
    }
    std::vector<std::string> current;
    for (const auto& entry : m_sessions) {
        current.push_back(getSenderHostName(entry.first).toStdString());
    }
    // The comparison includes order: current is built in id order, so the same hosts listed the
    // other way round still cause a rebuild.
    if (hosts.empty() || hosts == current) {
        return false;
    }
    LOG_INFO("UIDirector::refreshDirectoryModeHostNames - " << hosts.size() << " senders for this user");
    // Each session goes with everything it was given (window, view, input system, trackers, host
    // text), so nothing of an old session is left for a later call to find.
    std::vector<IReceiverSession*> old;
    // The loop below walks this copy, so it does not depend on what deactivateSession does to
    // m_sessions.
    for (const auto& entry : m_sessions) {
        old.push_back(entry.second);
    }
    for (IReceiverSession* session : old) {
        if (session == nullptr) {
            continue;
        }
        // The id is read while the session is certainly alive, because the host text is erased
        // under it after the tear-down.
        const int id = session->getId();
        deactivateSession(*session);
        m_hostnames.erase(id);
        Utilities::HandlerScope::deleteWhenIdle(session);
    }
    m_sessions.clear();
    // setHostnames fills in texts only for sessions already in the map, so the new sessions have
    // to be made first.
    initSessions(static_cast<int>(hosts.size()));
    setHostnames(hosts);
    return true;
}

// Puts the session in the map under its own id. A different session already there is handed to
// deleteWhenIdle, so the map's entry must not be owned elsewhere. Adopting the same session twice
// changes nothing, and null is ignored.
void UIDirector::adoptSession(IReceiverSession* session)
{
    if (session == nullptr) {
        return;
    }
    const int id = session->getId();
    auto& slot = m_sessions[id];
    if (slot != nullptr && slot != session) {
        LOG_WARN("UIDirector::adoptSession - session " << id << " replaces an older session of that id");
        Utilities::HandlerScope::deleteWhenIdle(slot);
    }
    slot = session;
}

int UIDirector::countActiveSessions()
{
    return countSessions(m_sessions, [](IReceiverSession& session) { return session.isConnected(); });
}

int UIDirector::countConnectingSessions()
{
    return countSessions(m_sessions, [](IReceiverSession& session) { return session.isConnecting(); });
}

// Looks at every session whatever the mode, so it can be true while countActiveSessions returns 0:
// in normal mode that count sees only the first session.
bool UIDirector::isConnected()
{
    for (const auto& entry : m_sessions) {
        if (entry.second != nullptr && entry.second->isConnected()) {
            return true;
        }
    }
    return false;
}

// Follows view to window to session id to session. A break anywhere in the chain means not
// connected, so a view whose window is already gone is harmless to ask about.
bool UIDirector::isConnected(DisplayView* view)
{
    const auto window = m_viewWindows.find(view);
    if (view == nullptr || window == m_viewWindows.end()) {
        return false;
    }
    const auto id = m_windowSessions.find(window->second);
    if (id == m_windowSessions.end()) {
        return false;
    }
    const auto session = m_sessions.find(id->second);
    return session != m_sessions.end() && session->second != nullptr && session->second->isConnected();
}

// Throws for an unknown id and for a null entry alike, so the result is never null. Callers unsure
// of the id must be ready for the exception.
IReceiverSession* UIDirector::getSession(int id) const
{
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end() || session->second == nullptr) {
        throw Utilities::Exception("UIDirector::getSession - Session not found.");
    }
    return session->second;
}

IDisplayViewWindow* UIDirector::getDisplayViewWindow(int id) const
{
    const auto window = m_displayViewWindows.find(id);
    if (window == m_displayViewWindows.end() || window->second == nullptr) {
        throw Utilities::Exception("UIDirector::getDisplayViewWindow - Display view window not found.");
    }
    return window->second;
}

std::vector<IReceiverSession*> UIDirector::getSessions() const
{
    std::vector<IReceiverSession*> sessions;
    for (const auto& entry : m_sessions) {
        if (entry.second != nullptr) {
            sessions.push_back(entry.second);
        }
    }
    return sessions;
}

// Pairs hosts with sessions by position in id order, not by id: sessions 4 and 7 with hosts "a"
// and "b" give 4 "a" and 7 "b". The shorter side ends the pairing, so surplus hosts are dropped
// and surplus sessions keep the text they had.
void UIDirector::setHostnames(const std::vector<std::string>& hosts)
{
    auto host = hosts.begin();
    for (auto entry = m_sessions.begin(); entry != m_sessions.end() && host != hosts.end(); ++entry, ++host) {
        m_hostnames[entry->first] = QString::fromStdString(*host);
    }
    if (m_controlPanel) {
        m_controlPanel->populateRemoteUSBHosts();
    }
}

// The index is a session id, the key of m_hostnames, and not a position; sessionIdAt turns a
// position into an id. An unknown id gives an empty string and adds no entry.
QString UIDirector::getSenderHostName(int index)
{
    const auto entry = m_hostnames.find(index);
    return entry != m_hostnames.end() ? entry->second : QString();
}

int UIDirector::sessionIdAt(int position) const
{
    int place = 0;
    for (const auto& entry : m_sessions) {
        // The position counts from 0 and passes over null entries, because place advances only
        // after the null test. With ids 2 (null), 5 and 9, position 1 gives 9. A negative position
        // or one past the end gives -1.
        if (entry.second != nullptr && place++ == position) {
            return entry.first;
        }
    }
    return -1;
}

// An id without a session gives the fixed text, while a session with no host text yet gives an
// empty string.
QString UIDirector::sessionHostname(int id)
{
    if (m_sessions.find(id) == m_sessions.end()) {
        return QStringLiteral("Invalid session");
    }
    return getSenderHostName(id);
}

bool UIDirector::isSameHost(const QString& stored, const QString& host)
{
    // Two empty texts do not match, so a session whose host is unknown is never taken for the one
    // sought.
    if (stored.isEmpty() || host.isEmpty()) {
        return false;
    }
    // The stored text may carry a port; only its host part is compared, whole.
    const Utilities::SocketAddress address(stored.toStdString(), 0, true);
    // The comparison is exact and case-sensitive, so "desk" does not match "desktop" or "Desk".
    return QString::fromStdString(address.hostname()) == host;
}

// A stored host text is not enough, since it can be there before a connect: the session must be
// connected as well.
bool UIDirector::isConnectedTo(int id, const QString& host) const
{
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end() || session->second == nullptr || !session->second->isConnected()) {
        return false;
    }
    const auto stored = m_hostnames.find(id);
    return stored != m_hostnames.end() && isSameHost(stored->second, host);
}

QString UIDirector::directoryFile()
{
    Directory* directory = DirectoryFactory::Instance().createDirectory();
    return directory != nullptr ? directory->getDirectory() : QString();
}

void UIDirector::chooseDirectoryFile()
{
    TELVANE_ASSERT_UI_THREAD();
    if (Directory* directory = DirectoryFactory::Instance().createDirectory()) {
        directory->setDirectory(QStringList());
    }
}

} // namespace Receiver
