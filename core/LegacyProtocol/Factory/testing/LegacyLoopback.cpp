#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"

#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "receiver/connection/contract/testing/NullSenderProxy.h"

#include <Ice/Ice.h>

namespace LegacyProtocol {
namespace Testing {

namespace {

Ice::CommunicatorPtr makeCommunicator(const TestPki::Credential& ca, const TestPki::Credential* identity)
{
    Ice::InitializationData init;
    init.properties = TestPki::tlsProperties(ca, identity);
    // A frame's pieces must reach the receiver service in the order they were sent; callbacks on
    // the receiver's outgoing connection are dispatched by its client pool.
    init.properties->setProperty("Ice.ThreadPool.Server.Size", "2");
    init.properties->setProperty("Ice.ThreadPool.Server.Serialize", "1");
    init.properties->setProperty("Ice.ThreadPool.Client.Size", "2");
    init.properties->setProperty("Ice.ThreadPool.Client.Serialize", "1");
    init.properties->setProperty("Ice.MessageSizeMax", "65536");
    return Ice::initialize(init);
}

// The receiver's wrapper of the sender's main object: the sender's own services, reached on the
// sender's endpoint.
class LoopbackSenderProxy : public NullSenderProxy {
public:
    LoopbackSenderProxy(LegacyLoopback& loopback, Sender::ISenderIntfPrx main) : m_loopback(loopback), m_main(main) {}
    void registerReceiver(const Ice::Identity& identity) override { m_main->registerReceiver(identity); }
    Ice::ObjectPrx getSenderDisplay() override { return m_loopback.senderService("SenderDisplay"); }
    Ice::ObjectPrx getStreamControl() override { return m_loopback.senderService("StreamControl"); }
    Ice::ObjectPrx getLens() override { return m_loopback.senderService("LensIntf"); }
    Ice::ObjectPrx getCodecIntf() override { return m_loopback.senderService("CodecIntf"); }

private:
    LegacyLoopback& m_loopback;
    Sender::ISenderIntfPrx m_main;
};

} // namespace

LegacyLoopback::LegacyLoopback(const TestPki::Credential& ca, const TestPki::Credential& senderIdentity)
{
    senderCommunicator = makeCommunicator(ca, &senderIdentity);
    receiverCommunicator = makeCommunicator(ca, nullptr);
    senderAdapter = senderCommunicator->createObjectAdapterWithEndpoints("Sender", "ssl -h 127.0.0.1 -p 0");
    receiverAdapter = receiverCommunicator->createObjectAdapter("");
    senderNetwork = std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, senderAdapter}},
                                                 NetworkMode::ssl, 20000, std::map<std::string, Ice::ObjectPrx>());
    receiverNetwork = std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, receiverAdapter}},
                                                   NetworkMode::ssl, 20000, std::map<std::string, Ice::ObjectPrx>());
    senderConnection.net = senderNetwork;
    receiverConnection.net = receiverNetwork;
    senderMain = new RecordingSender();
    senderAdapter->add(senderMain, Ice::stringToIdentity("SenderImpl"));
    senderSystem = LegacyProtocolFactory::createSenderSystem(&senderConnection);
    receiverSystem = LegacyProtocolFactory::createReceiverSystem(&receiverConnection);
    senderAdapter->activate();
}

LegacyLoopback::~LegacyLoopback()
{
    receiverSystem.reset();
    senderSystem.reset();
    receiverNetwork.reset();
    senderNetwork.reset();
    receiverConnection.net.reset();
    senderConnection.net.reset();
    try {
        receiverCommunicator->destroy();
    } catch (const std::exception&) {
    }
    try {
        senderCommunicator->destroy();
    } catch (const std::exception&) {
    }
}

Ice::ObjectPrx LegacyLoopback::senderService(const std::string& name) const
{
    const Ice::ObjectPrx local = name == "SenderImpl" ? senderAdapter->createProxy(Ice::stringToIdentity(name))
                                                      : senderNetwork->getLocalService(name);
    return receiverCommunicator->stringToProxy(senderCommunicator->proxyToString(local));
}

Ice::Identity LegacyLoopback::serveOnReceiver(const Ice::ObjectPtr& servant)
{
    Ice::Identity identity;
    identity.name = IceUtil::generateUUID();
    receiverAdapter->add(servant, identity);
    return identity;
}

void LegacyLoopback::connect()
{
    const auto main = Sender::ISenderIntfPrx::uncheckedCast(senderService("SenderImpl"));
    receiverNetwork->registerRemoteService("Sender", main);
    receiverSystem->initializeRemoteProxies(std::make_shared<LoopbackSenderProxy>(*this, main));
    senderNetwork->registerRemoteService("Receiver", senderMain->callback());
    senderSystem->receiverRegistered();
}

} // namespace Testing
} // namespace LegacyProtocol
