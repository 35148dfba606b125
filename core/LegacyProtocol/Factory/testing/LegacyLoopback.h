#pragma once

#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "receiver/connection/contract/testing/NullConnection.h"

#include <Ice/Communicator.h>
#include <Ice/ObjectAdapter.h>

#include <memory>

namespace LegacyProtocol {
namespace Testing {

// A connection as the legacy protocol layer sees it: a network and a status set by the test.
using LoopbackConnection = NullConnection;

// Both halves of the legacy protocol on 127.0.0.1 over TLS, each with its own communicator: a
// sender whose SenderSystem serves on an ssl endpoint (with a recording main object that keeps the
// receiver's callback proxy as a sender does), and a receiver whose ReceiverSystem dials it and
// whose callback adapter has no endpoints, so every callback travels back over the receiver's own
// connection. Requests of one connection are dispatched one at a time, in order, on both sides.
//
// connect() runs the set-up a connection makes: the receiver registers its callback object with
// the sender, the sender registers it as remote service "Receiver" and calls receiverRegistered,
// and the receiver builds its proxies of the sender's services. Not thread-safe; one per test.
// Every step throws what the systems or Ice throw.
class LegacyLoopback {
public:
    explicit LegacyLoopback(const TestPki::Credential& ca, const TestPki::Credential& senderIdentity);
    ~LegacyLoopback();

    LegacyLoopback(const LegacyLoopback&) = delete;
    LegacyLoopback& operator=(const LegacyLoopback&) = delete;

    void connect();

    // The sender's local service of that name as the receiver's communicator reaches it.
    Ice::ObjectPrx senderService(const std::string& name) const;
    // Serves a receiver-side object on the receiver's callback adapter, for the sender to call
    // back over the receiver's connection; returns its identity.
    Ice::Identity serveOnReceiver(const Ice::ObjectPtr& servant);

    Ice::CommunicatorPtr receiverCommunicator;
    Ice::CommunicatorPtr senderCommunicator;
    Ice::ObjectAdapterPtr senderAdapter;
    Ice::ObjectAdapterPtr receiverAdapter;
    std::shared_ptr<IceNetwork> senderNetwork;
    std::shared_ptr<IceNetwork> receiverNetwork;
    LoopbackConnection senderConnection;
    LoopbackConnection receiverConnection;
    IceUtil::Handle<RecordingSender> senderMain;
    std::shared_ptr<ISenderSystem> senderSystem;
    std::shared_ptr<IReceiverSystem> receiverSystem;
};

} // namespace Testing
} // namespace LegacyProtocol
