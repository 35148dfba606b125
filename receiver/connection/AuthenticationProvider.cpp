#include "receiver/connection/AuthenticationProvider.h"

#include "receiver/connection/IceFacade.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

using Context = SecurityNS::ReceiverSecurityContext;

AuthenticationProvider::AuthenticationProvider(IAuthenticationSession& session, Ice::Identity identity,
                                               std::shared_ptr<DialStop> stop)
    : m_session(&session), m_identity(std::move(identity)), m_stop(std::move(stop))
{
}

AuthenticationProvider::~AuthenticationProvider()
{
    disconnectSignals();
}

SecurityNS::AuthResult AuthenticationProvider::authenticate(const std::string& host, unsigned int port)
{
    try {
        return authenticate(host, port, m_session->authenticatorId(), std::string());
    } catch (const std::exception& e) {
        LOG_ERROR("Failed to authenticate: " << e.what());
    }
    m_authResult = {SecurityNS::AuthFailure, SecurityNS::Success};
    return m_authResult;
}

SecurityNS::AuthResult AuthenticationProvider::authenticate(const std::string& host, unsigned int port,
                                                            const std::string& authenticatorId,
                                                            const std::string& reconnectCookie)
{
    const SecurityNS::SecurityContextResult set =
        IceFacade::Instance()->initializeSecurityContext(host, port, authenticatorId, reconnectCookie, m_stop);
    m_authResult = {set.result, set.status};
    if (set.result != SecurityNS::AuthSuccess || set.status != SecurityNS::Success) {
        return m_authResult;
    }
    disconnectSignals();
    m_securityContext = set.context;
    // The connection just dialled stays open: admission runs over it next.
    m_senderId = IceFacade::Instance()->getIdOfSender(m_securityContext->m_senderSecurity);
    connectSignals();
    const SecurityNS::SecureConnectionResult admitted = m_securityContext->secureConnection(m_identity);
    m_authResult = {admitted.result, admitted.status};
    if (admitted.result == SecurityNS::AuthSuccess && admitted.status == SecurityNS::Success) {
        m_senderPrx = admitted.sender;
    }
    return m_authResult;
}

void AuthenticationProvider::connectSignals()
{
    Context* context = m_securityContext.get();
    if (context == nullptr) {
        return;
    }
    IAuthenticationSession* session = m_session;
    // No receiver object is given, so each connection is direct: the handler runs on the thread
    // that emits, and has answered when the emit returns.
    m_connections = {
        QObject::connect(context, QOverload<bool&>::of(&Context::signalGetUsernamePassword),
                         [session](bool& result) { session->slotGetUsernamePassword(result); }),
        QObject::connect(context, QOverload<bool&, std::string&, std::string&>::of(&Context::signalGetUsernamePassword),
                         [session](bool& result, std::string& user, std::string& password) {
                             session->slotGetUsernamePassword(result, user, password);
                         }),
        QObject::connect(context, &Context::signalGetNewPassword,
                         [session](std::string host, bool& result, std::string& user, std::string& oldPassword,
                                   std::string& newPassword) {
                             session->slotGetNewPassword(std::move(host), result, user, oldPassword, newPassword);
                         }),
        QObject::connect(context, &Context::signalPasswordChangeRequired,
                         [session] { session->slotPasswordChangeRequired(); }),
        QObject::connect(context, &Context::signalPasswordChangeFailure,
                         [session] { session->slotPasswordChangeFailure(); }),
        QObject::connect(context, &Context::signalOldPasswordInvalid, [session] { session->slotOldPasswordInvalid(); }),
        QObject::connect(context, &Context::signalNewPasswordTooShort,
                         [session] { session->slotNewPasswordTooShort(); }),
        QObject::connect(context, &Context::signalStatusAuthorizing, [session] { session->slotStatusAuthorizing(); }),
        QObject::connect(context, &Context::signalStatusAuthenticating,
                         [session] { session->slotStatusAuthenticating(); }),
        QObject::connect(context, &Context::signalStatusAuthorized, [session] { session->slotStatusAuthorized(); }),
        QObject::connect(context, &Context::signalStatusAuthenticated,
                         [session] { session->slotStatusAuthenticated(); }),
    };
}

void AuthenticationProvider::disconnectSignals()
{
    for (const QMetaObject::Connection& connection : m_connections) {
        QObject::disconnect(connection);
    }
    m_connections.clear();
}

std::shared_ptr<UserData> AuthenticationProvider::getUserData() const
{
    return nullptr;
}

} // namespace Receiver
