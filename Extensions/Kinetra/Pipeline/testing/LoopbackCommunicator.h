#pragma once

#include "core/LegacyProtocol/Network/NetworkMode.h"

#include <Ice/Ice.h>

#include <string>

namespace SenderTesting {

// Communicators of a sending host and its receivers on 127.0.0.1: TLS ("ssl") or TLS on the
// accelerated transport ("vessassl", whose plug-in is registered once per process), quiet about
// dispatch and connection warnings, four threads a pool.
class LoopbackCommunicator {
public:
    struct Settings {
        int connectTimeoutMs = 2000;
        // Dispatches one connection's requests one at a time, in order.
        bool serialize = false;
        // In KiB; 0 keeps Ice's own limit.
        int messageSizeMax = 0;
        // The sockets' send and receive buffers in bytes; 0 leaves them to the system.
        int socketBufferBytes = 0;
    };

    // A communicator over the TLS properties given (the caller's credentials).
    static Ice::CommunicatorPtr make(Ice::PropertiesPtr properties, NetworkMode transport, const Settings& settings);
    // The endpoint of a sending adapter on any free port of 127.0.0.1.
    static std::string endpoint(NetworkMode transport);
};

} // namespace SenderTesting
