// Goodput of our transport over emulated links, next to kernel TCP (cubic and bbr) and the SRT
// library in file mode with its bandwidth uncapped, all on the same link in the same run: a WAN
// (100 Mbit/s, 40 ms round trip, loss of 0 %, 1 % and 5 %) and a LAN (1 Gbit/s, 2 ms round trip,
// loss of 0 % and 1 %), each with a bottleneck queue of one bandwidth-delay product and its seeded
// random loss switched on once each connection is up. Every transfer moves 32 MiB; the figures
// that count are those of its second half. Our transport runs with its defaults and again with the
// other values of its congestion tune mode and FEC operating mode (TELVANE_WAN_DEFAULTS_ONLY=1:
// the defaults only, for repeated runs).
//
// Every row gives each protocol's CPU a MB (the whole process's, the link's forwarder included)
// beside its rate, and its busiest thread: the one that wanted the most of a core, running or
// waiting to run. A row where a thread wanted 90 % of a core or more was CPU-bound on it; the
// ratio table puts our transport's CPU a MB beside the cheaper TCP's and names the CPU-bound
// protocols of the row.
//
// The link is two network namespaces joined by TUN devices and a forwarder of our own
// (bench/common/WanLink), so the program, started as root, runs itself inside the near namespace
// (--inner) and always deletes both afterwards. Without root, namespaces or TUN it prints why and
// skips.
#include "bench/common/LossNamespace.h"
#include "bench/common/TransferPeers.h"
#include "bench/common/WanLink.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TransferPeers;

constexpr const char* kProgram = "WanGoodputBench";
// The transfer must outlast slow start (about a second on the WAN: the window grows by at most two
// segments per acknowledgement, and one comes every 15 segments), so each protocol is judged on
// the second half of its transfer. A protocol that cannot move the whole payload by the deadline
// (TCP cubic under loss) is judged on what it moved.
constexpr size_t kPayloadBytes = 32u << 20;
constexpr int kTransfersPerLevel = 1;

struct LinkKind {
    const char* name;
    double megabits;
    double oneWayMs;
};
const LinkKind kLinks[] = {{"WAN", 100, 20}, {"LAN", 1000, 1}};
constexpr int kWan = 0, kLan = 1;

WanLink* g_link = nullptr;
bool g_bbr = false;
bool g_defaultsOnly = false;

LinkShaper::Conditions conditions(int link, int permille)
{
    const LinkKind& k = kLinks[link];
    LinkShaper::Conditions c;
    c.oneWayDelayMs = k.oneWayMs;
    c.megabitsPerSecond = k.megabits;
    // One bandwidth-delay product.
    c.queueBytes = static_cast<size_t>(k.megabits * 1e6 / 8 * 2 * k.oneWayMs / 1e3);
    c.lossRate = permille / 1000.0;
    return c;
}

// The listener at the far end of the link, the client at the near end.
Path wanPath(int link, int permille)
{
    Path path;
    path.listenAt = WanLink::farAddress(0);
    path.connectFrom = WanLink::nearAddress(0);
    path.atListener = [](const std::function<void()>& fn) { g_link->inPeer(fn); };
    path.lossSwitch = [link, permille](bool on) { g_link->setConditions(conditions(link, on ? permille : 0)); };
    path.payloadBytes = kPayloadBytes;
    path.messageBytes = 64u << 10;
    path.deadline = std::chrono::seconds(permille == 0 ? 40 : 30);
    path.steadyFrom = 0.5;
    return path;
}

// The rate a protocol is judged on: its second half, or all it moved when it never got there.
double judged(const Figures& f)
{
    return f.steadyMbps > 0 ? f.steadyMbps : f.mbps;
}

// Our transport's rows: the library's defaults first, then the settings the transport offers.
struct Variant {
    const char* name;
    VessaSettings settings;
};
const Variant kVariants[] = {
    {"vessa", {true, 1}},
    {"vessa cc mode 2", {true, 2}},
    {"vessa no FEC", {false, 1}},
};
constexpr size_t kVariantCount = sizeof(kVariants) / sizeof(kVariants[0]);

struct Row {
    int kind = kWan;
    int permille = 0;
    Figures ours[kVariantCount], cubic, bbr, srt;
    WanLink::Counters link;
    std::vector<Tick> timeline; // the first default transfer of our transport
};
std::vector<Row> g_rows;

// Arguments: the link (kLinks) and the loss in permille. One iteration moves the payload once
// over each protocol.
void BM_WanGoodput(benchmark::State& state)
{
    const int link = static_cast<int>(state.range(0));
    const int permille = static_cast<int>(state.range(1));
    g_link->setConditions(conditions(link, 0));
    Total ours[kVariantCount], cubic, bbr, srt;
    Row row;
    row.kind = link;
    row.permille = permille;
    const size_t variants = g_defaultsOnly ? 1 : kVariantCount;
    for (auto _ : state) {
        double seconds = 0;
        for (size_t v = 0; v < variants; ++v) {
            Path path = wanPath(link, permille);
            const bool timeline = v == 0 && row.timeline.empty();
            if (timeline) {
                path.tickEvery = std::chrono::milliseconds(50);
                path.linkTick = [](Tick& tick) {
                    const WanLink::Counters c = g_link->counters();
                    tick.linkQueuedBytes = c.queuedBytes;
                    tick.linkForwarded = c.forwarded;
                    tick.linkLost = c.lost;
                    tick.linkQueueFull = c.queueFull;
                };
            }
            const WanLink::Counters before = g_link->counters();
            Transfer t = vessaTransfer(path, kVariants[v].settings);
            if (v == 0) {
                const WanLink::Counters after = g_link->counters();
                row.link.forwarded += after.forwarded - before.forwarded;
                row.link.lost += after.lost - before.lost;
                row.link.queueFull += after.queueFull - before.queueFull;
                if (after.deviceDrops >= 0 && before.deviceDrops >= 0) {
                    row.link.deviceDrops =
                        std::max<int64_t>(row.link.deviceDrops, 0) + after.deviceDrops - before.deviceDrops;
                }
            }
            if (timeline) {
                row.timeline = std::move(t.timeline);
            }
            ours[v].add(t);
            seconds += t.seconds;
        }
        const Path path = wanPath(link, permille);
        Transfer b = tcpTransfer(path, "cubic");
        Transfer c = g_bbr ? tcpTransfer(path, "bbr") : Transfer{};
        Transfer d = srtTransfer(path);
        cubic.add(b);
        bbr.add(c);
        srt.add(d);
        state.SetIterationTime(seconds + b.seconds + c.seconds + d.seconds);
    }
    for (size_t v = 0; v < kVariantCount; ++v) {
        row.ours[v] = figures(ours[v], kPayloadBytes);
    }
    row.cubic = figures(cubic, kPayloadBytes);
    row.bbr = figures(bbr, kPayloadBytes);
    row.srt = figures(srt, kPayloadBytes);
    const double linkMBps = kLinks[link].megabits / 8;
    const double vessa = judged(row.ours[0]);
    state.counters["loss_pct"] = permille / 10.0;
    state.counters["vessa_MBps"] = row.ours[0].mbps;
    state.counters["vessa_steady_MBps"] = row.ours[0].steadyMbps;
    state.counters["cubic_MBps"] = judged(row.cubic);
    state.counters["bbr_MBps"] = judged(row.bbr);
    state.counters["srt_MBps"] = judged(row.srt);
    state.counters["vessa/link"] = row.ours[0].steadyMbps / linkMBps;
    state.counters["vessa/cubic"] = judged(row.cubic) > 0 ? vessa / judged(row.cubic) : 0;
    state.counters["vessa/bbr"] = judged(row.bbr) > 0 ? vessa / judged(row.bbr) : 0;
    state.counters["vessa/srt"] = judged(row.srt) > 0 ? vessa / judged(row.srt) : 0;
    g_rows.push_back(row);
}

void printTimeline(const Row& r)
{
    std::printf("\ntimeline of our transport's first transfer on the %s at %.1f%% loss (defaults), every 50 ms: "
                "arrived, link rate of the last interval, the link's queue and its drops, our counters\n",
                kLinks[r.kind].name, r.permille / 10.0);
    std::printf("  endpoint: the window, its threshold and the bytes in flight (KB), the round trip it uses, its "
                "loss state (0 open, 1 fast recovery, 2 after a time-out); since the start: fast retransmits "
                "(recoveries opened), window cuts at a third duplicate (cut3), of them inside a running "
                "recovery (cutR), time-outs, tail probes, lost resends found, acknowledgements whose growth the "
                "rate brake held (brake) or the window far ahead of the flight held (ahead), growth in slow start "
                "and avoidance (KB); FEC: blocks protected, parity, units outside blocks, the last block's k/m; "
                "loss bp: the receiver's report (its first comes after a second)\n");
    std::printf("%6s %9s %7s %8s %6s %6s %6s %5s %6s %5s | %6s %6s %6s %6s %2s %4s %4s %4s %3s %4s %4s %6s %6s %6s "
                "%6s | %5s %6s %6s %5s | %5s\n",
                "s", "arrived", "MB/s", "queue B", "lost", "qfull", "sent", "retx", "parity", "rstd", "cwnd", "ssthr",
                "flight", "rtt us", "st", "fr", "cut3", "cutR", "rto", "tlp", "lrf", "brake", "ahead", "ssKB", "caKB",
                "blks", "parity", "outside", "k/m", "loss");
    const Tick* previous = nullptr;
    const Tick zero{};
    const Tick& first = r.timeline.empty() ? zero : r.timeline.front();
    for (const Tick& t : r.timeline) {
        const double rate =
            previous != nullptr && t.seconds > previous->seconds
                ? static_cast<double>(t.received - previous->received) / 1e6 / (t.seconds - previous->seconds)
                : 0;
        auto since = [](uint64_t now, uint64_t then) { return static_cast<unsigned long long>(now - then); };
        char code[16];
        std::snprintf(code, sizeof(code), "%u/%u", t.fec.lastK, t.fec.lastM);
        std::printf("%6.2f %9zu %7.2f %8llu %6llu %6llu %6u %5u %6u %5u | %6u %6u %6u %6u %2u %4llu %4llu %4llu %3llu "
                    "%4llu %4llu %6llu %6llu %6llu %6llu | %5llu %6llu %6llu %5s | %5u\n",
                    t.seconds, t.received, rate, static_cast<unsigned long long>(t.linkQueuedBytes),
                    static_cast<unsigned long long>(t.linkLost), static_cast<unsigned long long>(t.linkQueueFull),
                    t.packetsSent, t.retransmitted, t.parity, t.restored, t.recovery.cwnd / 1000,
                    t.recovery.ssthresh / 1000, t.recovery.inFlight / 1000, t.recovery.rttUs, t.recovery.lossState,
                    since(t.recovery.fastRetransmits, first.recovery.fastRetransmits),
                    since(t.recovery.windowCutsOnDupAcks, first.recovery.windowCutsOnDupAcks),
                    since(t.recovery.thirdDupAcksInRecovery, first.recovery.thirdDupAcksInRecovery),
                    since(t.recovery.timeouts, first.recovery.timeouts),
                    since(t.recovery.tailProbes, first.recovery.tailProbes),
                    since(t.recovery.lostResendsFound, first.recovery.lostResendsFound),
                    since(t.recovery.growthHeldByBrake, first.recovery.growthHeldByBrake),
                    since(t.recovery.growthHeldAhead, first.recovery.growthHeldAhead),
                    since(t.recovery.slowStartGrowthBytes, first.recovery.slowStartGrowthBytes) / 1000,
                    since(t.recovery.avoidanceGrowthBytes, first.recovery.avoidanceGrowthBytes) / 1000,
                    since(t.fec.protectedBlocks, first.fec.protectedBlocks), since(t.fec.parity, first.fec.parity),
                    since(t.fec.passthrough, first.fec.passthrough), code, t.reportedLossBp);
        previous = &t;
    }
}

void printSummary()
{
    std::printf("\nlinks:");
    for (const LinkKind& k : kLinks) {
        std::printf(" %s %.0f Mbit/s (%.2f MB/s), %.0f ms round trip;", k.name, k.megabits, k.megabits / 8,
                    2 * k.oneWayMs);
    }
    std::printf(" queue one bandwidth-delay product; %d transfer(s) of %zu MiB per protocol and level; the link's "
                "forwarder %s\n",
                kTransfersPerLevel, kPayloadBytes >> 20,
                g_link->forwarderRealTime() ? "at real-time priority" : "at normal priority");
    std::printf("MB/s over the whole transfer / over its second half\n");
    std::printf("%-4s %-6s %-16s %22s\n", "link", "loss", "protocol", "MB/s whole / steady");
    const size_t variants = g_defaultsOnly ? 1 : kVariantCount;
    for (const Row& r : g_rows) {
        auto line = [&](const char* name, const Figures& f, bool present) {
            if (!present) {
                std::printf("%-4s %4.1f%%  %-16s %22s\n", kLinks[r.kind].name, r.permille / 10.0, name,
                            "not in kernel");
                return;
            }
            char text[64];
            std::snprintf(text, sizeof(text), "%.2f / %.2f%s", f.mbps, f.steadyMbps, note(f));
            // The process's CPU includes the link's forwarder, the same for every protocol: on a
            // loaded machine a transport whose own threads need more of it gets less of the link.
            std::printf("%-4s %4.1f%%  %-16s %22s   %6.1f ms of CPU a MB; %u pauses of 200 ms or more, %.2f s in all; "
                        "%s; load %.1f\n",
                        kLinks[r.kind].name, r.permille / 10.0, name, text, f.cpuMsPerMB, f.stalls, f.stallSeconds,
                        busiest(f).c_str(), f.loadAverage);
        };
        for (size_t v = 0; v < variants; ++v) {
            line(kVariants[v].name, r.ours[v], true);
        }
        line("tcp cubic", r.cubic, true);
        line("tcp bbr", r.bbr, g_bbr);
        line("srt", r.srt, true);
    }
    std::printf("\nratios of the second halves (a peer that never got there: what it moved), and of the CPU a MB\n");
    std::printf("%-4s %-6s %-16s %10s %11s %9s %9s %26s %s\n", "link", "loss", "protocol", "steady/link", "vessa/cubic",
                "vessa/bbr", "vessa/srt", "CPU ms a MB: vessa / tcp", "CPU-bound");
    for (const Row& r : g_rows) {
        const double linkMBps = kLinks[r.kind].megabits / 8;
        for (size_t v = 0; v < variants; ++v) {
            const double f = judged(r.ours[v]);
            auto ratio = [&](const Figures& peer) { return judged(peer) > 0 ? f / judged(peer) : 0; };
            // Against the cheaper of the two TCPs that moved the payload.
            double tcpCost = 0;
            for (const Figures* tcp : {&r.cubic, &r.bbr}) {
                if (tcp->delivered >= 1 && tcp->cpuMsPerMB > 0 && (tcpCost == 0 || tcp->cpuMsPerMB < tcpCost)) {
                    tcpCost = tcp->cpuMsPerMB;
                }
            }
            std::string bound;
            for (const auto& [peer, peerFigures] : {std::pair<const char*, const Figures*>{"vessa", &r.ours[v]},
                                                    {"cubic", &r.cubic},
                                                    {"bbr", &r.bbr},
                                                    {"srt", &r.srt}}) {
                if (peerFigures->cpuBound) {
                    bound += bound.empty() ? peer : std::string(",") + peer;
                }
            }
            char cost[48];
            std::snprintf(cost, sizeof(cost), "%.1f / %.1f (%.2fx)", r.ours[v].cpuMsPerMB, tcpCost,
                          tcpCost > 0 ? r.ours[v].cpuMsPerMB / tcpCost : 0);
            std::printf("%-4s %4.1f%%  %-16s %10.2f %11.2f %9.2f %9.2f %26s %s\n", kLinks[r.kind].name,
                        r.permille / 10.0, kVariants[v].name, r.ours[v].steadyMbps / linkMBps, ratio(r.cubic),
                        ratio(r.bbr), ratio(r.srt), cost, bound.empty() ? "none" : bound.c_str());
        }
    }
    std::printf("\n");
    for (const Row& r : g_rows) {
        std::printf(
            "%s at %.1f%% loss: the link carried %llu packets of our transport's default transfers, dropped %llu "
            "at random and %llu at the full queue; the near TUN device dropped %s\n",
            kLinks[r.kind].name, r.permille / 10.0, static_cast<unsigned long long>(r.link.forwarded),
            static_cast<unsigned long long>(r.link.lost), static_cast<unsigned long long>(r.link.queueFull),
            r.link.deviceDrops >= 0 ? std::to_string(r.link.deviceDrops).c_str() : "(not readable)");
    }
    for (const Row& r : g_rows) {
        const double linkMBps = kLinks[r.kind].megabits / 8;
        const Figures& f = r.ours[0];
        const double ours = judged(f), cubic = judged(r.cubic), bbr = judged(r.bbr);
        bool met = f.delivered >= 1;
        std::string goal;
        if (r.permille == 0) {
            met = met && f.steadyMbps >= 0.9 * linkMBps;
            goal = "vessa >= 0.9x the link rate";
        } else if (r.kind == kWan && r.permille == 10) {
            met = met && ours >= 3 * cubic && (!g_bbr || ours >= 0.5 * bbr);
            goal = "vessa >= 3x tcp cubic and >= 0.5x tcp bbr";
        } else if (r.kind == kWan) {
            met = met && (!g_bbr || ours >= bbr);
            goal = "vessa >= 1.0x tcp bbr";
        } else {
            met = met && (!g_bbr || ours >= 0.5 * bbr);
            goal = "vessa >= 0.5x tcp bbr";
        }
        std::printf("goal on the %s at %.1f%% loss (%s): %s\n", kLinks[r.kind].name, r.permille / 10.0, goal.c_str(),
                    met ? "met" : "NOT met");
    }
    if (std::getenv("TELVANE_WAN_TIMELINE") != nullptr) {
        for (const Row& r : g_rows) {
            printTimeline(r);
        }
    } else {
        std::printf("(TELVANE_WAN_TIMELINE=1 prints a timeline of each level's first transfer)\n");
    }
}

int inner(int argc, char** argv)
{
    std::string error;
    std::unique_ptr<WanLink> link = WanLink::open(0x7E1A7E, error);
    if (!link) {
        std::printf("%s: skipped: %s\n", kProgram, error.c_str());
        return 0;
    }
    g_link = link.get();
    g_link->setConditions(conditions(kWan, 0));
    g_bbr = tcpCongestionAvailable("bbr");
    g_defaultsOnly = std::getenv("TELVANE_WAN_DEFAULTS_ONLY") != nullptr;
    runPerArguments(argc, argv, "BM_WanGoodput", BM_WanGoodput,
                    {{kWan, 0}, {kWan, 10}, {kWan, 50}, {kLan, 0}, {kLan, 10}}, kTransfersPerLevel);
    printSummary();
    stopSrt();
    g_link = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (LossNamespace::isInnerRun(argc, argv)) {
        argv[1] = argv[0];
        return inner(argc - 1, argv + 1);
    }
    LossNamespace::Outcome outcome = LossNamespace::runInside(kProgram, argc, argv, 20 * 60, true);
    if (!outcome.ran) {
        std::printf("%s: skipped: %s\n", kProgram, outcome.skipReason.c_str());
        return 0;
    }
    return outcome.exitStatus;
}
