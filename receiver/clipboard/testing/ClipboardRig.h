#pragma once

#include "utilities/testing/WaitUntil.h"

#include "core/LegacyProtocol/Session/testing/ClipboardPeer.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "receiver/clipboard/ClipboardDeviceSessionIce.h"
#include "receiver/clipboard/ClipboardManager.h"
#include "receiver/clipboard/RemoteCpb.h"

#include <IceUtil/UUID.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The clipboard channel as tests and benchmarks run it: a sender simulator over TLS on
// 127.0.0.1, a receiver communicator, a hub of its own, and per sender a clipboard device session
// paired with a simulator clipboard peer and registered with the hub as a remote endpoint, then
// enabled as the user's setting does. The local endpoint is whatever the caller puts in.
namespace OrvClipboard {
namespace Testing {

class ClipboardRig {
public:
    struct Sender {
        ClipboardDeviceSessionIcePtr session;
        std::shared_ptr<RemoteCpb> remote;
        SenderSimulator::ClipboardPeer* peer = nullptr;
    };

    // The properties are set on the simulator's and the receiver's communicators besides their
    // own (a simulator that reads on one thread, small socket buffers).
    explicit ClipboardRig(const SenderSimulator::SimulatorPki& pki,
                          const Ice::PropertyDict& simulatorProperties = Ice::PropertyDict(),
                          const Ice::PropertyDict& receiverProperties = Ice::PropertyDict())
        : m_simulator(
              std::make_unique<SenderSimulator::Simulator>(pki.ca, pki.sender, 0, 0, false, simulatorProperties))
    {
        Ice::InitializationData init;
        init.properties = LegacyProtocol::Testing::TestPki::tlsProperties(pki.ca, &pki.receiver);
        for (const auto& property : receiverProperties) {
            init.properties->setProperty(property.first, property.second);
        }
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapter("");
        m_adapter->activate();
        m_manager = new ClipboardManager();
    }

    ~ClipboardRig()
    {
        for (Sender& sender : m_senders) {
            sender.session->destroy();
            sender.remote->stop();
        }
        m_senders.clear();
        if (IClipboardPtr local = m_manager->localClipboard()) {
            local->stop();
        }
        m_manager = nullptr;
        m_communicator->destroy();
        m_simulator.reset();
    }

    ClipboardRig(const ClipboardRig&) = delete;
    ClipboardRig& operator=(const ClipboardRig&) = delete;

    // The local endpoint; its signals are connected here.
    void setLocal(const IClipboardPtr& local)
    {
        connectToManager(m_manager.get(), *local, false);
        m_manager->initLocalClipboardFactory([local](ClipboardManager*, bool) { return local; });
        m_manager->initLocalClipboard();
    }

    // A paired sender of the clipboard interface version given, enabled and with its version known.
    Sender& addSender(Ice::Int interfaceVersion, bool enable = true)
    {
        Sender sender;
        sender.session = ClipboardDeviceSessionIce::create(m_communicator, m_adapter);
        const Ice::ObjectPrx local = m_simulator->addClipboardPeer(interfaceVersion, &sender.peer);
        const auto peer = OrvCore::SessionIceIntfPrx::uncheckedCast(m_communicator->stringToProxy(
            Ice::identityToString(local->ice_getIdentity()) + ":" + m_simulator->endpoint("ssl")));
        sender.session->connect(peer, m_adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
        if (!sender.peer->waitForCall("connectRemoteSession")) {
            throw std::runtime_error("the clipboard peer was not paired");
        }
        sender.remote = RemoteCpb::create(sender.session, m_manager.get());
        connectToManager(m_manager.get(), *sender.remote, true);
        m_manager->registerEndpoint(sender.remote);
        if (enable) {
            sender.session->enable();
            if (!sender.peer->waitForCall("getInterfaceVersion") ||
                !Utilities::Testing::waitUntil([&] { return sender.remote->interfaceVersion() == interfaceVersion; })) {
                throw std::runtime_error("the clipboard peer's interface version did not arrive");
            }
        }
        m_senders.push_back(sender);
        return m_senders.back();
    }

    ClipboardManager& manager() { return *m_manager; }
    SenderSimulator::Simulator& simulator() { return *m_simulator; }
    const Ice::CommunicatorPtr& communicator() const { return m_communicator; }
    const Ice::ObjectAdapterPtr& adapter() const { return m_adapter; }

private:
    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    ClipboardManagerPtr m_manager;
    std::deque<Sender> m_senders;
};

} // namespace Testing
} // namespace OrvClipboard
