/*
 * Keeps the state of one connection and hands it out to other threads as copies taken under one
 * mutex. The constructor builds the statistics node, the connect sequence, the property sub-tree
 * and the user-interface services, in that order; the sequence then fills in the rest through the
 * setters. Fields fixed at construction are read without the lock. Status moves through
 * updateNetworkStatus, and isConnectionLossless combines that status with the codec name kept in
 * the property sub-tree. The destructor runs the status down around the sequence's teardown.
 */
#include "receiver/connection/ReceiverConnection.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/ImageCodec.h"
#include "receiver/extensionhost/ConnectionUserInterface.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/StatisticsAccessor.h"

namespace {

const char kActiveCodec[] = "Legacy.Video.DisplayStream.ActiveCodec";

// The active codec as the video extension writes it: a codec name, or "JPEG-LS"; anything else
// (the default "0", an empty text) counts as the default codec, Tavix3, which is lossy.
LegacyProtocol::ImageCodec activeCodec(const std::string& text)
{
    // Matched before the map is searched, so this name gives JPEGLS1 whatever texts the map holds.
    if (text == "JPEG-LS") {
        return LegacyProtocol::JPEGLS1;
    }
    // The map is keyed by codec number with the name as its value, so finding a name means walking
    // it. The match is exact, case included, and the first hit wins.
    for (const auto& entry : Cxx::getParser<LegacyProtocol::ImageCodec>().getMap()) {
        if (entry.second == text) {
            return static_cast<LegacyProtocol::ImageCodec>(entry.first);
        }
    }
    return LegacyProtocol::Tavix3;
}

PropertyInfo defaultInfo(const char* name, const char* value)
{
    PropertyInfo info;
    info.name = name;
    info.value = value;
    return info;
}

} // namespace

// Initialisers run in the order the fields are declared, where m_id comes before m_statistics,
// whose path is built from it; declaring m_id later would put an unset number into the path. The
// session is kept by reference and must outlive the connection.
ReceiverConnection::ReceiverConnection(std::string host, unsigned int port, IConnectionSession& session)
    : m_session(session), m_host(std::move(host)), m_port(port), m_id(session.getId()),
      m_globalProperties(PropertiesGlobalAccessor::PropertiesPtr()),
      m_statistics(Cxx::buildPath(Utilities::StatisticsAccessor::delimiter(), "Connection", m_id))
{
    m_statisticsNode = m_statistics.node();
    // The sequence receives this object while m_properties and m_userInterface are still null, so
    // its construction must not use either; the statistics node is already there.
    m_sequence = session.createConnectSequence(*this);
    // Id 7 gives "Connection.7", so the names registered below do not collide with those of a
    // connection that has another id.
    m_properties = m_globalProperties->createSubProperties("Connection." + std::to_string(m_id));
    m_userInterface = std::make_shared<ConnectionUserInterface>(session.getDisplayView());
    createConnectionProperties();
}

ReceiverConnection::~ReceiverConnection()
{
    if (networkStatus() == NetworkStatus::Connected) {
        updateNetworkStatus(NetworkStatus::Disconnecting_Forceful);
    }
    if (m_sequence) {
        m_sequence->tearDown();
    }
    // Does nothing if the teardown has already brought the status to Disconnected, because an
    // equal status is ignored.
    updateNetworkStatus(NetworkStatus::Disconnected);
    // The sequence goes first: its objects may still refer to everything else here.
    m_sequence.reset();
}

std::string ReceiverConnection::getId()
{
    return std::to_string(m_id);
}

Version ReceiverConnection::getRemoteVersion()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_remoteVersion;
}

std::string ReceiverConnection::host()
{
    return m_host;
}

unsigned int ReceiverConnection::port()
{
    return m_port;
}

// Null until setNetwork is called. The caller shares ownership, so a network it holds stays alive
// even if another one is set meanwhile.
std::shared_ptr<INetwork> ReceiverConnection::network()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_network;
}

NetworkStatus ReceiverConnection::networkStatus()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_networkStatus;
}

ConnectionSecurityStatus ReceiverConnection::securityStatus()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_securityStatus;
}

std::int32_t ReceiverConnection::role()
{
    return m_role;
}

void ReceiverConnection::reportIssue(IssuerRecommendation, const std::string&, const std::string&) {}

void ReceiverConnection::reportRefusedDisplay(const DisplayRefusal& refusal)
{
    LOG_INFO("display " << refusal.display << " of connection " << m_id
                        << " was refused by its budget for decoded pictures; the person is told");
    m_session.displayRefused(refusal);
}

void ReceiverConnection::setUserData(std::shared_ptr<UserData> data)
{
    // Locals are destroyed in reverse order, so declaring this above the lock is what lets the old
    // data outlive it; swapping the two lines would run its destructor with the mutex held.
    std::shared_ptr<UserData> previous;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The previous data is released after the lock, in case its destructor calls back.
    previous = std::exchange(m_userData, std::move(data));
}

std::shared_ptr<UserData> ReceiverConnection::getUserData()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userData;
}

void ReceiverConnection::updateNetworkStatus(NetworkStatus status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Comparing and writing under the same lock means two threads that report the same change at
    // once produce one log line, not two.
    if (status == m_networkStatus) {
        return;
    }
    m_networkStatus = status;
    LOG_INFO("Updated to state: " << Cxx::getParser<NetworkStatus>().toString(status));
}

void ReceiverConnection::updateSecurityStatus(ConnectionSecurityStatus status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_securityStatus = status;
}

std::shared_ptr<Utilities::IProperties> ReceiverConnection::properties()
{
    return m_properties;
}

std::shared_ptr<Utilities::Statistics> ReceiverConnection::stats()
{
    return m_statisticsNode;
}

std::shared_ptr<IConnectionUserInterface> ReceiverConnection::userInterface()
{
    return m_userInterface;
}

bool ReceiverConnection::isConnectStopped()
{
    // Needs no lock: the pointer is set in the constructor and cleared only in the destructor.
    return m_sequence && m_sequence->isStopped();
}

// The connection keeps ownership; the pointer is valid only until the destructor resets the
// sequence.
IConnectSequence* ReceiverConnection::connectSequence()
{
    return m_sequence.get();
}

bool ReceiverConnection::isConnectionLossless() const
{
    NetworkStatus status;
    {
        // The inner scope frees the mutex before the property system is called below.
        std::lock_guard<std::mutex> lock(m_mutex);
        status = m_networkStatus;
    }
    // The codec property may still hold a name after the connection has ended, so status decides
    // first: "JPEG-LS" while Disconnected gives false, while Connected it gives true.
    if (status != NetworkStatus::Connecting && status != NetworkStatus::Connected) {
        return false;
    }
    const LegacyProtocol::ImageCodec codec = activeCodec(m_properties->getPropertyValue(kActiveCodec));
    return codec == LegacyProtocol::RAW || codec == LegacyProtocol::JPEGLS1;
}

// Needs m_properties, so the constructor calls it only after the sub-tree exists.
void ReceiverConnection::createConnectionProperties()
{
    m_properties->registerProperty(defaultInfo("Video.Stream.Status", "Active"), Utilities::IProperty::DEFAULT);
    m_properties->registerProperty(defaultInfo(kActiveCodec, "0"), Utilities::IProperty::DEFAULT);
}

void ReceiverConnection::setNetwork(std::shared_ptr<INetwork> network)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_network = std::move(network);
}

void ReceiverConnection::setReceiverSystem(std::shared_ptr<IReceiverSystem> receiverSystem)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receiverSystem = std::move(receiverSystem);
}

std::shared_ptr<IReceiverSystem> ReceiverConnection::receiverSystem() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_receiverSystem;
}

void ReceiverConnection::setSenderProxy(std::shared_ptr<SenderProxy> senderProxy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_senderProxy = std::move(senderProxy);
}

std::shared_ptr<SenderProxy> ReceiverConnection::senderProxy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_senderProxy;
}

void ReceiverConnection::setRemoteVersion(const Version& version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_remoteVersion = version;
}

void ReceiverConnection::setExtensionObjects(ExtensionObjects objects)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // After the swap the previous objects sit in the parameter, which is destroyed after the lock
    // is released, so their destructors do not run under the mutex.
    m_extensionObjects.swap(objects);
}

// Returns a copy of the map that shares the objects, so a caller can walk it without the lock
// while another thread sets a new map.
ReceiverConnection::ExtensionObjects ReceiverConnection::extensionObjects() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_extensionObjects;
}

void ReceiverConnection::addPropertyTracker(std::shared_ptr<Utilities::PropertyTrackerRegistration> registration)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_propertyTrackers += std::move(registration);
}
