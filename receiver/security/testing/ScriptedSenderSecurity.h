#pragma once

#include <ISecurityIntf.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// A sender's security service driven by a script: each operation answers the next status queued
// for it (Success when none is left), operations named missing fail as an older sender's do
// (Ice::OperationNotExistException). Every dispatch is recorded by name, with the arguments of the
// authentication calls. Any Ice thread.
namespace Security {
namespace Testing {

class ScriptedSenderSecurity : public SecurityNS::ISenderSecurityIntf {
public:
    using Status = SecurityNS::SecurityStatus;

    void script(const std::string& operation, std::vector<Status> statuses);
    void setMissing(const std::string& operation);
    void setDeniedReason(const std::string& reason);
    void setSenderObject(const Ice::ObjectPrx& sender);
    // What getAvailableAuthenticatorPlugins and getSupportedAuthenticationMethods2 answer (both
    // empty unless set), and the id getId answers ("scripted-sender").
    void setPlugins(std::vector<std::string> plugins);
    void setMethods2(std::vector<unsigned char> methods);
    void setId(const std::string& id);
    // The one password AuthenticateUserDomainPassword takes when nothing is scripted for it: any
    // other is refused with LogonDenied, as a sender refuses a wrong one. Empty (the default):
    // every password is taken.
    void setPassword(const std::string& password);
    // From now on AuthenticateUsingReconnectInfo admits only these cookies (a scripted status
    // still comes first) and answers LogonDenied for any other; until called, every cookie passes.
    void acceptReconnectCookies(std::set<std::string> cookies);
    // From now on authenticatePam runs the PAM conversation of a sender's login module: from a
    // thread of its own it asks the receiver's callback object (the identity the call names, over
    // the call's connection) one exchange of two prompts, "login: " (style 1) and "Password: "
    // (style 0), and answers Success when the answers are user and password, LogonDenied
    // otherwise or when the receiver fails the exchange. report gets "pam-answers <user answered>
    // password right|wrong" or "pam-error <reason>"; the password itself is never reported.
    void conversePam(std::string user, std::string password, std::function<void(const std::string&)> report);
    // While held, CloseContext is recorded but answered only once released (or after ten
    // seconds), as by a sender that stopped answering with its connection open.
    void holdCloseContext(bool held);
    // The same for any operation of the service (holdCloseContext holds "CloseContext").
    void holdOperation(const std::string& operation, bool held);
    std::vector<std::string> calls() const;
    // Each call with its arguments joined by "|", e.g. "AuthenticateUserDomainPassword|ctx-1|user|dom|pw".
    std::vector<std::string> detailedCalls() const;

    std::string getId(const Ice::Current& c) override;
    SecurityNS::AuthenticationMethodSeq getSupportedAuthenticationMethods(const Ice::Current& c) override;
    void TransmitReceiverVersion(const std::string& v, const Ice::Current& c) override;
    void TransmitReceiverSyncString(const std::string& s, const Ice::Current& c) override;
    Status OpenContext(std::string& contextId, const Ice::Current& c) override;
    Status CloseContext(const std::string& id, const Ice::Current& c) override;
    Status AuthenticateWindowsCredentials(const std::string&, const SecurityNS::ISecurityToken&,
                                          SecurityNS::ISecurityToken&, const Ice::Current& c) override;
    Status AuthenticateUserDomainPassword(const std::string& id, const std::string& user, const std::string& domain,
                                          const std::string& password, const Ice::Current& c) override;
    Status AuthenticateUsingReconnectInfo(const std::string& id, const std::string& cookie,
                                          const Ice::Current& c) override;
    Status authenticateUserNamePassword(const std::string&, const std::string&, const std::string&,
                                        const Ice::Current& c) override;
    void authenticatePam_async(const SecurityNS::AMD_ISenderSecurityIntf_authenticatePamPtr& callback,
                               const std::string& id, const Ice::Identity& ident, const Ice::Current& c) override;
    Status authenticateAnonymous(const std::string& id, const Ice::Current& c) override;
    void EnableVessaUdpTransport(const std::string& id, const Ice::Current& c) override;
    void Authorize_async(const SecurityNS::AMD_ISenderSecurityIntf_AuthorizePtr& callback, const std::string& id,
                         const Ice::Current& c) override;
    Status changePassword(const std::string& id, const std::string& user, const std::string& domain,
                          const std::string& oldPassword, const std::string& newPassword,
                          const Ice::Current& c) override;
    std::string getDeniedReason(const std::string& id, const Ice::Current& c) override;
    void enableStaticPort(const std::string& id, const Ice::Current& c) override;
    void registerReceiver(const std::string& id, const Ice::Identity& ident, const Ice::Current& c) override;
    void registerReceiverAsProxy(const std::string&, const Ice::ObjectPrx&, const Ice::Current& c) override;
    Status OpenContext2(const std::string&, std::string& contextId, const Ice::Current& c) override;
    LegacyProtocol::WireStrings getAvailableAuthenticatorPlugins(const Ice::Current& c) override;
    LegacyProtocol::WireBytes getSupportedAuthenticationMethods2(const Ice::Current& c) override;
    Status authenticateKerberosCredentials(const std::string&, const SecurityNS::ISecurityToken&,
                                           SecurityNS::ISecurityToken&, const Ice::Current& c) override;

private:
    // Records the call, throws for a missing operation and waits while the operation is held.
    void hit(const Ice::Current& c, const std::vector<std::string>& arguments = {});
    Status next(const std::string& operation);

    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<Status>> m_scripts;
    std::set<std::string> m_missing;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_detailed;
    std::string m_deniedReason = "none";
    Ice::ObjectPrx m_sender;
    int m_contexts = 0;
    std::vector<std::string> m_plugins;
    std::vector<unsigned char> m_methods2;
    std::string m_id = "scripted-sender";
    std::string m_password;
    bool m_pam = false;
    std::string m_pamUser;
    std::string m_pamPassword;
    std::function<void(const std::string&)> m_pamReport;
    bool m_checkCookies = false;
    std::set<std::string> m_cookies;
    std::set<std::string> m_held;
    std::condition_variable m_released;
};

} // namespace Testing
} // namespace Security
