#pragma once

#include "receiver/connection/IAuthenticationSession.h"
#include "receiver/security/ReceiverSecurityContext.h"

#include <ISenderIntf.h>
#include <Ice/Identity.h>
#include <QMetaObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UserData;

namespace Receiver {

class DialStop;

// Authenticates one session against one sender: the Ice facade dials the sender's security
// service and makes the security context, the provider records the sender's id, connects the
// context's prompts and progress to the session (direct connections, so the session's handlers
// run on the authenticating thread), runs the context's admission and keeps what the later
// connect steps need.
//
// Used by one thread at a time (the connector or the reconnect thread); the session is not
// owned and must outlive the provider. Destruction breaks the connections to the session.
class AuthenticationProvider {
public:
    // A stop, when given, ends the dial and the set-up's calls from another thread.
    AuthenticationProvider(IAuthenticationSession& session, Ice::Identity identity,
                           std::shared_ptr<DialStop> stop = nullptr);
    ~AuthenticationProvider();
    AuthenticationProvider(const AuthenticationProvider&) = delete;
    AuthenticationProvider& operator=(const AuthenticationProvider&) = delete;

    // With the session's authenticator and no reconnect cookie. Never throws: any failure is
    // logged and reported as (1, 0).
    SecurityNS::AuthResult authenticate(const std::string& host, unsigned int port);
    // Lets every failure through. A failed dial or set-up changes nothing but the result.
    SecurityNS::AuthResult authenticate(const std::string& host, unsigned int port, const std::string& authenticatorId,
                                        const std::string& reconnectCookie);

    // The longest each call of a reconnect's admission waits for the sender, in ms (no limit
    // while 0, the default): the connection's error time. No person waits on the reconnect's
    // sign-in, which presents the sender's own cookie.
    void setReconnectCallTimeout(std::uint32_t timeoutMs) { m_reconnectCallTimeoutMs = timeoutMs; }

    void connectSignals();
    void disconnectSignals();

    SecurityNS::AuthResult getAuthenticationResult() const { return m_authResult; }
    std::shared_ptr<SecurityNS::ReceiverSecurityContext> securityContext() const { return m_securityContext; }
    std::string senderId() const { return m_senderId; }
    Sender::ISenderIntfPrx senderPrx() const { return m_senderPrx; }
    // Always empty: the provider carries no user data.
    std::shared_ptr<UserData> getUserData() const;

private:
    IAuthenticationSession* m_session;
    Ice::Identity m_identity;
    std::shared_ptr<DialStop> m_stop;
    std::uint32_t m_reconnectCallTimeoutMs = 0;
    SecurityNS::AuthResult m_authResult{SecurityNS::AuthNotAuthenticated, SecurityNS::Success};
    std::shared_ptr<SecurityNS::ReceiverSecurityContext> m_securityContext;
    std::string m_senderId;
    Sender::ISenderIntfPrx m_senderPrx;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace Receiver
