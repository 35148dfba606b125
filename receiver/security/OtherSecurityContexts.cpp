#include "OtherSecurityContexts.h"

#include "utilities/Log/LogStream.h"
#include "utilities/Random/CxxRandom.h"

#include <Ice/LocalException.h>

namespace SecurityNS {

PamReceiverSecurityContext::PamReceiverSecurityContext(const std::string& host, const ISenderSecurityIntfPrx& sender)
    : ReceiverSecurityContext(host, sender)
{
}

void PamReceiverSecurityContext::authenticateSecond()
{
    bool result = false;
    emit signalGetUsernamePassword(result);
    if (!result) {
        throw AuthenticationCancelledException();
    }
    const SecurityStatus status = dialogueProxy()->authenticatePam(contextId(), m_receiverIdentity);
    if (status == Success) {
        markAuthenticated();
        return;
    }
    if (status == LogonDenied) {
        throwDenied("PamReceiverSecurityContext::authenticateSecond");
    }
    throw BadSenderSecurityContextException(status);
}

AnonymousReceiverSecurityContext::AnonymousReceiverSecurityContext(const std::string& host,
                                                                   const ISenderSecurityIntfPrx& sender)
    : ReceiverSecurityContext(host, sender)
{
}

void AnonymousReceiverSecurityContext::authenticateFirst()
{
    throw NotAuthenticatedException(Success);
}

void AnonymousReceiverSecurityContext::authenticateSecond()
{
    const SecurityStatus status = m_senderSecurity->authenticateAnonymous(contextId());
    if (status == Success) {
        markAuthenticated();
        return;
    }
    if (status == LogonDenied) {
        LOG_DEBUG("AnonymousReceiverSecurityContext::authenticateSecond - anonymous logon denied.");
        throw NotAuthenticatedException(LogonDenied);
    }
    throw BadSenderSecurityContextException(status);
}

ReconnectReceiverSecurityContext::ReconnectReceiverSecurityContext(const std::string& host,
                                                                   const ISenderSecurityIntfPrx& sender,
                                                                   const std::string& reconnectInfo)
    : ReceiverSecurityContext(host, sender), m_reconnectInfo(reconnectInfo)
{
}

ReconnectReceiverSecurityContext::~ReconnectReceiverSecurityContext()
{
    Cxx::wipe(m_reconnectInfo);
}

void ReconnectReceiverSecurityContext::authenticateFirst()
{
    throw NotAuthenticatedException(Success);
}

void ReconnectReceiverSecurityContext::authenticateSecond()
{
    SecurityStatus status = Success;
    try {
        status = m_senderSecurity->AuthenticateUsingReconnectInfo(contextId(), m_reconnectInfo);
    } catch (const Ice::Exception& e) {
        LOG_ERROR("ReconnectReceiverSecurityContext::authenticateSecond: Ice Exception. " << e.what());
        if (dynamic_cast<const Ice::TimeoutException*>(&e) != nullptr) {
            // A sender that let the sign-in go unanswered for its time-out would hold the
            // context's close for as long again.
            m_closeContextEnabled = false;
        }
        throw NotAuthenticatedException(LogonDenied);
    }
    if (status == Success) {
        markAuthenticated();
        return;
    }
    if (status == LogonDenied) {
        LOG_DEBUG("ReconnectReceiverSecurityContext::authenticateSecond: LogonDenied.");
        throw NotAuthenticatedException(LogonDenied);
    }
    LOG_DEBUG("ReconnectReceiverSecurityContext::authenticateSecond: authentication failed - securityStatus = "
              << static_cast<int>(status));
    throw BadSenderSecurityContextException(status);
}

} // namespace SecurityNS
