// Costs of the transport's per-packet bookkeeping next to the system allocator: packet-unit
// records and packet-sized blocks from the pools, and one bridge-queue round trip, on 1 and 4
// threads. Each figure is nanoseconds per allocate-and-release (or enqueue-and-dequeue) pair, with
// the heap allocations each pair makes; the ratios to the system allocator follow the table.
#include "bench/Frames/PeerRatios.h"
#include "bench/common/HeapAllocationCounter.h"
#include "transport/src/apu/apu.h"
#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/src/mempool/mempool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Heap allocations per pair over all threads, reported by the first thread.
class AllocationsPerPair {
public:
    explicit AllocationsPerPair(benchmark::State& state) : m_state(state) {}
    ~AllocationsPerPair()
    {
        if (m_state.thread_index() == 0 && Bench::HeapAllocationCounter::available()) {
            const double pairs = static_cast<double>(m_state.iterations()) * m_state.threads();
            m_state.counters["allocs/pair"] = static_cast<double>(m_counter.allocations()) / pairs;
        }
    }

private:
    benchmark::State& m_state;
    Bench::HeapAllocationCounter m_counter;
};

bool startTransport()
{
    static const bool started = [] {
        noapiMempoolInitialize();
        initializeApiProviders();
        pktQueueImpl.initialize();
        return true;
    }();
    return started;
}

void BM_PacketUnitAllocFree(benchmark::State& state)
{
    startTransport();
    AllocationsPerPair allocations(state);
    for (auto _ : state) {
        apu_t* unit = apuAlloc(0);
        benchmark::DoNotOptimize(unit);
        apuFree(unit);
    }
}
BENCHMARK(BM_PacketUnitAllocFree)->Threads(1)->Threads(4)->UseRealTime();

void BM_MallocFreePacketUnitSize(benchmark::State& state)
{
    AllocationsPerPair allocations(state);
    for (auto _ : state) {
        void* block = std::calloc(1, sizeof(apu_t));
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFreePacketUnitSize)->Threads(1)->Threads(4)->UseRealTime();

void BM_PoolGetPutPacketBuffer(benchmark::State& state)
{
    startTransport();
    AllocationsPerPair allocations(state);
    for (auto _ : state) {
        void* block = noapiMempoolGet(MEMPOOL_BY_SIZE, 2048, 0);
        benchmark::DoNotOptimize(block);
        noapiMempoolPut(block);
    }
}
BENCHMARK(BM_PoolGetPutPacketBuffer)->Threads(1)->Threads(4)->UseRealTime();

void BM_MallocFreePacketBuffer(benchmark::State& state)
{
    AllocationsPerPair allocations(state);
    for (auto _ : state) {
        void* block = std::malloc(2048);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFreePacketBuffer)->Threads(1)->Threads(4)->UseRealTime();

void BM_BridgeQueueEnqueueDequeue(benchmark::State& state)
{
    startTransport();
    // One queue per thread, as one per socket, all in the same group.
    int key = 0;
    pktQueueImpl.queueCreate(0, &key);
    int packet = 0;
    AllocationsPerPair allocations(state);
    for (auto _ : state) {
        pktQueueImpl.enqueue(0, &key, &packet, PKTQ_FLAG_EDGE);
        void* out = nullptr;
        pktQueueImpl.dequeue(0, &key, &out, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_EDGE, nullptr);
        benchmark::DoNotOptimize(out);
    }
    pktQueueImpl.queueDestroy(0, &key);
}
BENCHMARK(BM_BridgeQueueEnqueueDequeue)->Threads(1)->Threads(4)->UseRealTime();

void BM_MallocFreeQueueItemSize(benchmark::State& state)
{
    AllocationsPerPair allocations(state);
    for (auto _ : state) {
        void* item = std::malloc(2 * sizeof(void*));
        benchmark::DoNotOptimize(item);
        std::free(item);
    }
}
BENCHMARK(BM_MallocFreeQueueItemSize)->Threads(1)->Threads(4)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* threads[] = {"1", "4"};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* t : threads) {
        const std::string suffix = std::string("/real_time/threads:") + t;
        pairs.emplace_back("BM_PacketUnitAllocFree" + suffix, "BM_MallocFreePacketUnitSize" + suffix);
        pairs.emplace_back("BM_PoolGetPutPacketBuffer" + suffix, "BM_MallocFreePacketBuffer" + suffix);
    }
    reporter.print("malloc/free time / our time (above 1.00 = faster than the system allocator):", pairs);
    benchmark::Shutdown();
    return 0;
}
