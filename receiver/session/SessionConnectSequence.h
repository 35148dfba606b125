#pragma once

#include "receiver/connection/ConnectSequence.h"
#include "receiver/connection/IConnectSequenceSession.h"
#include "receiver/session/ISessionConnectSequence.h"
#include "receiver/session/PostAuthenticationTasks.h"

#include <functional>
#include <memory>

namespace Receiver {

class ReceiverSession;

// The real connect sequence of a session's connection: the connection's 21 steps with the
// post-authentication tasks of this session, and the session's face towards the sequence's own
// steps (prompts, the legacy callbacks, what authentication leaves). Owned by the connection;
// threads as ConnectSequence.
class SessionConnectSequence : public ISessionConnectSequence, private IConnectSequenceSession {
public:
    // Lets a caller wrap or replace steps before the sequence is built (a test that injects a
    // failure into one step does).
    using StepsAdjustment = std::function<void(ConnectSequence::PostAuthenticationSteps& steps)>;

    SessionConnectSequence(ReceiverConnection& connection, ReceiverSession& session, PostAuthenticationHooks hooks,
                           const StepsAdjustment& adjust = {});
    ~SessionConnectSequence() override;

    // True only when the sender admitted the receiver.
    bool authenticate() override;
    void connect() override;
    bool isStopped() const override;
    void setupConnection() override;
    void reconnect() override;
    void tearDown() override;

    ConnectSequence& sequence() { return *m_sequence; }

private:
    // IConnectSequenceSession, forwarded to the session.
    std::string authenticatorId() const override;
    void slotGetUsernamePassword(bool& result) override;
    void slotGetUsernamePassword(bool& result, std::string& username, std::string& password) override;
    void slotGetNewPassword(std::string hostname, bool& result, std::string& username, std::string& oldPassword,
                            std::string& newPassword) override;
    void slotPasswordChangeRequired() override;
    void slotPasswordChangeFailure() override;
    void slotOldPasswordInvalid() override;
    void slotNewPasswordTooShort() override;
    void slotStatusAuthorizing() override;
    void slotStatusAuthenticating() override;
    void slotStatusAuthorized() override;
    void slotStatusAuthenticated() override;
    ReceiverRouters receiverRouters() override;
    std::string getReconnectCookie() const override;
    void setSenderId(const std::string& senderId) override;
    void setSecurityContext(std::shared_ptr<SecurityNS::ReceiverSecurityContext> context) override;
    void onCodecChanged(LegacyProtocol::ImageCodec codec) override;

    ReceiverSession& m_session;
    PostAuthenticationTasks m_tasks;
    std::unique_ptr<ConnectSequence> m_sequence;
};

// Makes the real sequence for each connection of a session, with the given set-up hooks. A
// hook left empty that the session can perform itself (statistics, lens, device factory, codec,
// image requests) is the session's own operation, and the extension objects come from the
// program's extension manager; the others stay empty and are skipped.
class SessionConnectSequenceFactory : public ISessionConnectSequenceFactory {
public:
    explicit SessionConnectSequenceFactory(PostAuthenticationHooks hooks = {},
                                           SessionConnectSequence::StepsAdjustment adjust = {})
        : m_hooks(std::move(hooks)), m_adjust(std::move(adjust))
    {
    }
    std::unique_ptr<ISessionConnectSequence> create(ReceiverConnection& connection, ReceiverSession& session) override;
    // hooks with each empty one the session or the program can perform bound to them.
    static PostAuthenticationHooks withSessionOperations(PostAuthenticationHooks hooks, ReceiverSession& session);

private:
    PostAuthenticationHooks m_hooks;
    SessionConnectSequence::StepsAdjustment m_adjust;
};

} // namespace Receiver
