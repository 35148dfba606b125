// Test support for the public socket calls: the library started once per process (it cannot be
// started twice), loopback addresses, and a connected listener/client/accepted triple.
//
// Under CTest every test runs in a process of its own; tests that need a fresh library (start,
// shut-down) run their body in a child process.
#pragma once

#include "transport/include/vessaSocket.h"

#include <netinet/in.h>

#include <cstdint>
#include <vector>

namespace VessaTesting {

// Starts the library over the test core the first time; false when that failed.
bool ensureLibraryRunning();

sockaddr_in loopbackAddress(uint16_t port = 0);
vessaSocketConfiguration socketConfiguration(uint32_t mode, uint32_t backlog = 10, uint32_t mediaType = 0);
uint16_t boundPort(vessaSocket_t socket);

struct SocketPair {
    vessaSocket_t listener = nullptr;
    vessaSocket_t client = nullptr;
    vessaSocket_t server = nullptr;
};

// A listener on 127.0.0.1 and a client connected to it (to the relay address when given).
// Fields stay null on failure.
SocketPair connectPair(const sockaddr_in* via = nullptr, const sockaddr_in* listenerAddress = nullptr);

// Reads until count bytes arrived or a read returned 0 or -1; the bytes read.
std::vector<uint8_t> readExactly(vessaSocket_t socket, size_t count, size_t chunk = 65536);
// Sends everything in messages of at most chunk bytes; false when a send failed.
bool sendAll(vessaSocket_t socket, const uint8_t* data, size_t length, size_t chunk = VESSA_MAX_SEND_LENGTH);

// A byte pattern that does not repeat at any short period, so a lost, doubled or moved block shows.
std::vector<uint8_t> patternBytes(size_t count, uint32_t seed = 1);

// Waits (bounded) until no socket exists any more; false when some remain.
bool waitForNoSockets();

} // namespace VessaTesting
