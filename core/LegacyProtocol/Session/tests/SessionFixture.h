#pragma once

#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/Session/testing/TestSessions.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace SenderSimulator {

using LegacyProtocol::Testing::TestPki;

// Tells when a connection has closed.
class CloseSignal : public Ice::CloseCallback {
public:
    void closed(const Ice::ConnectionPtr&) override { m_closed.set_value(); }
    std::promise<void> m_closed;
};

// One test CA with a sender and a receiver certificate per suite; per test a fresh simulator and
// a receiver communicator whose adapter has no endpoints, so whatever reaches the receiver came
// back over a connection it opened. Parameterised by the protocol ("tcp" or "ssl").
class SessionFixture : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { s_pki = new SenderSimulator::SimulatorPki(); }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        m_simulator = std::make_unique<Simulator>(s_pki->ca, s_pki->sender);
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapter("");
        m_adapter->activate();
    }

    void TearDown() override
    {
        m_communicator->destroy();
        m_simulator.reset();
    }

    const std::string& protocol() const { return GetParam(); }

    // A proxy of the receiver's communicator to a simulator object, over the test's protocol.
    OrvCore::SessionIceIntfPrx toSimulator(const Ice::ObjectPrx& local) const
    {
        return OrvCore::SessionIceIntfPrx::uncheckedCast(m_communicator->stringToProxy(
            Ice::identityToString(local->ice_getIdentity()) + ":" + m_simulator->endpoint(protocol())));
    }

    OrvCore::SessionIceIntfPrx factoryPeer() const
    {
        return OrvCore::SessionIceIntfPrx::uncheckedCast(
            m_communicator->stringToProxy(m_simulator->factoryProxy(protocol())));
    }

    // Pairs session with a new device peer of the simulator as the receiver's channels do.
    Peer* pair(const TestDeviceSessionPtr& session, const Ice::ObjectAdapterPtr& adapter = nullptr)
    {
        Peer* peer = nullptr;
        const Ice::ObjectPrx local = m_simulator->addDevicePeer(&peer);
        session->connect(toSimulator(local), adapter, "", IceUtil::generateUUID(), "given-identity");
        EXPECT_TRUE(peer->waitForCall("connectRemoteSession"));
        return peer;
    }

    static inline SenderSimulator::SimulatorPki* s_pki = nullptr;

    std::unique_ptr<Simulator> m_simulator;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
};

} // namespace SenderSimulator
