#include "DisplayStreamSenderHost.h"

#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/testing/LoopbackCommunicator.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticScreen.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoProtocol/Generations.h"
#include "Properties/PropertiesSystem.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "receiver/connection/contract/testing/NullSenderProxy.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/ILegacyClient.h"
#include "receiver/extensions/IRemoteService.h"
#include "utilities/Displays/testing/FakeDisplaysInfo.h"
#include "utilities/Statistics/Statistics.h"
#include "video/Frames/testing/FramePixels.h"

#include <algorithm>

namespace DisplayStreamSenderTesting {

using KinetraCaptureTesting::SyntheticScreen;

namespace {

// One connection's requests are dispatched one at a time, in order, as a sender's legacy
// services expect: the codec a receiver sets one-way is in force before its image requests.
SenderTesting::LoopbackCommunicator::Settings communicatorSettings()
{
    SenderTesting::LoopbackCommunicator::Settings settings;
    settings.connectTimeoutMs = 5000;
    settings.serialize = true;
    settings.messageSizeMax = 65536;
    return settings;
}

std::uint32_t colour(std::uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

// The receiver's view of the sender: its services on the sender's endpoint, and the main
// object through which it registers its callback object.
class HostSenderProxy : public NullSenderProxy {
public:
    HostSenderProxy(Sender::ISenderIntfPrx main, std::map<std::string, Ice::ObjectPrx> services)
        : m_main(std::move(main)), m_services(std::move(services))
    {
    }
    void registerReceiver(const Ice::Identity& identity) override { m_main->registerReceiver(identity); }
    Ice::ObjectPrx getSenderDisplay() override { return m_services.at("SenderDisplay"); }
    Ice::ObjectPrx getStreamControl() override { return m_services.at("StreamControl"); }
    Ice::ObjectPrx getLens() override { return m_services.at("LensIntf"); }
    Ice::ObjectPrx getCodecIntf() override { return m_services.at("CodecIntf"); }
    Ice::ConnectionPtr connection() override { return m_main->ice_getConnection(); }
    Ice::ObjectPrx rawTwowayProxy() override { return m_main; }
    Ice::CommunicatorPtr communicator() override { return m_main->ice_getCommunicator(); }

private:
    Sender::ISenderIntfPrx m_main;
    std::map<std::string, Ice::ObjectPrx> m_services;
};

} // namespace

HostSystem::HostSystem(ISystemInterface* plugins)
    : m_plugins(plugins), m_statistics(Utilities::Statistics::create("Telvane"))
{
}

LegacyProtocol::DisplaySize DesktopSizeRouter::getDisplayProperties()
{
    const auto info = m_displays();
    LegacyProtocol::DisplaySize size;
    size.width = info->getVirtualDisplayWidth();
    size.height = info->getVirtualDisplayHeight();
    return size;
}

bool ShownPictures::waitForLast(const std::vector<std::uint32_t>& expected)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] {
        if (pictures.empty() || pictures.back().size() != expected.size())
            return false;
        const auto& last = pictures.back();
        for (std::size_t i = 0; i < last.size(); ++i) {
            if (colour(last[i]) != expected[i])
                return false;
        }
        return true;
    });
}

std::size_t ShownPictures::count()
{
    std::lock_guard<std::mutex> lock(mutex);
    return pictures.size();
}

DisplayStreamSenderHost::DisplayStreamSenderHost(NetworkMode transport)
    : plugins({SYNTHETIC_CAPTURER_PLUGIN}, "240"), m_transport(transport)
{
    SyntheticScreen::instance().reset();
    // The sending side's settings, as the extension registers them in service mode.
    DisplayStream::registerProperties(plugins.properties().get(),
                                      Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Service});
    m_ca = m_pki.makeCa("ca", "Host CA");
    const auto server = m_pki.makeLeaf("sender", m_ca, "sender", {"IP:127.0.0.1"});
    m_sender = SenderTesting::LoopbackCommunicator::make(LegacyProtocol::Testing::TestPki::tlsProperties(m_ca, &server),
                                                         m_transport, communicatorSettings());
    m_adapter = m_sender->createObjectAdapterWithEndpoints("Sender",
                                                           SenderTesting::LoopbackCommunicator::endpoint(m_transport));
    m_adapter->activate();
    setLayout({Rect{0, 0, 128, 96}});
}

DisplayStreamSenderHost::~DisplayStreamSenderHost()
{
    protocolObjects.clear();
    sourceManager.reset();
    manager.reset();
    for (auto& receiver : m_receivers)
        receiver->destroy();
    m_sender->destroy();
    SyntheticScreen::instance().reset();
}

void DisplayStreamSenderHost::setLayout(const std::vector<Rect>& displays)
{
    protocolObjects.clear();
    sourceManager.reset();
    manager.reset();
    SyntheticScreen::instance().reset();
    m_layout = displays;
    std::vector<OrvDisplayInt::DisplayProperties> properties;
    for (std::size_t id = 0; id < displays.size(); ++id) {
        const Rect& rect = displays[id];
        SyntheticScreen::Settings settings;
        settings.x = rect.left;
        settings.y = rect.top;
        settings.width = rect.right - rect.left;
        settings.height = rect.bottom - rect.top;
        SyntheticScreen::instance().configure(static_cast<std::uint32_t>(id), settings);
        OrvDisplayInt::DisplayProperties display;
        display.x = settings.x;
        display.y = settings.y;
        display.width = settings.width;
        display.height = settings.height;
        display.active = true;
        properties.push_back(display);
    }
    auto factory = [properties]() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
        return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(properties);
    };
    manager = std::make_shared<Pipeline::VideoSourceManager>(
        plugins.properties(), Utilities::Statistics::create("Sender"), std::make_shared<QuietLayoutMonitor>(),
        std::make_shared<VideoPipelineBuilder>(), factory);
    protocolObjects = DisplayStream::createProtocolObjects(2, &system, manager);
    sourceManager = protocolObjects.empty()
                        ? nullptr
                        : std::dynamic_pointer_cast<DisplayStreamSourceManager>(protocolObjects.front());
}

Rect DisplayStreamSenderHost::desktop() const
{
    Rect box = m_layout.front();
    for (const Rect& rect : m_layout) {
        box.left = std::min(box.left, rect.left);
        box.top = std::min(box.top, rect.top);
        box.right = std::max(box.right, rect.right);
        box.bottom = std::max(box.bottom, rect.bottom);
    }
    return box;
}

std::vector<std::uint32_t> DisplayStreamSenderHost::desktopPicture() const
{
    const Rect box = desktop();
    const int width = box.right - box.left;
    std::vector<std::uint32_t> picture(std::size_t(width) * std::size_t(box.bottom - box.top), 0);
    for (std::size_t id = 0; id < m_layout.size(); ++id) {
        const auto settings = SyntheticScreen::instance().settings(static_cast<std::uint32_t>(id));
        const auto own = SyntheticScreen::pictureAfter(settings, 1);
        for (int y = 0; y < settings.height; ++y)
            for (int x = 0; x < settings.width; ++x)
                picture[std::size_t(settings.y - box.top + y) * width + std::size_t(settings.x - box.left + x)] =
                    colour(own[std::size_t(y) * settings.width + x]);
    }
    return picture;
}

std::vector<bool> DisplayStreamSenderHost::desktopCoverage() const
{
    const Rect box = desktop();
    const int width = box.right - box.left;
    std::vector<bool> covered(std::size_t(width) * std::size_t(box.bottom - box.top), false);
    for (const Rect& rect : m_layout)
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                covered[std::size_t(y - box.top) * width + std::size_t(x - box.left)] = true;
    return covered;
}

DisplayStreamSenderHost::Attached
DisplayStreamSenderHost::attach(int role, const std::vector<std::pair<std::string, std::string>>& settings)
{
    Attached attached;
    const int number = ++m_connections;
    auto network = std::make_shared<IceNetwork>(INetwork::AdapterList{{m_transport, m_adapter}}, m_transport, 5000,
                                                std::map<std::string, Ice::ObjectPrx>());
    attached.connection = std::make_unique<SenderConnection>(
        network, role, plugins.properties()->createSubProperties("Connection." + std::to_string(number)),
        Utilities::Statistics::create("SenderConnection"));
    for (const auto& setting : settings)
        attached.connection->properties()->setPropertyValue(setting.first, setting.second, Utilities::IProperty::CODE);
    attached.main = new LegacyProtocol::Testing::RecordingSender();
    attached.mainIdentity = Ice::stringToIdentity("SenderImpl-" + std::to_string(number));
    m_adapter->add(attached.main, attached.mainIdentity);
    attached.senderSystem = LegacyProtocolFactory::createSenderSystem(attached.connection.get());
    attached.sizeRouter = std::make_shared<DesktopSizeRouter>(sourceManager->displays());
    attached.senderSystem->senderDisplay().installRouter(
        std::weak_ptr<ISenderDisplayPropertiesRouter>(attached.sizeRouter));
    attached.service = DisplayStream::createService(attached.connection.get(), protocolObjects);
    dynamic_cast<ILegacyClient&>(*attached.service).initialize(attached.senderSystem);
    // As a host does: a refusal is an answer, not an exception.
    attached.started = dynamic_cast<IRemoteService&>(*attached.service).start();
    return attached;
}

void DisplayStreamSenderHost::detach(Attached& attached)
{
    if (attached.service)
        dynamic_cast<IRemoteService&>(*attached.service).stop();
    attached.service.reset();
    attached.senderSystem.reset();
    if (attached.main)
        m_adapter->remove(attached.mainIdentity);
    attached.main = nullptr;
}

Ice::ObjectPrx DisplayStreamSenderHost::senderService(const Ice::CommunicatorPtr& receiver, const Attached& attached,
                                                      const std::string& name) const
{
    const Ice::ObjectPrx local = attached.connection->network()->getLocalService(name);
    return receiver->stringToProxy(m_sender->proxyToString(local));
}

std::unique_ptr<DisplayStreamSenderHost::Receiver>
DisplayStreamSenderHost::receiver(Attached& attached, const std::string& codecOrder, bool withClient)
{
    auto end = std::make_unique<Receiver>();
    end->communicator = SenderTesting::LoopbackCommunicator::make(
        LegacyProtocol::Testing::TestPki::tlsProperties(m_ca, nullptr), m_transport, communicatorSettings());
    m_receivers.push_back(end->communicator);
    const Ice::ObjectAdapterPtr adapter = end->communicator->createObjectAdapter("");
    end->properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    DisplayStream::registerProperties(end->properties.get(), Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client});
    VideoComponents::registerComponentProperties(end->properties);
    end->properties->setPropertyValue("Legacy.Video.DisplayStream.PreferredCodecOrder", codecOrder,
                                      Utilities::IProperty::USER_CONFIG);
    end->connection = std::make_unique<DisplayStreamTesting::PropertyConnection>(end->properties);
    end->connection->net = std::make_shared<IceNetwork>(INetwork::AdapterList{{m_transport, adapter}}, m_transport,
                                                        5000, std::map<std::string, Ice::ObjectPrx>());

    const auto main = Sender::ISenderIntfPrx::uncheckedCast(
        end->communicator->stringToProxy(m_sender->proxyToString(m_adapter->createProxy(attached.mainIdentity))));
    std::map<std::string, Ice::ObjectPrx> services;
    for (const char* name : {"SenderDisplay", "StreamControl", "LensIntf", "CodecIntf"})
        services[name] = senderService(end->communicator, attached, name);
    auto senderProxy = std::make_shared<HostSenderProxy>(main, services);
    end->senderProxy = senderProxy;
    end->system = LegacyProtocolFactory::createReceiverSystem(end->connection.get());
    end->system->initializeRemoteProxies(senderProxy);
    // The sender's callbacks travel back over the receiver's own connection.
    main->ice_getConnection()->setAdapter(adapter);
    senderProxy->registerReceiver(end->system->receiver().ident());
    attached.connection->network()->registerRemoteService("Receiver", attached.main->callback());
    attached.senderSystem->receiverRegistered();
    if (!withClient)
        return end;

    end->renderer = std::make_shared<Utilities::Rendering::Testing::RecordingRenderer>();
    end->renderer->keepSurfaces = false;
    end->cursor = std::make_shared<DecodeTesting::RecordingLocalCursor>();
    end->shown = std::make_shared<ShownPictures>();
    const auto shown = end->shown;
    end->compositor = std::make_shared<Utilities::Rendering::SingleOutputCompositor>(
        [shown](const Utilities::Rendering::IRenderResourcePtr& surface, const Utilities::Geometry::Rectangle&) {
            auto pixels = FramesTesting::pixelsOf(*surface->getFrame());
            std::lock_guard<std::mutex> lock(shown->mutex);
            shown->pictures.push_back(std::move(pixels));
            shown->changed.notify_all();
        },
        nullptr, nullptr, end->renderer, end->cursor);
    end->client =
        DisplayStream::createClient(ConnectionHolder{end->connection.get(), "receiver"}, end->compositor, end->system);
    return end;
}

DisplayStreamSenderHost::Receiver::~Receiver()
{
    if (client)
        client->disconnect();
    client.reset();
    system.reset();
    compositor.reset();
    if (connection)
        connection->net.reset();
}

} // namespace DisplayStreamSenderTesting
