// Goodput and CPU cost of our transport under random packet loss, next to kernel TCP and to a
// reliable-UDP peer library (SRT, file mode), all three on 127.0.0.1 in the same run with the same
// payload. Loss is injected by the kernel for every protocol alike: an iptables rule
// (-m statistic --mode random) drops that share of the packets entering the loopback device.
//
// The rule needs a network of our own, so the program, started as root, makes a uniquely named
// network namespace, runs itself inside it (--inner) and always deletes the namespace afterwards,
// also when the inner run fails, stalls or is interrupted. Without root or namespaces it prints why
// and skips.
//
// Inside, the loopback gets a 1500-byte MTU with segmentation offloads off, so TCP's segments are
// dropped one by one like the datagrams of the two UDP protocols (otherwise one drop would take a
// 64 KiB super-packet). Each transfer connects with no loss, then switches the loss on, moves the
// payload, and ends at a deadline: a transfer that stalls is reported with the share that arrived.
// CPU time is the whole process's (user + system, both ends and every library thread) per MB that
// arrived.
//
// Our transport runs twice per round: as it comes (the block FEC protects when the receiver reports
// loss) and with the FEC kept from opening blocks, so the summary shows what each repair path does.
#include "bench/common/LossNamespace.h"
#include "vessaSocket.h"

#include <benchmark/benchmark.h>
#include <srt/srt.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPayloadBytes = 16u << 20;
constexpr size_t kMessageBytes = 64u << 10;
constexpr auto kDeadline = std::chrono::seconds(20);
constexpr int kLossPermille[] = {0, 10, 50};
constexpr int kTransfersPerLevel = 3;

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

// Moves the payload from send to receive (each returns bytes, 0 to retry, -1 on failure) with the
// loss switched on for the duration, bounded by the deadline.
template <typename Send, typename Receive>
Transfer measure(int permille, Send send, Receive receive)
{
    Transfer result;
    result.connected = true;
    std::vector<uint8_t> message(kMessageBytes, 0x5A);
    std::atomic<size_t> received{0};
    std::atomic<bool> stop{false};
    LossNamespace::setLoss(permille);
    double cpuStart = cpuSeconds();
    auto start = Clock::now();
    std::thread reader([&] {
        std::vector<uint8_t> buffer(1 << 20);
        auto lastProgress = start;
        while (received < kPayloadBytes && !stop) {
            ssize_t n = receive(buffer.data(), buffer.size());
            if (n < 0) {
                break;
            }
            if (n > 0) {
                auto now = Clock::now();
                double gap = std::chrono::duration<double>(now - lastProgress).count();
                if (gap >= 0.2) {
                    ++result.stalls;
                    result.stallSeconds += gap;
                }
                lastProgress = now;
            }
            received += static_cast<size_t>(n);
        }
    });
    for (size_t sent = 0; sent < kPayloadBytes && Clock::now() - start < kDeadline;) {
        ssize_t n = send(message.data(), std::min(kMessageBytes, kPayloadBytes - sent));
        if (n < 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    while (received < kPayloadBytes && Clock::now() - start < kDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    reader.join();
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.cpu = cpuSeconds() - cpuStart;
    result.bytes = received;
    LossNamespace::setLoss(0);
    return result;
}

/* ---- our transport ---- */

// The public calls block without a bound, so both ends poll with a short sleep: a stalled flow then
// ends at the deadline instead of hanging the run.
ssize_t vessaRetrying(ssize_t n)
{
    if (n >= 0) {
        return n;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        return 0;
    }
    return -1;
}

// With fec false the block FEC never opens a block (operating mode 2), so loss is repaired by
// retransmission alone: the row shows what the FEC adds. Flows take the mode when they are made.
Transfer vessaTransfer(int permille, bool fec)
{
    static bool started = vessaInitialize() == 0;
    if (!started) {
        return {};
    }
    const int operatingMode = fec ? 1 : 2;
    if (vessasetsockopt(VESSA_OPT_OPERATING_MODE, &operatingMode, sizeof(operatingMode)) != 0) {
        std::fprintf(stderr, "LossGoodputBench: could not set the FEC operating mode to %d\n", operatingMode);
        return {};
    }
    vessaSocketConfiguration listenConfiguration{VESSA_MODE_LISTENER, 10, {1, 1, 1}, 0, 0};
    vessaSocketConfiguration clientConfiguration{VESSA_MODE_CLIENT, 0, {1, 1, 1}, 0, 0};
    sockaddr_in local = loopback(0);
    vessaSocket_t listener = vessaSocket(&local, &listenConfiguration);
    vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
    if (listener == nullptr || client == nullptr) {
        return {};
    }
    sockaddr_in bound{};
    vessaSockName(listener, &bound);
    sockaddr_in remote = loopback(ntohs(bound.sin_port));
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &remote); });
    vessaSocket_t server = vessaAccept(listener, nullptr, 0);
    Transfer result;
    if (connected.get() == 0 && server != nullptr) {
        result = measure(
            permille,
            [&](const uint8_t* data, size_t length) {
                return vessaRetrying(vessaSend(client, data, length, VESSA_MSG_DONTWAIT, nullptr));
            },
            [&](uint8_t* data, size_t length) {
                return vessaRetrying(vessaRecv(server, data, length, VESSA_MSG_DONTWAIT, nullptr));
            });
        vessaStats stats{};
        if (vessasockstats(client, &stats, VESSA_STATS_ALL) == 0) {
            result.packetsSent = stats.egressTxPackets;
            result.retransmitted = stats.retransmittedPackets;
            result.parity = stats.redundantPackets;
            result.roundTripUs = stats.roundTripTime;
        }
        if (vessasockstats(server, &stats, VESSA_STATS_ALL) == 0) {
            result.restored = stats.recoveredPackets;
        }
    }
    vessaClose(client);
    if (server != nullptr) {
        vessaClose(server);
    }
    vessaClose(listener);
    return result;
}

/* ---- kernel TCP ---- */

ssize_t tcpRetrying(ssize_t n)
{
    if (n > 0) {
        return n;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

Transfer tcpTransfer(int permille)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in local = loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    listen(listener, 1);
    socklen_t length = sizeof(local);
    getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Transfer result;
    if (connect(client, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0) {
        int server = accept(listener, nullptr, nullptr);
        // Blocking calls that wake now and then, so the deadline is looked at.
        timeval wake{0, 100000};
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wake, sizeof(wake));
        setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof(wake));
        result = measure(
            permille, [&](const uint8_t* data, size_t n) { return tcpRetrying(send(client, data, n, MSG_NOSIGNAL)); },
            [&](uint8_t* data, size_t n) { return tcpRetrying(recv(server, data, n, 0)); });
        close(server);
    }
    close(client);
    close(listener);
    return result;
}

/* ---- the peer library ---- */

ssize_t srtRetrying(int n)
{
    if (n > 0) {
        return n;
    }
    int error = srt_getlasterror(nullptr);
    return error == SRT_EASYNCSND || error == SRT_EASYNCRCV || error == SRT_ETIMEOUT ? 0 : -1;
}

SRTSOCKET srtSocket()
{
    SRTSOCKET s = srt_create_socket();
    int type = SRTT_FILE;
    int wake = 100; // ms, so the deadline is looked at
    srt_setsockflag(s, SRTO_TRANSTYPE, &type, sizeof(type));
    srt_setsockflag(s, SRTO_SNDTIMEO, &wake, sizeof(wake));
    srt_setsockflag(s, SRTO_RCVTIMEO, &wake, sizeof(wake));
    return s;
}

Transfer srtTransfer(int permille)
{
    static bool started = [] {
        srt_setloglevel(LOG_CRIT);
        return srt_startup() >= 0;
    }();
    if (!started) {
        return {};
    }
    SRTSOCKET listener = srtSocket();
    sockaddr_in local = loopback(0);
    srt_bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    srt_listen(listener, 1);
    int length = sizeof(local);
    srt_getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    SRTSOCKET client = srtSocket();
    auto connected = std::async(std::launch::async, [&] {
        return srt_connect(client, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    });
    SRTSOCKET server = srt_accept(listener, nullptr, nullptr);
    Transfer result;
    if (connected.get() != SRT_ERROR && server != SRT_INVALID_SOCK) {
        int wake = 100;
        srt_setsockflag(server, SRTO_RCVTIMEO, &wake, sizeof(wake));
        result = measure(
            permille,
            [&](const uint8_t* data, size_t n) {
                return srtRetrying(srt_send(client, reinterpret_cast<const char*>(data), static_cast<int>(n)));
            },
            [&](uint8_t* data, size_t n) {
                return srtRetrying(srt_recv(server, reinterpret_cast<char*>(data), static_cast<int>(n)));
            });
        srt_close(server);
    }
    srt_close(client);
    srt_close(listener);
    return result;
}

/* ---- the figures ---- */

// The sum of one protocol's transfers at one loss level.
struct Total {
    Transfer sum;
    bool connected = true;
    int transfers = 0;
    void add(const Transfer& t)
    {
        sum.bytes += t.bytes;
        sum.seconds += t.seconds;
        sum.cpu += t.cpu;
        sum.stalls += t.stalls;
        sum.stallSeconds += t.stallSeconds;
        sum.packetsSent += t.packetsSent;
        sum.retransmitted += t.retransmitted;
        sum.parity += t.parity;
        sum.restored += t.restored;
        sum.roundTripUs = t.roundTripUs;
        connected = connected && t.connected;
        ++transfers;
    }
};

struct Figures {
    double mbps = 0;
    double cpuMsPerMB = 0;
    double delivered = 0;
    bool connected = false;
    uint32_t stalls = 0;
    double stallSeconds = 0;
};

Figures figures(const Total& total)
{
    const Transfer& t = total.sum;
    Figures f;
    f.connected = total.connected;
    double mb = static_cast<double>(t.bytes) / 1e6;
    f.mbps = t.seconds > 0 ? mb / t.seconds : 0;
    f.cpuMsPerMB = mb > 0 ? t.cpu * 1e3 / mb : 0;
    f.delivered = total.transfers > 0 ? static_cast<double>(t.bytes) / (static_cast<double>(kPayloadBytes) * total.transfers) : 0;
    f.stalls = t.stalls;
    f.stallSeconds = t.stallSeconds;
    return f;
}

struct Row {
    int permille = 0;
    Figures ours, oursNoFec, tcp, srt;
    Transfer oursRaw, oursNoFecRaw;
    double seconds[3] = {0, 0, 0};
};
std::vector<Row> g_rows;

// Argument: loss in permille. One iteration moves the payload once over each protocol.
void BM_LossGoodput(benchmark::State& state)
{
    int permille = static_cast<int>(state.range(0));
    Row row;
    row.permille = permille;
    Total ours, oursNoFec, tcp, srt;
    for (auto _ : state) {
        Transfer a = vessaTransfer(permille, true);
        Transfer b = tcpTransfer(permille);
        Transfer c = srtTransfer(permille);
        Transfer d = vessaTransfer(permille, false);
        ours.add(a);
        tcp.add(b);
        srt.add(c);
        oursNoFec.add(d);
        state.SetIterationTime(a.seconds + b.seconds + c.seconds + d.seconds);
    }
    row.ours = figures(ours);
    row.oursNoFec = figures(oursNoFec);
    row.oursNoFecRaw = oursNoFec.sum;
    row.tcp = figures(tcp);
    row.srt = figures(srt);
    row.oursRaw = ours.sum;
    row.seconds[0] = ours.sum.seconds;
    row.seconds[1] = tcp.sum.seconds;
    row.seconds[2] = srt.sum.seconds;
    state.counters["loss_pct"] = permille / 10.0;
    state.counters["vessa_MBps"] = row.ours.mbps;
    state.counters["vessa_nofec_MBps"] = row.oursNoFec.mbps;
    state.counters["tcp_MBps"] = row.tcp.mbps;
    state.counters["srt_MBps"] = row.srt.mbps;
    state.counters["vessa/tcp"] = row.tcp.mbps > 0 ? row.ours.mbps / row.tcp.mbps : 0;
    state.counters["vessa/srt"] = row.srt.mbps > 0 ? row.ours.mbps / row.srt.mbps : 0;
    state.counters["vessa_cpu_ms/MB"] = row.ours.cpuMsPerMB;
    state.counters["tcp_cpu_ms/MB"] = row.tcp.cpuMsPerMB;
    state.counters["srt_cpu_ms/MB"] = row.srt.cpuMsPerMB;
    state.counters["vessa_delivered"] = row.ours.delivered;
    state.counters["tcp_delivered"] = row.tcp.delivered;
    state.counters["srt_delivered"] = row.srt.delivered;
    g_rows.push_back(row);
}

void printSummary()
{
    auto note = [](const Figures& f) {
        return !f.connected ? " (no connection)" : f.delivered < 1 ? " (stalled)" : "";
    };
    std::printf("\n%d transfers of %zu MiB per protocol and loss level, messages of %zu KiB, deadline %lld s each\n",
                kTransfersPerLevel, kPayloadBytes >> 20, kMessageBytes >> 10, static_cast<long long>(kDeadline.count()));
    std::printf("%-6s %22s %22s %22s %9s %9s\n", "loss", "vessa MB/s (cpu ms/MB)", "tcp MB/s (cpu ms/MB)",
                "srt MB/s (cpu ms/MB)", "vessa/tcp", "vessa/srt");
    for (const Row& r : g_rows) {
        char ours[64], tcp[64], srt[64];
        std::snprintf(ours, sizeof(ours), "%.1f (%.2f)%s", r.ours.mbps, r.ours.cpuMsPerMB, note(r.ours));
        std::snprintf(tcp, sizeof(tcp), "%.1f (%.2f)%s", r.tcp.mbps, r.tcp.cpuMsPerMB, note(r.tcp));
        std::snprintf(srt, sizeof(srt), "%.1f (%.2f)%s", r.srt.mbps, r.srt.cpuMsPerMB, note(r.srt));
        std::printf("%4.1f%%  %22s %22s %22s %9.2f %9.2f\n", r.permille / 10.0, ours, tcp, srt,
                    r.tcp.mbps > 0 ? r.ours.mbps / r.tcp.mbps : 0, r.srt.mbps > 0 ? r.ours.mbps / r.srt.mbps : 0);
    }
    std::printf("\nour transport with its block FEC never opening a block (operating mode 2), same payload:\n");
    for (const Row& r : g_rows) {
        std::printf("%4.1f%%  %.1f MB/s (%.2f cpu ms/MB)%s, with FEC %.1f MB/s; pauses >= 200 ms %u (%.1f s); sent %u "
                    "packets, %u retransmitted\n",
                    r.permille / 10.0, r.oursNoFec.mbps, r.oursNoFec.cpuMsPerMB, note(r.oursNoFec), r.ours.mbps,
                    r.oursNoFec.stalls, r.oursNoFec.stallSeconds, r.oursNoFecRaw.packetsSent,
                    r.oursNoFecRaw.retransmitted);
    }
    std::printf("\n");
    for (const Row& r : g_rows) {
        std::printf("at %.1f%% loss: pauses >= 200 ms: vessa %u (%.1f s of %.1f s), tcp %u (%.1f s of %.1f s), srt %u "
                    "(%.1f s of %.1f s); vessa sent %u packets: %u retransmitted, %u FEC parity (%u data units restored "
                    "by FEC at the receiver), the rest data and acknowledgements; last round trip %u us\n",
                    r.permille / 10.0, r.ours.stalls, r.ours.stallSeconds, r.seconds[0], r.tcp.stalls,
                    r.tcp.stallSeconds, r.seconds[1], r.srt.stalls, r.srt.stallSeconds, r.seconds[2],
                    r.oursRaw.packetsSent, r.oursRaw.retransmitted, r.oursRaw.parity, r.oursRaw.restored,
                    r.oursRaw.roundTripUs);
    }
    for (const Row& r : g_rows) {
        if (r.permille == 50) {
            bool met = r.ours.mbps >= 3 * r.tcp.mbps && r.ours.mbps >= r.srt.mbps && r.ours.delivered >= 1;
            std::printf("goal at 5%% loss (vessa >= 3x tcp and >= srt): %s\n", met ? "met" : "NOT met");
        }
    }
}

int inner(int argc, char** argv)
{
    if (!LossNamespace::prepareLoopback("LossGoodputBench") || !LossNamespace::setLoss(0)) {
        std::fprintf(stderr, "LossGoodputBench: could not set up the namespace's loopback or its iptables rule\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    auto* bench = benchmark::RegisterBenchmark("BM_LossGoodput", BM_LossGoodput);
    for (int permille : kLossPermille) {
        bench->Arg(permille);
    }
    bench->Iterations(kTransfersPerLevel)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}

/* ---- the namespace around the run ---- */

int outer(int argc, char** argv)
{
    LossNamespace::Outcome outcome = LossNamespace::runInside("LossGoodputBench", argc, argv, 20 * 60);
    if (!outcome.ran) {
        std::printf("LossGoodputBench: skipped: %s\n", outcome.skipReason.c_str());
        return 0;
    }
    return outcome.exitStatus;
}

} // namespace

int main(int argc, char** argv)
{
    if (LossNamespace::isInnerRun(argc, argv)) {
        argv[1] = argv[0];
        return inner(argc - 1, argv + 1);
    }
    return outer(argc, argv);
}
