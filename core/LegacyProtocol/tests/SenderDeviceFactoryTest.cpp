#include "core/LegacyProtocol/Sender/Services/SenderDeviceFactory.h"
#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"
#include "core/LegacyProtocol/Factory/testing/SenderLoopbackTest.h"
#include "core/LegacyProtocol/Receiver/Services/SenderDeviceFactoryProxy.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/SilentListener.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using LegacyProtocol::Testing::LegacyLoopback;
using LegacyProtocol::Testing::RecordingReceiverSession;
using LegacyProtocol::Testing::SenderLoopbackTest;
using LegacyProtocol::Testing::TestPki;

const int kWaitMs = 20000;

// The sender's channel code as the factory sees it: records each request and pairing event.
class FactoryRouter : public ISenderDeviceFactoryRouter {
public:
    bool refuseClipboard = false;
    // The next onDisconnect throws (then the flag clears).
    std::atomic<bool> failNextDisconnect{false};

    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::size_t count(const std::string& call) const
    {
        const auto all = calls();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), call));
    }
    OrvCore::SessionIceIntfPrx peer() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_peer;
    }

    Ice::ObjectPrx createVirtualAudioDevice(const Ice::Current& c) override { return made("audio", c); }
    Ice::ObjectPrx createPhysicalMicDevice(const Ice::Current& c) override { return made("mic", c); }
    Ice::ObjectPrx createKeybdMouseDevice(const Ice::Current& c) override { return made("keybdMouse", c); }
    Ice::ObjectPrx createPenDevice(const Ice::Current& c) override { return made("pen", c); }
    Ice::ObjectPrx createVirtualUsbDevice(const Ice::Current& c) override { return made("usb", c); }
    Ice::ObjectPrx createClipboardDevice(const Ice::Current& c) override
    {
        if (refuseClipboard) {
            record("clipboard refused");
            throw OrvCore::SessionAuthorizeException();
        }
        return made("clipboard", c);
    }
    Ice::ObjectPrx createSmartcardBusTransport(const Ice::Current& c) override { return made("smartcard", c); }
    void removeDeviceSession(const std::string& id, const Ice::Current&) override { record("remove " + id); }
    void onConnect(OrvCore::SessionIceIntfPrx peer) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_peer = peer;
        }
        record("onConnect " + peer->ice_getIdentity().name);
    }
    void onDisconnect() override
    {
        record("onDisconnect");
        if (failNextDisconnect.exchange(false)) {
            throw std::runtime_error("the sender's channels are still closing");
        }
    }

private:
    Ice::ObjectPrx made(const std::string& kind, const Ice::Current& current)
    {
        record(kind);
        return current.adapter->createProxy(Ice::stringToIdentity(kind));
    }
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    OrvCore::SessionIceIntfPrx m_peer;
};

class SenderDeviceFactoryTest : public SenderLoopbackTest {
protected:
    void SetUp() override
    {
        SenderLoopbackTest::SetUp();
        m_router = std::make_shared<FactoryRouter>();
        m_session = new RecordingReceiverSession();
        m_sessionIdentity = m_loop->serveOnReceiver(m_session);
        m_factory = OrvCore::SenderSessionIceIntfPrx::uncheckedCast(m_loop->senderService("SenderDeviceFactory"));
    }

    // A twoway call from the sender to the receiver over the receiver's connection: everything the
    // sender queued on that connection before it has been dispatched once it returns.
    SenderDeviceFactory& servant() { return dynamic_cast<SenderDeviceFactory&>(m_loop->senderSystem->deviceFactory()); }

    void senderToReceiverBarrier() { m_loop->senderSystem->receiverProxy()->isConnectionCompleteSupported(); }

    std::shared_ptr<FactoryRouter> m_router;
    IceUtil::Handle<RecordingReceiverSession> m_session;
    Ice::Identity m_sessionIdentity;
    OrvCore::SenderSessionIceIntfPrx m_factory;
};

TEST_F(SenderDeviceFactoryTest, AnswersItsSessionStateWithoutARouter)
{
    EXPECT_EQ(m_factory->getSessionName(), "SessionFactoryIce");
    EXPECT_EQ(m_factory->getSessionId(), m_factory->ice_getIdentity().name);
    // The program's own identifier text: 8-4-4-4-12 lower-case hexadecimal digits.
    const std::string id = m_factory->getSessionId();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << id;
    EXPECT_TRUE(m_factory->isEnabled());
    m_factory->disable();
    EXPECT_FALSE(m_factory->isEnabled());
    m_factory->enable();
    EXPECT_TRUE(m_factory->isEnabled());
    auto proxy = LegacyProtocolAPI::createSenderDeviceFactory(m_factory);
    EXPECT_FALSE(proxy->createKeybdMouseDevice());
    EXPECT_FALSE(proxy->createSmartcardBusTransport());
    m_factory->removeDeviceSession("nobody");
    m_factory->connectRemoteSession(m_sessionIdentity);
    m_factory->disconnectRemoteSession();
}

TEST_F(SenderDeviceFactoryTest, PairsOverTheReceiversConnectionAndForwardsEveryRequest)
{
    m_loop->senderSystem->deviceFactory().installRouter(m_router);
    m_factory->connectRemoteSession(m_sessionIdentity);
    EXPECT_EQ(m_router->calls(), std::vector<std::string>{"onConnect " + m_sessionIdentity.name});
    // The receiver's adapter has no endpoints: the peer proxy works only over the request's connection.
    ASSERT_TRUE(m_router->peer());
    EXPECT_EQ(m_router->peer()->getSessionName(), "Recording");

    auto proxy = LegacyProtocolAPI::createSenderDeviceFactory(m_factory);
    EXPECT_EQ(proxy->createVirtualAudioDevice()->ice_getIdentity().name, "audio");
    EXPECT_EQ(proxy->createPhysicalMicDevice()->ice_getIdentity().name, "mic");
    EXPECT_EQ(proxy->createKeybdMouseDevice()->ice_getIdentity().name, "keybdMouse");
    EXPECT_EQ(proxy->createPenDevice()->ice_getIdentity().name, "pen");
    EXPECT_EQ(proxy->createVirtualUsbDevice()->ice_getIdentity().name, "usb");
    EXPECT_EQ(proxy->createClipboardDevice()->ice_getIdentity().name, "clipboard");
    EXPECT_EQ(proxy->createSmartcardBusTransport()->ice_getIdentity().name, "smartcard");
    m_router->refuseClipboard = true;
    EXPECT_THROW(proxy->createClipboardDevice(), OrvCore::SessionAuthorizeException);
    m_factory->removeDeviceSession("kbm-1");
    EXPECT_EQ(m_router->count("remove kbm-1"), 1u);

    // A pairing that ends is reported once; a second pairing is reported again.
    m_factory->disconnectRemoteSession();
    m_factory->disconnectRemoteSession();
    EXPECT_EQ(m_router->count("onDisconnect"), 1u);
    m_factory->connectRemoteSessionAsProxy(
        OrvCore::SessionIceIntfPrx::uncheckedCast(m_loop->receiverAdapter->createProxy(m_sessionIdentity)));
    EXPECT_EQ(m_router->count("onConnect " + m_sessionIdentity.name), 2u);
}

// The pairing ends once the router has heard of it: a router that fails to take the end leaves the
// factory paired, so the receiver's next disconnect reaches the router again, and the factory
// that goes away still says farewell.
TEST_F(SenderDeviceFactoryTest, APairingWhoseEndTheRouterRefusesStandsUntilTheRouterTakesIt)
{
    m_loop->senderSystem->deviceFactory().installRouter(m_router);
    m_factory->connectRemoteSession(m_sessionIdentity);
    m_router->failNextDisconnect = true;
    EXPECT_THROW(m_factory->disconnectRemoteSession(), Ice::UnknownException);
    EXPECT_TRUE(servant().isPaired());
    m_factory->disconnectRemoteSession();
    EXPECT_EQ(m_router->count("onDisconnect"), 2u);
    EXPECT_FALSE(servant().isPaired());

    m_factory->connectRemoteSession(m_sessionIdentity);
    m_router->failNextDisconnect = true;
    EXPECT_THROW(m_factory->disconnectRemoteSession(), Ice::UnknownException);
    m_loop->senderSystem.reset();
    ASSERT_TRUE(m_session->waitForCall("disconnectRemoteSession", 1, kWaitMs));
}

TEST_F(SenderDeviceFactoryTest, GoingAwayPairedTellsTheReceiverSessionOnceAndNotTheRouter)
{
    m_loop->senderSystem->deviceFactory().installRouter(m_router);
    m_factory->connectRemoteSession(m_sessionIdentity);
    const auto receiver = m_loop->senderSystem->receiverProxy();
    m_loop->senderSystem.reset();
    ASSERT_TRUE(m_session->waitForCall("disconnectRemoteSession", 1, kWaitMs));
    receiver->isConnectionCompleteSupported();
    const auto calls = m_session->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "disconnectRemoteSession"), 1);
    EXPECT_EQ(m_router->count("onDisconnect"), 0u);
    EXPECT_THROW(m_factory->getSessionId(), Ice::ObjectNotExistException);
}

TEST_F(SenderDeviceFactoryTest, GoingAwayUnpairedOrAfterTheReceiverLeftSendsNothing)
{
    m_loop->senderSystem->deviceFactory().installRouter(m_router);
    m_factory->connectRemoteSession(m_sessionIdentity);
    m_factory->disconnectRemoteSession();
    const auto receiver = m_loop->senderSystem->receiverProxy();
    m_loop->senderSystem.reset();
    receiver->isConnectionCompleteSupported();
    EXPECT_TRUE(m_session->calls().empty());
}

TEST_F(SenderDeviceFactoryTest, ConcurrentDisconnectsReachTheRouterOnce)
{
    m_loop->senderSystem->deviceFactory().installRouter(m_router);
    // Separate connections, so the sender's pool dispatches the requests side by side.
    std::vector<OrvCore::SenderSessionIceIntfPrx> lanes;
    for (int i = 0; i < 4; ++i) {
        lanes.push_back(m_factory->ice_connectionId("lane-" + std::to_string(i)));
        lanes.back()->ice_ping();
    }
    const int rounds = 25;
    for (int round = 0; round < rounds; ++round) {
        m_factory->connectRemoteSession(m_sessionIdentity);
        std::vector<std::thread> threads;
        for (const auto& lane : lanes) {
            threads.emplace_back([lane] { lane->disconnectRemoteSession(); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    EXPECT_EQ(m_router->count("onDisconnect"), static_cast<std::size_t>(rounds));
    EXPECT_EQ(m_router->count("onConnect " + m_sessionIdentity.name), static_cast<std::size_t>(rounds));
}

TEST(SenderDeviceFactoryServantTest, PairingWithoutAConnectionIsRefused)
{
    SenderDeviceFactoryPtr factory = new SenderDeviceFactory(nullptr);
    auto router = std::make_shared<FactoryRouter>();
    factory->installRouter(router);
    EXPECT_THROW(factory->connectRemoteSession(Ice::stringToIdentity("peer"), Ice::Current()),
                 IceUtil::NullHandleException);
    EXPECT_TRUE(router->calls().empty());
    EXPECT_FALSE(factory->isPaired());
    EXPECT_EQ(factory->installRouter(nullptr), router);
}

TEST_F(SenderDeviceFactoryTest, FarewellToAnUnresponsivePeerDoesNotHoldUpTheLastRelease)
{
    LegacyProtocol::Testing::SilentListener listener;
    // No time-out at all: a farewell that waited for this peer would never return.
    const auto peer = OrvCore::SessionIceIntfPrx::uncheckedCast(
        m_loop->senderCommunicator->stringToProxy("peer:" + listener.endpoint()));
    SenderDeviceFactoryPtr factory = new SenderDeviceFactory(nullptr);
    factory->connectRemoteSessionAsProxy(peer, Ice::Current());
    ASSERT_TRUE(factory->isPaired());

    struct Release {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    auto release = std::make_shared<Release>();
    auto box = std::make_shared<SenderDeviceFactoryPtr>(factory);
    factory = nullptr;
    std::thread releaser([release, box] {
        *box = nullptr;
        std::lock_guard<std::mutex> lock(release->mutex);
        release->done = true;
        release->changed.notify_all();
    });
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(release->mutex);
        done = release->changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return release->done; });
    }
    EXPECT_TRUE(done);
    if (done) {
        releaser.join();
    } else {
        // Leaving it behind keeps the run bounded; the failure is already recorded.
        releaser.detach();
    }
}

} // namespace
