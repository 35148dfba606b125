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
//
// SRT is set up as its configuration guide has a file transfer set it for this path (buffers and
// flow window for the rate and round trip, UDP buffers to match; the settings in effect are
// printed), not left at defaults sized for live streams. Where our transfer pauses, the summary
// says what holds it: our transport's retransmission time-out has a floor of a second, which on a
// path with a round trip of well under a millisecond is thousands of round trips, so every loss
// that acknowledgements cannot repair (a lost retransmission, the last packets of a burst) stops
// the flow for that second; TCP's floor is 200 ms.
#include "bench/common/LossNamespace.h"
#include "bench/common/TransferPeers.h"
#include "transport/src/vessaep/congestion.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace TransferPeers;

constexpr size_t kPayloadBytes = 16u << 20;
constexpr size_t kMessageBytes = 64u << 10;
constexpr auto kDeadline = std::chrono::seconds(20);
constexpr int kTransfersPerLevel = 3;
// The path for SRT's buffer sums: loopback's round trip with room (a millisecond), and a rate above
// what any of the three reaches here.
constexpr double kPathRoundTripMs = 1.0;
constexpr double kPathBytesPerSecond = 2e9;
// Linux TCP's minimum retransmission time-out (TCP_RTO_MIN), for the comparison in the output.
constexpr unsigned kTcpMinRtoMs = 200;

const SrtSettings& srtSettings()
{
    static const SrtSettings settings = SrtSettings::forPath(kPathRoundTripMs, kPathBytesPerSecond, 0);
    return settings;
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Both ends on 127.0.0.1; the loss rule is switched on once connected.
Path loopbackPath(int permille)
{
    Path path;
    path.listenAt = loopback(0);
    path.connectFrom = loopback(0);
    path.lossSwitch = [permille](bool on) { LossNamespace::setLoss(on ? permille : 0); };
    path.payloadBytes = kPayloadBytes;
    path.messageBytes = kMessageBytes;
    path.deadline = kDeadline;
    return path;
}

Figures figures(const Total& total)
{
    return TransferPeers::figures(total, kPayloadBytes);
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
        const Path path = loopbackPath(permille);
        Transfer a = vessaTransfer(path, true);
        Transfer b = tcpTransfer(path);
        Transfer c = srtTransfer(path, srtSettings());
        Transfer d = vessaTransfer(path, false);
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
    std::printf("\n%d transfers of %zu MiB per protocol and loss level, messages of %zu KiB, deadline %lld s each\n",
                kTransfersPerLevel, kPayloadBytes >> 20, kMessageBytes >> 10,
                static_cast<long long>(kDeadline.count()));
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
    std::printf("\nthe busiest thread of each protocol's transfers (a thread that wanted %.0f%% of a core or more, "
                "running or waiting to run, made its transfer CPU-bound)\n",
                100 * kCpuBoundShare);
    for (const Row& r : g_rows) {
        std::printf("%4.1f%%  vessa: %s; vessa no FEC: %s; tcp: %s; srt: %s; load %.1f\n", r.permille / 10.0,
                    busiest(r.ours).c_str(), busiest(r.oursNoFec).c_str(), busiest(r.tcp).c_str(),
                    busiest(r.srt).c_str(), r.ours.loadAverage);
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
        std::printf(
            "at %.1f%% loss: pauses >= 200 ms: vessa %u (%.1f s of %.1f s), tcp %u (%.1f s of %.1f s), srt %u "
            "(%.1f s of %.1f s); vessa sent %u packets: %u retransmitted, %u FEC parity (%u data units restored "
            "by FEC at the receiver), the rest data and acknowledgements; last round trip %u us\n",
            r.permille / 10.0, r.ours.stalls, r.ours.stallSeconds, r.seconds[0], r.tcp.stalls, r.tcp.stallSeconds,
            r.seconds[1], r.srt.stalls, r.srt.stallSeconds, r.seconds[2], r.oursRaw.packetsSent,
            r.oursRaw.retransmitted, r.oursRaw.parity, r.oursRaw.restored, r.oursRaw.roundTripUs);
    }
    const SrtSettings srt = srtSettingsInEffect(srtSettings());
    std::printf("\nSRT as set for the path (%.1f ms round trip, %.0f MB/s): flow window %d packets, buffers %d "
                "bytes, UDP receive buffer %d bytes in effect, latency %d ms (file mode)\n",
                kPathRoundTripMs, kPathBytesPerSecond / 1e6, srt.flowWindowPackets, srt.bufferBytes, srt.udpBufferBytes,
                srt.latencyMs);
    std::printf("\nWhat holds our transport where it pauses:\n");
    for (const Row& r : g_rows) {
        const Transfer& t = r.oursRaw;
        if (r.ours.stalls == 0 && r.ours.delivered >= 1) {
            std::printf("  at %.1f%% loss: no pause of 200 ms or more\n", r.permille / 10.0);
            continue;
        }
        char roundTrip[96];
        if (t.roundTripUs > 0) {
            std::snprintf(roundTrip, sizeof(roundTrip), "at a round trip of %u us (%.0f round trips)", t.roundTripUs,
                          PEP_RTO_MIN_MS * 1e3 / t.roundTripUs);
        } else {
            std::snprintf(roundTrip, sizeof(roundTrip), "(the flow's counters give no round trip)");
        }
        std::printf("  at %.1f%% loss: %u pauses >= 200 ms, %.1f s of %.1f s (%.0f%%); the retransmission time-out "
                    "stays at its floor of %u ms %s, where TCP's floor is %u ms, so each loss that acknowledgements "
                    "cannot repair stops the flow for a second: the rate is set by that floor, not by the link\n",
                    r.permille / 10.0, r.ours.stalls, r.ours.stallSeconds, t.seconds,
                    t.seconds > 0 ? 100 * r.ours.stallSeconds / t.seconds : 0, PEP_RTO_MIN_MS, roundTrip, kTcpMinRtoMs);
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
    runPerLossLevel(argc, argv, "BM_LossGoodput", BM_LossGoodput, {0, 10, 50}, kTransfersPerLevel);
    printSummary();
    stopSrt();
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
