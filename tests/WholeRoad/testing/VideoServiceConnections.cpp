/*
 * Gives each receiver registration its own network, connection object, sender system and
 * libKinetra services, and answers a receiver's request for proxies from the network of its
 * connection. attach builds such a set and files it under the mutex; services looks it up by the
 * Ice connection of the request. When Ice reports a connection closed, its sets move to a second
 * list, which one reaper thread empties by stopping the services. The destructor ends that thread
 * first and then takes down whatever is left, so the owner must have stopped registrations and
 * requests before that.
 */
#include "tests/WholeRoad/testing/VideoServiceConnections.h"

#include "tests/WholeRoad/testing/KinetraServiceLibrary.h"
#include "tests/WholeRoad/testing/SenderHostSystem.h"

#include "Extensions/Kinetra/Pipeline/testing/SenderConnection.h"
#include "Properties/PropertiesSystem.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "core/LegacyProtocol/Sender/Services/SenderRouters.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/ILegacyClient.h"
#include "receiver/extensions/IRemoteService.h"
#include "utilities/Statistics/Statistics.h"

#include <cstdio>
#include <exception>

namespace WholeRoad {

namespace {

// The services the main object hands out itself; the device factory stays the simulator's, whose
// peers the input, clipboard and audio tests read.
const char* const kMainServices[] = {"SenderDisplay", "StreamControl", "CodecIntf", "LensIntf"};
// Left out of the answer in services, even when the connection's network has registered a proxy of
// this name.
const char kDeviceFactory[] = "SenderDeviceFactory";

// The generation each libKinetra service serves, by its id.
std::string generationOf(const std::string& serviceId)
{
    if (serviceId == "Display Stream Service")
        return "DisplayStream";
    if (serviceId == "Mediastream Service")
        return "MediaStream";
    if (serviceId == "VideoStreamService")
        return "VideoStream";
    // An unknown id stands for itself. It matches none of the generation names the host accepts,
    // so attach drops such a service.
    return serviceId;
}

// What the sender's display service answers for the desktop's size, which the DisplayStream
// service leaves to its host: the X display's.
class DesktopSizeRouter : public ISenderDisplayPropertiesRouter {
public:
    DesktopSizeRouter(int width, int height) : m_width(width), m_height(height) {}
    LegacyProtocol::DisplaySize getDisplayProperties() override
    {
        LegacyProtocol::DisplaySize size;
        size.width = m_width;
        size.height = m_height;
        return size;
    }
    // The size stays the one given at construction; a receiver's wish for another size or layout
    // is dropped.
    void setDisplayProperties(LegacyProtocol::DisplaySize) override {}
    void setDisplays(std::vector<LegacyProtocol::DisplayProperties>) override {}

private:
    int m_width;
    int m_height;
};

// Lets a plain function serve as Ice's close callback. Ice holds it by a reference-counted handle,
// so attach creates it with new and nothing here deletes it.
class ClosedConnection : public Ice::CloseCallback {
public:
    explicit ClosedConnection(std::function<void(const Ice::ConnectionPtr&)> closed) : m_closed(std::move(closed)) {}
    void closed(const Ice::ConnectionPtr& connection) override { m_closed(connection); }

private:
    std::function<void(const Ice::ConnectionPtr&)> m_closed;
};

void report(const std::string& text)
{
    std::fprintf(stderr, "senderHost: %s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace

// What one registration owns, declared in the order it is built. The services and the sender
// system are made from a raw pointer to the connection, so they must be gone before it; detach
// releases the members from last to first. The network is shared because services may still be
// reading it while the registration is taken down.
struct VideoServiceConnections::Attached {
    Ice::ConnectionPtr iceConnection;
    std::string protocol;
    std::shared_ptr<IceNetwork> network;
    std::unique_ptr<SenderTesting::SenderConnection> connection;
    std::shared_ptr<ISenderSystem> senderSystem;
    std::vector<std::shared_ptr<ExtensionObject>> services;
};

VideoServiceConnections::VideoServiceConnections(KinetraServiceLibrary& library, SenderHostSystem& system,
                                                 Ice::ObjectAdapterPtr adapter, std::set<std::string> generations,
                                                 int desktopWidth, int desktopHeight,
                                                 std::function<std::string(const std::string&)> advertisedEndpoint)
    : m_library(library), m_system(system), m_adapter(std::move(adapter)), m_generations(std::move(generations)),
      m_sizeRouter(std::make_shared<DesktopSizeRouter>(desktopWidth, desktopHeight)),
      m_advertisedEndpoint(std::move(advertisedEndpoint))
{
    // Started in the body, once the members the thread uses exist.
    m_reaper = std::thread([this] { reap(); });
}

VideoServiceConnections::~VideoServiceConnections()
{
    {
        // The flag is set under the mutex so that the reaper cannot miss the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // After the join no other thread detaches, so the remaining registrations, open or closed, can
    // be gathered and stopped here.
    m_reaper.join();
    std::vector<std::unique_ptr<Attached>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        left = std::move(m_attached);
        for (auto& closed : m_closed)
            left.push_back(std::move(closed));
        m_closed.clear();
    }
    for (auto& attached : left)
        detach(*attached);
}

void VideoServiceConnections::attach(const SenderSimulator::SenderMain::Registration& registration)
{
    if (!registration.connection || !registration.back) {
        report("a registration without a connection gets no video");
        return;
    }
    auto attached = std::make_unique<Attached>();
    attached->iceConnection = registration.connection;
    attached->protocol = registration.connection->type();
    int number = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Numbers start at 1 and are not reused, so each registration gets its own property
        // branch, such as "Connection.1" and then "Connection.2", even over the same Ice
        // connection.
        number = ++m_count;
    }
    try {
        // Serves only to turn the connection's protocol name into a network mode; the network that
        // is kept is then made with that mode for the same adapter.
        IceNetwork probe(INetwork::AdapterList{{NetworkMode::ssl, m_adapter}}, NetworkMode::ssl, 5000, {});
        const NetworkMode mode = probe.fromProtocolString(attached->protocol);
        attached->network = std::make_shared<IceNetwork>(INetwork::AdapterList{{mode, m_adapter}}, mode, 5000,
                                                         std::map<std::string, Ice::ObjectPrx>());
        auto properties = m_system.propertySystem()->createSubProperties("Connection." + std::to_string(number));
        attached->connection = std::make_unique<SenderTesting::SenderConnection>(
            attached->network, 1, properties, Utilities::Statistics::create("Connection"));
        // Without MediaStream the stream control offers the legacy codecs alone.
        attached->connection->set("ImageCodec.IsH264Enabled", m_generations.count("MediaStream") ? "1" : "0");
        // VideoStream's service is made only where the connection switches that generation on.
        attached->connection->set("Video.Protocol.VideoStream.Enabled", m_generations.count("VideoStream") ? "1" : "0");
        attached->senderSystem = LegacyProtocolFactory::createSenderSystem(attached->connection.get());
        // The router is handed over as a weak pointer; m_sizeRouter keeps it alive for all
        // registrations.
        attached->senderSystem->senderDisplay().installRouter(
            std::weak_ptr<ISenderDisplayPropertiesRouter>(m_sizeRouter));
        for (auto& service : m_library.createServices(attached->connection.get())) {
            // With DisplayStream alone chosen, for example, the Display Stream and Mediastream
            // services are kept and VideoStreamService is let go.
            const std::string generation = generationOf(service->getId());
            // MediaStream's service answers the stream control, which every generation asks.
            if (m_generations.count(generation) || generation == "MediaStream")
                attached->services.push_back(service);
        }
        // Every service gets the sender system before the first one starts, hence two loops.
        for (auto& service : attached->services) {
            if (auto* legacy = dynamic_cast<ILegacyClient*>(service.get()))
                legacy->initialize(attached->senderSystem);
        }
        for (auto& service : attached->services) {
            auto* remote = dynamic_cast<IRemoteService*>(service.get());
            if (remote != nullptr && !remote->start())
                report("the service \"" + service->getId() + "\" did not start");
        }
        // The receiver's proxy is in the network before the sender system is told that a receiver
        // has registered.
        attached->network->registerRemoteService("Receiver", registration.back);
        attached->senderSystem->receiverRegistered();
        registration.connection->setCloseCallback(
            new ClosedConnection([this](const Ice::ConnectionPtr& connection) { closed(connection); }));
    } catch (const std::exception& e) {
        // A failure costs this receiver its video but not the host its run: what was built so far
        // is taken down and nothing is filed.
        report("connection " + std::to_string(number) + " over " + attached->protocol + " gets no video: " + e.what());
        detach(*attached);
        return;
    }
    std::string started;
    for (const auto& service : attached->services)
        started += " " + generationOf(service->getId());
    report("connection " + std::to_string(number) + " over " + attached->protocol + " serves" + started);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_attached.push_back(std::move(attached));
}

std::map<std::string, Ice::ObjectPrx> VideoServiceConnections::services(const Ice::Current& current)
{
    // Only the pointer is copied under the mutex. The proxies are then made without it, and the
    // network outlives a close that happens meanwhile.
    std::shared_ptr<IceNetwork> network;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The latest registration over the connection holds the receiver's current services.
        for (auto it = m_attached.rbegin(); it != m_attached.rend(); ++it) {
            if ((*it)->iceConnection == current.con) {
                network = (*it)->network;
                break;
            }
        }
    }
    std::map<std::string, Ice::ObjectPrx> answer;
    // A request from a connection with no filed registration, or with no connection at all, gets
    // an empty map.
    if (!network || !current.con)
        return answer;
    // Each proxy names the simulator's endpoint of the request's transport alone, as a sender's do.
    const Ice::EndpointSeq endpoints = current.adapter->getCommunicator()
                                           ->stringToProxy("endpoints:" + m_advertisedEndpoint(current.con->type()))
                                           ->ice_getEndpoints();
    for (const auto& entry : network->getRegisteredLocalProxies()) {
        if (entry.first == kDeviceFactory || !entry.second)
            continue;
        // The proxy keeps its identity and has only its endpoints replaced.
        answer[entry.first] = entry.second->ice_endpoints(endpoints);
    }
    for (const char* name : kMainServices) {
        if (!answer.count(name))
            report(std::string("the sender system serves no ") + name);
    }
    return answer;
}

int VideoServiceConnections::attachedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts every registration that was given a number, including those that failed or have
    // closed since.
    return m_count;
}

void VideoServiceConnections::closed(const Ice::ConnectionPtr& connection)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One connection may carry several registrations, so the whole list is searched. The sets
        // are only moved here, which keeps Ice's thread from waiting for a stop.
        for (auto it = m_attached.begin(); it != m_attached.end();) {
            if ((*it)->iceConnection == connection) {
                m_closed.push_back(std::move(*it));
                it = m_attached.erase(it);
            } else {
                ++it;
            }
        }
    }
    m_wake.notify_all();
}

// Services are stopped away from Ice's threads: a stop waits for the pipelines' threads, which may
// be sending to the connection that closed.
void VideoServiceConnections::reap()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_closed.empty(); });
        // Closed registrations still waiting when the stop is asked for are taken down first; the
        // thread leaves once the list is empty.
        if (m_closed.empty() && m_stopping)
            return;
        std::vector<std::unique_ptr<Attached>> closed = std::move(m_closed);
        m_closed.clear();
        // Stopping can take long, so attach, services and closed must be able to take the mutex
        // meanwhile.
        lock.unlock();
        for (auto& attached : closed) {
            report("a connection over " + attached->protocol + " closed; its services stop");
            detach(*attached);
        }
        // The sets are destroyed before the mutex is taken again.
        closed.clear();
        lock.lock();
    }
}

void VideoServiceConnections::detach(Attached& attached)
{
    for (auto& service : attached.services) {
        // An exception from one service is reported and the rest are still stopped.
        try {
            if (auto* remote = dynamic_cast<IRemoteService*>(service.get()))
                remote->stop();
        } catch (const std::exception& e) {
            report("the service \"" + service->getId() + "\" failed to stop: " + e.what());
        }
    }
    attached.services.clear();
    attached.senderSystem.reset();
    attached.connection.reset();
    attached.network.reset();
}

} // namespace WholeRoad
