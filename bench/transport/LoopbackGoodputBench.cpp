// Goodput of one connection on 127.0.0.1 through the transport's public calls, next to kernel TCP
// on the same path in the same run. Each iteration moves the same number of bytes over both; the
// counters give each one's MB/s and their ratio (transport / TCP). A transfer that stalls (the
// path lost data the library could not recover) ends at a deadline and counts what arrived.
//
// Beside the rates: the CPU a MB of each protocol and whether one thread of the process wanted a
// whole core (running or waiting to run: CPU-bound), heap allocations per datagram, and the CPU of each of the
// library's threads and of the two application threads in cores over the transfer, which tells which thread of the
// hand-off chain (sender -> "Traffic Light" -> "Bridge Ingress Rx" -> reader) is saturated. The
// ceiling row moves datagrams of the transport's size between two threads over loopback UDP with
// the same batched calls (sendmmsg with UDP_SEGMENT, recvmmsg with UDP_GRO) and no protocol: what
// one hand-off of datagrams between two threads can do on this machine.
//
// Both readers wait in a blocking receive, as the transport's own Ice plug-in reads: a reader that
// polled would take a core beside the library's threads and handicap the rate it measures. A
// transfer that stalls is ended by closing the connection, which wakes the blocked reader; the
// next transfer connects again.
#include "vessaSocket.h"

#include "bench/common/HeapAllocationCounter.h"

#include "bench/common/ThreadTimes.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <netinet/udp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kTransferBytes = 32u << 20;
constexpr auto kDeadline = std::chrono::seconds(30);

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

using ThreadTimes = std::map<long, BenchThreads::ThreadTime>;
using BenchThreads::threadTimes;

// CPU seconds between two snapshots of the threads whose name starts with prefix.
double threadSeconds(const ThreadTimes& before, const ThreadTimes& after, const std::string& prefix)
{
    double total = 0;
    for (const auto& [tid, entry] : after) {
        if (entry.name.rfind(prefix, 0) != 0) {
            continue;
        }
        auto earlier = before.find(tid);
        total += entry.running - (earlier != before.end() ? earlier->second.running : 0.0);
    }
    return total;
}

// The most any one thread wanted of a core between two snapshots seconds apart: running or
// waiting to run, so a thread a loaded machine kept waiting still counts. At 0.9 or more the
// transfer was CPU-bound on that thread.
constexpr double kCpuBoundShare = 0.9;

double busiestWanted(const ThreadTimes& before, const ThreadTimes& after, double seconds)
{
    double most = 0;
    for (const auto& [tid, entry] : after) {
        auto earlier = before.find(tid);
        const double wantedBefore = earlier != before.end() ? earlier->second.running + earlier->second.waiting : 0.0;
        const double wanted = entry.running + entry.waiting - wantedBefore;
        most = std::max(most, seconds > 0 ? wanted / seconds : 0.0);
    }
    return most;
}

double ownThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Transfer {
    size_t bytes = 0;
    double seconds = 0;
    // Process-wide costs of the transfer: CPU seconds and voluntary context switches (each one a
    // thread that went to sleep waiting for another).
    double cpuSeconds = 0;
    double contextSwitches = 0;
    // The transport's own counts: datagrams sent and sent again.
    double datagrams = 0;
    double retransmitted = 0;
    double allocations = 0;
    // CPU seconds of the library's two data threads and of the application's sender and reader.
    double trafficLightSeconds = 0;
    double ingressSeconds = 0;
    double senderSeconds = 0;
    double readerSeconds = 0;
    double roundTripUs = 0;
    // The most one thread of the process wanted of a core over the transfer.
    double busiestWanted = 0;
};

struct ProcessCost {
    double cpuSeconds;
    double contextSwitches;
};

ProcessCost processCost()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_nvcsw)};
}

void chargeCost(Transfer& transfer, const ProcessCost& before)
{
    ProcessCost after = processCost();
    transfer.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
    transfer.contextSwitches = after.contextSwitches - before.contextSwitches;
}

/* ---- our transport ---- */

struct VessaConnection {
    vessaSocket_t listener = nullptr;
    vessaSocket_t client = nullptr;
    vessaSocket_t server = nullptr;
};

VessaConnection& vessaConnection()
{
    static VessaConnection connection;
    if (connection.server != nullptr) {
        return connection;
    }
    static const bool initialized = vessaInitialize() == 0;
    if (!initialized) {
        return connection;
    }
    VessaConnection& c = connection;
    vessaSocketConfiguration listen{0, 10, {1, 1, 1}, 0, 0};
    vessaSocketConfiguration client{2, 0, {1, 1, 1}, 0, 0};
    sockaddr_in local = loopback(0);
    c.listener = vessaSocket(&local, &listen);
    c.client = vessaSocket(&local, &client);
    sockaddr_in bound{};
    vessaSockName(c.listener, &bound);
    sockaddr_in remote = loopback(ntohs(bound.sin_port));
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(c.client, &remote); });
    c.server = vessaAccept(c.listener, nullptr, 0);
    if (connected.get() != 0 && c.server != nullptr) {
        vessaClose(c.server);
        c.server = nullptr;
    }
    return connection;
}

// Closes the connection, which wakes a reader blocked on it; the next transfer makes a new one.
void dropVessaConnection()
{
    VessaConnection& c = vessaConnection();
    for (vessaSocket_t* s : {&c.server, &c.client, &c.listener}) {
        if (*s != nullptr) {
            vessaClose(*s);
            *s = nullptr;
        }
    }
}

Transfer vessaTransfer(size_t messageBytes)
{
    VessaConnection& c = vessaConnection();
    Transfer result;
    if (c.server == nullptr) {
        return result;
    }
    std::vector<uint8_t> message(messageBytes, 0x5A);
    vessaStats statsBefore{};
    vessaGetStats(&statsBefore, VESSA_STATS_ALL);
    ProcessCost costBefore = processCost();
    ThreadTimes timesBefore = threadTimes();
    Bench::HeapAllocationCounter allocations;
    std::atomic<size_t> received{0};
    std::atomic<bool> stop{false};
    const double senderStart = ownThreadSeconds();
    auto start = Clock::now();
    vessaSocket_t server = c.server;
    std::thread reader([&] {
        const double readerStart = ownThreadSeconds();
        std::vector<uint8_t> buffer(1 << 20);
        while (received < kTransferBytes && !stop) {
            // At most what is still to come, so that the read never waits past the transfer's end.
            ssize_t n =
                vessaRecv(server, buffer.data(), std::min(buffer.size(), kTransferBytes - received), 0, nullptr);
            if (n <= 0) {
                break;
            }
            received += static_cast<size_t>(n);
        }
        result.readerSeconds = ownThreadSeconds() - readerStart;
    });
    for (size_t sent = 0; sent < kTransferBytes && Clock::now() - start < kDeadline;) {
        ssize_t n = vessaSend(c.client, message.data(), std::min(messageBytes, kTransferBytes - sent), 0, nullptr);
        if (n <= 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    while (received < kTransferBytes && Clock::now() - start < kDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    ThreadTimes timesAfter = threadTimes();
    const bool stalled = received < kTransferBytes;
    if (stalled) {
        dropVessaConnection();
    }
    reader.join();
    result.bytes = received;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    chargeCost(result, costBefore);
    result.allocations = static_cast<double>(allocations.allocations());
    result.busiestWanted = busiestWanted(timesBefore, timesAfter, result.seconds);
    result.trafficLightSeconds = threadSeconds(timesBefore, timesAfter, "Traffic Light");
    result.ingressSeconds = threadSeconds(timesBefore, timesAfter, "Bridge Ingress");
    result.senderSeconds = ownThreadSeconds() - senderStart;
    vessaStats flow{};
    if (!stalled && vessasockstats(c.client, &flow, VESSA_STATS_ALL) == 0) {
        result.roundTripUs = flow.roundTripTime;
    }
    vessaStats statsAfter{};
    vessaGetStats(&statsAfter, VESSA_STATS_ALL);
    result.datagrams = static_cast<double>(statsAfter.egressTxPackets - statsBefore.egressTxPackets);
    result.retransmitted = static_cast<double>(statsAfter.retransmittedPackets - statsBefore.retransmittedPackets);
    return result;
}

/* ---- kernel TCP ---- */

Transfer tcpTransfer(size_t messageBytes)
{
    Transfer result;
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in local = loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    listen(listener, 1);
    socklen_t length = sizeof(local);
    getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(client, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    int server = accept(listener, nullptr, nullptr);
    std::vector<uint8_t> message(messageBytes, 0x5A);
    ProcessCost costBefore = processCost();
    ThreadTimes timesBefore = threadTimes();
    auto start = Clock::now();
    std::thread reader([&] {
        std::vector<uint8_t> buffer(1 << 20);
        while (result.bytes < kTransferBytes) {
            ssize_t n = recv(server, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                break;
            }
            result.bytes += static_cast<size_t>(n);
        }
    });
    for (size_t sent = 0; sent < kTransferBytes;) {
        ssize_t n = send(client, message.data(), std::min(messageBytes, kTransferBytes - sent), 0);
        if (n <= 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    // Before the join: a thread that ended is gone from the list, and the reader is close to done.
    ThreadTimes timesAfter = threadTimes();
    reader.join();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.busiestWanted = busiestWanted(timesBefore, timesAfter, result.seconds);
    chargeCost(result, costBefore);
    close(client);
    close(server);
    close(listener);
    return result;
}

// Argument: the size of each message handed to send.
void BM_LoopbackGoodputVsTcp(benchmark::State& state)
{
    size_t messageBytes = static_cast<size_t>(state.range(0));
    double vessaBytes = 0, vessaSeconds = 0, tcpBytes = 0, tcpSeconds = 0;
    Transfer oursTotal, kernelTotal;
    for (auto _ : state) {
        Transfer ours = vessaTransfer(messageBytes);
        Transfer kernel = tcpTransfer(messageBytes);
        oursTotal.cpuSeconds += ours.cpuSeconds;
        oursTotal.contextSwitches += ours.contextSwitches;
        oursTotal.datagrams += ours.datagrams;
        oursTotal.retransmitted += ours.retransmitted;
        oursTotal.allocations += ours.allocations;
        oursTotal.trafficLightSeconds += ours.trafficLightSeconds;
        oursTotal.ingressSeconds += ours.ingressSeconds;
        oursTotal.senderSeconds += ours.senderSeconds;
        oursTotal.readerSeconds += ours.readerSeconds;
        oursTotal.roundTripUs = ours.roundTripUs;
        oursTotal.busiestWanted = std::max(oursTotal.busiestWanted, ours.busiestWanted);
        kernelTotal.busiestWanted = std::max(kernelTotal.busiestWanted, kernel.busiestWanted);
        kernelTotal.cpuSeconds += kernel.cpuSeconds;
        vessaBytes += static_cast<double>(ours.bytes);
        vessaSeconds += ours.seconds;
        tcpBytes += static_cast<double>(kernel.bytes);
        tcpSeconds += kernel.seconds;
        state.SetIterationTime(ours.seconds + kernel.seconds);
    }
    double vessaRate = vessaSeconds > 0 ? vessaBytes / vessaSeconds / 1e6 : 0;
    double tcpRate = tcpSeconds > 0 ? tcpBytes / tcpSeconds / 1e6 : 0;
    state.counters["vessa_MBps"] = vessaRate;
    state.counters["tcp_MBps"] = tcpRate;
    state.counters["ratio"] = tcpRate > 0 ? vessaRate / tcpRate : 0;
    state.counters["vessa_delivered"] = vessaBytes / (static_cast<double>(kTransferBytes) * state.iterations());
    // What each one cost: CPU (in cores busy over the transfer), sleeps per datagram, and how much
    // the transport sent again.
    state.counters["vessa_cores"] = vessaSeconds > 0 ? oursTotal.cpuSeconds / vessaSeconds : 0;
    state.counters["tcp_cores"] = tcpSeconds > 0 ? kernelTotal.cpuSeconds / tcpSeconds : 0;
    // The cost a MB of each, side by side with the ratio, and whether one thread held the rate.
    state.counters["vessa_cpu_ms_MB"] = vessaBytes > 0 ? oursTotal.cpuSeconds * 1e3 / (vessaBytes / 1e6) : 0;
    state.counters["tcp_cpu_ms_MB"] = tcpBytes > 0 ? kernelTotal.cpuSeconds * 1e3 / (tcpBytes / 1e6) : 0;
    state.counters["vessa_cpu_bound"] = oursTotal.busiestWanted >= kCpuBoundShare ? 1 : 0;
    state.counters["tcp_cpu_bound"] = kernelTotal.busiestWanted >= kCpuBoundShare ? 1 : 0;
    state.counters["vessa_sleeps_per_dgram"] =
        oursTotal.datagrams > 0 ? oursTotal.contextSwitches / oursTotal.datagrams : 0;
    state.counters["vessa_retx_pct"] =
        oursTotal.datagrams > 0 ? 100 * oursTotal.retransmitted / oursTotal.datagrams : 0;
    if (Bench::HeapAllocationCounter::available()) {
        state.counters["vessa_allocs_per_dgram"] =
            oursTotal.datagrams > 0 ? oursTotal.allocations / oursTotal.datagrams : 0;
    }
    // Each thread's share of a core over the transfer: a thread near 1 is the one that holds the rate.
    auto cores = [&](double seconds) { return vessaSeconds > 0 ? seconds / vessaSeconds : 0; };
    state.counters["tl_cores"] = cores(oursTotal.trafficLightSeconds);
    state.counters["ingress_cores"] = cores(oursTotal.ingressSeconds);
    state.counters["sender_cores"] = cores(oursTotal.senderSeconds);
    state.counters["reader_cores"] = cores(oursTotal.readerSeconds);
    // The round trip the sender measured, and the bytes in flight it implies at the rate reached.
    state.counters["vessa_rtt_us"] = oursTotal.roundTripUs;
    state.counters["vessa_flight_KB"] = vessaRate * oursTotal.roundTripUs / 1e3;
}
BENCHMARK(BM_LoopbackGoodputVsTcp)
    ->Arg(1000)
    ->Arg(64 * 1024)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/* ---- the ceiling: datagrams between two threads, no protocol ---- */

// The size of the transport's data datagrams on loopback (its largest segment with its headers).
constexpr size_t kCeilingDatagramBytes = 1472;
constexpr unsigned kCeilingBatch = 32;
// Loopback UDP drops what a full receive buffer cannot take, so the sender stays at most a quarter
// of the receive buffer ahead of the reader, by a count the two threads share in place of
// acknowledgements.
constexpr size_t kCeilingCreditLimit = 4u << 20;

struct CeilingResult {
    Transfer transfer;
    bool segmented = false;
    bool coalesced = false;
};

CeilingResult udpCeilingTransfer()
{
    CeilingResult result;
    int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int bufferBytes = 8 << 20;
    // Beyond the system's limit only for root; else what the limit allows.
    if (setsockopt(receiver, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof(bufferBytes)) != 0) {
        setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof(bufferBytes));
    }
    setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof(bufferBytes));
    int granted = 0;
    socklen_t grantedLength = sizeof(granted);
    getsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &granted, &grantedLength);
    const size_t credit = std::min(kCeilingCreditLimit, static_cast<size_t>(granted) / 4);
    int on = 1;
    result.coalesced = setsockopt(receiver, SOL_UDP, UDP_GRO, &on, sizeof(on)) == 0;
    sockaddr_in address = loopback(0);
    bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
    connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Non-blocking, so the reader can see the end of the transfer instead of waiting forever.
    timeval wake{0, 10000};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof(wake));

    std::atomic<size_t> received{0};
    std::atomic<bool> stop{false};
    ProcessCost costBefore = processCost();
    auto start = Clock::now();
    std::thread reader([&] {
        // Room for coalesced messages of up to 64 KiB each.
        std::vector<uint8_t> buffers(kCeilingBatch * 65536);
        std::vector<iovec> vectors(kCeilingBatch);
        std::vector<mmsghdr> messages(kCeilingBatch);
        std::vector<char> controls(kCeilingBatch * CMSG_SPACE(sizeof(int)));
        while (!stop && received < kTransferBytes) {
            for (unsigned i = 0; i < kCeilingBatch; ++i) {
                vectors[i] = {buffers.data() + i * 65536, 65536};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
                messages[i].msg_hdr.msg_control = controls.data() + i * CMSG_SPACE(sizeof(int));
                messages[i].msg_hdr.msg_controllen = CMSG_SPACE(sizeof(int));
            }
            int n = recvmmsg(receiver, messages.data(), kCeilingBatch, MSG_WAITFORONE, nullptr);
            for (int i = 0; i < n; ++i) {
                received += messages[i].msg_len;
            }
        }
    });
    std::vector<uint8_t> payload(kCeilingBatch * kCeilingDatagramBytes, 0x5A);
    // One segmented message carries a batch when the kernel offers UDP_SEGMENT; else one
    // datagram a message, all in one sendmmsg.
    int segment = static_cast<int>(kCeilingDatagramBytes);
    result.segmented = setsockopt(sender, SOL_UDP, UDP_SEGMENT, &segment, sizeof(segment)) == 0;
    std::vector<iovec> vectors(kCeilingBatch);
    std::vector<mmsghdr> messages(kCeilingBatch);
    size_t sent = 0;
    while (sent < kTransferBytes && Clock::now() - start < kDeadline) {
        if (sent - received.load() > credit) {
            std::this_thread::yield();
            continue;
        }
        size_t batchBytes = std::min(payload.size(), kTransferBytes - sent);
        unsigned count;
        if (result.segmented) {
            vectors[0] = {payload.data(), batchBytes};
            messages[0] = {};
            messages[0].msg_hdr.msg_iov = &vectors[0];
            messages[0].msg_hdr.msg_iovlen = 1;
            count = 1;
        } else {
            count = static_cast<unsigned>((batchBytes + kCeilingDatagramBytes - 1) / kCeilingDatagramBytes);
            for (unsigned i = 0; i < count; ++i) {
                size_t at = i * kCeilingDatagramBytes;
                vectors[i] = {payload.data() + at, std::min(kCeilingDatagramBytes, batchBytes - at)};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
        }
        int n = sendmmsg(sender, messages.data(), count, 0);
        if (n <= 0) {
            break;
        }
        for (int i = 0; i < n; ++i) {
            sent += vectors[i].iov_len;
        }
    }
    // A datagram the kernel dropped never arrives: the wait ends once the reader stops advancing.
    size_t seen = received;
    auto lastProgress = Clock::now();
    while (received < sent && Clock::now() - lastProgress < std::chrono::milliseconds(200)) {
        std::this_thread::yield();
        if (received != seen) {
            seen = received;
            lastProgress = Clock::now();
        }
    }
    result.transfer.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.transfer.datagrams = static_cast<double>(sent) / kCeilingDatagramBytes;
    stop = true;
    reader.join();
    result.transfer.bytes = received;
    chargeCost(result.transfer, costBefore);
    close(sender);
    close(receiver);
    return result;
}

// The ceiling beside kernel TCP (64 KiB writes) and the transport in the same iteration.
void BM_LoopbackUdpCeiling(benchmark::State& state)
{
    double ceilingBytes = 0, ceilingSeconds = 0, tcpBytes = 0, tcpSeconds = 0, vessaBytes = 0, vessaSeconds = 0;
    double ceilingCpu = 0, tcpCpu = 0, vessaCpu = 0, vessaWanted = 0, tcpWanted = 0;
    CeilingResult last;
    for (auto _ : state) {
        last = udpCeilingTransfer();
        Transfer kernel = tcpTransfer(64 * 1024);
        Transfer ours = vessaTransfer(64 * 1024);
        ceilingBytes += static_cast<double>(last.transfer.bytes);
        ceilingSeconds += last.transfer.seconds;
        tcpBytes += static_cast<double>(kernel.bytes);
        tcpSeconds += kernel.seconds;
        vessaBytes += static_cast<double>(ours.bytes);
        vessaSeconds += ours.seconds;
        ceilingCpu += last.transfer.cpuSeconds;
        tcpCpu += kernel.cpuSeconds;
        vessaCpu += ours.cpuSeconds;
        vessaWanted = std::max(vessaWanted, ours.busiestWanted);
        tcpWanted = std::max(tcpWanted, kernel.busiestWanted);
        state.SetIterationTime(last.transfer.seconds + kernel.seconds + ours.seconds);
    }
    double ceiling = ceilingSeconds > 0 ? ceilingBytes / ceilingSeconds / 1e6 : 0;
    double tcp = tcpSeconds > 0 ? tcpBytes / tcpSeconds / 1e6 : 0;
    double vessa = vessaSeconds > 0 ? vessaBytes / vessaSeconds / 1e6 : 0;
    state.counters["ceiling_MBps"] = ceiling;
    state.counters["tcp_MBps"] = tcp;
    state.counters["vessa_MBps"] = vessa;
    state.counters["ceiling_per_tcp"] = tcp > 0 ? ceiling / tcp : 0;
    state.counters["vessa_per_ceiling"] = ceiling > 0 ? vessa / ceiling : 0;
    state.counters["ceiling_delivered"] =
        ceilingBytes / (static_cast<double>(kTransferBytes) * static_cast<double>(state.iterations()));
    auto msPerMB = [](double cpu, double bytes) { return bytes > 0 ? cpu * 1e3 / (bytes / 1e6) : 0; };
    state.counters["ceiling_cpu_ms_MB"] = msPerMB(ceilingCpu, ceilingBytes);
    state.counters["tcp_cpu_ms_MB"] = msPerMB(tcpCpu, tcpBytes);
    state.counters["vessa_cpu_ms_MB"] = msPerMB(vessaCpu, vessaBytes);
    state.counters["vessa_cpu_bound"] = vessaWanted >= kCpuBoundShare ? 1 : 0;
    state.counters["tcp_cpu_bound"] = tcpWanted >= kCpuBoundShare ? 1 : 0;
    state.counters["segmented"] = last.segmented ? 1 : 0;
    state.counters["coalesced"] = last.coalesced ? 1 : 0;
}
BENCHMARK(BM_LoopbackUdpCeiling)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// What an open connection that carries nothing costs the process: CPU over a quiet window, in
// percent of one core (the library's threads, timers and monitor reports; the goal is under 1 %).
void BM_IdleConnectionCpu(benchmark::State& state)
{
    const auto window = std::chrono::milliseconds(state.range(0));
    VessaConnection& c = vessaConnection();
    if (c.server == nullptr) {
        state.SkipWithError("no connection");
        return;
    }
    double cpuSeconds = 0, wallSeconds = 0;
    double switches = 0;
    for (auto _ : state) {
        ProcessCost before = processCost();
        auto start = Clock::now();
        std::this_thread::sleep_for(window);
        ProcessCost after = processCost();
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        cpuSeconds += after.cpuSeconds - before.cpuSeconds;
        switches += after.contextSwitches - before.contextSwitches;
        wallSeconds += wall;
        state.SetIterationTime(wall);
    }
    state.counters["idle_core_pct"] = wallSeconds > 0 ? 100 * cpuSeconds / wallSeconds : 0;
    state.counters["wakeups_per_s"] = wallSeconds > 0 ? switches / wallSeconds : 0;
}
BENCHMARK(BM_IdleConnectionCpu)->Arg(2000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
