// A seeded link simulator for transport tests: a UDP relay on 127.0.0.1 that stands between a
// client and a server, forwarding datagrams both ways while it drops, duplicates, reorders and
// delays them. Every decision comes from one pseudo-random generator seeded by the test, so a
// failing case can be replayed with its seed; the relay counts what it did.
//
// The client sends to clientFacingAddress(); the relay forwards from its own server-facing socket
// to the server, so the server sees the relay as its peer, and sends the server's answers back to
// the address the client last sent from. One thread per relay; every call is thread-safe. The
// destructor stops the thread; datagrams still held are discarded.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace VessaTesting {

struct LinkImpairment {
    uint32_t seed = 1;
    // Chances per datagram, in hundredths of a percent (100 = 1 %, 10000 = always).
    uint32_t dropPer10k = 0;
    uint32_t duplicatePer10k = 0;
    uint32_t reorderPer10k = 0;
    // Every datagram waits this long, plus a uniform extra of up to jitterUs.
    uint32_t delayUs = 0;
    uint32_t jitterUs = 0;
    // A reordered datagram is held back until this many later datagrams of its direction passed.
    uint32_t reorderDepth = 2;
};

struct RelayCounts {
    uint64_t received = 0;  // datagrams the relay read, both directions
    uint64_t forwarded = 0; // datagrams it sent on (duplicates included)
    uint64_t dropped = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t delayed = 0; // datagrams held for a non-zero time
};

class UdpRelay {
public:
    // Relays between clients and the server at serverAddress (127.0.0.1 and a port).
    UdpRelay(const sockaddr_in& serverAddress, const LinkImpairment& impairment);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    // Where clients send to.
    sockaddr_in clientFacingAddress() const;
    // The address the server sees datagrams coming from.
    sockaddr_in serverFacingAddress() const;

    RelayCounts counts() const;

    // A man on the path: sees each datagram as the relay reads it, before the impairment, and
    // answers whether it goes on (false drops it, counted as dropped). Datagrams it puts into
    // answers go at once to the side this one came from, as if from the relay's other end. It runs
    // on the relay's thread and must not call the relay.
    using Tap = std::function<bool(bool toServer, const std::vector<uint8_t>& datagram,
                                   std::vector<std::vector<uint8_t>>& answers)>;
    void setTap(Tap tap);
    // Changes the impairment for datagrams read from now on (the generator keeps its state).
    void setImpairment(const LinkImpairment& impairment);
    // From now on the client-facing socket takes datagrams from this address only. The loopback is
    // shared with every other test process, and a peer still resending to a port it once used can
    // reach the relay's newly bound one; a test that counts exactly ignores such strays. (The
    // server-facing socket always takes the server's datagrams only.)
    void acceptClientOnlyFrom(const sockaddr_in& client);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace VessaTesting
