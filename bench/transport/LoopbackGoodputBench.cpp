// Goodput of one connection on 127.0.0.1 through the transport's public calls, next to kernel TCP
// on the same path in the same run. Each iteration moves the same number of bytes over both; the
// counters give each one's MB/s and their ratio (transport / TCP). A transfer that stalls (the
// path lost data the library could not recover) ends at a deadline and counts what arrived.
#include "vessaSocket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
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
};

struct ProcessCost {
    double cpuSeconds;
    double contextSwitches;
};

ProcessCost processCost()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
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
    static VessaConnection connection = [] {
        VessaConnection c;
        if (vessaInitialize() != 0) {
            return c;
        }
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
        if (connected.get() != 0) {
            c.server = nullptr;
        }
        return c;
    }();
    return connection;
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
    std::atomic<size_t> received{0};
    std::atomic<bool> stop{false};
    auto start = Clock::now();
    std::thread reader([&] {
        std::vector<uint8_t> buffer(1 << 20);
        while (received < kTransferBytes && !stop) {
            ssize_t n = vessaRecv(c.server, buffer.data(), buffer.size(), VESSA_MSG_DONTWAIT, nullptr);
            if (n > 0) {
                received += static_cast<size_t>(n);
            } else {
                std::this_thread::yield();
            }
        }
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
    reader.join();
    result.bytes = received;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    chargeCost(result, costBefore);
    vessaStats statsAfter{};
    vessaGetStats(&statsAfter, VESSA_STATS_ALL);
    result.datagrams = static_cast<double>(statsAfter.egressTxPackets - statsBefore.egressTxPackets);
    result.retransmitted = static_cast<double>(statsAfter.retransmittedPackets - statsBefore.retransmittedPackets);
    // Whatever was still in flight is read away so the next iteration starts clean.
    std::vector<uint8_t> buffer(1 << 20);
    while (vessaRecv(c.server, buffer.data(), buffer.size(), VESSA_MSG_DONTWAIT, nullptr) > 0) {
    }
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
    reader.join();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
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
    state.counters["vessa_sleeps_per_dgram"] =
        oursTotal.datagrams > 0 ? oursTotal.contextSwitches / oursTotal.datagrams : 0;
    state.counters["vessa_retx_pct"] = oursTotal.datagrams > 0 ? 100 * oursTotal.retransmitted / oursTotal.datagrams : 0;
}
BENCHMARK(BM_LoopbackGoodputVsTcp)
    ->Arg(1000)
    ->Arg(64 * 1024)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
