// A sender's notifications over TLS, through the media stream's notification plane, into the real
// UI director's message boxes: what the user sees, and that a sender's own texts come one box at a
// time, the next one only after the user has answered the last.
#include "receiver/director/UIDirector.h"

#include "core/LegacyProtocol/Session/testing/MediaStreamPeers.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "crestal/CrestalRegistry.h"
#include "mediaStream/receive/MediaControl.h"
#include "mediaStream/receive/UmcConsumerFactory.h"
#include "receiver/globals/Globals.h"
#include "receiver/shell/testing/IdleApplication.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"

#include <Ice/Ice.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Receiver::UIDirector;

constexpr int kSession = 3;

// The user: notes each message box as it shows, lets the test act while it is open, then presses
// OK.
class User : public QObject {
public:
    User() { QCoreApplication::instance()->installEventFilter(this); }
    ~User() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* box = qobject_cast<TavixMessageBox*>(object);
        if (box != nullptr && event->type() == QEvent::Show) {
            texts.push_back(box->text());
            plain.push_back(box->body()->label->textFormat() == Qt::PlainText);
            QPointer<TavixMessageBox> guard = box;
            QTimer::singleShot(0, box, [this, guard] {
                if (whileOpen) {
                    whileOpen();
                }
                if (guard) {
                    guard->body()->okPB->click();
                }
            });
        }
        return false;
    }

    std::vector<QString> texts;
    std::vector<bool> plain;
    std::function<void()> whileOpen;
};

class MediaNotificationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pki = new SenderSimulator::SimulatorPki(); }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
        Receiver::Globals::isShowGuiDialogs = true;
        m_director = UIDirector::create(0, nullptr, &m_application, false, nullptr);
        ASSERT_TRUE(m_director);

        m_simulator = std::make_unique<SenderSimulator::Simulator>(s_pki->ca, s_pki->sender);
        Ice::InitializationData init;
        init.properties = LegacyProtocol::Testing::TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapter("");
        m_adapter->activate();
        const std::string endpoint = m_simulator->endpoint("ssl");
        const int port = std::stoi(endpoint.substr(endpoint.find(" -p ") + 4));
        auto control =
            MediaStream::IStreamControlPrx::uncheckedCast(m_communicator->stringToProxy("StreamControl:" + endpoint));
        m_factory = MediaStream::UmcConsumerFactory::create(kSession);
        m_factory->setObjectAdapters(m_adapter, nullptr);
        m_factory->setErrorTimeout(5000);
        m_factory->createMediaControl();
        m_factory->createNotificationStream("127.0.0.1", port, kSession, control);
        mediaControl()->startAllStreams(kSession, false);
    }

    void TearDown() override
    {
        if (Crestal::CrestalRegistry::instance()->contains("MediaControl")) {
            mediaControl()->destroyAllStreamsWithoutCommunication(kSession);
        }
        m_factory.reset();
        if (m_communicator) {
            m_communicator->destroy();
        }
        m_simulator.reset();
        m_director.reset();
        Crestal::CrestalRegistry::instance()->clear();
        PropertiesGlobalAccessor::ClearInstance();
        Receiver::Globals::isShowGuiDialogs = true;
    }

    static std::shared_ptr<MediaStream::MediaControl> mediaControl()
    {
        return Crestal::CrestalRegistry::instance()->get<MediaStream::MediaControl>("MediaControl");
    }
    SenderSimulator::MediaStreamPeers& sender() { return m_simulator->senderMain().mediaStreams(); }

    // Serves the UI thread's events until done holds, for at most ten seconds.
    template <typename Done> static bool serveUntil(Done done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }

    static inline SenderSimulator::SimulatorPki* s_pki = nullptr;
    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    ShellTesting::IdleApplication m_application;
    std::shared_ptr<UIDirector> m_director;
    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    std::shared_ptr<MediaStream::UmcConsumerFactory> m_factory;
};

TEST_F(MediaNotificationTest, ASendersTextsReachTheUserOneBoxAtATime)
{
    User user;
    // While the first box is open the sender tries again: that text is not shown at all.
    user.whileOpen = [this, &user] {
        if (user.texts.size() == 1) {
            sender().notify(-1, "second while the first is open");
        }
    };
    sender().notify(9, "disk <b>full</b>\x1b[2J");
    ASSERT_TRUE(serveUntil([&] { return user.texts.size() == 1; }));
    // Answered: the next one is shown.
    sender().notify(1000, "after the answer");
    ASSERT_TRUE(serveUntil([&] { return user.texts.size() == 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(user.texts.size(), 2u);
    EXPECT_EQ(user.texts[0].toStdString(), "disk <b>full</b>\\x1b[2J");
    EXPECT_EQ(user.texts[1].toStdString(), "after the answer");
    // The sender's markup is shown as text, never rendered.
    EXPECT_EQ(user.plain, (std::vector<bool>{true, true}));
}

TEST_F(MediaNotificationTest, WithDialogsOffNothingIsShownAndTheSenderIsNotHeldBack)
{
    Receiver::Globals::isShowGuiDialogs = false;
    User user;
    sender().notify(9, "first");
    sender().notify(9, "second");
    QCoreApplication::processEvents();
    EXPECT_TRUE(user.texts.empty());
    // Each was over at once, so the limit of one box never held the second back: with dialogs on
    // again, the next text shows.
    Receiver::Globals::isShowGuiDialogs = true;
    sender().notify(9, "shown");
    ASSERT_TRUE(serveUntil([&] { return user.texts.size() == 1; }));
    EXPECT_EQ(user.texts[0].toStdString(), "shown");
}

} // namespace
