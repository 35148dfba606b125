#pragma once

// One bulk transfer over our transport, kernel TCP or the SRT library (file mode), for benchmarks
// that compare the three on one path in one run: loopback with injected loss, or an emulated WAN
// link. The path says where the listener binds, from where the client connects, where the
// listener's sockets must be made (the far namespace of a link) and how loss is switched on once
// connected. Each transfer moves the payload in messages and ends at a deadline: a transfer that
// stalls is reported with the share that arrived. CPU time is the whole process's (both ends and
// every library thread).
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace benchmark {
class State;
}

namespace TransferPeers {

struct Path {
    sockaddr_in listenAt{};   // the port is chosen by the system when 0
    sockaddr_in connectFrom{}; // the client's local address, port 0
    // Runs its argument where the listener's sockets belong; by default on the calling thread.
    std::function<void(const std::function<void()>&)> atListener;
    // Switched on for the transfer proper, off afterwards; may be empty.
    std::function<void(bool on)> lossSwitch;
    size_t payloadBytes = 16u << 20;
    size_t messageBytes = 64u << 10;
    std::chrono::seconds deadline{20};
};

struct Transfer {
    size_t bytes = 0;
    double seconds = 0;
    double cpu = 0;
    bool connected = false;
    // Pauses of 200 ms or more between two reads that brought data: time-outs rather than pacing.
    uint32_t stalls = 0;
    double stallSeconds = 0;
    // Our transport's own view of the sending flow, to tell loss recovery from pacing.
    uint32_t packetsSent = 0;
    uint32_t retransmitted = 0;
    uint32_t parity = 0;   // block FEC parity units the sender added
    uint32_t restored = 0; // data units the receiver's FEC decoder restored
    uint32_t roundTripUs = 0;
};

// With fec false the block FEC never opens a block (operating mode 2), so loss is repaired by
// retransmission alone.
Transfer vessaTransfer(const Path& path, bool fec);
// congestion names the kernel's congestion control for both ends ("cubic", "bbr"); empty keeps the
// system default. A control the kernel lacks gives a transfer that did not connect.
Transfer tcpTransfer(const Path& path, const char* congestion = "");
Transfer srtTransfer(const Path& path);

// Whether the kernel offers the named TCP congestion control.
bool tcpCongestionAvailable(const char* name);

// The sum of one protocol's transfers under one condition, and its figures.
struct Total {
    Transfer sum;
    bool connected = true;
    int transfers = 0;
    void add(const Transfer& t);
};

struct Figures {
    double mbps = 0; // MB/s
    double cpuMsPerMB = 0;
    double delivered = 0; // share of the payload that arrived
    bool connected = false;
    uint32_t stalls = 0;
    double stallSeconds = 0;
};

Figures figures(const Total& total, size_t payloadBytes);

// " (no connection)", " (stalled)" or "".
const char* note(const Figures& f);

// Runs the benchmark fn once per loss level (its argument, in permille), each with iterations
// transfers per protocol and the time the transfers took.
void runPerLossLevel(int argc, char** argv, const char* name, void (*fn)(benchmark::State&),
                     std::initializer_list<int> permille, int iterations);

} // namespace TransferPeers
