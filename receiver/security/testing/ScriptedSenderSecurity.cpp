/*
 * Plays the sender's security interface for tests, answering from statuses queued under the
 * operation's name. An incoming operation first passes through hit, which refuses it if it is set
 * as missing, records it and waits while it is held; operations that return a status then usually
 * take it from next, where an empty queue means Success. Tests configure and read the object while
 * Ice threads dispatch into it, so the shared state is guarded by m_mutex. Both hit and next lock
 * that mutex themselves, so neither may be called with it held.
 */
#include "ScriptedSenderSecurity.h"

#include <IReceiverIntf.h>

#include <Ice/Ice.h>
#include <Ice/LocalException.h>

#include <chrono>
#include <thread>

namespace Security {
namespace Testing {

using SecurityNS::SecurityStatus;

// Replaces what is left of an earlier script instead of adding to it. The key is the name on the
// wire, so "Authorize", not "Authorize_async". After script("Authorize", {LogonDenied}) the first
// call gets LogonDenied and the second Success.
void ScriptedSenderSecurity::script(const std::string& operation, std::vector<Status> statuses)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_scripts[operation].assign(statuses.begin(), statuses.end());
}

// Makes the operation fail the way an Ice server without it would. Nothing here takes the name out
// again.
void ScriptedSenderSecurity::setMissing(const std::string& operation)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_missing.insert(operation);
}

void ScriptedSenderSecurity::setDeniedReason(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_deniedReason = reason;
}

void ScriptedSenderSecurity::setSenderObject(const Ice::ObjectPrx& sender)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_sender = sender;
}

std::vector<std::string> ScriptedSenderSecurity::calls() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_calls;
}

// Entry i here and entry i of calls() describe the same call, because hit appends to both under
// one lock; two separate snapshots may still differ in length if a call arrives between them.
std::vector<std::string> ScriptedSenderSecurity::detailedCalls() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_detailed;
}

// The arguments are joined to the name with "|": closing "ctx-1" is recorded as "CloseContext" in
// calls() and "CloseContext|ctx-1" in detailedCalls(). Passwords passed in appear there as clear
// text, so tests can compare them.
void ScriptedSenderSecurity::hit(const Ice::Current& c, const std::vector<std::string>& arguments)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Checked before recording, so a refused call leaves no trace in either list.
    if (m_missing.count(c.operation) != 0) {
        throw Ice::OperationNotExistException(__FILE__, __LINE__, c.id, c.facet, c.operation);
    }
    m_calls.push_back(c.operation);
    std::string detail = c.operation;
    for (const auto& argument : arguments) {
        detail += "|" + argument;
    }
    m_detailed.push_back(detail);
    // The call is already recorded, so a test can see it arrive while it is held. The wait gives
    // up the mutex, which lets holdOperation release it; after ten seconds the call goes on as if
    // released.
    m_released.wait_for(lock, std::chrono::seconds(10), [this, &c] { return m_held.count(c.operation) == 0; });
}

// Takes the oldest scripted status off the queue, so each one answers a single call.
SecurityStatus ScriptedSenderSecurity::next(const std::string& operation)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto& queue = m_scripts[operation];
    if (queue.empty()) {
        return SecurityNS::Success;
    }
    const SecurityStatus status = queue.front();
    queue.pop_front();
    return status;
}

std::string ScriptedSenderSecurity::getId(const Ice::Current& c)
{
    // hit has let go of the mutex when it returns; taking the guard before it would lock the same
    // mutex twice on one thread.
    hit(c);
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_id;
}

void ScriptedSenderSecurity::setPlugins(std::vector<std::string> plugins)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_plugins = std::move(plugins);
}

void ScriptedSenderSecurity::setMethods2(std::vector<unsigned char> methods)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_methods2 = std::move(methods);
}

void ScriptedSenderSecurity::setId(const std::string& id)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_id = id;
}

void ScriptedSenderSecurity::setPassword(const std::string& password)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_password = password;
}

// Turns the cookie check on, even with an empty set, which then refuses any cookie that no script
// answers for. Until this is called, cookies are not looked at.
void ScriptedSenderSecurity::acceptReconnectCookies(std::set<std::string> cookies)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_checkCookies = true;
    m_cookies = std::move(cookies);
}

// The answer is fixed, so a script for this operation has no effect, though holding it or setting
// it as missing does.
SecurityNS::AuthenticationMethodSeq ScriptedSenderSecurity::getSupportedAuthenticationMethods(const Ice::Current& c)
{
    hit(c);
    return {SecurityNS::AuthMethodUserDomainPassword};
}

void ScriptedSenderSecurity::TransmitReceiverVersion(const std::string& v, const Ice::Current& c)
{
    hit(c, {v});
}

void ScriptedSenderSecurity::TransmitReceiverSyncString(const std::string& s, const Ice::Current& c)
{
    hit(c, {s});
}

// Numbers the contexts "ctx-1", "ctx-2" and so on, counting up even when the scripted status is a
// failure.
SecurityStatus ScriptedSenderSecurity::OpenContext(std::string& contextId, const Ice::Current& c)
{
    hit(c);
    std::lock_guard<std::mutex> guard(m_mutex);
    contextId = "ctx-" + std::to_string(++m_contexts);
    // Does the work of next in place, because next would lock the mutex already held here.
    auto& queue = m_scripts[c.operation];
    if (queue.empty()) {
        return SecurityNS::Success;
    }
    const SecurityStatus status = queue.front();
    queue.pop_front();
    return status;
}

SecurityStatus ScriptedSenderSecurity::CloseContext(const std::string& id, const Ice::Current& c)
{
    hit(c, {id});
    return next(c.operation);
}

void ScriptedSenderSecurity::holdCloseContext(bool held)
{
    holdOperation("CloseContext", held);
}

// Holding affects calls that reach the wait in hit from now on; releasing lets the waiting ones go
// on at once.
void ScriptedSenderSecurity::holdOperation(const std::string& operation, bool held)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (held) {
            m_held.insert(operation);
        } else {
            m_held.erase(operation);
        }
    }
    // Calls of different operations wait on this one condition, so all are woken and each checks
    // its own name again.
    m_released.notify_all();
}

// The tokens are ignored and the outgoing one is left untouched; the status alone is scripted.
SecurityStatus ScriptedSenderSecurity::AuthenticateWindowsCredentials(const std::string&,
                                                                      const SecurityNS::ISecurityToken&,
                                                                      SecurityNS::ISecurityToken&,
                                                                      const Ice::Current& c)
{
    hit(c);
    return next(c.operation);
}

SecurityStatus ScriptedSenderSecurity::AuthenticateUserDomainPassword(const std::string& id, const std::string& user,
                                                                      const std::string& domain,
                                                                      const std::string& password,
                                                                      const Ice::Current& c)
{
    hit(c, {id, user, domain, password});
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A scripted status wins over the password check, and an empty m_password turns the check
        // off. With a password set and {Success} scripted, a wrong password gets Success on the
        // first call and LogonDenied on the second.
        if (m_scripts[c.operation].empty() && !m_password.empty() && password != m_password) {
            return SecurityNS::LogonDenied;
        }
    }
    // The block above has ended, so the mutex is free again for next.
    return next(c.operation);
}

SecurityStatus ScriptedSenderSecurity::AuthenticateUsingReconnectInfo(const std::string& id, const std::string& cookie,
                                                                      const Ice::Current& c)
{
    hit(c, {id, cookie});
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Same precedence as for passwords: the cookie is judged just when no status is queued.
        if (m_checkCookies && m_scripts[c.operation].empty() && m_cookies.count(cookie) == 0) {
            return SecurityNS::LogonDenied;
        }
    }
    return next(c.operation);
}

SecurityStatus ScriptedSenderSecurity::authenticateUserNamePassword(const std::string&, const std::string&,
                                                                    const std::string&, const Ice::Current& c)
{
    hit(c);
    return next(c.operation);
}

// Without conversePam this answers from the script like the other operations. With it, the
// scripted statuses are ignored and the result depends on what the receiver replies to two
// prompts.
void ScriptedSenderSecurity::authenticatePam_async(
    const SecurityNS::AMD_ISenderSecurityIntf_authenticatePamPtr& callback, const std::string& id,
    const Ice::Identity& ident, const Ice::Current& c)
{
    hit(c, {id, ident.category + "/" + ident.name});
    bool pam = false;
    std::string user;
    std::string password;
    std::function<void(const std::string&)> report;
    {
        // Copies the settings under the lock, so the conversation can run without holding it.
        std::lock_guard<std::mutex> guard(m_mutex);
        pam = m_pam;
        user = m_pamUser;
        password = m_pamPassword;
        report = m_pamReport;
    }
    // A call within the same process has no connection, hence no way back to the receiver, and
    // falls back to the script.
    if (!pam || !c.con) {
        callback->ice_response(next(c.operation));
        return;
    }
    // The receiver answers while it waits for this call: the conversation runs beside the
    // dispatch, so the reply to the prompts finds a free thread of this side's pool.
    const auto receiver = Receiver::IReceiverIntfPrx::uncheckedCast(c.con->createProxy(ident));
    // Captures copies and not this, since the detached thread may outlive the dispatch and is
    // joined by nobody.
    std::thread([receiver, callback, user, password, report] {
        // The order matters: the first answer is compared with the user name and the second with
        // the password.
        Receiver::PamMessageSeq prompts(2);
        prompts[0].style = Receiver::PamPromptEchoOn;
        prompts[0].text = "login: ";
        prompts[1].style = Receiver::PamPromptEchoOff;
        prompts[1].text = "Password: ";
        Ice::StringSeq answers;
        try {
            receiver->getPamResponse(prompts, answers);
        } catch (const Ice::Exception& ex) {
            // The report comes before the response here and below, so it has been made by the time
            // the receiver learns the outcome.
            report(std::string("pam-error ") + ex.what());
            callback->ice_response(SecurityNS::LogonDenied);
            return;
        }
        // The size is tested first, so a reply with too few answers is never indexed out of range;
        // any count but two is denied.
        const bool userRight = answers.size() == 2 && answers[0] == user;
        const bool passwordRight = answers.size() == 2 && answers[1] == password;
        // Names the user that was given but not the password, for example "pam-answers guest
        // password wrong".
        report("pam-answers " + (answers.empty() ? std::string() : answers[0]) + " password " +
               (passwordRight ? "right" : "wrong"));
        callback->ice_response(userRight && passwordRight ? SecurityNS::Success : SecurityNS::LogonDenied);
    }).detach();
}

// Sets the four values under one lock, so a dispatch sees all of them or none. The report must
// hold a callable, and it runs on the conversation's own thread, possibly after the test has moved
// on.
void ScriptedSenderSecurity::conversePam(std::string user, std::string password,
                                         std::function<void(const std::string&)> report)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_pam = true;
    m_pamUser = std::move(user);
    m_pamPassword = std::move(password);
    m_pamReport = std::move(report);
}

SecurityStatus ScriptedSenderSecurity::authenticateAnonymous(const std::string& id, const Ice::Current& c)
{
    hit(c, {id});
    return next(c.operation);
}

// Returns no status, so a script cannot change it; it can still be held or set as missing.
void ScriptedSenderSecurity::EnableVessaUdpTransport(const std::string& id, const Ice::Current& c)
{
    hit(c, {id});
}

void ScriptedSenderSecurity::Authorize_async(const SecurityNS::AMD_ISenderSecurityIntf_AuthorizePtr& callback,
                                             const std::string& id, const Ice::Current& c)
{
    hit(c, {id});
    const SecurityStatus status = next(c.operation);
    Ice::ObjectPrx sender;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        sender = m_sender;
    }
    // The sender goes out with Success and a null proxy with any other status. Success also
    // carries a null proxy if setSenderObject was not called.
    callback->ice_response(status, status == SecurityNS::Success ? sender : Ice::ObjectPrx());
}

// Records both passwords but leaves m_password alone, so a later login is still checked against
// the one given to setPassword.
SecurityStatus ScriptedSenderSecurity::changePassword(const std::string& id, const std::string& user,
                                                      const std::string& domain, const std::string& oldPassword,
                                                      const std::string& newPassword, const Ice::Current& c)
{
    hit(c, {id, user, domain, oldPassword, newPassword});
    return next(c.operation);
}

// The same reason is given for any context id.
std::string ScriptedSenderSecurity::getDeniedReason(const std::string& id, const Ice::Current& c)
{
    hit(c, {id});
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_deniedReason;
}

void ScriptedSenderSecurity::enableStaticPort(const std::string& id, const Ice::Current& c)
{
    hit(c, {id});
}

void ScriptedSenderSecurity::registerReceiver(const std::string& id, const Ice::Identity& ident, const Ice::Current& c)
{
    // The identity is recorded as category/name, so an empty category gives "/name".
    hit(c, {id, ident.category + "/" + ident.name});
}

// The arguments are not recorded, so the detailed entry is just the operation's name.
void ScriptedSenderSecurity::registerReceiverAsProxy(const std::string&, const Ice::ObjectPrx&, const Ice::Current& c)
{
    hit(c);
}

SecurityStatus ScriptedSenderSecurity::OpenContext2(const std::string&, std::string& contextId, const Ice::Current& c)
{
    hit(c);
    // A fixed id that does not advance the counter of OpenContext, so a test can tell which of the
    // two opened the context.
    contextId = "ctx2";
    return next(c.operation);
}

LegacyProtocol::WireStrings ScriptedSenderSecurity::getAvailableAuthenticatorPlugins(const Ice::Current& c)
{
    hit(c);
    std::lock_guard<std::mutex> guard(m_mutex);
    LegacyProtocol::WireStrings plugins;
    // The wire type differs from the vector the test sets, so the elements are copied across one
    // by one.
    plugins.assign(m_plugins.begin(), m_plugins.end());
    return plugins;
}

LegacyProtocol::WireBytes ScriptedSenderSecurity::getSupportedAuthenticationMethods2(const Ice::Current& c)
{
    hit(c);
    std::lock_guard<std::mutex> guard(m_mutex);
    LegacyProtocol::WireBytes methods;
    methods.assign(m_methods2.begin(), m_methods2.end());
    return methods;
}

// As with the Windows credentials, the tokens play no part and the outgoing one is not filled.
SecurityStatus ScriptedSenderSecurity::authenticateKerberosCredentials(const std::string&,
                                                                       const SecurityNS::ISecurityToken&,
                                                                       SecurityNS::ISecurityToken&,
                                                                       const Ice::Current& c)
{
    hit(c);
    return next(c.operation);
}

} // namespace Testing
} // namespace Security
