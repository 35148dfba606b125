#pragma once

#include "receiver/connection/tests/SenderFixture.h"
#include "receiver/session/tests/SessionTestSupport.h"

#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/contract/testing/NullConnection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace SessionTesting {

// A session harness beside the sender simulator over TLS on 127.0.0.1. A session reaches the
// simulated sender through reachSender, as the connect sequence's authentication leaves it; with
// the Ice facade set up (withIceFacade, before SetUp) its device factory can pair with the
// simulator's.
class SenderSessionFixture : public ConnectionTesting::SenderFixture, public SessionHarness {
protected:
    void SetUp() override
    {
        SenderFixture::SetUp();
        setUpSession();
        if (m_withIceFacade) {
            Receiver::IceFacade::destroy();
            Receiver::IceFacade::Instance()->init(m_communicator);
        }
        m_adapter = m_communicator->createObjectAdapter("");
        m_network.net =
            std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, m_adapter}}, NetworkMode::ssl,
                                         kTimeout, std::map<std::string, Ice::ObjectPrx>());
    }
    void TearDown() override
    {
        tearDownSession();
        m_receiverSystem.reset();
        m_network.net.reset();
        if (m_withIceFacade) {
            Receiver::IceFacade::destroy();
        }
        SenderFixture::TearDown();
    }

    // The session's address becomes the simulator's TLS port, and it gets the sender's proxies
    // from a fresh dial.
    void reachSender(Receiver::ReceiverSession& session)
    {
        session.setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", sslPort(), true));
        const auto senderProxy = dial();
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_network);
        m_receiverSystem->initializeRemoteProxies(senderProxy);
        session.createProxyContainer(m_receiverSystem, senderProxy);
    }

    // A new session that reaches the sender.
    Receiver::ReceiverSession& senderSession()
    {
        Receiver::ReceiverSession& session = makeSession();
        reachSender(session);
        return session;
    }

    // Pairs the session's device factory with the simulator's (needs the Ice facade and a session
    // that reaches the sender).
    void pairDeviceFactory(Receiver::ReceiverSession& session)
    {
        session.connectDeviceFactory();
        EXPECT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));
    }

    bool m_withIceFacade = false;
    Ice::ObjectAdapterPtr m_adapter;
    NullConnection m_network;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
};

// The sender's main interface stops answering pings for the life of this object, its connection
// left open, as a stopped sender's is; it answers again at the end, or after the limit at the
// latest, so that a test whose code under test waits for the answer still ends.
class HeldPings {
public:
    explicit HeldPings(SenderSimulator::SenderMain& sender, std::chrono::milliseconds limit = std::chrono::seconds(10))
        : m_sender(sender)
    {
        m_sender.holdPings(true);
        m_watchdog = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ended.wait_for(lock, limit, [this] { return m_over; });
            m_sender.holdPings(false);
        });
    }
    ~HeldPings()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_ended.notify_all();
        m_watchdog.join();
    }
    HeldPings(const HeldPings&) = delete;
    HeldPings& operator=(const HeldPings&) = delete;

private:
    SenderSimulator::SenderMain& m_sender;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_over = false;
    std::thread m_watchdog;
};

} // namespace SessionTesting
