// Feeds the peer's statistics reports to the network monitor as the control channel's service
// report hands them over: the input is a run of records, each a 4-byte arrival time in
// microseconds and a report block of the length the next byte gives (the wire length is 48; other
// lengths must be refused). Each report goes through the real statistics service, and the
// monitor's own next report is built after it, so that figures derived from the peer's are used.
#include "transport/src/core/apiRegistry.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/netmon/netmon.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

stats_api_t* g_stats = nullptr;

bool setUp()
{
    noapiMempoolInitialize();
    initializeApiProviders();
    g_stats = static_cast<stats_api_t*>(selectApiProvider(API_STATS, 1, STATS_API_VERSION));
    return g_stats != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = setUp();
    if (!ready) {
        return 0;
    }
    netmonInstance_t monitor{};
    monitor.stats = g_stats;
    g_stats->createInstance(&monitor.flowStats);
    size_t at = 0;
    while (at + 5 <= size) {
        const uint32_t nowUs = static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                               static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
        size_t length = data[at + 4];
        at += 5;
        if (length > size - at) {
            length = size - at;
        }
        const std::vector<uint8_t> block(data + at, data + at + length);
        at += length;
        netmonProcessPeerReport(&monitor, nowUs, block.data(), block.size());
        uint8_t own[NETMON_REPORT_BYTES];
        netmonFillNewReport(&monitor, nowUs + 1000, own, sizeof own);
    }
    g_stats->destroyInstance(monitor.flowStats);
    return 0;
}
