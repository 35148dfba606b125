// Goodput of our transport over an emulated WAN link, next to kernel TCP (cubic and bbr) and the
// SRT library in file mode with its bandwidth uncapped, all on the same link in the same run: 100
// Mbit/s, 40 ms round trip, a bottleneck queue of one bandwidth-delay product, and seeded random
// loss of 0 %, 1 % and 5 % switched on once each connection is up. Our transport runs with its
// defaults and again with the other values of its congestion tune mode and FEC operating mode.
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
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TransferPeers;

constexpr const char* kProgram = "WanGoodputBench";
constexpr double kMegabits = 100;
constexpr double kOneWayMs = 20;
// On a clean link the transfer must outlast slow start (about a second on this path: the window
// grows by at most two segments per acknowledgement, and one comes every 15 segments), so the
// link rate is judged on the part after it; under loss no protocol leaves the ramp anyway.
constexpr size_t kCleanPayloadBytes = 32u << 20;
constexpr size_t kLossyPayloadBytes = 8u << 20;
constexpr int kTransfersPerLevel = 2;

WanLink* g_link = nullptr;
bool g_bbr = false;

LinkShaper::Conditions conditions(int permille)
{
    LinkShaper::Conditions c;
    c.oneWayDelayMs = kOneWayMs;
    c.megabitsPerSecond = kMegabits;
    // One bandwidth-delay product: 100 Mbit/s x 40 ms.
    c.queueBytes = static_cast<size_t>(kMegabits * 1e6 / 8 * 2 * kOneWayMs / 1e3);
    c.lossRate = permille / 1000.0;
    return c;
}

size_t payloadBytes(int permille)
{
    return permille == 0 ? kCleanPayloadBytes : kLossyPayloadBytes;
}

// The listener at the far end of the link, the client at the near end.
Path wanPath(int permille)
{
    Path path;
    path.listenAt = WanLink::farAddress(0);
    path.connectFrom = WanLink::nearAddress(0);
    path.atListener = [](const std::function<void()>& fn) { g_link->inPeer(fn); };
    path.lossSwitch = [permille](bool on) { g_link->setConditions(conditions(on ? permille : 0)); };
    path.payloadBytes = payloadBytes(permille);
    path.messageBytes = 64u << 10;
    path.deadline = std::chrono::seconds(permille == 0 ? 40 : 20);
    path.steadyFrom = 0.5;
    return path;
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
    int permille = 0;
    Figures ours[kVariantCount], cubic, bbr, srt;
    WanLink::Counters link;
    std::vector<Tick> timeline; // the first default transfer of our transport
};
std::vector<Row> g_rows;

// Argument: loss in permille. One iteration moves the payload once over each protocol.
void BM_WanGoodput(benchmark::State& state)
{
    const int permille = static_cast<int>(state.range(0));
    Total ours[kVariantCount], cubic, bbr, srt;
    Row row;
    row.permille = permille;
    for (auto _ : state) {
        double seconds = 0;
        for (size_t v = 0; v < kVariantCount; ++v) {
            Path path = wanPath(permille);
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
                    row.link.deviceDrops = std::max<int64_t>(row.link.deviceDrops, 0) + after.deviceDrops -
                                           before.deviceDrops;
                }
            }
            if (timeline) {
                row.timeline = std::move(t.timeline);
            }
            ours[v].add(t);
            seconds += t.seconds;
        }
        const Path path = wanPath(permille);
        Transfer b = tcpTransfer(path, "cubic");
        Transfer c = g_bbr ? tcpTransfer(path, "bbr") : Transfer{};
        Transfer d = srtTransfer(path);
        cubic.add(b);
        bbr.add(c);
        srt.add(d);
        state.SetIterationTime(seconds + b.seconds + c.seconds + d.seconds);
    }
    const size_t payload = payloadBytes(permille);
    for (size_t v = 0; v < kVariantCount; ++v) {
        row.ours[v] = figures(ours[v], payload);
    }
    row.cubic = figures(cubic, payload);
    row.bbr = figures(bbr, payload);
    row.srt = figures(srt, payload);
    const double linkMBps = kMegabits / 8;
    state.counters["loss_pct"] = permille / 10.0;
    state.counters["vessa_MBps"] = row.ours[0].mbps;
    state.counters["vessa_steady_MBps"] = row.ours[0].steadyMbps;
    state.counters["cubic_MBps"] = row.cubic.mbps;
    state.counters["bbr_MBps"] = row.bbr.mbps;
    state.counters["srt_MBps"] = row.srt.mbps;
    state.counters["vessa/link"] = row.ours[0].steadyMbps / linkMBps;
    state.counters["vessa/cubic"] = row.cubic.mbps > 0 ? row.ours[0].mbps / row.cubic.mbps : 0;
    state.counters["vessa/srt"] = row.srt.mbps > 0 ? row.ours[0].mbps / row.srt.mbps : 0;
    g_rows.push_back(row);
}

void printTimeline(const Row& r)
{
    std::printf("\ntimeline of our transport's first transfer at %.1f%% loss (defaults), every 50 ms: "
                "arrived, link rate of the last interval, the link's queue and its drops, our counters\n",
                r.permille / 10.0);
    std::printf("%6s %10s %7s %9s %8s %8s %8s %7s %6s %7s %8s %7s %7s\n", "s", "arrived", "MB/s", "queue B",
                "fwd", "lost", "qfull", "sent", "retx", "parity", "restored", "rtt us", "loss bp");
    const Tick* previous = nullptr;
    for (const Tick& t : r.timeline) {
        const double rate = previous != nullptr && t.seconds > previous->seconds
                                ? static_cast<double>(t.received - previous->received) / 1e6 / (t.seconds - previous->seconds)
                                : 0;
        std::printf("%6.2f %10zu %7.2f %9llu %8llu %8llu %8llu %7u %6u %7u %8u %7u %7u\n", t.seconds, t.received, rate,
                    static_cast<unsigned long long>(t.linkQueuedBytes), static_cast<unsigned long long>(t.linkForwarded),
                    static_cast<unsigned long long>(t.linkLost), static_cast<unsigned long long>(t.linkQueueFull),
                    t.packetsSent, t.retransmitted, t.parity, t.restored, t.roundTripUs, t.reportedLossBp);
        previous = &t;
    }
}

void printSummary()
{
    const double linkMBps = kMegabits / 8;
    std::printf("\nlink %.0f Mbit/s (%.2f MB/s), %.0f ms round trip, queue one bandwidth-delay product; %d transfers "
                "per protocol and loss level, %zu MiB on the clean link, %zu MiB under loss; the link's forwarder %s\n",
                kMegabits, linkMBps, 2 * kOneWayMs, kTransfersPerLevel, kCleanPayloadBytes >> 20,
                kLossyPayloadBytes >> 20, g_link->forwarderRealTime() ? "at real-time priority" : "at normal priority");
    std::printf("MB/s over the whole transfer / over its second half (after slow start)\n");
    std::printf("%-6s %-16s %22s\n", "loss", "protocol", "MB/s whole / steady");
    for (const Row& r : g_rows) {
        auto line = [&](const char* name, const Figures& f, bool present) {
            if (!present) {
                std::printf("%4.1f%%  %-16s %22s\n", r.permille / 10.0, name, "not in kernel");
                return;
            }
            char text[64];
            std::snprintf(text, sizeof(text), "%.2f / %.2f%s", f.mbps, f.steadyMbps, note(f));
            std::printf("%4.1f%%  %-16s %22s   %u pauses of 200 ms or more, %.2f s in all\n", r.permille / 10.0, name,
                        text, f.stalls, f.stallSeconds);
        };
        for (size_t v = 0; v < kVariantCount; ++v) {
            line(kVariants[v].name, r.ours[v], true);
        }
        line("tcp cubic", r.cubic, true);
        line("tcp bbr", r.bbr, g_bbr);
        line("srt", r.srt, true);
    }
    std::printf("\n%-6s %-16s %10s %11s %9s %9s\n", "loss", "protocol", "steady/link", "vessa/cubic", "vessa/bbr",
                "vessa/srt");
    for (const Row& r : g_rows) {
        for (size_t v = 0; v < kVariantCount; ++v) {
            const Figures& f = r.ours[v];
            std::printf("%4.1f%%  %-16s %10.2f %11.2f %9.2f %9.2f\n", r.permille / 10.0, kVariants[v].name,
                        f.steadyMbps / linkMBps, r.cubic.mbps > 0 ? f.mbps / r.cubic.mbps : 0,
                        r.bbr.mbps > 0 ? f.mbps / r.bbr.mbps : 0, r.srt.mbps > 0 ? f.mbps / r.srt.mbps : 0);
        }
    }
    std::printf("\n");
    for (const Row& r : g_rows) {
        std::printf("at %.1f%% loss the link carried %llu packets of our transport's default transfers, dropped %llu at "
                    "random and %llu at the full queue; the near TUN device dropped %s\n",
                    r.permille / 10.0, static_cast<unsigned long long>(r.link.forwarded),
                    static_cast<unsigned long long>(r.link.lost), static_cast<unsigned long long>(r.link.queueFull),
                    r.link.deviceDrops >= 0 ? std::to_string(r.link.deviceDrops).c_str() : "(not readable)");
    }
    for (const Row& r : g_rows) {
        const Figures& f = r.ours[0];
        bool met;
        const char* goal;
        if (r.permille == 0) {
            met = f.steadyMbps >= 0.9 * linkMBps && f.delivered >= 1;
            goal = "vessa >= 0.9x the link rate after slow start";
        } else {
            met = f.mbps >= 3 * r.cubic.mbps && f.mbps >= r.srt.mbps && f.delivered >= 1;
            goal = "vessa >= 3x tcp cubic and >= srt";
        }
        std::printf("goal at %.1f%% loss (%s): %s\n", r.permille / 10.0, goal, met ? "met" : "NOT met");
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
    g_link->setConditions(conditions(0));
    g_bbr = tcpCongestionAvailable("bbr");
    runPerLossLevel(argc, argv, "BM_WanGoodput", BM_WanGoodput, {0, 10, 50}, kTransfersPerLevel);
    printSummary();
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
