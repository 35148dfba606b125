/*
 * Builds connected socket triples over loopback and moves test data through them. A test starts
 * the library with ensureLibraryRunning, takes a triple from connectPair, then exchanges
 * patternBytes through sendAll and readExactly. The caller closes the sockets, and
 * waitForNoSockets then confirms that they are gone.
 */
#include "transport/tests/testing/SocketPair.h"

#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgeSocket.h"
#include "transport/tests/testing/FakeCore.h"

#include <arpa/inet.h>

#include <chrono>
#include <thread>

namespace VessaTesting {

bool ensureLibraryRunning()
{
    // The static's initialiser runs once, even with several threads calling, and its result is
    // kept: a failed start is not retried.
    static const bool started = [] {
        bridgeCoreSetOps(fakeCoreOps());
        return vessaInitialize() == 0;
    }();
    return started;
}

sockaddr_in loopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

vessaSocketConfiguration socketConfiguration(uint32_t mode, uint32_t backlog, uint32_t mediaType)
{
    vessaSocketConfiguration configuration{};
    configuration.mode = mode;
    configuration.listenBacklog = backlog;
    configuration.flags[0] = configuration.flags[1] = configuration.flags[2] = 1;
    configuration.mediaType = mediaType;
    return configuration;
}

uint16_t boundPort(vessaSocket_t socket)
{
    sockaddr_in address{};
    return vessaSockName(socket, &address) == 0 ? ntohs(address.sin_port) : 0;
}

// If either socket cannot be created, the other is still returned and is the caller's to close.
SocketPair connectPair(const sockaddr_in* via, const sockaddr_in* listenerAddress)
{
    SocketPair pair;
    sockaddr_in local = listenerAddress != nullptr ? *listenerAddress : loopbackAddress();
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    pair.listener = vessaSocket(&local, &listen);
    sockaddr_in clientLocal = loopbackAddress();
    pair.client = vessaSocket(&clientLocal, &client);
    if (pair.listener == nullptr || pair.client == nullptr) {
        return pair;
    }
    sockaddr_in remote = via != nullptr ? *via : loopbackAddress(boundPort(pair.listener));
    int connected = -1;
    // Connect gets its own thread so that accept can wait on this one. The join must precede the
    // read of connected, which that thread writes.
    std::thread connector([&] { connected = vessaConnect(pair.client, &remote); });
    pair.server = vessaAccept(pair.listener, nullptr, 0);
    connector.join();
    // A non-null server therefore means that both connect and accept succeeded.
    if (connected != 0 && pair.server != nullptr) {
        vessaClose(pair.server);
        pair.server = nullptr;
    }
    return pair;
}

std::vector<uint8_t> readExactly(vessaSocket_t socket, size_t count, size_t chunk)
{
    std::vector<uint8_t> bytes(count);
    size_t got = 0;
    while (got < count) {
        ssize_t n = vessaRecv(socket, bytes.data() + got, std::min(chunk, count - got), 0, nullptr);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// A partial send counts as failure. chunk must be above zero, or offset never advances. 150000
// bytes with a chunk of 65536 go out as 65536, 65536 and 18928.
bool sendAll(vessaSocket_t socket, const uint8_t* data, size_t length, size_t chunk)
{
    for (size_t offset = 0; offset < length;) {
        size_t count = std::min(chunk, length - offset);
        if (vessaSend(socket, data + offset, count, 0, nullptr) != static_cast<ssize_t>(count)) {
            return false;
        }
        offset += count;
    }
    return true;
}

std::vector<uint8_t> patternBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    // The xorshift steps below would stay at zero for ever from a zero state; adding 1 makes seed
    // 0 start at 1.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<uint8_t>(state);
    }
    return bytes;
}

// Checks up to 2000 times with 5 ms between, so it gives up after about ten seconds.
bool waitForNoSockets()
{
    // A closed socket leaves the table at once; the cleanup thread frees it after its goodbye.
    for (int i = 0; i < 2000; ++i) {
        if (bridgeSocketCount() == 0 && bridgeSocketsRetiring() == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace VessaTesting
