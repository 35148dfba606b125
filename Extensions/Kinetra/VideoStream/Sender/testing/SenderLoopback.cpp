#include "SenderLoopback.h"

#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/testing/LoopbackCommunicator.h"
#include "Extensions/Kinetra/Pipeline/testing/QuietLayoutMonitor.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticScreen.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Displays/testing/FakeDisplaysInfo.h"
#include "utilities/Statistics/Statistics.h"

namespace SenderTesting {

namespace {

// The receivers' requests are dispatched one at a time, in order.
LoopbackCommunicator::Settings communicatorSettings(bool receiver, int socketBufferBytes)
{
    LoopbackCommunicator::Settings settings;
    settings.connectTimeoutMs = 2000;
    settings.serialize = receiver;
    settings.socketBufferBytes = socketBufferBytes;
    return settings;
}

} // namespace

SenderLoopback::SenderLoopback(NetworkMode transport, int socketBufferBytes)
    : plugins({SYNTHETIC_CAPTURER_PLUGIN}, "240"), statistics(Utilities::Statistics::create("Sender")),
      m_transport(transport), m_socketBufferBytes(socketBufferBytes)
{
    KinetraCaptureTesting::SyntheticScreen::instance().reset();
    m_ca = m_pki.makeCa("ca", "Loopback CA");
    const auto server = m_pki.makeLeaf("sender", m_ca, "sender", {"IP:127.0.0.1"});
    m_sender = LoopbackCommunicator::make(LegacyProtocol::Testing::TestPki::tlsProperties(m_ca, &server), m_transport,
                                          communicatorSettings(false, m_socketBufferBytes));
    m_adapter = m_sender->createObjectAdapterWithEndpoints("Sender", LoopbackCommunicator::endpoint(m_transport));
    m_adapter->activate();
    auto displays = []() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
        OrvDisplayInt::DisplayProperties display;
        display.width = 128;
        display.height = 96;
        display.active = true;
        return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(
            std::vector<OrvDisplayInt::DisplayProperties>{display});
    };
    manager = std::make_shared<Pipeline::VideoSourceManager>(plugins.properties(), statistics,
                                                             std::make_shared<QuietLayoutMonitor>(),
                                                             std::make_shared<VideoPipelineBuilder>(), displays);
}

SenderLoopback::~SenderLoopback()
{
    manager.reset();
    for (auto& receiver : m_receivers) {
        receiver->destroy();
    }
    m_sender->destroy();
    KinetraCaptureTesting::SyntheticScreen::instance().reset();
}

SenderLoopback::Attached SenderLoopback::attach(int role)
{
    auto network = std::make_shared<IceNetwork>(INetwork::AdapterList{{m_transport, m_adapter}}, m_transport, 5000,
                                                std::map<std::string, Ice::ObjectPrx>());
    Attached attached;
    static int connections = 0;
    attached.connection = std::make_unique<SenderConnection>(
        network, role, plugins.properties()->createSubProperties("Connection." + std::to_string(++connections)),
        statistics);
    attached.service = std::make_shared<VideoStreamService>(attached.connection.get(), manager);
    attached.service->start();
    return attached;
}

std::shared_ptr<IceNetwork> SenderLoopback::receiverNetwork(const Attached& attached)
{
    Ice::CommunicatorPtr receiver =
        LoopbackCommunicator::make(LegacyProtocol::Testing::TestPki::tlsProperties(m_ca, nullptr), m_transport,
                                   communicatorSettings(true, m_socketBufferBytes));
    m_receivers.push_back(receiver);
    Ice::ObjectAdapterPtr adapter = receiver->createObjectAdapter("");
    auto network = std::make_shared<IceNetwork>(INetwork::AdapterList{{m_transport, adapter}}, m_transport, 5000,
                                                std::map<std::string, Ice::ObjectPrx>());
    const Ice::ObjectPrx controller = receiver->stringToProxy(
        m_sender->proxyToString(attached.connection->network()->getLocalService("VideoStreamService")));
    network->registerRemoteService("VideoStreamService", controller);
    return network;
}

} // namespace SenderTesting
