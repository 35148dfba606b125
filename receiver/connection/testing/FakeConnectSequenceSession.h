#pragma once

#include "receiver/connection/ConnectSequence.h"
#include "receiver/connection/IConnectSequenceSession.h"
#include "receiver/connection/IConnectionSession.h"
#include "receiver/connection/ReceiverConnection.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A session for connect-sequence tests: it makes a real ConnectSequence for its connections (with
// the set-up steps given in steps), answers the credential prompt with username and password (or
// cancels it when answerPrompt is false), and records every handler call and what authentication
// left with it. Handlers may run on any thread.
class FakeConnectSequenceSession : public IConnectSequenceSession, public IConnectionSession {
public:
    // IConnectionSession
    unsigned int getId() const override { return id; }
    QWidget* getDisplayView() const override { return nullptr; }
    std::unique_ptr<IConnectSequence> createConnectSequence(ReceiverConnection& connection) override
    {
        auto sequence = std::make_unique<ConnectSequence>(&connection, *this, steps);
        lastSequence = sequence.get();
        return sequence;
    }

    // IAuthenticationSession
    std::string authenticatorId() const override { return authenticator; }
    void slotGetUsernamePassword(bool& result) override
    {
        record("slotGetUsernamePassword(bool&)");
        result = answerPrompt;
    }
    void slotGetUsernamePassword(bool& result, std::string& user, std::string& secret) override
    {
        record("slotGetUsernamePassword(bool&, std::string&, std::string&)");
        if (whilePrompted) {
            whilePrompted();
        }
        result = answerPrompt;
        user = username;
        secret = password;
    }
    void slotGetNewPassword(std::string, bool& result, std::string&, std::string&, std::string&) override
    {
        record("slotGetNewPassword");
        result = false;
    }
    void slotPasswordChangeRequired() override { record("slotPasswordChangeRequired"); }
    void slotPasswordChangeFailure() override { record("slotPasswordChangeFailure"); }
    void slotOldPasswordInvalid() override { record("slotOldPasswordInvalid"); }
    void slotNewPasswordTooShort() override { record("slotNewPasswordTooShort"); }
    void slotStatusAuthorizing() override { record("slotStatusAuthorizing"); }
    void slotStatusAuthenticating() override { record("slotStatusAuthenticating"); }
    void slotStatusAuthorized() override { record("slotStatusAuthorized"); }
    void slotStatusAuthenticated() override { record("slotStatusAuthenticated"); }

    // IConnectSequenceSession
    ReceiverRouters receiverRouters() override { return routers; }
    std::string getReconnectCookie() const override { return reconnectCookie; }
    void setSenderId(const std::string& value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        senderId = value;
    }
    void setSecurityContext(std::shared_ptr<SecurityNS::ReceiverSecurityContext> context) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        securityContext = std::move(context);
    }
    void onCodecChanged(LegacyProtocol::ImageCodec codec) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        codecChanges.push_back(codec);
    }

    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    unsigned int id = 1;
    ConnectSequence::PostAuthenticationSteps steps;
    ConnectSequence* lastSequence = nullptr;
    std::string authenticator;
    bool answerPrompt = true;
    // Runs while the prompt is open, before it is answered: a test stops its sender there.
    std::function<void()> whilePrompted;
    std::string username = "alice";
    std::string password;
    ReceiverRouters routers;
    std::string reconnectCookie;
    std::string senderId;
    std::shared_ptr<SecurityNS::ReceiverSecurityContext> securityContext;
    std::vector<LegacyProtocol::ImageCodec> codecChanges;

private:
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};
