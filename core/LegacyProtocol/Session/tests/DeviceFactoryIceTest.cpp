// The device factory over the framework, paired with the simulator's factory: one pairing only,
// its channels destroyed in creation order before its own disconnect, liveness of its paired
// channels, removal by id, and the device kinds its servant reports.

#include "core/LegacyProtocol/Session/tests/SessionFixture.h"

#include <mutex>
#include <string>
#include <vector>

namespace SenderSimulator {
namespace {

class DeviceFactoryIceTest : public SessionFixture {};

// The second connect brings fresh identifiers, so if it paired again the simulator would record a
// second pairing with another identity.
TEST_P(DeviceFactoryIceTest, SecondConnectDoesNothing)
{
    const TestDeviceFactoryPtr factory = TestDeviceFactory::create(m_communicator, m_adapter);
    // The pairing is sent one-way, so the test waits for its arrival before reading the pairings.
    factory->connect(factoryPeer(), m_adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
    ASSERT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));
    const Ice::Identity first = m_simulator->factory().pairings().at(0).identity;
    factory->connect(factoryPeer(), m_adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
    // A two-way question over the same connection arrives after any one-way sent before it.
    EXPECT_EQ(factory->getRemoteSessionId(), m_simulator->factory().sessionId());
    ASSERT_EQ(m_simulator->factory().pairings().size(), 1u);
    EXPECT_EQ(m_simulator->factory().pairings().at(0).identity, first);
    // The servant of the first pairing must still be registered in the adapter, or the sender's
    // calls back would find nothing.
    EXPECT_TRUE(m_adapter->find(first));
    factory->destroy();
}

TEST_P(DeviceFactoryIceTest, DisconnectDestroysItsChannelsInCreationOrderBeforeItsOwn)
{
    const TestDeviceFactoryPtr factory = TestDeviceFactory::create(m_communicator, m_adapter);
    factory->connect(factoryPeer(), m_adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
    // The channels write to this log through raw pointers, so the mutex and the vector must
    // outlive each destroy that logs.
    std::mutex logMutex;
    std::vector<std::string> destroyed;
    std::vector<Peer*> peers;
    // Three names in an order that is not alphabetical, so a sorted teardown would not pass for
    // creation order.
    for (const char* name : {"audio", "keyboard", "clipboard"}) {
        const TestDeviceSessionPtr channel =
            TestDeviceSession::create(m_communicator, m_adapter, name, &destroyed, &logMutex);
        // Whether the factory was still paired when the channel went.
        channel->setProbe([factory] { return factory->isConnected() ? " before" : " after"; });
        // Each channel gets a peer of its own on the simulator, kept to check later that this very
        // one was told of the disconnect.
        peers.push_back(pair(channel, m_adapter));
        factory->adopt(channel, true);
    }
    factory->disconnect();
    // One entry per channel also shows that none is destroyed twice, although adopt put each in
    // both of the factory's lists. The " before" comes from the probe, which
    // TestDeviceSession::destroy runs ahead of the base class's destroy.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"audio before", "keyboard before", "clipboard before"}));
    EXPECT_EQ(factory->deviceCount(), 0u);
    EXPECT_EQ(factory->pairedCount(), 0u);
    for (Peer* peer : peers) {
        EXPECT_TRUE(peer->waitForCall("disconnectRemoteSession"));
    }
    EXPECT_TRUE(m_simulator->factory().waitForCall("disconnectRemoteSession"));
    EXPECT_FALSE(factory->isConnected());
}

TEST_P(DeviceFactoryIceTest, IsAliveCountsOnlyPairedChannels)
{
    const TestDeviceFactoryPtr factory = TestDeviceFactory::create(m_communicator, m_adapter);
    factory->connect(factoryPeer(), m_adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
    const TestDeviceSessionPtr unpaired = TestDeviceSession::create(m_communicator, m_adapter, "unpaired");
    // Adopted as unpaired, it enters only the device list, and the factory must stay alive
    // although this channel has no connection.
    factory->adopt(unpaired, false);
    EXPECT_TRUE(factory->isAlive());

    const TestDeviceSessionPtr channel = TestDeviceSession::create(m_communicator, m_adapter, "channel");
    pair(channel, m_adapter);
    factory->adopt(channel, true);
    EXPECT_TRUE(factory->isAlive());

    // The channel's peer goes; the channel notices on its next call and is no longer alive.
    CloseSignal* signal = new CloseSignal();
    // The handle owns the callback; the raw pointer is kept beside it only to reach the future.
    const Ice::CloseCallbackPtr holder = signal;
    channel->onewayRemote()->ice_getCachedConnection()->setCloseCallback(holder);
    m_simulator.reset();
    // Waiting for the close makes the next call certain to meet a dead connection instead of
    // racing with the simulator's shutdown.
    ASSERT_EQ(signal->m_closed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_THROW(channel->disable(), Ice::LocalException);
    // Paired and alive are separate states: the failed call leaves the channel paired, yet the
    // factory no longer counts as alive.
    EXPECT_TRUE(channel->isConnected());
    EXPECT_FALSE(factory->isAlive());
    factory->destroy();
    // The test took the fixture's simulator away, so it puts a fresh one in its place.
    m_simulator = std::make_unique<Simulator>(s_pki->ca, s_pki->sender);
}

TEST_P(DeviceFactoryIceTest, RemoveDeviceSessionByIdFromEitherList)
{
    const TestDeviceFactoryPtr factory = TestDeviceFactory::create(m_communicator, m_adapter);
    std::mutex logMutex;
    std::vector<std::string> destroyed;
    // Neither this factory nor its channels are ever connected: removal by id works on the lists
    // alone.
    const TestDeviceSessionPtr onlyPaired =
        TestDeviceSession::create(m_communicator, m_adapter, "onlyPaired", &destroyed, &logMutex);
    const TestDeviceSessionPtr both =
        TestDeviceSession::create(m_communicator, m_adapter, "both", &destroyed, &logMutex);
    {
        // onlyPaired sits in the paired list alone.
        factory->adopt(both, true);
        // Adopting with true enters the channel in both lists, and the removal takes it out again
        // and logs its destroy. After the log is cleared, adopting with false puts it in the
        // device list only, so the counts below are 2 and 1.
        factory->adopt(onlyPaired, true);
        factory->removeDeviceSession(onlyPaired->getSessionId());
        destroyed.clear();
        factory->adopt(onlyPaired, false);
    }
    // An unknown id is ignored: no exception, and both counts stay as they were.
    factory->removeDeviceSession("no such id");
    EXPECT_EQ(factory->deviceCount(), 2u);
    EXPECT_EQ(factory->pairedCount(), 1u);
    factory->removeDeviceSession(both->getSessionId());
    // Once in the log although the channel sat in both lists: a removal destroys it a single time.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"both"}));
    EXPECT_EQ(factory->deviceCount(), 1u);
    EXPECT_EQ(factory->pairedCount(), 0u);
    factory->destroy();
}

TEST_P(DeviceFactoryIceTest, SenderRemovesADeviceSessionThroughTheServant)
{
    const TestDeviceFactoryPtr factory = TestDeviceFactory::create(m_communicator, m_adapter);
    factory->connect(factoryPeer(), m_adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
    const TestDeviceSessionPtr channel = TestDeviceSession::create(m_communicator, m_adapter, "channel");
    factory->adopt(channel, false);
    ASSERT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));
    // The recorded proxy leads back to the receiver's factory servant. uncheckedCast asks nothing
    // over the network, so the name query below is the first call made on it.
    const auto back = OrvCore::DeviceFactoryIceIntfPrx::uncheckedCast(m_simulator->factory().pairings().at(0).back);
    EXPECT_EQ(back->getSessionName(), "TestDeviceFactory");
    // The call is two-way, so the channel is gone from the list when it returns and the count
    // needs no wait.
    back->removeDeviceSession(channel->getSessionId());
    EXPECT_EQ(factory->deviceCount(), 0u);
    factory->destroy();
}

TEST(DeviceFactoryServantTest, ReportsDeviceKindsAsSendersNumberThem)
{
    Ice::CommunicatorHolder communicator(Ice::initialize());
    // Works without an adapter because the servant is called directly, not over a connection.
    const TestDeviceFactoryPtr factory = TestDeviceFactory::create(communicator.communicator(), nullptr);
    using Type = OrvCore::DeviceSessionIntf::DeviceType;
    factory->setSupported({static_cast<Type>(9), static_cast<Type>(10), static_cast<Type>(3)});
    auto* servant =
        dynamic_cast<OrvCore::DeviceFactoryIceImpl<OrvCore::DeviceFactoryIceIntf>*>(factory->getLocalObject().get());
    ASSERT_NE(servant, nullptr);
    // The order is kept while the numbers are translated: 9 is reported as 10, 10 as 9, and 3 as
    // 0.
    EXPECT_EQ(servant->getSupportedDeviceTypes(), (std::vector<Ice::Int>{10, 9, 0}));
    factory->setSupported({});
    EXPECT_TRUE(servant->getSupportedDeviceTypes().empty());
    factory->destroy();
}

// Runs each TEST_P above once over tcp and once over ssl; the parameter doubles as the test name's
// suffix.
INSTANTIATE_TEST_SUITE_P(Protocols, DeviceFactoryIceTest, ::testing::Values("tcp", "ssl"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace SenderSimulator
