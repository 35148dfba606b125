// The receiver session's channel wrappers over a device factory that pairs with the sender
// simulator: settings and the override file applied at every hand-out, the pen channel's probe
// and the registry entry it clears, the smartcard null objects, and removal from the factory.

#include "receiver/channels/tests/ChannelFixture.h"

#include "crestal/CrestalObject.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/channels/KeybdMouseSession.h"
#include "receiver/channels/PenSession.h"
#include "receiver/channels/SenderData.h"
#include "receiver/channels/SmartcardSession.h"
#include "receiver/channels/testing/TestReceiverDeviceFactory.h"
#include "utilities/Log/testing/LogCapture.h"

#include <filesystem>
#include <fstream>

namespace Receiver {
namespace Testing {
namespace {

using Utilities::Testing::LogCapture;

class ChannelWrappersTest : public ChannelFixture {
protected:
    void SetUp() override
    {
        ChannelFixture::SetUp();
        const auto sender = OrvCore::SenderSessionIceIntfPrx::uncheckedCast(
            m_communicator->stringToProxy(m_simulator->factoryProxy("ssl")));
        m_factory = TestReceiverDeviceFactory::create(m_communicator, m_adapter, sender, m_layout);
        m_holder.m_factory = m_factory;
        m_mapFile = std::filesystem::temp_directory_path() / ("keymapoverride-" + IceUtil::generateUUID());
    }
    void TearDown() override
    {
        std::filesystem::remove(m_mapFile);
        m_holder.m_factory = nullptr;
        m_factory->disconnect();
        m_factory = nullptr;
        ChannelFixture::TearDown();
    }

    KeyboardMousePeer* keyboardPeer()
    {
        for (SenderSimulator::Peer* peer : m_simulator->devicePeers()) {
            if (auto* keyboard = dynamic_cast<KeyboardMousePeer*>(peer)) {
                return keyboard;
            }
        }
        return nullptr;
    }

    TestReceiverDeviceFactoryPtr m_factory;
    FactoryHolder m_holder;
    std::filesystem::path m_mapFile;
};

TEST_F(ChannelWrappersTest, HandOutAppliesTheSettingsAndTheOverrideFileEveryTime)
{
    KeybdMouseSession wrapper(m_holder, m_mapFile.string());
    wrapper.enable(true);
    ASSERT_EQ(m_factory->deviceCount(), 1u);
    set("KeyboardMapMode", "0x1");
    const auto session = wrapper.getKeybdMouseSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->getKeyboardMapMode(), OrvKeybdMouse::MapLegacy);
    EXPECT_EQ(session->getKeyboardCodeMap().getRemoteIndex(0), 27) << "no override file yet";

    std::ofstream(m_mapFile) << "{\"Key_A\",27,30,38,50}\n";
    set("KeyboardMapMode", "not a number");
    LogCapture log(Utilities::Log::INFO);
    const auto again = wrapper.getKeybdMouseSession();
    EXPECT_EQ(again.get(), session.get());
    EXPECT_EQ(again->getKeyboardMapMode(), OrvKeybdMouse::MapDirect);
    EXPECT_EQ(again->getKeyboardCodeMap().getRemoteIndex(50), 27);
    wrapper.getKeybdMouseSession();
    EXPECT_EQ(log.linesWith("Using keyboard override mapping file: ").size(), 2u);

    // The channel handed out reaches the sender.
    KeyboardMousePeer* peer = keyboardPeer();
    ASSERT_NE(peer, nullptr);
    again->handleInputEvent(
        std::make_shared<InputEvent>(InputEvent::KeyDown, OrvKeybdMouse::NoKeyValue, 0UL, 50, false));
    ASSERT_TRUE(peer->input().waitForCount(1));
    EXPECT_EQ(peer->input().calls().at(0).text, "handleDirectKeyInput(0,2,27,false)");
}

TEST_F(ChannelWrappersTest, DestroyingAWrapperRemovesItsChannelFromTheFactory)
{
    OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr kept;
    {
        KeybdMouseSession wrapper(m_holder, m_mapFile.string());
        kept = wrapper.getKeybdMouseSession();
        ASSERT_EQ(m_factory->deviceCount(), 1u);
    }
    EXPECT_EQ(m_factory->deviceCount(), 0u);
    EXPECT_FALSE(kept->isConnectionAlive()) << "the factory ended the channel; the handle stays valid";

    // A wrapper whose session lost its factory logs and completes.
    auto wrapper = std::make_unique<KeybdMouseSession>(m_holder, m_mapFile.string());
    m_holder.m_factory = nullptr;
    LogCapture log(Utilities::Log::ERROR);
    wrapper.reset();
    EXPECT_TRUE(log.anyLineHolds("Exception removing keybdMouse session. "));
    m_holder.m_factory = m_factory;
}

TEST_F(ChannelWrappersTest, NoFactoryMeansNoWrapper)
{
    FactoryHolder empty;
    LogCapture log(Utilities::Log::ERROR);
    EXPECT_THROW(KeybdMouseSession(empty, m_mapFile.string()), IceUtil::NullHandleException);
    EXPECT_TRUE(log.anyLineHolds("Exception creating keybdMouse session. "));
    EXPECT_THROW(PenSession{empty}, IceUtil::NullHandleException);
    EXPECT_TRUE(log.anyLineHolds("PenSession::PenSession() Exception creating pen session. "));
    EXPECT_THROW(SmartcardSession{empty}, IceUtil::NullHandleException);
}

struct PenRow {
    const char* name;
    Ice::Int version;
    bool dropped;
    const char* logged;
};

class PenProbeTest : public ChannelWrappersTest, public ::testing::WithParamInterface<PenRow> {};

class StalePenData : public Crestal::CrestalObject {};

TEST_P(PenProbeTest, AsksTheVersionOnceAndClearsStalePenData)
{
    m_simulator->setPenInterfaceVersion(GetParam().version);
    if (GetParam().dropped) {
        m_simulator->dropOperations({"getPenInterfaceVersion"});
    }
    Crestal::CrestalRegistry::instance()->add(PenSession::PEN_SENDER_DATA_NAME, std::make_shared<StalePenData>());
    LogCapture log(Utilities::Log::DEBUG);
    {
        PenSession pen(m_holder);
        EXPECT_TRUE(pen.getPenSession());
        EXPECT_FALSE(Crestal::CrestalRegistry::instance()->contains(PenSession::PEN_SENDER_DATA_NAME));
        EXPECT_EQ(log.linesWith(GetParam().logged).size(), 1u) << ::testing::PrintToString(log.lines());
        EXPECT_EQ(m_factory->deviceCount(), 1u);
    }
    EXPECT_EQ(m_factory->deviceCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, PenProbeTest,
    ::testing::Values(PenRow{"withPen", 3, false, "MacPenReceiverSessionIce::connect: Sender supports pen"},
                      PenRow{"withoutPen", 0, false, "MacPenReceiverSessionIce::connect: Sender does not support pen"},
                      PenRow{"olderSender", 3, true, "MacPenReceiverSessionIce::connect: Sender does not support pen"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmartcardTest, IsANullChannel)
{
    EXPECT_FALSE(SmartcardSession::isSupported());
    LogCapture log(Utilities::Log::DEBUG);
    EXPECT_FALSE(Smartcard::SmartcardReceiverSessionIce::create(nullptr, nullptr));
    EXPECT_FALSE(Smartcard::SmartcardReceiverSessionIce::create(nullptr, nullptr));
    EXPECT_EQ(log.linesWith("SmartcardReceiverSessionIce::create: create null smartcard session").size(), 2u);
    FactoryHolder holder;
    holder.m_factory = TestReceiverDeviceFactory::create(nullptr, nullptr, nullptr, nullptr);
    SmartcardSession smartcard(holder);
    EXPECT_FALSE(smartcard.getSmartcardSession());
}

TEST(PenSenderDataTest, HoldsWhatItIsGiven)
{
    Pen::Receiver::SenderData data(5, 2, true);
    EXPECT_EQ(data.getSenderLibraryVersion(), 5);
    EXPECT_EQ(data.getSenderInterfaceVersion(), 2);
    EXPECT_TRUE(data.getIsNetworkInterfaceEnabled());
    data.setIsNetworkInterfaceEnabled(false);
    EXPECT_FALSE(data.getIsNetworkInterfaceEnabled());
}

} // namespace
} // namespace Testing
} // namespace Receiver
