// The credential broker alone, over the real settings table and the real login form: sealing and
// decoding saved passwords, refusing damaged ones with their reason, the form answered or
// abandoned, and PAM answers kept for one sender.
#include "receiver/director/CredentialBroker.h"
#include "receiver/director/tests/CredentialPromptSupport.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace DirectorTesting;
using Receiver::CredentialBroker;
using Receiver::UserProperties;
using Utilities::IProperty;

// The broker alone, over the real settings table: no director, no control panel.
class CredentialBrokerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
        for (int id : {1, 2}) {
            for (const char* key : {"Session.#.IsConnectOnStartup", "Session.#.Username", "Session.#.Password",
                                    "Session.#.PasswordFormat"}) {
                m_table->addPerSessionProperty(key, "", id, PropertyState(), IProperty::DEFAULT);
            }
        }
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    void save(int id, const std::string& password, const std::string& format)
    {
        const std::string prefix = "Session." + std::to_string(id);
        m_table->setPropertyValue(prefix + ".Username", "alice", IProperty::USER_CONFIG);
        m_table->setPropertyValue(prefix + ".Password", password, IProperty::USER_CONFIG);
        m_table->setPropertyValue(prefix + ".PasswordFormat", format, IProperty::USER_CONFIG);
    }

    std::shared_ptr<UserProperties> m_table = std::make_shared<UserProperties>();
};

TEST_F(CredentialBrokerTest, ASealedPasswordDecodesToItselfAndHidesItsText)
{
    for (const std::string& password :
         std::vector<std::string>{"hunter2", "p\xc3\xa4ssw\xc3\xb6rd with spaces", std::string(300, 'x')}) {
        const std::string sealed = CredentialBroker::sealPassword(password);
        EXPECT_EQ(sealed.find(password), std::string::npos) << password;
        EXPECT_EQ(sealed.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << password;
        std::string back;
        CredentialBroker::decodePassword(L"CryptProtectData", sealed, back);
        EXPECT_EQ(back, password);

        // Saved sealed, it is read back as it is and left as it was.
        save(1, sealed, "Encrypted");
        std::string user;
        std::string read;
        bool ok = false;
        CredentialBroker::savedCredentials(1, user, read, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(user + "/" + read, "alice/" + password);
        EXPECT_EQ(m_table->getPropertyValue("Session.1.Password"), sealed);
    }
}

TEST_F(CredentialBrokerTest, ACorruptOrUnknownSavedPasswordIsRefusedWithItsReasonLogged)
{
    struct Case {
        const char* name;
        std::string stored;
        const char* format;
        const char* reason;
    } cases[] = {
        {"not hexadecimal", "zz12", "Encrypted", "not hexadecimal text"},
        {"odd length", "abc", "XOR", "not hexadecimal text"},
        {"hexadecimal but never sealed", "00112233", "Encrypted", "UIDirector::getCredentialsFromProperties - "},
        {"sealed, cut short", CredentialBroker::sealPassword("hunter2").substr(0, 8), "Encrypted",
         "UIDirector::getCredentialsFromProperties - "},
        {"unknown format", "hunter2", "Rot13", "PasswordFormat not supported."},
    };
    for (const Case& c : cases) {
        save(1, c.stored, c.format);
        Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
        std::string user;
        std::string password = "left over";
        bool ok = false;
        CredentialBroker::savedCredentials(1, user, password, ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(password.empty() || password == "left over") << c.name;
        EXPECT_NE(password, "hunter2") << c.name;
        EXPECT_EQ(log.linesWith(c.reason).size(), 1u) << c.name;
        // Nothing is written back over what could not be read.
        EXPECT_EQ(m_table->getPropertyValue("Session.1.Password"), c.stored) << c.name;
        EXPECT_EQ(m_table->getPropertyValue("Session.1.PasswordFormat"), c.format) << c.name;
        if (std::string(c.format) != "Rot13") {
            std::string decoded;
            EXPECT_THROW(CredentialBroker::decodePassword(std::string(c.format) == "XOR" ? L"XOR" : L"CryptProtectData",
                                                          c.stored, decoded),
                         Utilities::Exception)
                << c.name;
        }
    }
}

TEST_F(CredentialBrokerTest, TheLoginFormAnswersOrIsAbandonedWhenItsSessionEndsOrTheProgramStops)
{
    CredentialBroker broker;
    ScriptedSession session(1, "sender-a.example");
    session.firstAttempt = false;
    {
        bool ok = false;
        std::string user;
        std::string password;
        Worker worker([&] { broker.usernamePassword(session, ok, user, password); });
        EXPECT_EQ(answerLogin("bob", "typed-pw"), "Authenticate to sender-a.example");
        ASSERT_TRUE(worker.join());
        EXPECT_TRUE(ok);
        EXPECT_EQ(user + "/" + password, "bob/typed-pw");
    }
    for (const bool stop : {false, true}) {
        bool ok = true;
        std::string user = "stale";
        std::string password = "stale";
        Worker worker([&] { broker.askUser(session, user, password, ok); });
        ASSERT_TRUE(processUntil([] { return loginWindow() != nullptr; })) << stop;
        if (stop) {
            broker.stop();
        } else {
            broker.sessionEnding(session.getId());
        }
        ASSERT_TRUE(worker.join()) << stop;
        EXPECT_FALSE(ok) << stop;
        EXPECT_EQ(user + password, "") << stop;
        EXPECT_TRUE(processUntil([] { return loginWindow() == nullptr; })) << stop;
    }
}

TEST_F(CredentialBrokerTest, PamPromptsGetOnlyTheCredentialsTypedForTheirOwnSender)
{
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, std::string>> answers = {{"alice", "pw-a"}, {"bert", "pw-b"}};
    CredentialBroker broker(
        [&](Receiver::IReceiverSession& session, std::string& user, std::string& password, bool& ok) {
            asked.push_back(CredentialBroker::senderOf(session));
            ok = !answers.empty();
            if (ok) {
                user = answers.front().first, password = answers.front().second;
                answers.erase(answers.begin());
            }
        });
    ScriptedSession senderA(1, "sender-a.example");
    ScriptedSession senderB(2, "sender-b.example");
    senderA.firstAttempt = senderB.firstAttempt = false;
    const auto pam = [&](ScriptedSession& session, int style) {
        LegacyProtocol::PamMessage message;
        message.style = style;
        std::string response = "unchanged";
        broker.pamResponse(session, message, response);
        return response;
    };
    bool ok = false;
    broker.sharedUsernamePassword(senderA, ok);
    ASSERT_TRUE(ok);
    struct Step {
        const char* name;
        ScriptedSession* session;
        int style;
        const char* response;
        std::size_t askedSoFar;
    } steps[] = {
        {"password to its sender", &senderA, 0, "pw-a", 1},
        {"user name to its sender", &senderA, 2, "alice", 1},
        {"another sender asks the user", &senderB, 0, "pw-b", 2},
        {"now kept for that sender", &senderB, 1, "bert", 2},
        {"nobody left to answer the first", &senderA, 0, "unchanged", 3},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(pam(*step.session, step.style), step.response) << step.name;
        EXPECT_EQ(asked.size(), step.askedSoFar) << step.name;
    }
    // Forgotten credentials are offered to nobody, and nobody is asked.
    broker.forgetShared();
    EXPECT_EQ(pam(senderB, 0), "unchanged");
    EXPECT_EQ(asked.size(), 3u);
}

} // namespace
