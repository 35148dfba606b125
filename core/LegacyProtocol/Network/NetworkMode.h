#pragma once

#include <cstdint>

// The transport of one connection to a sender. The protocol text of each mode ("ssl",
// "vessassl", "tcp", "udp") is also the connection type Ice reports and the protocol word of a
// proxy string; see INetwork::protocolString.
enum class NetworkMode : std::int32_t {
    ssl = 0,      // Ice over TLS on TCP
    vessassl = 1, // Ice over TLS on the accelerated transport
    tcp = 2,
    udp = 3,
};
