#include "receiver/security/OtherSecurityContexts.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"
#include "receiver/security/testing/TlsPair.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/LogCapture.h"
#include "core/LegacyProtocol/Receiver/Services/ReceiverService.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace SecurityNS;

namespace {

// Answers the password prompt of the conversation; other prompts get empty answers.
class PamAnswers : public IReceiverControlRouter {
public:
    void getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                        std::vector<std::string>& responses) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto& message : messages) {
            m_prompts.push_back(message.text);
            responses.push_back(message.style == 0 ? "pam-secret" : "");
        }
    }
    void sync() override {}
    void disconnect() override {}
    void reconnect(const std::string&) override {}
    void setReconnectCookie(const std::string&) override {}
    void getHostName(std::string& name) override { name = "receiver"; }
    std::string getVordaReceiverVersion() override { return "20.4.2.9063"; }
    std::vector<std::string> prompts()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_prompts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_prompts;
};

// A sender whose PAM module asks for the password over the receiver's callback object on the
// same connection before it answers authenticatePam.
class PamSender : public Security::Testing::ScriptedSenderSecurity {
public:
    void authenticatePam_async(const AMD_ISenderSecurityIntf_authenticatePamPtr& callback, const std::string&,
                               const Ice::Identity& ident, const Ice::Current& c) override
    {
        const auto receiver = Receiver::IReceiverIntfPrx::uncheckedCast(c.con->createProxy(ident));
        // The conversation runs beside the dispatch, as a sender's does: the answer comes back on the
        // connection whose only server thread is busy with this dispatch.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_conversation = std::thread([this, receiver, callback] { converse(receiver, callback); });
    }
    void join()
    {
        std::thread conversation;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            conversation.swap(m_conversation);
        }
        if (conversation.joinable()) {
            conversation.join();
        }
    }
    void converse(const Receiver::IReceiverIntfPrx& receiver,
                  const AMD_ISenderSecurityIntf_authenticatePamPtr& callback)
    {
        Receiver::PamMessage prompt;
        prompt.style = Receiver::PamPromptEchoOff;
        prompt.text = "Password: ";
        Ice::StringSeq responses;
        receiver->getPamResponse(Receiver::PamMessageSeq{prompt}, responses);
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_responses = responses;
        }
        callback->ice_response(responses == Ice::StringSeq{"pam-secret"} ? Success : LogonDenied);
    }
    Ice::StringSeq responses()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_responses;
    }

private:
    std::mutex m_mutex;
    Ice::StringSeq m_responses;
    std::thread m_conversation;
};

TEST(PamEndToEndTest, ConversationRunsThroughTheReceiverServiceWhileTheContextWaits)
{
    LegacyProtocol::Testing::TestPki pki;
    const auto leaf = pki.makeSelfSigned("sender", "localhost", {"IP:127.0.0.1"});
    PropertyInfo alwaysPrompt;
    alwaysPrompt.name = "IsAlwaysPromptCredentialsEnabled";
    alwaysPrompt.value = "1";
    const auto properties =
        std::make_shared<Utilities::PropertiesSystem>("Telvane", std::initializer_list<PropertyInfo>{alwaysPrompt});
    PropertiesGlobalAccessor::Initialize(properties);
    {
        Security::Testing::TlsPair tls(leaf.certFile, leaf.keyFile);
        IceUtil::Handle<PamSender> sender = new PamSender;
        sender->setSenderObject(
            tls.adapter->add(new LegacyProtocol::Testing::RecordingSender, Ice::stringToIdentity("Sender")));
        const auto prx = ISenderSecurityIntfPrx::uncheckedCast(tls.add(sender, "SenderImpl"));

        IceUtil::Handle<ReceiverService> service = new ReceiverService;
        const auto answers = std::make_shared<PamAnswers>();
        service->installRouter(std::weak_ptr<IReceiverControlRouter>(answers));
        const Ice::ObjectAdapterPtr callbacks = tls.receiver->createObjectAdapter("");
        callbacks->add(service, service->ident());
        prx->ice_getConnection()->setAdapter(callbacks);

        LogCapture log;
        {
            PamReceiverSecurityContext context("127.0.0.1", prx);
            bool asked = false;
            QObject::connect(&context, QOverload<bool&>::of(&ReceiverSecurityContext::signalGetUsernamePassword),
                             [&](bool& result) {
                                 asked = true;
                                 result = true;
                             });
            const SecureConnectionResult result = context.secureConnection(service->ident());
            EXPECT_EQ(result.result, AuthSuccess);
            EXPECT_EQ(result.status, Success);
            EXPECT_TRUE(result.sender);
            EXPECT_TRUE(asked);
        }
        sender->join();
        EXPECT_EQ(answers->prompts(), std::vector<std::string>{"Password: "});
        EXPECT_EQ(sender->responses(), Ice::StringSeq{"pam-secret"});
        EXPECT_FALSE(log.anyLineHolds("pam-secret"));
        service->shutdown();
    }
    PropertiesGlobalAccessor::ClearInstance();
}

} // namespace
