// Costs of the transport's per-packet bookkeeping next to the system allocator: packet-unit
// records and packet-sized blocks from the pools, and one bridge-queue round trip, on 1 and 4
// threads. Each figure is nanoseconds per allocate-and-release (or enqueue-and-dequeue) pair, with
// the heap allocations each pair makes; the ratios to the system allocator follow the table.
// Then the core's own cost of a datagram with no thread hand-off: two flows with a data socket's
// features talking through the packet-queue boundary on the benchmark's thread, next to memcpy.
#include "bench/Frames/PeerRatios.h"
#include "bench/common/HeapAllocationCounter.h"
#include "transport/src/apu/apu.h"
#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/core.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/dtree/dtree.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/src/os/osif.h"
#include "transport/src/pipeline/pipeline.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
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

std::atomic<uint64_t> g_logLines{0};

// The core's log lines are counted, not printed: a line on the data path is a cost to see, and the
// table stays readable.
void countLogLine(const char*)
{
    g_logLines.fetch_add(1, std::memory_order_relaxed);
}

// The core booted as the library boots it, once per process: its pools and providers serve every
// benchmark here, and the bridge's queues come up beside it.
bool startTransport()
{
    static const bool started = [] {
        core_osif_t table;
        if (vessa_install_osfuncs(&table, nullptr) != 0) {
            return false;
        }
        table.core_log_message = countLogLine;
        if (coreInitialize(&table) != 0) {
            return false;
        }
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

// ---- one datagram through the core, no thread in the way ----

constexpr size_t kApplicationUnit = 64 * 1024;
constexpr size_t kIngressBurst = 64;

// One flow's side of the packet-queue boundary: what it sent towards the network (whole units, as
// the bridge's transmit queue holds them) and what it gave its reader.
struct CoreEnd {
    uint32_t flow = FLOW_NONE;
    std::deque<apu_t*> outbox;
    uint64_t datagramsSent = 0;
    uint64_t bytesDelivered = 0;
};

// The core's timers may send from the timer thread, so the boundary is locked as the bridge's
// queues are.
std::mutex g_boundary;

int neverFull(uint32_t, int32_t, void*)
{
    return 0;
}

// As the bridge's enqueue: a unit leaves its attribute records on the thread that made them, and
// the sender (here the other flow's ingress) takes the bytes alone.
int enqueueAtBoundary(uint32_t direction, int32_t, void* owner, apu_t* unit)
{
    if (apuIsWritable(unit)) {
        apuFreeAttributes(unit);
    }
    CoreEnd* end = static_cast<CoreEnd*>(owner);
    if (direction == QUEUE_DIRECTION_EGRESS) {
        std::lock_guard<std::mutex> lock(g_boundary);
        end->outbox.push_back(unit);
        ++end->datagramsSent;
        return 0;
    }
    uint64_t length = 0;
    apuGetPayload(unit, QUEUE_PAYLOAD_LAYER, nullptr, &length);
    {
        std::lock_guard<std::mutex> lock(g_boundary);
        end->bytesDelivered += length;
    }
    apuFree(unit);
    return 0;
}

void ignoreNotification(uint32_t, void*, uint32_t, const flowNotifyInfo_t*) {}

// Two flows made as a connected data socket's are (its feature set), joined at the packet-queue
// boundary on the caller's thread. Datagrams cross as "Traffic Light" and "Bridge Ingress Rx" carry
// them: the bytes become a new unit on the far side, handed to the core a burst at a time.
class CorePair {
public:
    CorePair()
    {
        m_queues = static_cast<packet_queue_api_t*>(getApiProvider(API_PACKET_QUEUE));
        if (m_queues == nullptr) {
            return;
        }
        m_saved = *m_queues;
        *m_queues = packet_queue_api_t{neverFull, enqueueAtBoundary};
        m_ready = create(m_sender) && create(m_receiver) && coreConnectFlow(m_sender.flow, 10) == 0;
        for (int round = 0; m_ready && round < 8 && coreFlowIsUnestablished(m_sender.flow); ++round) {
            exchange();
        }
        exchange();
        m_ready = m_ready && !coreFlowIsUnestablished(m_sender.flow) && !coreFlowIsUnestablished(m_receiver.flow) &&
                  quiet(m_sender) && quiet(m_receiver);
        std::lock_guard<std::mutex> lock(g_boundary);
        m_sender.datagramsSent = m_receiver.datagramsSent = 0;
    }

    ~CorePair()
    {
        for (CoreEnd* e : {&m_sender, &m_receiver}) {
            if (e->flow != FLOW_NONE) {
                coreDeleteFlow(e->flow);
            }
        }
        std::lock_guard<std::mutex> lock(g_boundary);
        for (CoreEnd* e : {&m_sender, &m_receiver}) {
            for (apu_t* unit : e->outbox) {
                apuFree(unit);
            }
            e->outbox.clear();
        }
        if (m_queues != nullptr) {
            *m_queues = m_saved;
        }
    }

    bool ready() const { return m_ready; }
    CoreEnd& sender() { return m_sender; }
    CoreEnd& receiver() { return m_receiver; }
    uint64_t refused() const { return m_refused; }

    // Carries datagrams both ways until neither side has one waiting; true when any crossed.
    bool exchange()
    {
        bool any = false;
        for (;;) {
            const size_t moved = carry(m_sender, m_receiver) + carry(m_receiver, m_sender);
            if (moved == 0) {
                return any;
            }
            any = true;
        }
    }

private:
    static bool create(CoreEnd& e)
    {
        // A data socket's flows, as the bridge asks for them: the endpoint, block FEC and the
        // network monitor.
        uint64_t features[3] = {
            FEATURE_BIT(FEATURE_VESSAEP) | FEATURE_BIT(FEATURE_BLOCKFEC) | FEATURE_BIT(FEATURE_NETMON), 0, 0};
        dtreeContext_t configuration;
        if (dtreeConstructor(&configuration, DTREE_FLOW_CONFIG, DTREE_SET) != 0) {
            return false;
        }
        const bool set = dtreeAddSetExternalData(&configuration, &dtreeFcfgCore[1], features, sizeof(features)) == 0;
        e.flow = set ? coreCreateFlow(&configuration, &e, ignoreNotification) : FLOW_NONE;
        dtreeDestructor(&configuration);
        return e.flow != FLOW_NONE;
    }

    // The report timers wait, so the heartbeat stays out of the datagrams counted.
    static bool quiet(CoreEnd& e)
    {
        auto* flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
        auto* f = static_cast<flowContext_t*>(flows->lockFlow(static_cast<int32_t>(e.flow)));
        if (f == nullptr) {
            return false;
        }
        controlChannel_t* cc = f->controlChannel;
        cc->timers->disarmTimer(cc->timer[CC_TIMER_REPORT]);
        flows->unlockFlow(f);
        return true;
    }

    size_t carry(CoreEnd& from, CoreEnd& to)
    {
        apu_t* sent[kIngressBurst];
        size_t n = 0;
        {
            std::lock_guard<std::mutex> lock(g_boundary);
            while (n < kIngressBurst && !from.outbox.empty()) {
                sent[n++] = from.outbox.front();
                from.outbox.pop_front();
            }
        }
        if (n == 0) {
            return 0;
        }
        apu_t* received[kIngressBurst];
        for (size_t i = 0; i < n; ++i) {
            uint64_t length = 0;
            const uint8_t* bytes = apuGetPayload(sent[i], QUEUE_PAYLOAD_LAYER, nullptr, &length);
            npuDataDescriptor_t datagram{bytes != nullptr ? length : 0, 0, bytes};
            received[i] = apuFromNative(&datagram);
            apuFree(sent[i]);
        }
        uint32_t results[kIngressBurst];
        if (coreProcessIngressBatch(to.flow, received, static_cast<uint32_t>(n), results) != 0) {
            m_refused += n;
            for (size_t i = 0; i < n; ++i) {
                apuFree(received[i]);
            }
            return n;
        }
        for (size_t i = 0; i < n; ++i) {
            if (results[i] != 0) {
                // Held back: the endpoint sends it again, as it would after a full ingress queue.
                ++m_refused;
                apuFree(received[i]);
            }
        }
        return n;
    }

    packet_queue_api_t* m_queues = nullptr;
    packet_queue_api_t m_saved{};
    CoreEnd m_sender;
    CoreEnd m_receiver;
    uint64_t m_refused = 0;
    bool m_ready = false;
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Nanoseconds of memcpy for one application unit, for the per_memcpy ratio beside the row.
double memcpyNanosecondsPerUnit()
{
    std::vector<uint8_t> from(kApplicationUnit, 0x5a), to(kApplicationUnit);
    constexpr int rounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / rounds;
}

// Each iteration sends one 64 KiB application unit and carries datagrams both ways (data one way,
// acknowledgements back) until none waits; a send the window refuses first carries what is waiting.
// ns/dgram is the benchmark thread's time per data datagram; the core's timer thread is not in it.
void BM_CorePipelinePerDatagram(benchmark::State& state)
{
    if (!startTransport()) {
        state.SkipWithError("the core does not boot");
        return;
    }
    CorePair pair;
    if (!pair.ready()) {
        state.SkipWithError("the two flows do not connect");
        return;
    }
    const double memcpyPerUnit = memcpyNanosecondsPerUnit();
    const std::vector<uint8_t> payload(kApplicationUnit, 0xa5);
    uint64_t stalls = 0;
    std::chrono::duration<double, std::nano> stalled{0};
    uint64_t units = 0;
    const uint64_t logLines = g_logLines.load();
    const double cpuStart = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (;;) {
            const int gate = coreCanProcessEgress(pair.sender().flow, 0, nullptr);
            if (gate == 0) {
                break;
            }
            if (gate != CORE_BLOCKED) {
                state.SkipWithError("the sending flow refuses units");
                return;
            }
            if (!pair.exchange()) {
                // Nothing to carry while the window is shut: a core timer has to act (the
                // receiver's delayed acknowledgement). The wait is timed apart from the work.
                ++stalls;
                const auto waitStart = std::chrono::steady_clock::now();
                std::this_thread::yield();
                stalled += std::chrono::steady_clock::now() - waitStart;
            }
        }
        npuDataDescriptor_t unit{payload.size(), 0, payload.data()};
        if (coreProcessEgressAPU(pair.sender().flow, 1, apuFromNative(&unit)) != 0) {
            state.SkipWithError("the sending flow does not take the unit");
            return;
        }
        ++units;
        pair.exchange();
    }
    const std::chrono::duration<double, std::nano> wall = std::chrono::steady_clock::now() - start;
    const double cpu = (threadCpuSeconds() - cpuStart) * 1e9;
    uint64_t data = 0, acks = 0;
    {
        std::lock_guard<std::mutex> lock(g_boundary);
        data = pair.sender().datagramsSent;
        acks = pair.receiver().datagramsSent;
    }
    // The tail the last acknowledgements release arrives outside the measured time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        pair.exchange();
        std::lock_guard<std::mutex> lock(g_boundary);
        if (pair.receiver().bytesDelivered >= units * kApplicationUnit || std::chrono::steady_clock::now() > deadline) {
            break;
        }
    }
    uint64_t delivered = 0;
    {
        std::lock_guard<std::mutex> lock(g_boundary);
        delivered = pair.receiver().bytesDelivered;
    }
    if (delivered != units * kApplicationUnit) {
        state.SkipWithError("not every byte arrived");
        return;
    }
    const double datagrams = data > 0 ? static_cast<double>(data) : 1.0;
    state.SetBytesProcessed(static_cast<int64_t>(units * kApplicationUnit));
    state.counters["ns/dgram"] = wall.count() / datagrams;
    state.counters["work_ns/dgram"] = (wall.count() - stalled.count()) / datagrams;
    state.counters["wait_ns/dgram"] = stalled.count() / datagrams;
    state.counters["cpu_ns/dgram"] = cpu / datagrams;
    state.counters["dgrams/s"] = datagrams * 1e9 / wall.count();
    state.counters["bytes/dgram"] = static_cast<double>(units * kApplicationUnit) / datagrams;
    state.counters["acks/dgram"] = static_cast<double>(acks) / datagrams;
    state.counters["stalls"] = static_cast<double>(stalls);
    state.counters["held"] = static_cast<double>(pair.refused());
    state.counters["logs/dgram"] = static_cast<double>(g_logLines.load() - logLines) / datagrams;
    state.counters["per_memcpy"] = memcpyPerUnit * static_cast<double>(units) / wall.count();
}
BENCHMARK(BM_CorePipelinePerDatagram)->UseRealTime();

// The peer: the same bytes copied once.
void BM_MemcpyApplicationUnit(benchmark::State& state)
{
    std::vector<uint8_t> from(kApplicationUnit, 0x5a), to(kApplicationUnit);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kApplicationUnit));
}
BENCHMARK(BM_MemcpyApplicationUnit)->UseRealTime();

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
    reporter.print("memcpy of the unit / our time to carry it (1.00 = as cheap as one copy):",
                   {{"BM_CorePipelinePerDatagram/real_time", "BM_MemcpyApplicationUnit/real_time"}});
    benchmark::Shutdown();
    return 0;
}
