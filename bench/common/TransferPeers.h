#pragma once

// One bulk transfer over our transport, kernel TCP or the SRT library (file mode), for benchmarks
// that compare the three on one path in one run: loopback with injected loss, or an emulated WAN
// link. The path says where the listener binds, from where the client connects, where the
// listener's sockets must be made (the far namespace of a link) and how loss is switched on once
// connected. Each transfer moves the payload in messages and ends at a deadline: a transfer that
// stalls is reported with the share that arrived. CPU time is the whole process's (both ends and
// every library thread), and the busiest thread is named with what it ran and wanted. Our
// transport's ends wait in its blocking calls, as TCP's do in theirs.
// The endpoint's and the FEC's own counters: the benchmarks link the library's objects, so these
// internal readers are at hand.
#include "transport/src/blockfec/fecSession.h"
#include "transport/src/vessaep/recoveryCounters.h"

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace TransferPeers {

// One point of a transfer's timeline: what has arrived, our transport's own counters of the
// sending flow (zero for the other protocols) and the link's, filled by Path::linkTick.
struct Tick {
    double seconds = 0;
    size_t received = 0;
    uint32_t packetsSent = 0, retransmitted = 0, parity = 0, restored = 0, roundTripUs = 0;
    uint16_t reportedLossBp = 0; // the loss the receiver reports, 1/10000
    uint64_t linkQueuedBytes = 0, linkForwarded = 0, linkLost = 0, linkQueueFull = 0;
    // Our transport's endpoint and FEC as their own counters tell it: the window of the flow last
    // acknowledged, and the process's counts so far (a timeline prints them less its first point).
    vessaepRecoveryCounters_t recovery{};
    fecEncCounters_t fec{};
};

struct Path {
    sockaddr_in listenAt{};    // the port is chosen by the system when 0
    sockaddr_in connectFrom{}; // the client's local address, port 0
    // Runs its argument where the listener's sockets belong; by default on the calling thread.
    std::function<void(const std::function<void()>&)> atListener;
    // Switched on for the transfer proper, off afterwards; may be empty.
    std::function<void(bool on)> lossSwitch;
    size_t payloadBytes = 16u << 20;
    size_t messageBytes = 64u << 10;
    std::chrono::seconds deadline{20};
    // The share of the payload after which the steady rate is measured (the rest of the transfer,
    // once slow start and the recovery from its overshoot are behind it).
    double steadyFrom = 0.5;
    // A timeline point every tickEvery when non-zero; linkTick adds the link's side.
    std::chrono::milliseconds tickEvery{0};
    std::function<void(Tick&)> linkTick;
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
    // The part of the payload from Path::steadyFrom on and the time it took.
    size_t steadyBytes = 0;
    double steadySeconds = 0;
    std::vector<Tick> timeline;
    // The thread of the process that wanted the most CPU over the transfer: its name ("sender" and
    // "reader" for the application's two), the cores it ran on, and the cores it wanted (running
    // or waiting to run, so a loaded machine that kept it waiting still shows it as CPU-bound).
    std::string busiestThread;
    double busiestCores = 0;
    double busiestWanted = 0;
    double loadAverage = 0; // the machine's, over the last minute at the transfer's end
};

// A transfer was CPU-bound when one thread wanted at least this share of a core throughout.
constexpr double kCpuBoundShare = 0.9;

// Our transport's settings for one transfer; the defaults are the library's.
struct VessaSettings {
    bool fec = true;    // false: the block FEC never opens a block (operating mode 2)
    int ccTuneMode = 1; // the congestion controller's tune mode (2: keep half the window after a loss)
};

// With fec false the block FEC never opens a block (operating mode 2), so loss is repaired by
// retransmission alone.
Transfer vessaTransfer(const Path& path, bool fec);
Transfer vessaTransfer(const Path& path, const VessaSettings& settings);
// congestion names the kernel's congestion control for both ends ("cubic", "bbr"); empty keeps the
// system default. A control the kernel lacks gives a transfer that did not connect.
Transfer tcpTransfer(const Path& path, const char* congestion = "");
Transfer srtTransfer(const Path& path);

// SRT's settings for one path, as its configuration guide has a file transfer set them: the
// receiver buffer holds what arrives in the round trip plus the latency at the path's rate (in
// packets of the payload size, with room to spare), the flow-control window and the sender buffer
// are no smaller, and the UDP socket buffers hold the receiver buffer (the system may grant less).
// Latency matters only where the receiver paces delivery (live mode); file mode is given it for
// its buffer sums. On a lossy path the receiver repeats its loss reports. Zero fields keep the
// library's defaults.
struct SrtSettings {
    int latencyMs = 0;
    int flowWindowPackets = 0; // SRTO_FC
    int bufferBytes = 0;       // SRTO_SNDBUF and SRTO_RCVBUF
    int udpBufferBytes = 0;    // SRTO_UDP_SNDBUF and SRTO_UDP_RCVBUF
    // SRTO_NAKREPORT: the receiver repeats its loss reports, so a lost report or retransmission
    // is asked for again (live mode's default; file mode leaves it off).
    bool periodicLossReports = false;
    static SrtSettings forPath(double roundTripMs, double bytesPerSecond, int latencyMs);
};
Transfer srtTransfer(const Path& path, const SrtSettings& settings);
// The settings a socket has (after the system cut what it could not grant), for the output.
SrtSettings srtSettingsInEffect(const SrtSettings& asked);

// Stops the SRT library: its collector thread and every socket's send and receive threads end
// here. A program that made an SRT transfer or read its settings calls it once after the last of
// them, before it returns from main; no SRT call may follow. Left running, the collector goes on
// walking and freeing the library's global socket tables while the exit destroys them, and the
// process ends by SIGSEGV or a heap-corruption abort now and then.
void stopSrt();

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
    double mbps = 0;       // MB/s
    double steadyMbps = 0; // MB/s over the part from Path::steadyFrom on
    double cpuMsPerMB = 0;
    // The busiest thread of the transfer that wanted the most CPU, and whether that was CPU-bound.
    std::string busiestThread;
    double busiestCores = 0;
    double busiestWanted = 0;
    bool cpuBound = false;
    double loadAverage = 0; // the highest of the transfers'
    double delivered = 0;   // share of the payload that arrived
    bool connected = false;
    uint32_t stalls = 0;
    double stallSeconds = 0;
};

Figures figures(const Total& total, size_t payloadBytes);

// " (no connection)", " (stalled)" or "".
const char* note(const Figures& f);
// "busiest thread <name> <cores> cores (wanted <cores>)", with ", CPU-bound" when it was.
std::string busiest(const Figures& f);

// Runs the benchmark fn once per loss level (its argument, in permille), each with iterations
// transfers per protocol and the time the transfers took.
void runPerLossLevel(int argc, char** argv, const char* name, void (*fn)(benchmark::State&),
                     std::initializer_list<int> permille, int iterations);
// The same with several arguments a run (e.g. a link and a loss level), one list a run.
void runPerArguments(int argc, char** argv, const char* name, void (*fn)(benchmark::State&),
                     const std::vector<std::vector<int64_t>>& arguments, int iterations);

} // namespace TransferPeers
