#include "receiver/director/UIDirector.h"
#include "receiver/security/CertificatePromptDialog.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/CertificateVerifier.h"
#include "receiver/security/KnownSendersFile.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "crestal/CrestalRegistry.h"

#include <Ice/Ice.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using LegacyProtocol::Testing::TestPki;
using Receiver::UIDirector;

bool processUntil(const std::function<bool()>& done, int limit = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What `openssl x509 -fingerprint -sha256` prints for a certificate, lower case.
std::string opensslFingerprint(const std::string& certFile)
{
    const std::string command = "openssl x509 -noout -fingerprint -sha256 -in '" + certFile + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    const auto equals = out.find('=');
    std::string fingerprint = equals == std::string::npos ? std::string() : out.substr(equals + 1);
    while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r')) {
        fingerprint.pop_back();
    }
    for (char& c : fingerprint) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return fingerprint;
}

class AddressedSession : public Receiver::ReceiverSession {
public:
    AddressedSession() : ReceiverSession(nullptr, "AddressedSession")
    {
        m_address = std::make_shared<Utilities::SocketAddress>("127.0.0.1", 4000, true);
    }
    std::shared_ptr<Utilities::SocketAddress> getSocketAddress() override { return m_address; }

private:
    std::shared_ptr<Utilities::SocketAddress> m_address;
};

// What the user saw in the certificate prompt.
struct Seen {
    bool asked = false;
    QString details;
    QString detailsHtml;
    QString errors;
    QStringList buttons;
};

// A sender (the simulator, presenting a self-signed certificate whose organisation is markup) and
// the receiver's communicator with the real certificate store and the director's prompt.
class CertificatePromptEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        s_sender = s_pki->makeSelfSigned("hostile", "localhost/O=<a href=\"http:\\/\\/evil.example\\/\">Click<\\/a>",
                                         {"IP:127.0.0.1"}, TestPki::KeyType::EcP256);
        s_otherCa = s_pki->makeCa("other", "Unrelated CA", TestPki::KeyType::EcP256);
    }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        // Every session the director makes has a display view, which needs the touch preference.
        Receiver::Testing::registerTouchPreference(false);
        PropertiesGlobalAccessor::Initialize(m_table);
        QFile::remove(QString::fromStdString(Security::KnownSendersFile().path()));
        m_simulator = std::make_unique<SenderSimulator::Simulator>(s_sender, s_sender);
        newStore();
    }
    void TearDown() override
    {
        m_director.reset();
        m_simulator.reset();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
    }

    // A store as the program makes one at start (it reads the known senders), with the director's prompt.
    void newStore()
    {
        m_director.reset();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        m_store = std::make_shared<Security::CertificateStore>(std::make_shared<Security::SignatureVerifier>());
        m_director = std::make_unique<UIDirector>(1, nullptr, nullptr, false, m_store);
    }

    void setPolicy(const char* policy)
    {
        m_table->setPropertyValue("Network.Certificate.VerificationPolicy", policy, Utilities::IProperty::USER_CONFIG);
    }

    // One TLS handshake to the simulator on a worker thread; the test answers the prompt with
    // button (NoButton: not expected to be asked). True when the connection was admitted.
    bool connect(QDialogButtonBox::StandardButton button, Seen& seen)
    {
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_otherCa, nullptr);
        init.properties->setProperty("Ice.Plugin.IceSSL", "IceSSL:createIceSSL");
        init.properties->setProperty("Ice.RetryIntervals", "-1");
        init.properties->setProperty("Ice.Override.ConnectTimeout", "20000");
        Ice::CommunicatorPtr receiver = Ice::initialize(init);
        Security::CertificateVerifier::install(receiver, m_store);
        const Ice::ObjectPrx proxy = receiver->stringToProxy(m_simulator->factoryProxy("ssl"));
        std::atomic<int> admitted{-1};
        std::thread handshake([&] {
            try {
                proxy->ice_ping();
                admitted = 1;
            } catch (const Ice::Exception&) {
                admitted = 0;
            }
        });
        // The dialog runs its own modal loop, so the user is played from a timer inside it.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<Security::CertificatePromptDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || seen.asked) {
                return;
            }
            seen.asked = true;
            auto* details = dialog->findChild<QTextEdit*>("detailsTextEdit");
            seen.details = details->toPlainText();
            seen.detailsHtml = details->toHtml();
            seen.errors = dialog->findChild<QTextEdit*>("errorsTextEdit")->toPlainText();
            auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
            for (QAbstractButton* b : box->buttons()) {
                seen.buttons << b->text();
            }
            QPushButton* answer = box->button(button);
            if (answer != nullptr) {
                QTest::mouseClick(answer, Qt::LeftButton);
            } else {
                dialog->reject();
            }
        });
        user.start(10);
        const bool finished = processUntil([&] { return admitted.load() >= 0; });
        user.stop();
        handshake.join();
        receiver->destroy();
        EXPECT_TRUE(finished);
        return admitted == 1;
    }

    static TestPki* s_pki;
    static TestPki::Credential s_sender;
    static TestPki::Credential s_otherCa;

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    std::shared_ptr<Security::CertificateStore> m_store;
    std::unique_ptr<UIDirector> m_director;
};

TestPki* CertificatePromptEndToEndTest::s_pki = nullptr;
TestPki::Credential CertificatePromptEndToEndTest::s_sender;
TestPki::Credential CertificatePromptEndToEndTest::s_otherCa;

// Looks for a shown message box every 20 ms until one shows, then presses its OK and keeps its
// text; stops once nobody holds the text any more.
void pressOkOnNextMessageBox(const std::weak_ptr<QString>& text)
{
    QTimer::singleShot(20, [text] {
        const std::shared_ptr<QString> shown = text.lock();
        if (!shown) {
            return;
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<TavixMessageBox*>(widget); box != nullptr && box->isVisible()) {
                *shown = box->text();
                box->onOkClicked();
                return;
            }
        }
        pressOkOnNextMessageBox(text);
    });
}

// Presses OK on the next message box that shows while the caller holds the answer, the box's text:
// a box that never shows leaves no timer behind to answer a later case's box.
std::shared_ptr<QString> answerNextMessageBox()
{
    auto text = std::make_shared<QString>();
    pressOkOnNextMessageBox(text);
    return text;
}

TEST_F(CertificatePromptEndToEndTest, PoliciesDecideWhetherTheUserIsAskedAndWhatTheHandshakeGives)
{
    struct Case {
        const char* name;
        const char* policy;
        QDialogButtonBox::StandardButton button;
        bool asked;
        bool admitted;
        QStringList buttons;
        bool error39;
    } cases[] = {
        {"accept", "Accept", QDialogButtonBox::NoButton, false, true, {}, false},
        {"prompt, yes", "Prompt", QDialogButtonBox::Yes, true, true, {"&Yes", "Always Accept", "&No"}, false},
        {"prompt, no", "Prompt", QDialogButtonBox::No, true, false, {"&Yes", "Always Accept", "&No"}, false},
        {"deny", "Deny", QDialogButtonBox::No, true, false, {"Close"}, true},
    };
    const std::string fingerprint = opensslFingerprint(s_sender.certFile);
    ASSERT_EQ(fingerprint.size(), 95u) << fingerprint;
    for (const auto& c : cases) {
        setPolicy(c.policy);
        newStore();
        Seen seen;
        EXPECT_EQ(connect(c.button, seen), c.admitted) << c.name;
        EXPECT_EQ(seen.asked, c.asked) << c.name;
        if (c.asked) {
            QStringList buttons = seen.buttons;
            buttons.sort();
            QStringList expected = c.buttons;
            expected.sort();
            EXPECT_EQ(buttons, expected) << c.name;
            EXPECT_TRUE(seen.errors.contains("self signed")) << seen.errors.toStdString();
            EXPECT_TRUE(seen.details.contains(QString::fromStdString("Certificate fingerprint: " + fingerprint)))
                << seen.details.toStdString();
            // The organisation arrives as markup and is shown as the text it is.
            EXPECT_TRUE(seen.details.contains("<a href=\"http://evil.example/\">Click</a>"))
                << seen.details.toStdString();
            EXPECT_FALSE(seen.detailsHtml.contains("href=\"http://evil.example/\"")) << c.name;
        }
        const std::shared_ptr<QString> shown = answerNextMessageBox();
        AddressedSession session;
        m_director->slotCertificateVerificationFailed(session);
        processUntil([] { return false; }, 150);
        EXPECT_EQ(shown->contains("Unable to connect to Sender."), c.error39) << c.name << shown->toStdString();
    }
}

TEST_F(CertificatePromptEndToEndTest, AlwaysAcceptIsStoredAndNotAskedAgain)
{
    setPolicy("Prompt");
    Seen first;
    EXPECT_TRUE(connect(QDialogButtonBox::YesToAll, first));
    EXPECT_TRUE(first.asked);
    Seen again;
    EXPECT_TRUE(connect(QDialogButtonBox::NoButton, again));
    EXPECT_FALSE(again.asked);
    // Also after a restart: the decision was written to the known senders.
    newStore();
    Seen restarted;
    EXPECT_TRUE(connect(QDialogButtonBox::NoButton, restarted));
    EXPECT_FALSE(restarted.asked);
}

} // namespace
