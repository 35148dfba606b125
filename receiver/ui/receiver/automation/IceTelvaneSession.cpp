#include "IceTelvaneSession.h"

#include <atomic>

#include "IceTelvaneVirtualDisplay.h"
#include "UiThreadWork.h"

#include "receiver/connection/ConnectExceptions.h"
#include "receiver/director/contract/IUiDirector.h"
#include "receiver/session/IReceiverSession.h"
#include "utilities/Exception.h"
#include "utilities/HandlerScope.h"
#include "utilities/Log/LogStream.h"

#include <map>
#include <new>
#include <sstream>

namespace OrvTelvane {

namespace {

constexpr int kDefaultPort = 42966;

class DisconnectReasons {
public:
    DisconnectReasons()
    {
        for (int i = 0; i <= 5; ++i) {
            reasons_[i] = static_cast<IIceDisconnectReason>(i);
        }
    }
    IIceDisconnectReason operator[](int reason) const
    {
        const auto entry = reasons_.find(reason);
        return entry == reasons_.end() ? DisconnectUnspecified : entry->second;
    }

private:
    static std::map<int, IIceDisconnectReason> reasons_;
};
std::map<int, IIceDisconnectReason> DisconnectReasons::reasons_;

class ToIIcePamMessageStyle {
public:
    ToIIcePamMessageStyle()
    {
        for (int i = 0; i <= 3; ++i) {
            style_[i] = static_cast<IIcePamMessageStyle>(i);
        }
    }
    IIcePamMessageStyle operator[](int style) const
    {
        const auto entry = style_.find(style);
        return entry == style_.end() ? PamPromptEchoOff : entry->second;
    }

private:
    static std::map<int, IIcePamMessageStyle> style_;
};
std::map<int, IIcePamMessageStyle> ToIIcePamMessageStyle::style_;

// Deletes the session on the UI thread, whose object it is, detaching it from the user interface
// first in the same step if that has not happened yet; a handler of the session still on the
// stack returns first. When the user interface has ended, a
// session still attached is left to the director, which deletes it with its own: no list ever
// keeps a session deleted behind its back.
void deleteOnUiThread(Receiver::IUiDirector* director, const std::shared_ptr<std::atomic<bool>>& detached,
                      Receiver::IReceiverSession* session)
{
    if (!runOnUiThread([director, detached, session] {
            if (!detached->exchange(true)) {
                director->deactivateSession(*session);
            }
            // This may run in a nested event loop of one of the session's own handlers, which
            // goes on with the session once the loop returns.
            if (Utilities::HandlerScope::isRunning(session)) {
                LOG_INFO("IceTelvaneSession: session " << session->getId()
                                                       << " is deleted once its handler on the stack has returned");
            }
            Utilities::HandlerScope::deleteWhenIdle(session);
        })) {
        LOG_WARN("IceTelvaneSession: the user interface has ended; the session is left to the director");
    }
}

} // namespace

std::atomic<int> IceTelvaneSession::s_live{0};

IceTelvaneSession::IceTelvaneSession(Ice::ObjectAdapterPtr adapter, Receiver::IUiDirector& director,
                                     AutomationGuardPtr guard)
    : m_adapter(std::move(adapter)), m_director(director), m_guard(std::move(guard))
{
    LOG_DEBUG("IceTelvaneSession::ctor: entry");
    Receiver::IReceiverSession* session = m_director.createSession();
    if (session == nullptr) {
        throw Utilities::Exception("IceTelvaneSession::IceTelvaneSession - the UI director made no session");
    }
    Receiver::IUiDirector* owner = &m_director;
    const std::shared_ptr<std::atomic<bool>> detached = m_detached;
    m_session.reset(session,
                    [owner, detached](Receiver::IReceiverSession* gone) { deleteOnUiThread(owner, detached, gone); });
    connectSlots();
    ++s_live;
    LOG_DEBUG("IceTelvaneSession::ctor: exit");
}

IceTelvaneSession::~IceTelvaneSession()
{
    LOG_DEBUG("IceTelvaneSession::dtor: entry");
    --s_live;
    disconnectSlots();
    try {
        Disconnect(Ice::emptyCurrent);
    } catch (...) {
        LOG_WARN("the session could not be disconnected");
    }
    // Detached now; deleted when its last holder (a virtual display made from it) lets it go.
    Receiver::IReceiverSession* session = m_session.get();
    Receiver::IUiDirector* director = &m_director;
    const std::shared_ptr<std::atomic<bool>> detached = m_detached;
    if (!runOnUiThread([director, detached, session] {
            if (!detached->exchange(true)) {
                director->deactivateSession(*session);
            }
        })) {
        LOG_WARN("the session could not be detached from the user interface");
    }
    LOG_DEBUG("IceTelvaneSession::dtor: exit");
}

void IceTelvaneSession::connectSlots()
{
    Receiver::IReceiverSession& s = *m_session;
    s.connectingSignal.connect(m_connecting);
    s.connectedSignal.connect(m_connected);
    s.unableToConnectSignal.connect(m_unableToConnect);
    s.disconnectedSignal.connect(m_disconnected);
    s.authenticatingSignal.connect(m_authenticating);
    s.authenticatedSignal.connect(m_authenticated);
    s.notAuthenticatedSignal.connect(m_notAuthenticated);
    s.authorizingSignal.connect(m_authorizing);
    s.authorizedSignal.connect(m_authorized);
    s.notAuthorizedSignal.connect(m_notAuthorized);
    s.vantorConsoleEnabledSignal.connect(m_vantorConsoleEnabled);
    s.connectionOkSignal.connect(m_connectionOk);
    s.connectionWarningSignal.connect(m_connectionWarning);
    s.connectionErrorSignal.connect(m_connectionError);
    s.usernamePasswordSignal.connect(m_usernamePassword);
    s.pamResponseSignal.connect(m_pamResponse);
    s.dnsLookupFailedSignal.connect(m_dnsLookupFailed);
    s.connectTimeoutSignal.connect(m_connectTimeout);
    s.swiftlaneSwitchTimeoutSignal.connect(m_swiftlaneSwitchTimeout);
    s.connectionTypeMismatchSignal.connect(m_connectionTypeMismatch);
}

void IceTelvaneSession::disconnectSlots()
{
    m_connecting.disconnectAll();
    m_connected.disconnectAll();
    m_unableToConnect.disconnectAll();
    m_disconnected.disconnectAll();
    m_authenticating.disconnectAll();
    m_authenticated.disconnectAll();
    m_notAuthenticated.disconnectAll();
    m_authorizing.disconnectAll();
    m_authorized.disconnectAll();
    m_notAuthorized.disconnectAll();
    m_vantorConsoleEnabled.disconnectAll();
    m_connectionOk.disconnectAll();
    m_connectionWarning.disconnectAll();
    m_connectionError.disconnectAll();
    m_usernamePassword.disconnectAll();
    m_pamResponse.disconnectAll();
    m_dnsLookupFailed.disconnectAll();
    m_connectTimeout.disconnectAll();
    m_swiftlaneSwitchTimeout.disconnectAll();
    m_connectionTypeMismatch.disconnectAll();
}

std::string IceTelvaneSession::composeAddress(const std::string& host, int port)
{
    if (host.empty() || port < 1 || port > 65535) {
        return {};
    }
    for (const char c : host) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            return {};
        }
    }
    return port == kDefaultPort ? host : host + ":" + std::to_string(port);
}

IIceDisconnectReason IceTelvaneSession::toDisconnectReason(EmbeddedDisconnectReason reason)
{
    static const DisconnectReasons disconnectReasons;
    return disconnectReasons[static_cast<int>(reason)];
}

IIcePamMessageStyle IceTelvaneSession::toPamMessageStyle(int style)
{
    static const ToIIcePamMessageStyle toIIcePamMessageStyle;
    return toIIcePamMessageStyle[style];
}

void IceTelvaneSession::Destroy(const Ice::Current& current)
{
    try {
        current.adapter->remove(current.id);
        LOG_DEBUG("IceTelvaneSession::Destroy");
    } catch (const Ice::Exception& exception) {
        LOG_DEBUG("IceTelvaneSession::Destroy: " << AutomationGuard::describe(exception));
        throw IIceFailedException();
    } catch (...) {
        LOG_DEBUG("IceTelvaneSession::Destroy: Unspecified exception!");
        throw IIceFailedException();
    }
}

void IceTelvaneSession::Connect(const std::string& host, int port, const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneSession::Connect");
    const std::string address = composeAddress(host, port);
    if (address.empty()) {
        LOG_ERROR("IceTelvaneSession::Connect: not a host and port to connect to (port " << port << ")");
        throw IIceInvalidArgumentException();
    }
    enum class Outcome { Failed, Handed, Connecting };
    Outcome outcome = Outcome::Failed;
    try {
        Receiver::IReceiverSession* session = m_session.get();
        Receiver::IUiDirector* director = &m_director;
        const bool ran = runOnUiThread([&outcome, session, director, &address] {
            // A session still connecting would only be refused later on the connector's thread,
            // where nobody tells the controller.
            if (session->isConnecting()) {
                outcome = Outcome::Connecting;
                return;
            }
            try {
                director->connectToSender(*session, address);
                outcome = Outcome::Handed;
            } catch (const Utilities::ConnectionFailureException&) {
                outcome = Outcome::Connecting;
            }
        });
        if (!ran) {
            LOG_ERROR("IceTelvaneSession::Connect: the user interface has ended");
        }
    } catch (const std::bad_alloc&) {
        throw IIceOutOfMemoryException();
    }
    switch (outcome) {
    case Outcome::Handed:
        return;
    case Outcome::Connecting:
        LOG_WARN("IceTelvaneSession::Connect: the session is already connecting");
        throw IIcePendingException();
    case Outcome::Failed:
        break;
    }
    LOG_ERROR("IceTelvaneSession::Connect: the connect could not be handed to the sender connector");
    throw IIceFailedException();
}

void IceTelvaneSession::Disconnect(const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneSession::Disconnect");
    try {
        Receiver::IReceiverSession* session = m_session.get();
        runOnUiThread([session] { session->disconnect(EmbeddedDisconnectReason::ClosedByController); });
    } catch (const std::bad_alloc&) {
        throw IIceOutOfMemoryException();
    }
}

void IceTelvaneSession::AddEventHandler(const IIceSessionEventsPrx& handler, const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneSession::AddEventHandler");
    if (!handler) {
        throw IIceInvalidArgumentException();
    }
    std::lock_guard<std::mutex> lock(m_handlerLock);
    m_handler = m_guard->bounded(handler);
    m_session->setEventHandlerInstalled();
}

void IceTelvaneSession::RemoveEventHandler(const Ice::Current&)
{
    LOG_DEBUG("IceTelvaneSession::RemoveEventHandler");
    std::lock_guard<std::mutex> lock(m_handlerLock);
    if (!m_handler) {
        throw IIceFailedException();
    }
    m_session->setEventHandlerRevoked();
    m_handler = nullptr;
}

void IceTelvaneSession::IsEventHandlerInstalled(bool& installed, const Ice::Current&)
{
    std::lock_guard<std::mutex> lock(m_handlerLock);
    installed = static_cast<bool>(m_handler);
}

void IceTelvaneSession::ShowAuthenticationDialogs(const Ice::Current&)
{
    m_session->setShowAuthenticationDialogs();
}

void IceTelvaneSession::HideAuthenticationDialogs(const Ice::Current&)
{
    m_session->setHideAuthenticationDialogs();
}

void IceTelvaneSession::IsConnected(bool& connected, const Ice::Current&)
{
    connected = m_session->isConnected();
}

void IceTelvaneSession::CreateVirtualDisplay(IIceVirtualDisplayPrx& display, const Ice::Current&)
{
    try {
        display =
            IIceVirtualDisplayPrx::uncheckedCast(m_guard->publish(m_adapter, new IceTelvaneVirtualDisplay(m_session)));
    } catch (const std::bad_alloc&) {
        LOG_ERROR("IceTelvaneSession::CreateVirtualDisplay: Out of memory");
        throw IIceOutOfMemoryException();
    } catch (...) {
        LOG_ERROR("IceTelvaneSession::CreateVirtualDisplay: Unhandled exception");
        throw IIceFailedException();
    }
}

void IceTelvaneSession::relay(const char* handlerName, const char* debugText,
                              const std::function<void(const IIceSessionEventsPrx&)>& call)
{
    if (debugText != nullptr) {
        LOG_DEBUG(debugText);
    }
    IIceSessionEventsPrx handler;
    {
        std::lock_guard<std::mutex> lock(m_handlerLock);
        handler = m_handler;
    }
    if (!handler) {
        return;
    }
    try {
        call(handler);
    } catch (const Ice::Exception&) {
        // A controller that has gone, refuses or does not answer in time changes nothing for the
        // session; the next event is offered to it again.
    } catch (...) {
        LOG_ERROR("IceTelvaneSession::" << handlerName << "() Unexpected exception");
    }
}

void IceTelvaneSession::onConnecting()
{
    relay("onConnecting", "IceTelvaneSession::onConnecting", [](const IIceSessionEventsPrx& h) { h->OnConnecting(); });
}

void IceTelvaneSession::onConnected()
{
    relay("onConnected", "IceTelvaneSession::onConnected", [](const IIceSessionEventsPrx& h) { h->OnConnected(); });
}

void IceTelvaneSession::onUnableToConnect()
{
    relay("onUnableToConnect", "IceTelvaneSession::onConnectFailed",
          [](const IIceSessionEventsPrx& h) { h->OnConnectFailed(ConnectFailedUnableToConnect); });
}

void IceTelvaneSession::onDisconnected(EmbeddedDisconnectReason reason)
{
    const IIceDisconnectReason translated = toDisconnectReason(reason);
    relay("onDisconnected", "IceTelvaneSession::onDisconnect",
          [translated](const IIceSessionEventsPrx& h) { h->OnDisconnect(translated); });
}

void IceTelvaneSession::onAuthenticating()
{
    relay("onAuthenticating", "IceTelvaneSession::onAuthenticating",
          [](const IIceSessionEventsPrx& h) { h->OnAuthenticating(); });
}

void IceTelvaneSession::onAuthenticated()
{
    relay("onAuthenticated", "IceTelvaneSession::onAuthenticated",
          [](const IIceSessionEventsPrx& h) { h->OnAuthenticated(); });
}

void IceTelvaneSession::onNotAuthenticatedException()
{
    relay("onNotAuthenticatedException", "IceTelvaneSession::onConnectFailed (auth failed)",
          [](const IIceSessionEventsPrx& h) { h->OnConnectFailed(ConnectFailedNotAuthenticated); });
}

void IceTelvaneSession::onAuthorizing()
{
    relay("onAuthorizing", "IceTelvaneSession::onAuthorizing",
          [](const IIceSessionEventsPrx& h) { h->OnAuthorizing(); });
}

void IceTelvaneSession::onAuthorized()
{
    relay("onAuthorized", "IceTelvaneSession::onAuthorized", [](const IIceSessionEventsPrx& h) { h->OnAuthorized(); });
}

void IceTelvaneSession::onNotAuthorizedException()
{
    relay("onNotAuthorizedException", "IceTelvaneSession::onConnectFailed(authorization failed)",
          [](const IIceSessionEventsPrx& h) { h->OnConnectFailed(ConnectFailedNotAuthorized); });
}

void IceTelvaneSession::onVantorConsoleEnabledException()
{
    relay("onVantorConsoleEnabledException", "IceTelvaneSession::onConnectFailed(Vantor console enabled)",
          [](const IIceSessionEventsPrx& h) { h->OnConnectFailed(ConnectFailedRemoteConsoleEnabled); });
}

void IceTelvaneSession::onConnectionOk()
{
    relay("onConnectionOk", nullptr, [](const IIceSessionEventsPrx& h) { h->OnConnectionOk(); });
}

void IceTelvaneSession::onConnectionWarning()
{
    relay("onConnectionWarning", nullptr, [](const IIceSessionEventsPrx& h) { h->OnConnectionWarning(); });
}

void IceTelvaneSession::onConnectionError()
{
    relay("onConnectionError", "IceTelvaneSession::onConnectionError",
          [](const IIceSessionEventsPrx& h) { h->OnDisconnect(DisconnectBySender); });
}

void IceTelvaneSession::onGetUsernamePassword(bool* accepted, std::string* username, std::string* password)
{
    if (accepted == nullptr || username == nullptr || password == nullptr) {
        return;
    }
    relay("onGetUsernamePassword", nullptr, [accepted, username, password](const IIceSessionEventsPrx& h) {
        // Written only when the whole answer came, so a failed call leaves the question declined.
        bool answerAccepted = false;
        std::string answerUser;
        std::string answerPassword;
        h->OnPromptUsernamePassword(answerAccepted, answerUser, answerPassword);
        *accepted = answerAccepted;
        *username = std::move(answerUser);
        *password = std::move(answerPassword);
    });
}

void IceTelvaneSession::onGetPamResponse(const LegacyProtocol::PamMessage& message, std::string* response)
{
    if (response == nullptr) {
        return;
    }
    const IIcePamMessageStyle style = toPamMessageStyle(message.style);
    relay("onGetPamResponse", nullptr, [style, &message, response](const IIceSessionEventsPrx& h) {
        std::string answer;
        h->OnPromptPamResponse(style, message.text, answer);
        *response = std::move(answer);
    });
}

void IceTelvaneSession::onDnsLookupFailed()
{
    relay("onDnsLookupFailed", "IceTelvaneSession::onConnectFailed(DNS lookup)",
          [](const IIceSessionEventsPrx& h) { h->OnConnectFailed(ConnectFailedDnsLookupFailed); });
}

void IceTelvaneSession::onConnectTimeout()
{
    relay("onConnectTimeout", nullptr,
          [](const IIceSessionEventsPrx& h) { h->OnConnectFailed(ConnectFailedConnectTimeout); });
}

void IceTelvaneSession::onSwiftlaneSwitchTimeout()
{
    relay("onSwiftlaneSwitchTimeout", nullptr,
          [](const IIceSessionEventsPrx& h) { h->OnConnectFailed(ConnectFailedSwiftlaneSwitchTimeout); });
}

void IceTelvaneSession::onConnectionTypeMismatch()
{
    relay("onConnectionTypeMismatch", nullptr,
          [](const IIceSessionEventsPrx& h) { h->OnConnectFailed(ConnectFailedNotAuthorized); });
}

} // namespace OrvTelvane
