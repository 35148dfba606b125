#pragma once

#include "SecurityContextRecord.h"
#include "SecurityExceptions.h"
#include "SecurityTypes.h"

#include <Ice/Identity.h>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace SecurityNS {

// The receiver's side of admission by one sender for one attempt to connect: opens a context on
// the sender's security service, authenticates with user, domain and password (global, stored
// or prompted credentials, with the password-change dialogue), authorises and hands back the
// sender's main interface. Subclasses replace only how they authenticate.
//
// Threads: driven by one thread at a time (the thread that authenticates the connection). The
// signals are emitted on that thread; prompt handlers answer through the reference arguments and
// must have answered when the emit returns (direct connection). The process-wide credentials are
// guarded by one lock; m_closeContextEnabled may be cleared from other threads.
//
// Failures inside the road are exceptions (SecurityExceptions.h) turned into result pairs by
// secureConnection; only transport failures of the version, sync and open steps leave it.
class ReceiverSecurityContext : public QObject {
    Q_OBJECT

public:
    ReceiverSecurityContext(const std::string& host, const ISenderSecurityIntfPrx& sender);
    ~ReceiverSecurityContext() override;

    ReceiverSecurityContext(const ReceiverSecurityContext&) = delete;
    ReceiverSecurityContext& operator=(const ReceiverSecurityContext&) = delete;

    SecureConnectionResult secureConnection(const Ice::Identity& receiverIdentity);

    virtual void clearStoredCredentials();
    virtual void enableStoredCredentials();
    virtual void transmitReceiverVersion();
    virtual void transmitReceiverSyncString();
    virtual void openContext();
    virtual void closeContext();
    virtual void registerReceiver();
    virtual void authenticateFirst();
    virtual void authenticateSecond();
    virtual void enableVessaUdpTransport();
    virtual Sender::ISenderIntfPrx authorize();
    virtual bool useGlobalUsernamePassword();
    virtual void authenticateGlobalUsernamePassword();

    std::string extractDomainName(const std::string& text) const;
    std::string extractUserName(const std::string& text) const;
    std::string constructDomainUserString(const std::string& domain, const std::string& user) const;
    // True when enabled for this context and credentials were stored for this context's host.
    bool useStoredCredentials() const;

    static void setGlobalUsernamePassword(std::string domain, std::string user, std::string password);
    // Wipes the global password before it is dropped.
    static void disableGlobalUsernamePassword();
    static bool isGlobalUsernamePasswordEnabled();

    const std::string& hostName() const { return m_hostName; }
    const SecurityContextRecord* contextRecord() const { return m_contextRecord.get(); }

    ISenderSecurityIntfPrx m_senderSecurity;
    std::atomic<bool> m_closeContextEnabled{true};
    // How long closing the context waits for the sender's answer, in ms (no limit while not
    // positive): a sender that stopped answering must not hold up the tear-down that releases
    // the context. Set from any thread before the last reference goes.
    std::atomic<int> m_closeTimeoutMs{-1};

signals:
    void signalGetUsernamePassword(bool& result);
    void signalGetUsernamePassword(bool& result, std::string& username, std::string& password);
    void signalGetNewPassword(std::string hostname, bool& result, std::string& username, std::string& oldPassword,
                              std::string& newPassword);
    void signalPasswordChangeRequired();
    void signalPasswordChangeFailure();
    void signalNewPasswordTooShort();
    void signalOldPasswordInvalid();
    void signalStatusAuthenticating();
    void signalStatusAuthorizing();
    void signalStatusAuthenticated();
    void signalStatusAuthorized();
    void signalExpiredCredentials();

protected:
    using Pair = std::pair<AuthenticationResult, SecurityStatus>;

    SecureConnectionResult authenticateAndAuthorize(bool first);
    SecureConnectionResult doAuthorize(bool first);
    Pair authenticate(bool first);
    Pair doAuthenticationSecond();
    Pair doAuthenticationFirst();
    Pair doOpenContext();
    void requestSenderStaticPort() const;
    void authenticateUserDomainPassword(std::string domain, std::string user, std::string password);
    void changePassword(std::string domain, std::string user, std::string oldPassword);
    // The context id every call after OpenContext sends.
    std::string contextId() const;
    void markAuthenticated();
    // Fails with DEBUG lines and the matching exception after a LogonDenied answer.
    [[noreturn]] void throwDenied(const char* where);
    // The sender's service without an invocation time-out, for the two calls the sender answers
    // only when a dialogue of its own has ended (Authorize, which may ask the person at the
    // sender, and authenticatePam, which converses over the receiver's callback object); every
    // other call keeps the time-out m_senderSecurity carries.
    ISenderSecurityIntfPrx dialogueProxy() const;

    std::string m_hostName;
    std::unique_ptr<SecurityContextRecord> m_contextRecord;
    Ice::Identity m_receiverIdentity;
    bool m_storedCredentialsEnabled = false;

    // The process-wide credentials, all under s_credentialsLock.
    static std::mutex s_credentialsLock;
    static std::string m_domainName;
    static std::string m_userName;
    static std::string m_password;
    static bool m_isGlobalUsernamePassword;
    static std::string m_storedHost;
    static std::string m_storedDomainName;
    static std::string m_storedUserName;
    static std::string m_storedPassword;

private:
    void closeContextHere();
};

} // namespace SecurityNS
