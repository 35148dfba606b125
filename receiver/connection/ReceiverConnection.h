#pragma once

#include "Properties/IProperties.h"
#include "Properties/PropertyTrackerManager.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "receiver/connection/DialStop.h"
#include "receiver/connection/IConnectionSession.h"
#include "receiver/connection/SenderProxy.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Statistics/DataTrackerHelper.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class ExtensionObject;

// One connection of one session to its sender: made by the session for every connect and
// reconnect, it owns the session's connect sequence and holds what the sequence builds (network,
// legacy receiver system, sender proxy, sender version, extension objects). It is the IConnection
// the video extension receives as a plain pointer.
//
// Its own property set is the sub-tree "Connection.<id>" of the global property system (which it
// keeps alive), its statistics node "Connection:<id>" under the statistics root. Status changes
// are logged at INFO, once per change. The destructor marks a connected connection as
// disconnecting forcefully, tears the sequence down and ends Disconnected.
//
// Threads: made on the connector or reconnect thread; then used from the session's threads, the
// connect sequence and the extension's threads. Every field that changes after construction is
// guarded by one mutex that is never held while calling out, except for the logger when a status
// line is written (so status lines appear in the order of the changes). The user-interface
// services live on the UI thread.
class ReceiverConnection : public IConnection {
public:
    // Fails with the property, statistics or user-interface set-up's exception (the global
    // property system must be initialised).
    ReceiverConnection(std::string host, unsigned int port, IConnectionSession& session);
    ~ReceiverConnection() override;

    ReceiverConnection(const ReceiverConnection&) = delete;
    ReceiverConnection& operator=(const ReceiverConnection&) = delete;

    std::string getId() override;
    Version getRemoteVersion() override;
    std::string host() override;
    unsigned int port() override;
    std::shared_ptr<INetwork> network() override;
    NetworkStatus networkStatus() override;
    ConnectionSecurityStatus securityStatus() override;
    std::int32_t role() override;
    // Accepted and ignored.
    void reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                     const std::string& message) override;
    // Passed to the session (IConnectionSession::displayRefused), which tells the person; never
    // waits for it.
    void reportRefusedDisplay(const DisplayRefusal& refusal) override;
    void setUserData(std::shared_ptr<UserData> data) override;
    std::shared_ptr<UserData> getUserData() override;
    void updateNetworkStatus(NetworkStatus status) override;
    void updateSecurityStatus(ConnectionSecurityStatus status) override;
    std::shared_ptr<Utilities::IProperties> properties() override;
    std::shared_ptr<Utilities::Statistics> stats() override;
    std::shared_ptr<IConnectionUserInterface> userInterface() override;
    IConnectSequence* connectSequence() override;
    // What the connection's sequence answers; false without one.
    bool isConnectStopped() override;
    // True only while connecting or connected with a lossless codec (RAW, JPEG-LS) active in
    // "Legacy.Video.DisplayStream.ActiveCodec".
    bool isConnectionLossless() const override;
    void createConnectionProperties() override;

    // What the connect sequence fills in.
    void setNetwork(std::shared_ptr<INetwork> network);
    void setReceiverSystem(std::shared_ptr<IReceiverSystem> receiverSystem);
    std::shared_ptr<IReceiverSystem> receiverSystem() const;
    void setSenderProxy(std::shared_ptr<SenderProxy> senderProxy);
    std::shared_ptr<SenderProxy> senderProxy() const;
    // Ends the dial of the sender and the security set-up on it (the authentication's calls go out
    // before there is a sender proxy); the same for the connection's life, any thread.
    const std::shared_ptr<Receiver::DialStop>& dialStop() const { return m_dialStop; }
    void setRemoteVersion(const Version& version);
    using ExtensionObjects = std::map<std::string, std::shared_ptr<ExtensionObject>>;
    void setExtensionObjects(ExtensionObjects objects);
    ExtensionObjects extensionObjects() const;
    // Keeps a property-change registration made on the connection's behalf until it ends.
    void addPropertyTracker(std::shared_ptr<Utilities::PropertyTrackerRegistration> registration);

private:
    class Statistics : public Utilities::DataTrackerHelper {
    public:
        explicit Statistics(const std::string& name) : DataTrackerHelper(name, nullptr) {}
        std::shared_ptr<Utilities::Statistics> node() const { return m_statsNode; }
    };

    mutable std::mutex m_mutex;
    IConnectionSession& m_session;
    const std::string m_host;
    const unsigned int m_port;
    const unsigned int m_id;
    std::shared_ptr<INetwork> m_network;
    std::shared_ptr<UserData> m_userData;
    NetworkStatus m_networkStatus = NetworkStatus::Disconnected;
    ConnectionSecurityStatus m_securityStatus = ConnectionSecurityStatus();
    const std::int32_t m_role = 0;
    std::shared_ptr<Utilities::IProperties> m_globalProperties;
    ExtensionObjects m_extensionObjects;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
    std::shared_ptr<SenderProxy> m_senderProxy;
    const std::shared_ptr<Receiver::DialStop> m_dialStop = std::make_shared<Receiver::DialStop>();
    Version m_remoteVersion;
    std::shared_ptr<Utilities::IProperties> m_properties;
    Utilities::PropertyTrackerManager m_propertyTrackers;
    Statistics m_statistics;
    std::shared_ptr<Utilities::Statistics> m_statisticsNode;
    std::shared_ptr<IConnectionUserInterface> m_userInterface;
    std::unique_ptr<IConnectSequence> m_sequence;
};
