// Goodput of our transport over an emulated WAN link, next to kernel TCP (cubic and bbr) and the
// SRT library in file mode with its bandwidth uncapped, all on the same link in the same run: 100
// Mbit/s, 40 ms round trip, a bottleneck queue of one bandwidth-delay product, and seeded random
// loss of 0 %, 1 % and 5 % switched on once each connection is up.
//
// The link is two network namespaces joined by TUN devices and a forwarder of our own
// (bench/common/WanLink), so the program, started as root, runs itself inside the near namespace
// (--inner) and always deletes both afterwards. Without root, namespaces or TUN it prints why and
// skips.
#include "bench/common/LossNamespace.h"
#include "bench/common/TransferPeers.h"
#include "bench/common/WanLink.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TransferPeers;

constexpr const char* kProgram = "WanGoodputBench";
constexpr double kMegabits = 100;
constexpr double kOneWayMs = 20;
constexpr size_t kPayloadBytes = 8u << 20;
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

// The listener at the far end of the link, the client at the near end.
Path wanPath(int permille)
{
    Path path;
    path.listenAt = WanLink::farAddress(0);
    path.connectFrom = WanLink::nearAddress(0);
    path.atListener = [](const std::function<void()>& fn) { g_link->inPeer(fn); };
    path.lossSwitch = [permille](bool on) { g_link->setConditions(conditions(on ? permille : 0)); };
    path.payloadBytes = kPayloadBytes;
    path.messageBytes = 64u << 10;
    path.deadline = std::chrono::seconds(20);
    return path;
}

struct Row {
    int permille = 0;
    Figures ours, cubic, bbr, srt;
    WanLink::Counters link;
};
std::vector<Row> g_rows;

// Argument: loss in permille. One iteration moves the payload once over each protocol.
void BM_WanGoodput(benchmark::State& state)
{
    const int permille = static_cast<int>(state.range(0));
    Total ours, cubic, bbr, srt;
    Row row;
    row.permille = permille;
    for (auto _ : state) {
        const Path path = wanPath(permille);
        const WanLink::Counters before = g_link->counters();
        Transfer a = vessaTransfer(path, true);
        const WanLink::Counters after = g_link->counters();
        Transfer b = tcpTransfer(path, "cubic");
        Transfer c = g_bbr ? tcpTransfer(path, "bbr") : Transfer{};
        Transfer d = srtTransfer(path);
        ours.add(a);
        cubic.add(b);
        bbr.add(c);
        srt.add(d);
        row.link.forwarded += after.forwarded - before.forwarded;
        row.link.lost += after.lost - before.lost;
        row.link.queueFull += after.queueFull - before.queueFull;
        state.SetIterationTime(a.seconds + b.seconds + c.seconds + d.seconds);
    }
    row.ours = figures(ours, kPayloadBytes);
    row.cubic = figures(cubic, kPayloadBytes);
    row.bbr = figures(bbr, kPayloadBytes);
    row.srt = figures(srt, kPayloadBytes);
    const double linkMBps = kMegabits / 8;
    state.counters["loss_pct"] = permille / 10.0;
    state.counters["vessa_MBps"] = row.ours.mbps;
    state.counters["cubic_MBps"] = row.cubic.mbps;
    state.counters["bbr_MBps"] = row.bbr.mbps;
    state.counters["srt_MBps"] = row.srt.mbps;
    state.counters["vessa/link"] = row.ours.mbps / linkMBps;
    state.counters["vessa/cubic"] = row.cubic.mbps > 0 ? row.ours.mbps / row.cubic.mbps : 0;
    state.counters["vessa/srt"] = row.srt.mbps > 0 ? row.ours.mbps / row.srt.mbps : 0;
    g_rows.push_back(row);
}

void printSummary()
{
    const double linkMBps = kMegabits / 8;
    std::printf("\nlink %.0f Mbit/s (%.2f MB/s), %.0f ms round trip, queue one bandwidth-delay product; %d transfers "
                "of %zu MiB per protocol and loss level\n",
                kMegabits, linkMBps, 2 * kOneWayMs, kTransfersPerLevel, kPayloadBytes >> 20);
    std::printf("%-6s %18s %18s %18s %18s %10s %11s %9s\n", "loss", "vessa MB/s", "tcp cubic MB/s", "tcp bbr MB/s",
                "srt MB/s", "vessa/link", "vessa/cubic", "vessa/srt");
    for (const Row& r : g_rows) {
        char ours[48], cubic[48], bbr[48], srt[48];
        std::snprintf(ours, sizeof(ours), "%.2f%s", r.ours.mbps, note(r.ours));
        std::snprintf(cubic, sizeof(cubic), "%.2f%s", r.cubic.mbps, note(r.cubic));
        if (g_bbr) {
            std::snprintf(bbr, sizeof(bbr), "%.2f%s", r.bbr.mbps, note(r.bbr));
        } else {
            std::snprintf(bbr, sizeof(bbr), "not in kernel");
        }
        std::snprintf(srt, sizeof(srt), "%.2f%s", r.srt.mbps, note(r.srt));
        std::printf("%4.1f%%  %18s %18s %18s %18s %10.2f %11.2f %9.2f\n", r.permille / 10.0, ours, cubic, bbr, srt,
                    r.ours.mbps / linkMBps, r.cubic.mbps > 0 ? r.ours.mbps / r.cubic.mbps : 0,
                    r.srt.mbps > 0 ? r.ours.mbps / r.srt.mbps : 0);
    }
    std::printf("\n");
    for (const Row& r : g_rows) {
        std::printf("at %.1f%% loss the link carried %llu packets of our transport's transfers, dropped %llu at random "
                    "and %llu at the full queue\n",
                    r.permille / 10.0, static_cast<unsigned long long>(r.link.forwarded),
                    static_cast<unsigned long long>(r.link.lost), static_cast<unsigned long long>(r.link.queueFull));
    }
    for (const Row& r : g_rows) {
        bool met;
        const char* goal;
        if (r.permille == 0) {
            met = r.ours.mbps >= 0.9 * linkMBps && r.ours.delivered >= 1;
            goal = "vessa >= 0.9x the link rate";
        } else {
            met = r.ours.mbps >= 3 * r.cubic.mbps && r.ours.mbps >= r.srt.mbps && r.ours.delivered >= 1;
            goal = "vessa >= 3x tcp cubic and >= srt";
        }
        std::printf("goal at %.1f%% loss (%s): %s\n", r.permille / 10.0, goal, met ? "met" : "NOT met");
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
