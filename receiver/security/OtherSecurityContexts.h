#pragma once

#include "ReceiverSecurityContext.h"

namespace SecurityNS {

// The sender runs a PAM conversation through the receiver's callback object while it processes
// authenticatePam; the one-argument credential signal only asks whether to go on. Those questions
// reach the callback object on Ice threads while this context waits, never on this thread.
class PamReceiverSecurityContext : public ReceiverSecurityContext {
    Q_OBJECT

public:
    PamReceiverSecurityContext(const std::string& host, const ISenderSecurityIntfPrx& sender);

    void authenticateSecond() override;
    bool useGlobalUsernamePassword() override { return false; }
};

// Anonymous logon; never prompts.
class AnonymousReceiverSecurityContext : public ReceiverSecurityContext {
    Q_OBJECT

public:
    AnonymousReceiverSecurityContext(const std::string& host, const ISenderSecurityIntfPrx& sender);

    void authenticateFirst() override;
    void authenticateSecond() override;
};

// Logon with the reconnect info a sender handed out on an earlier connection; never prompts. The
// info is a secret and is never logged.
class ReconnectReceiverSecurityContext : public ReceiverSecurityContext {
    Q_OBJECT

public:
    ReconnectReceiverSecurityContext(const std::string& host, const ISenderSecurityIntfPrx& sender,
                                     const std::string& reconnectInfo);
    ~ReconnectReceiverSecurityContext() override;

    void authenticateFirst() override;
    void authenticateSecond() override;

private:
    std::string m_reconnectInfo;
};

} // namespace SecurityNS
