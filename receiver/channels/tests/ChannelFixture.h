#pragma once

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/channels/MacKeybdMouseReceiverSessionIce.h"
#include "receiver/channels/testing/FakeKeyboardLayout.h"

#include <IceUtil/UUID.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

using LegacyProtocol::Testing::TestPki;
using SenderSimulator::KeyboardMouseOptions;
using SenderSimulator::KeyboardMousePeer;

// One test CA with sender and receiver certificates per suite; per test a fresh sender simulator,
// a receiver communicator over TLS whose adapter has no endpoints (so everything the sender says
// comes back over the receiver's own connection), and the settings the channels read.
class ChannelFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pki = new SenderSimulator::SimulatorPki(); }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        m_properties = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane", std::initializer_list<PropertyInfo>{setting("IsQtWacomInjectionEnabled", "1"),
                                                           setting("Hotkeys.IsCtrlAltDeletePassThroughEnabled", "0"),
                                                           setting("KeyboardMapMode", "0")});
        PropertiesGlobalAccessor::Initialize(m_properties);
        m_simulator = std::make_unique<SenderSimulator::Simulator>(s_pki->ca, s_pki->sender);
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapter("");
        m_adapter->activate();
        m_layout = std::make_shared<FakeKeyboardLayout>();
    }

    void TearDown() override
    {
        // A session and its servant hold each other until the session is destroyed, as its
        // device factory does.
        for (const OrvCore::SessionIntfPtr& session : m_sessions) {
            session->destroy();
        }
        m_sessions.clear();
        m_communicator->destroy();
        m_simulator.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    static PropertyInfo setting(const char* name, const char* value)
    {
        PropertyInfo info;
        info.name = name;
        info.value = value;
        return info;
    }

    void set(const std::string& name, const std::string& value)
    {
        m_properties->setPropertyValue(name, value, Utilities::IProperty::CODE);
    }

    // A proxy of the receiver's communicator to a simulator object over TLS.
    OrvCore::SessionIceIntfPrx toSimulator(const Ice::ObjectPrx& local) const
    {
        return OrvCore::SessionIceIntfPrx::uncheckedCast(m_communicator->stringToProxy(
            Ice::identityToString(local->ice_getIdentity()) + ":" + m_simulator->endpoint("ssl")));
    }

    // A keyboard and mouse session paired with a new keyboard-and-mouse peer of these options.
    OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr connect(const KeyboardMouseOptions& options,
                                                              KeyboardMousePeer** peer)
    {
        const Ice::ObjectPrx local = m_simulator->addKeyboardMousePeer(options, peer);
        m_lastPeerProxy = local;
        const OrvKeybdMouse::MacKeybdMouseReceiverSessionIcePtr session =
            OrvKeybdMouse::MacKeybdMouseReceiverSessionIce::create(m_communicator, m_adapter, m_layout);
        m_sessions.push_back(session);
        session->connect(toSimulator(local), m_adapter, "", IceUtil::generateUUID(), "");
        EXPECT_TRUE((*peer)->waitForCall("connectRemoteSession"));
        return session;
    }

    static inline SenderSimulator::SimulatorPki* s_pki = nullptr;

    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    std::shared_ptr<FakeKeyboardLayout> m_layout;
    // The simulator-side proxy of the peer connect made last.
    Ice::ObjectPrx m_lastPeerProxy;
    std::vector<OrvCore::SessionIntfPtr> m_sessions;
};

} // namespace Testing
} // namespace Receiver
