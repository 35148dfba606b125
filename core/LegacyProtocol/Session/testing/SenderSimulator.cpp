#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"

#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SessionPeer.h"
#include "utilities/NullCommunicatorObserver.h"
#include "vessasocket/src/IceVessaSocket.h"

#include <Ice/Instrumentation.h>
#include <IceUtil/UUID.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace SenderSimulator {
namespace {

using LegacyProtocol::Testing::TestPki;

// Marks an accepted connection as counted; observes nothing of it.
class AcceptedConnection : public Ice::Instrumentation::ConnectionObserver {
public:
    void attach() override {}
    void detach() override {}
    void failed(const std::string&) override {}
    void sentBytes(Ice::Int) override {}
    void receivedBytes(Ice::Int) override {}
};

// Sees every request the simulator's communicator dispatches, before its servant runs: Ice's own
// operations (ice_ping, ice_isA) and every servant's, whether or not it reports its dispatches
// itself; and every connection it accepts, once (Ice hands a connection's observer back at each
// change of its state). Observes nothing else.
class DispatchArrivals : public Utilities::NullCommunicatorObserver {
public:
    Ice::Instrumentation::DispatchObserverPtr getDispatchObserver(const Ice::Current& current, Ice::Int) override
    {
        Peer::arriving(current.operation);
        return nullptr;
    }
    Ice::Instrumentation::ConnectionObserverPtr
    getConnectionObserver(const Ice::ConnectionInfoPtr& info, const Ice::EndpointPtr&,
                          Ice::Instrumentation::ConnectionState,
                          const Ice::Instrumentation::ConnectionObserverPtr& earlier) override
    {
        if (earlier || !info || !info->incoming) {
            return earlier;
        }
        Peer::accepted();
        return new AcceptedConnection;
    }
};

class FactoryPeer : public SessionPeer<OrvCore::SenderSessionIceIntf> {
public:
    explicit FactoryPeer(Simulator& simulator) : m_simulator(simulator) {}

    void removeDeviceSession(const std::string&, const Ice::Current& c) override { hit(c); }
    Ice::ObjectPrx createVirtualAudioDevice(const Ice::Current& c) override
    {
        return advertise(c, [this] { return m_simulator.addAudioPeer(); });
    }
    Ice::ObjectPrx createPhysicalMicDevice(const Ice::Current& c) override
    {
        return advertise(c, [this] { return m_simulator.addMicPeer(); });
    }
    Ice::ObjectPrx createKeybdMouseDevice(const Ice::Current& c) override
    {
        return advertise(c, [this] { return m_simulator.addFactoryKeyboardMousePeer(); });
    }
    Ice::ObjectPrx createPenDevice(const Ice::Current& c) override
    {
        return advertise(c, [this] { return m_simulator.addFactoryPenPeer(); });
    }
    Ice::ObjectPrx createVirtualUsbDevice(const Ice::Current& c) override { return create(c); }
    Ice::ObjectPrx createClipboardDevice(const Ice::Current& c) override
    {
        return advertise(c, [this] { return m_simulator.addFactoryClipboardPeer(); });
    }
    Ice::ObjectPrx createSmartcardBusTransport(const Ice::Current& c) override { return create(c); }

private:
    // A new device peer, advertised over the protocol of the request.
    Ice::ObjectPrx create(const Ice::Current& c)
    {
        return advertise(c, [this] { return m_simulator.addDevicePeer(); });
    }

    template <typename Make> Ice::ObjectPrx advertise(const Ice::Current& c, Make make)
    {
        hit(c);
        if (!m_simulator.factoryScript(c)) {
            return nullptr;
        }
        const Ice::ObjectPrx local = make();
        const std::string protocol = c.con ? c.con->type() : "tcp";
        return c.adapter->getCommunicator()->stringToProxy(Ice::identityToString(local->ice_getIdentity()) + ":" +
                                                           m_simulator.advertisedEndpoint(protocol));
    }

    Simulator& m_simulator;
};

// Answers the dropped operations as a sender that predates them does.
int port(const std::string& endpoint)
{
    const std::size_t option = endpoint.find(" -p ");
    return option == std::string::npos ? 0 : std::stoi(endpoint.substr(option + 4));
}

// A socket bound to the endpoint's address and port without listening, or -1 when it cannot be.
int holdPort(const Ice::EndpointPtr& endpoint)
{
    // TCP ports only: the accelerated endpoint's UDP port is left as it is.
    const Ice::Short type = endpoint->getInfo()->type();
    if (type != Ice::TCPEndpointType && type != Ice::SSLEndpointType) {
        return -1;
    }
    Ice::IPEndpointInfoPtr ip;
    for (Ice::EndpointInfoPtr info = endpoint->getInfo(); info && !ip; info = info->underlying) {
        ip = Ice::IPEndpointInfoPtr::dynamicCast(info);
    }
    if (!ip) {
        return -1;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(ip->host.c_str(), std::to_string(ip->port).c_str(), &hints, &found) != 0 || !found) {
        return -1;
    }
    int fd = ::socket(found->ai_family, SOCK_STREAM, 0);
    const int on = 1;
    if (fd >= 0 && (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
                    ::bind(fd, found->ai_addr, found->ai_addrlen) != 0)) {
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

void releasePorts(std::vector<int>& held)
{
    for (const int fd : held) {
        ::close(fd);
    }
    held.clear();
}

class DroppingInterceptor : public Ice::DispatchInterceptor {
public:
    DroppingInterceptor(Ice::ObjectPtr servant, std::set<std::string> dropped)
        : m_servant(std::move(servant)), m_dropped(std::move(dropped))
    {
    }

    bool dispatch(Ice::Request& request) override
    {
        const Ice::Current& current = request.getCurrent();
        if (m_dropped.count(current.operation) != 0) {
            throw Ice::OperationNotExistException(__FILE__, __LINE__, current.id, current.facet, current.operation);
        }
        return m_servant->ice_dispatch(request);
    }

private:
    Ice::ObjectPtr m_servant;
    std::set<std::string> m_dropped;
};

} // namespace

Simulator::Simulator(const TestPki::Credential& ca, const TestPki::Credential& identity, int tcpPort, int sslPort,
                     bool accelerated, const Ice::PropertyDict& properties, const std::string& host)
{
    Ice::InitializationData init;
    init.properties = TestPki::tlsProperties(ca, &identity);
    init.properties->setProperty("Ice.ThreadPool.Server.Size", "4");
    for (const auto& property : properties) {
        init.properties->setProperty(property.first, property.second);
    }
    if (accelerated) {
        Ice::registerIceVessaSocket(false);
        init.properties->setProperty("Ice.Plugin.IceVessaSocket", "1");
        init.properties->setProperty("Ice.Warn.Connections", "0");
    }
    init.observer = new DispatchArrivals;
    m_communicator = Ice::initialize(init);
    const auto plain = [&host](int tcp, int ssl) {
        return "tcp -h " + host + " -p " + std::to_string(tcp) + ":ssl -h " + host + " -p " + std::to_string(ssl);
    };
    m_adapter = m_communicator->createObjectAdapterWithEndpoints("SenderSimulator", plain(tcpPort, sslPort));
    std::string accelerate;
    if (accelerated) {
        // The free ports are known only once bound; the adapter is made again on them with the
        // accelerated endpoint added (UDP, so the ssl port's number is free for it).
        tcpPort = port(endpoint("tcp"));
        sslPort = port(endpoint("ssl"));
        m_adapter->destroy();
        accelerate = ":vessassl -h " + host + " -p " + std::to_string(sslPort);
        m_adapter =
            m_communicator->createObjectAdapterWithEndpoints("SenderSimulator", plain(tcpPort, sslPort) + accelerate);
    }
    FactoryPeer* factory = new FactoryPeer(*this);
    m_factory = factory;
    m_holders.push_back(factory);
    m_adapter->add(factory, Ice::stringToIdentity("SenderDeviceFactory"));
    m_main = std::make_unique<SenderMain>(*this);
    m_main->addTo(m_adapter);
    m_adapter->activate();
    m_endpoints = plain(port(endpoint("tcp")), port(endpoint("ssl"))) + accelerate;
}

Simulator::~Simulator()
{
    releaseFactory();
    m_main->stopPulses();
    m_communicator->destroy();
    releasePorts(m_heldPorts);
}

void Simulator::answerNull(std::set<std::string> operations)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nullAnswers = std::move(operations);
}

void Simulator::dropFactoryOperations(std::set<std::string> operations)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_factoryDropped = std::move(operations);
}

void Simulator::delayFactory(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_factoryDelay = delay;
    m_factoryReleased = false;
}

void Simulator::releaseFactory()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_factoryReleased = true;
    }
    m_factoryRelease.notify_all();
}

bool Simulator::factoryScript(const Ice::Current& current)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_factoryDelay.count() > 0) {
        m_factoryRelease.wait_for(lock, m_factoryDelay, [this] { return m_factoryReleased; });
    }
    if (m_factoryDropped.count(current.operation) != 0) {
        throw Ice::OperationNotExistException(__FILE__, __LINE__, current.id, current.facet, current.operation);
    }
    return m_nullAnswers.count(current.operation) == 0;
}

void Simulator::stop()
{
    const Ice::EndpointSeq endpoints = m_adapter->getEndpoints();
    m_adapter->destroy();
    for (const Ice::EndpointPtr& endpoint : endpoints) {
        const int fd = holdPort(endpoint);
        if (fd >= 0) {
            m_heldPorts.push_back(fd);
        }
    }
}

void Simulator::start()
{
    releasePorts(m_heldPorts);
    m_adapter = m_communicator->createObjectAdapterWithEndpoints("SenderSimulator", m_endpoints);
    m_adapter->add(m_holders.front(), Ice::stringToIdentity("SenderDeviceFactory"));
    m_main->addTo(m_adapter);
    if (m_security) {
        m_adapter->add(m_security, Ice::stringToIdentity("SenderImpl"));
    }
    m_adapter->activate();
}

void Simulator::serveSecurity(const Ice::ObjectPtr& security)
{
    m_main->moveMain(m_adapter, "Sender");
    m_security = security;
    m_adapter->add(m_security, Ice::stringToIdentity("SenderImpl"));
}

std::string Simulator::securityProxy(const std::string& protocol) const
{
    return "SenderImpl:" + endpoint(protocol);
}

std::string Simulator::endpoint(const std::string& protocol) const
{
    for (const Ice::EndpointPtr& endpoint : m_adapter->getEndpoints()) {
        const std::string text = endpoint->toString();
        if (text.compare(0, protocol.size() + 1, protocol + " ") == 0) {
            return text;
        }
    }
    throw std::runtime_error("no " + protocol + " endpoint");
}

bool Simulator::serves(const std::string& protocol) const
{
    for (const Ice::EndpointPtr& endpoint : m_adapter->getEndpoints()) {
        if (endpoint->toString().compare(0, protocol.size() + 1, protocol + " ") == 0) {
            return true;
        }
    }
    return false;
}

std::string Simulator::factoryProxy(const std::string& protocol) const
{
    return "SenderDeviceFactory:" + endpoint(protocol);
}

std::string Simulator::advertisedEndpoint(const std::string& protocol) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_advertisedHost.empty()) {
        return endpoint(protocol);
    }
    return protocol + " -h " + m_advertisedHost + " -p " + std::to_string(m_advertisedPort);
}

Ice::ObjectPrx Simulator::addDevice(Peer* peer, const Ice::ObjectPtr& servant)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devicePeers.push_back(peer);
        m_holders.push_back(servant);
    }
    return m_adapter->addWithUUID(wrap(servant));
}

Ice::ObjectPrx Simulator::addDevicePeer(Peer** made)
{
    SessionPeer<OrvCore::DeviceSessionIceIntf>* peer = new SessionPeer<OrvCore::DeviceSessionIceIntf>();
    if (made != nullptr) {
        *made = peer;
    }
    return addDevice(peer, peer);
}

std::vector<Peer*> Simulator::devicePeers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devicePeers;
}

void Simulator::dropOperations(std::set<std::string> operations)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropped = std::move(operations);
}

void Simulator::advertise(const std::string& host, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_advertisedHost = host;
    m_advertisedPort = port;
}

Ice::ObjectPtr Simulator::wrap(const Ice::ObjectPtr& servant) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dropped.empty()) {
        return servant;
    }
    return new DroppingInterceptor(servant, m_dropped);
}

std::vector<std::chrono::steady_clock::time_point> Peer::callTimes(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::chrono::steady_clock::time_point> times;
    for (std::size_t i = 0; i < m_calls.size(); ++i) {
        if (m_calls[i] == operation) {
            times.push_back(m_callTimes[i]);
        }
    }
    return times;
}

std::vector<std::string> Peer::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

bool Peer::waitForCall(const std::string& operation, std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_called.wait_for(lock, std::chrono::milliseconds(limitMs), [&] {
        return static_cast<std::size_t>(std::count(m_calls.begin(), m_calls.end(), operation)) >= count;
    });
}

std::vector<Pairing> Peer::pairings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pairings;
}

void Peer::failWith(const std::string& operation, std::function<void()> thrower)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failOperation = operation;
    m_thrower = std::move(thrower);
}

void Peer::delay(const std::string& operation, std::chrono::milliseconds by)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delays[operation] = by;
}

void Peer::onGetSessionId(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_getSessionIdHook = std::move(hook);
}

namespace {

std::mutex s_holdMutex;
std::string s_holdOperation;
std::function<void()> s_holdHook;
std::vector<std::string> s_arrived;
std::size_t s_accepted = 0;

} // namespace

void Peer::holdNext(const std::string& operation, std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(s_holdMutex);
    s_holdOperation = operation;
    s_holdHook = std::move(hook);
}

void Peer::arriving(const std::string& operation)
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(s_holdMutex);
        if (std::find(s_arrived.begin(), s_arrived.end(), operation) == s_arrived.end()) {
            s_arrived.push_back(operation);
        }
        if (!s_holdHook || operation != s_holdOperation) {
            return;
        }
        hook = std::move(s_holdHook);
        s_holdHook = nullptr;
        s_holdOperation.clear();
    }
    hook();
}

std::vector<std::string> Peer::arrived()
{
    std::lock_guard<std::mutex> lock(s_holdMutex);
    return s_arrived;
}

std::size_t Peer::acceptedConnections()
{
    std::lock_guard<std::mutex> lock(s_holdMutex);
    return s_accepted;
}

void Peer::accepted()
{
    std::lock_guard<std::mutex> lock(s_holdMutex);
    ++s_accepted;
}

void Peer::hit(const Ice::Current& current)
{
    std::function<void()> thrower;
    std::chrono::milliseconds late{0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(current.operation);
        m_callTimes.push_back(std::chrono::steady_clock::now());
        if (current.operation == m_failOperation) {
            thrower = m_thrower;
        }
        const auto delayed = m_delays.find(current.operation);
        if (delayed != m_delays.end()) {
            late = delayed->second;
        }
    }
    m_called.notify_all();
    if (late.count() > 0) {
        std::this_thread::sleep_for(late);
    }
    if (thrower) {
        thrower();
    }
}

void Peer::paired(const Ice::Identity& identity, const Ice::Current& current)
{
    Pairing pairing;
    pairing.identity = identity;
    pairing.connection = current.con;
    if (current.con) {
        pairing.back = OrvCore::SessionIceIntfPrx::uncheckedCast(current.con->createProxy(identity));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pairings.push_back(pairing);
    }
    m_called.notify_all();
}

std::string Peer::answerSessionId(const Ice::Current&)
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hook = m_getSessionIdHook;
    }
    if (hook) {
        hook();
    }
    return m_sessionId;
}

} // namespace SenderSimulator
