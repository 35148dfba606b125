#pragma once

#include "receiver/connection/ClientConnectResult.h"

#include <memory>
#include <string>

// The receiving-side client of one video protocol generation for one connection. connect and
// disconnect are called on the connection's connect thread (disconnect also on its disconnect
// path, never at the same time as connect) and make blocking calls to the sender. The order of the
// operations is fixed.
class IProtocol {
public:
    virtual ~IProtocol() = default;
    virtual ClientConnectResult connect() = 0;
    virtual void disconnect() = 0;
    // The client's name: "VideoStreamClient", "MediaStreamClient" or "Display Stream Client".
    virtual std::string id() = 0;
};

using IProtocolPtr = std::shared_ptr<IProtocol>;
