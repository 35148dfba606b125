#include "receiver/director/UIDirector.h"
#include "receiver/director/tests/CredentialPromptSupport.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/dialogs/UserDomainPasswordObject.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/receiver/PasswordScrambler.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "crestal/CrestalRegistry.h"
#include "utilities/Crypto/EncryptDecryptDataFactory.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace DirectorTesting;
using Receiver::UIDirector;
using Receiver::UserProperties;
using Utilities::IProperty;

class CredentialsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        // Every session the director makes has a display view, which needs the touch preference.
        Receiver::Testing::registerTouchPreference(false);
        PropertiesGlobalAccessor::Initialize(m_table);
        m_director = std::make_unique<UIDirector>(1, nullptr, nullptr, false, nullptr);
        for (int id : {1, 2}) {
            m_director->createPerSessionProperties(id);
        }
    }
    void TearDown() override
    {
        m_director.reset();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
    }

    void save(int id, const std::string& user, const std::string& password, const std::string& format)
    {
        const std::string prefix = "Session." + std::to_string(id);
        m_table->setPropertyValue(prefix + ".IsConnectOnStartup", "1", IProperty::USER_CONFIG);
        m_table->setPropertyValue(prefix + ".Username", user, IProperty::USER_CONFIG);
        m_table->setPropertyValue(prefix + ".Password", password, IProperty::USER_CONFIG);
        m_table->setPropertyValue(prefix + ".PasswordFormat", format, IProperty::USER_CONFIG);
    }
    std::string value(const std::string& key) { return m_table->getPropertyValue(key); }

    static std::string hexOf(const std::wstring& method, const std::string& password)
    {
        auto codec = Receiver::createPasswordScrambler(method);
        return codec->toHexString(codec->encrypt(password));
    }

    std::shared_ptr<UserProperties> m_table = std::make_shared<UserProperties>();
    std::unique_ptr<UIDirector> m_director;
};

TEST_F(CredentialsTest, SavedPasswordFormatsOnReadingAndWhatIsWrittenBack)
{
    const std::string sealed = hexOf(L"CryptProtectData", "s3aled");
    struct Case {
        const char* name;
        std::string stored;
        std::string format;
        bool ok;
        std::string password;
        // What the settings hold afterwards: a password found in the clear or scrambled is sealed.
        bool writtenSealed;
    } cases[] = {
        {"clear", "hunter2", "Clear", true, "hunter2", true},
        {"xor", hexOf(L"XOR", "x0r-pass"), "XOR", true, "x0r-pass", true},
        {"encrypted", sealed, "Encrypted", true, "s3aled", false},
        {"encrypted, bad hex", "zz12", "Encrypted", false, "", false},
        {"encrypted, not sealed", "00112233", "Encrypted", false, "", false},
        {"xor, bad hex", "0g", "XOR", false, "", false},
        {"unknown format", "hunter2", "Rot13", false, "", false},
        {"no format", "hunter2", "", false, "", false},
    };
    for (const auto& c : cases) {
        save(1, "alice", c.stored, c.format);
        std::string user;
        std::string password;
        bool ok = false;
        UIDirector::getCredentialsFromProperties(1, user, password, ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(user, "alice") << c.name;
        EXPECT_EQ(password, c.password) << c.name;
        if (c.writtenSealed) {
            EXPECT_EQ(value("Session.1.PasswordFormat"), "Encrypted") << c.name;
            const std::string written = value("Session.1.Password");
            EXPECT_EQ(written.find(c.password), std::string::npos) << c.name;
            std::string back;
            UIDirector::getDecryptedPassword(L"CryptProtectData", written, back);
            EXPECT_EQ(back, c.password) << c.name;
        } else {
            EXPECT_EQ(value("Session.1.PasswordFormat"), c.format) << c.name;
            EXPECT_EQ(value("Session.1.Password"), c.stored) << c.name;
        }
    }
}

TEST_F(CredentialsTest, SavedCredentialsServeTheFirstStartUpAttemptOnlyAndABadOneAsksTheUser)
{
    ScriptedSession session(1, "sender-a.example");
    save(1, "alice", "hunter2", "Clear");
    bool ok = false;
    std::string user;
    std::string password;
    Worker(([&] { m_director->slotGetUsernamePassword(session, ok, user, password); })).join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(user + "/" + password, "alice/hunter2");
    EXPECT_EQ(loginWindow(), nullptr);

    struct Case {
        const char* name;
        bool firstAttempt;
        const char* format;
        const char* stored;
    } asked[] = {
        {"reconnect", false, "Clear", "hunter2"},
        {"undecodable saved password", true, "Encrypted", "zz"},
    };
    for (const auto& c : asked) {
        session.firstAttempt = c.firstAttempt;
        save(1, "alice", c.stored, c.format);
        ok = false;
        Worker worker([&] { m_director->slotGetUsernamePassword(session, ok, user, password); });
        EXPECT_EQ(answerLogin("bob", "typed-pw"), "Authenticate to sender-a.example") << c.name;
        ASSERT_TRUE(worker.join()) << c.name;
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(user + "/" + password, "bob/typed-pw") << c.name;
    }
}

TEST_F(CredentialsTest, PamPromptStylesAreAnsweredOnlyForTheSenderTheCredentialsWereTypedFor)
{
    ScriptedSession senderA(1, "sender-a.example");
    ScriptedSession senderB(2, "sender-b.example");
    senderA.firstAttempt = false;
    {
        // Nothing typed yet: a password prompt is left as the caller set it, nobody is asked.
        std::string response = "unchanged";
        LegacyProtocol::PamMessage message;
        Worker(([&] { m_director->slotGetPamResponse(senderA, message, response); })).join();
        EXPECT_EQ(response, "unchanged");
        EXPECT_EQ(loginWindow(), nullptr);
    }
    bool ok = false;
    {
        Worker worker([&] { m_director->slotGetUsernamePassword(senderA, ok); });
        answerLogin("alice", "pw-a");
        ASSERT_TRUE(worker.join());
    }
    ASSERT_TRUE(ok);

    struct Case {
        int style;
        const char* response;
    } styles[] = {{0, "pw-a"}, {1, "alice"}, {2, "alice"}, {3, "alice"}, {4, "alice"}};
    for (const auto& c : styles) {
        std::string response = "unchanged";
        LegacyProtocol::PamMessage message;
        message.style = c.style;
        message.text = "prompt";
        Worker(([&] { m_director->slotGetPamResponse(senderA, message, response); })).join();
        EXPECT_EQ(response, c.response) << c.style;
        EXPECT_EQ(loginWindow(), nullptr);
    }

    // Another sender asks again; a cancel leaves the response as it was.
    std::string response = "unchanged";
    LegacyProtocol::PamMessage password;
    {
        Worker worker([&] { m_director->slotGetPamResponse(senderB, password, response); });
        EXPECT_EQ(answerLogin(nullptr, nullptr), "Authenticate to sender-b.example");
        ASSERT_TRUE(worker.join());
    }
    EXPECT_EQ(response, "unchanged");
    {
        Worker worker([&] { m_director->slotGetPamResponse(senderB, password, response); });
        answerLogin("bert", "pw-b");
        ASSERT_TRUE(worker.join());
    }
    EXPECT_EQ(response, "pw-b");
}

TEST_F(CredentialsTest, AnAutomationControllerAnswersInsteadOfTheDialogs)
{
    ScriptedSession session(1, "sender-a.example");
    session.firstAttempt = false;
    session.automation = true;
    struct Controller {
        void credentials(bool* ok, std::string* user, std::string* password)
        {
            *ok = true, *user = "robot", *password = "r-pw";
        }
        void pam(const LegacyProtocol::PamMessage& message, std::string* response)
        {
            *response = "answer to " + message.text;
        }
    } controller;
    OrvUtils::CSlot<Controller, bool*, std::string*, std::string*> credentials(&controller, &Controller::credentials);
    OrvUtils::CSlot<Controller, const LegacyProtocol::PamMessage&, std::string*> pam(&controller, &Controller::pam);
    session.usernamePasswordSignal.connect(credentials);
    session.pamResponseSignal.connect(pam);
    bool ok = false;
    std::string user;
    std::string password;
    std::string response;
    LegacyProtocol::PamMessage message;
    message.text = "code?";
    Worker(([&] {
        m_director->slotGetUsernamePassword(session, ok, user, password);
        m_director->slotGetPamResponse(session, message, response);
    })).join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(user + "/" + password, "robot/r-pw");
    EXPECT_EQ(response, "answer to code?");
    EXPECT_EQ(loginWindow(), nullptr);
}

// A log reader counts the sign-in questions by this line, whichever form of the slot asks.
TEST_F(CredentialsTest, BothFormsOfTheCredentialQuestionLogTheSignInLineOnce)
{
    ScriptedSession session(1, "sender-a.example");
    session.firstAttempt = false;
    session.automation = true;
    struct Controller {
        void credentials(bool* ok, std::string* user, std::string* password)
        {
            *ok = true, *user = "robot", *password = "r-pw";
        }
    } controller;
    OrvUtils::CSlot<Controller, bool*, std::string*, std::string*> credentials(&controller, &Controller::credentials);
    session.usernamePasswordSignal.connect(credentials);
    Utilities::Testing::LogCapture log;
    bool shared = false;
    bool own = false;
    std::string user;
    std::string password;
    Worker(([&] {
        m_director->slotGetUsernamePassword(session, shared);
        m_director->slotGetUsernamePassword(session, own, user, password);
    })).join();
    EXPECT_TRUE(shared);
    EXPECT_TRUE(own);
    EXPECT_EQ(log.linesWith("UIDirector::slotGetUsernamePassword").size(), 2u);
}

TEST_F(CredentialsTest, AWaitForTheUserEndsWhenTheSessionDisconnectsOrTheProgramStops)
{
    ScriptedSession session(1, "sender-a.example");
    session.firstAttempt = false;
    for (const bool stop : {false, true}) {
        bool ok = true;
        std::string user;
        std::string password;
        Worker worker([&] { m_director->slotGetUsernamePassword(session, ok, user, password); });
        ASSERT_TRUE(processUntil([] { return loginWindow() != nullptr; }));
        if (stop) {
            m_director->stopReceiver();
        } else {
            m_director->slotSessionDisconnecting(session);
        }
        ASSERT_TRUE(worker.join()) << stop;
        EXPECT_FALSE(ok) << stop;
        EXPECT_TRUE(processUntil([] { return loginWindow() == nullptr; })) << stop;
    }
}

} // namespace

namespace {

TEST_F(CredentialsTest, ANewPasswordIsAskedInTheChangeFormAndOnlyAConfirmationChangesTheOutputs)
{
    ScriptedSession session(1, "sender-a.example");
    for (const bool confirm : {true, false}) {
        bool ok = !confirm;
        std::string user = "alice";
        std::string oldPassword = "old-pw";
        std::string newPassword = "untouched";
        Worker worker([&] { m_director->slotGetNewPassword(session, "sender-a", ok, user, oldPassword, newPassword); });
        TavixMainWindow* window = nullptr;
        ASSERT_TRUE(processUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* w = qobject_cast<TavixMainWindow*>(widget);
                if (w != nullptr && w->isVisible() && w->windowTitle() == "Change Password: sender-a") {
                    window = w;
                }
            }
            return window != nullptr;
        }));
        EXPECT_EQ(window->findChild<QLineEdit*>("editOldPassword")->text(), "old-pw");
        QTest::keyClicks(window->findChild<QLineEdit*>("editNewPassword"), "fresh");
        QTest::keyClicks(window->findChild<QLineEdit*>("editConfirmNewPassword"), "fresh");
        QTest::mouseClick(window->findChild<QPushButton*>(confirm ? "buttonOk" : "buttonCancel"), Qt::LeftButton);
        ASSERT_TRUE(worker.join());
        EXPECT_EQ(ok, confirm);
        EXPECT_EQ(user, "alice");
        EXPECT_EQ(oldPassword, "old-pw");
        EXPECT_EQ(newPassword, confirm ? "fresh" : "untouched");
    }
}

} // namespace
