#pragma once

#include "core/LegacyProtocol/Network/INetwork.h"

#include <memory>

// A connection's state as the connection object reports it.
enum class NetworkStatus {
    Connecting = 0,
    Reconnecting = 1,
    Disconnected = 2,
    Disconnecting_Graceful = 3,
    Disconnecting_Forceful = 4,
    Connected = 5,
    Warning = 6
};

// What the legacy protocol layer asks of a connection. Called on the connection's connect and
// teardown path; the connection outlives the receiver and sender systems it hands out.
class IConnection {
public:
    virtual ~IConnection() = default;
    // Empty before the connection's network is set up.
    virtual std::shared_ptr<INetwork> network() = 0;
    virtual NetworkStatus networkStatus() = 0;
};
