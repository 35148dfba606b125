// The session's device factory and channel wrappers against the sender simulator over TLS on
// 127.0.0.1: the pairing of the factory with the sender's at the dialled address, the wrappers
// refused before the session is connected and made through the factory after, the USB switch,
// the statistics address, and the legacy sender's disconnect through a device channel.
#include "receiver/session/tests/SenderSessionFixture.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/channels/KeybdMouseSession.h"
#include "receiver/channels/PenSession.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/inputsystem/ReceiverPenSystem.h"
#include "receiver/session/UsbSession.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Network/IceUtilities.h"

#include <future>

namespace SessionTesting {
namespace {

using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using Utilities::Testing::LogCapture;

class SessionDevicesTest : public SenderSessionFixture {
protected:
    SessionDevicesTest() { m_withIceFacade = true; }

    ReceiverSession& pairedSession()
    {
        ReceiverSession& session = senderSession();
        session.setErrorTimeout(4000);
        pairDeviceFactory(session);
        return session;
    }
};

TEST_F(SessionDevicesTest, TheDeviceFactoryPairsWithTheSendersAtTheDialledAddress)
{
    ReceiverSession& session = pairedSession();
    const OrvCore::ReceiverSessionIcePtr factory = session.deviceFactory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(session.getDeviceFactory().get(), factory.get());
    EXPECT_TRUE(factory->isConnected());
    EXPECT_EQ(factory->getTimeout(), 4000);
    EXPECT_NE(factory->getPeerAddress().find("remote address = 127.0.0.1:" + std::to_string(sslPort())),
              std::string::npos)
        << factory->getPeerAddress();
    // The factory's servant came over the facade's TLS adapter, on the sender's own connection.
    EXPECT_EQ(m_simulator->factory().pairings().front().connection->type(), "ssl");
}

TEST_F(SessionDevicesTest, WithoutASenderProxyThereIsNoPairing)
{
    ReceiverSession& session = makeSession();
    EXPECT_THROW(session.connectDeviceFactory(), IceUtil::NullHandleException);
    EXPECT_THROW(session.startStatisticsCollection(), IceUtil::NullHandleException);
}

TEST_F(SessionDevicesTest, WrappersAreRefusedUntilConnectedAndMadeThroughTheFactoryAfter)
{
    ReceiverSession& session = pairedSession();
    EXPECT_EQ(session.createKeybdMouseSession(), nullptr);
    EXPECT_EQ(session.createPenSession(), nullptr);
    EXPECT_EQ(session.createAudioSession(), nullptr);
    EXPECT_EQ(session.createMicSession(), nullptr);
    EXPECT_EQ(session.createUsbSession(), nullptr);
    EXPECT_EQ(session.createClipboardSession(), nullptr);
    EXPECT_EQ(session.createSmartcardSession(), nullptr);
    EXPECT_EQ(session.getKeybdMouseSession(), nullptr);

    session.connected({800, 600});
    Receiver::KeybdMouseSession* keyboard = session.createKeybdMouseSession();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(session.getKeybdMouseSession(), keyboard);
    ASSERT_NE(session.createPenSession(), nullptr);
    EXPECT_TRUE(session.getPenSession()->getPenSession()->isConnected());
    const std::vector<std::string> asked = m_simulator->factory().calls();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "createKeybdMouseDevice"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "createPenDevice"), asked.end());
    EXPECT_NE(session.createAudioSession(), nullptr);
    EXPECT_NE(session.createMicSession(), nullptr);
    EXPECT_NE(session.createClipboardSession(), nullptr);
    EXPECT_NE(session.createSmartcardSession(), nullptr);

    session.destroyAllSessions();
    EXPECT_EQ(session.getKeybdMouseSession(), nullptr);
    EXPECT_EQ(session.getPenSession(), nullptr);
    EXPECT_EQ(session.getClipboardSession(), nullptr);
    EXPECT_EQ(session.getSmartcardSession(), nullptr);
}

TEST_F(SessionDevicesTest, TheUsbSwitchFollowsTheSessionsState)
{
    ReceiverSession& session = pairedSession();
    session.connected({800, 600});
    Receiver::UsbSession* usb = session.createUsbSession();
    ASSERT_NE(usb, nullptr);
    session.usbEnable(false);
    EXPECT_FALSE(usb->isEnabled());
    session.usbEnable(true);
    EXPECT_TRUE(usb->isEnabled());
    session.usbEnable(true);
    EXPECT_TRUE(usb->isEnabled());
    // Destroying and an empty destroy run without a wrapper.
    session.destroyUsbSession();
    session.destroyUsbSession();
    session.destroyAllSessions();
}

TEST_F(SessionDevicesTest, StatisticsReadTheAddressOfTheTcpConnectionUnderTls)
{
    ReceiverSession& session = senderSession();
    session.startStatisticsCollection();
    EXPECT_TRUE(session.getConnectionStatisticsProvider());
    const Ice::ConnectionPtr tls = mainProxy(sender().proxy("ssl"))->ice_getConnection();
    EXPECT_EQ(IceUtilities::getRemoteIpAddressFromConnection(tls), "127.0.0.1");
    EXPECT_THROW(IceUtilities::getRemoteIpAddressFromConnection(nullptr), IceUtil::NullHandleException);
    const Ice::ConnectionPtr plain =
        m_communicator->stringToProxy("x:" + m_simulator->endpoint("tcp"))->ice_getConnection();
    EXPECT_EQ(IceUtilities::getRemoteIpAddressFromConnection(plain), "");
}

// The legacy sender ends a device channel's pairing when it closes the session.
TEST_F(SessionDevicesTest, AnOlderSenderClosingADeviceChannelDisconnectsTheSession)
{
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = pairedSession();
    session.connected({800, 600});
    // The clipboard wrapper makes the first device channel.
    ASSERT_NE(session.createClipboardSession(), nullptr);
    session.deviceFactory()->createPhysicalUsbDevice();
    session.setSenderVersion(Version(7, 6, 0, 0));
    session.setDisconnectCallbacks();

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    std::atomic<int> calls{0};
    QObject::connect(
        &session, &IReceiverSession::signalDisconnecting, &session,
        [&](IReceiverSession&) {
            if (calls++ == 0) {
                entered.set_value();
                released.wait();
                throw std::runtime_error("first disconnect failed");
            }
        },
        Qt::DirectConnection);

    const std::vector<SenderSimulator::Peer*> peers = m_simulator->devicePeers();
    ASSERT_EQ(peers.size(), 2u);
    ASSERT_TRUE(peers[0]->waitForCall("connectRemoteSession"));
    ASSERT_TRUE(peers[1]->waitForCall("connectRemoteSession"));
    // Two-way: the callback has run when the call returns.
    peers[0]->pairings().front().back->disconnectRemoteSession();
    entered.get_future().wait();
    // The first disconnect is still running; the second report must not wait for it.
    peers[1]->pairings().front().back->disconnectRemoteSession();
    release.set_value();
    m_session.reset();
    EXPECT_TRUE(log.anyLineHolds("first disconnect failed"));
    EXPECT_EQ(log.linesWith("Received a session disconnect from legacy sender").size(), 2u);
}

TEST_F(SessionDevicesTest, ASenderOfVersionSevenSevenGetsNoLegacyDisconnectCallback)
{
    ReceiverSession& session = pairedSession();
    session.connected({800, 600});
    session.deviceFactory()->createClipboardDevice();
    session.setSenderVersion(Version(7, 7, 0, 0));
    session.setDisconnectCallbacks();
    const std::vector<SenderSimulator::Peer*> peers = m_simulator->devicePeers();
    ASSERT_EQ(peers.size(), 1u);
    ASSERT_TRUE(peers[0]->waitForCall("connectRemoteSession"));
    peers[0]->pairings().front().back->disconnectRemoteSession();
    EXPECT_TRUE(session.isConnected());
}

TEST_F(SessionDevicesTest, TheFirstSessionToConnectMakesThePenSystemAndItsViewTakesItUpTheNextReusesIt)
{
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    const std::string name = Receiver::ReceiverPenSystem::m_crestalName;
    if (registry->contains(name)) {
        registry->remove(name);
    }
    makeSession().connected({800, 600});
    ASSERT_TRUE(registry->contains(name));
    const auto made = registry->get<Receiver::ReceiverPenSystem>(name);
    EXPECT_EQ(m_displayView->penSetups.load(), 1);

    Receiver::SessionCollaborators second = m_collaborators;
    const auto secondView = std::make_shared<Receiver::Testing::RecordingDisplayView>();
    second.displayView = secondView;
    ReceiverSession other(nullptr, "ReceiverSession", second);
    other.connected({800, 600});
    EXPECT_EQ(registry->get<Receiver::ReceiverPenSystem>(name), made) << "a second pen system";
    EXPECT_EQ(secondView->penSetups.load(), 0);
    EXPECT_EQ(m_displayView->penSetups.load(), 1);
    registry->remove(name);
}

} // namespace
} // namespace SessionTesting
