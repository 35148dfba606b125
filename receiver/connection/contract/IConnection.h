#pragma once

#include "core/LegacyProtocol/Network/INetwork.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/connection/contract/NetworkStatus.h"
#include "utilities/Version.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Utilities {
class IProperties;
class Statistics;
} // namespace Utilities

class IConnectSequence;
class IConnectionUserInterface;

// What a connection's user (the video extension) keeps with it; opaque to the connection.
class UserData {
public:
    virtual ~UserData() = default;
};

// The security state an extension reports for a connection; the receiver only stores it.
enum class ConnectionSecurityStatus : std::int32_t {};
// What an extension advises when it reports a problem; the receiver takes note of nothing.
enum class IssuerRecommendation : std::int32_t {};

// One connection of one session to its sender, as the legacy protocol layer and the video
// extension see it. The extension receives a plain pointer it never owns; the connection outlives
// the receiver and sender systems and the extension objects made for it. The operations may be
// called from the session's threads, the connect sequence and the extension's threads; see each
// implementation for its locking. Both sides are built from this one declaration, so the order of
// the operations is fixed.
class IConnection {
public:
    virtual ~IConnection() = default;
    // The session's number in decimal.
    virtual std::string getId() = 0;
    // 0.0.0.0 until the sender's version is known.
    virtual Version getRemoteVersion() = 0;
    virtual std::string host() = 0;
    virtual unsigned int port() = 0;
    // Empty before the connection's network is set up.
    virtual std::shared_ptr<INetwork> network() = 0;
    virtual NetworkStatus networkStatus() = 0;
    virtual ConnectionSecurityStatus securityStatus() = 0;
    virtual std::int32_t role() = 0;
    virtual void reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                             const std::string& message) = 0;
    virtual void setUserData(std::shared_ptr<UserData> data) = 0;
    virtual std::shared_ptr<UserData> getUserData() = 0;
    virtual void updateNetworkStatus(NetworkStatus status) = 0;
    virtual void updateSecurityStatus(ConnectionSecurityStatus status) = 0;
    // The connection's own property set.
    virtual std::shared_ptr<Utilities::IProperties> properties() = 0;
    virtual std::shared_ptr<Utilities::Statistics> stats() = 0;
    virtual std::shared_ptr<IConnectionUserInterface> userInterface() = 0;
    // Owned by the connection; may be null where no sequence drives the connection (tests).
    virtual IConnectSequence* connectSequence() = 0;
    virtual bool isConnectionLossless() const = 0;
    virtual void createConnectionProperties() = 0;
    // A display the connection's budget for decoded pictures refused, once a display and stream
    // generation, from the thread that refused it (a decoder's or the network's): the one report
    // that reaches the person, where reportIssue's reach only the log. Must not wait for the
    // person. Added last, so the operations before it keep their places; the default ignores it.
    virtual void reportRefusedDisplay(const DisplayRefusal&) {}
    // True once the connect or reconnect running on the connection was stopped (a Disconnect, a
    // close, the program's end), from any thread: a step still under way, an extension's connect
    // among them, makes no further call to the sender then. Added last; the default never stops.
    virtual bool isConnectStopped() { return false; }
};
