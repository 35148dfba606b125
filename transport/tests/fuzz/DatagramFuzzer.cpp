// Feeds arbitrary datagrams through the receive path of the wire code: raw frames through the
// layer parsers, and payloads through the handshake test and parser, the trailer and every
// control-message test and attribute decoder. The first byte chooses the path; path 2 signs the
// trailer with the receiver's secret first, so that the fuzzer reaches the decoders behind it.
// With the first byte's top bit set the datagram goes the whole way in through the core: its
// control channel and pipeline ingress, on an established flow or an unestablished one (bit 1),
// signed with the receiving flow's secret when bit 0 is set.
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/core.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/ipq/ipq.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/npu/bufferNpu.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

module_api_t g_module{"module_apu"};
vessaFlow_t g_flow{};
npu_api_t g_npu{};

// ---- through the core ----

struct End {
    uint32_t flow = FLOW_NONE;
    std::deque<std::vector<uint8_t>> outbox;
};

// The flows' timers send from the core's timer thread, which is still running while the exit
// handlers run: the links it writes to are never destroyed.
std::mutex& g_mutex = *new std::mutex;
End& g_sender = *new End;
End& g_receiver = *new End;
End& g_stranger = *new End;

int isFull(uint32_t, int32_t, void*)
{
    return 0;
}

int enqueue(uint32_t direction, int32_t, void* owner, apu_t* unit)
{
    if (direction == 0) {
        uint64_t length = 0;
        uint8_t* p = apuGetPayload(unit, 6, nullptr, &length);
        std::lock_guard<std::mutex> lock(g_mutex);
        auto* end = static_cast<End*>(owner);
        if (end->outbox.size() < 64 && p != nullptr) {
            end->outbox.emplace_back(p, p + length);
        }
    }
    apuFree(unit);
    return 0;
}

void ingress(uint32_t flow, const std::vector<uint8_t>& bytes)
{
    npuDataDescriptor_t d{bytes.size(), 0, bytes.data()};
    apu_t* unit = apuFromNative(&d);
    if (unit != nullptr && coreCanProcessIngress(flow, 0, nullptr) == 0) {
        coreProcessIngressAPU(flow, 1, unit);
    } else if (unit != nullptr) {
        apuFree(unit);
    }
}

void pump(End& from, End& to)
{
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> bytes;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (from.outbox.empty()) {
                return;
            }
            bytes = from.outbox.front();
            from.outbox.pop_front();
        }
        ingress(to.flow, bytes);
    }
}

flowContext_t* contextOf(uint32_t flow)
{
    auto* flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
    return static_cast<flowContext_t*>(flows->getFlowContext(static_cast<int32_t>(flow), 0));
}

/* A fresh pair of flows through their handshake, and a third one that never connects. */
void connectFlows()
{
    for (End* e : {&g_sender, &g_receiver, &g_stranger}) {
        if (e->flow != FLOW_NONE) {
            coreDeleteFlow(e->flow);
        }
        e->flow = coreCreateFlow(nullptr, e, nullptr);
        std::lock_guard<std::mutex> lock(g_mutex);
        e->outbox.clear();
    }
    coreConnectFlow(g_sender.flow, 0);
    pump(g_sender, g_receiver);
    pump(g_receiver, g_sender);
    pump(g_sender, g_receiver);
}

bool g_coreReady;

void setUpCore()
{
    core_osif_t table;
    vessa_install_osfuncs(&table, nullptr);
    table.core_log_message = [](const char*) {};
    if (coreInitialize(&table) != 0) {
        return;
    }
    *static_cast<packet_queue_api_t*>(getApiProvider(API_PACKET_QUEUE)) = packet_queue_api_t{isFull, enqueue};
    connectFlows();
    g_coreReady = true;
}

void signFor(std::vector<uint8_t>& bytes, uint32_t secret);

void throughTheCore(uint8_t mode, std::vector<uint8_t> bytes)
{
    if (!g_coreReady) {
        return;
    }
    if (coreFlowIsUnestablished(g_receiver.flow) || !controlChannelIsEstablished(contextOf(g_receiver.flow))) {
        connectFlows();
    }
    End& to = (mode & 2) ? g_stranger : g_receiver;
    if (mode & 1) {
        signFor(bytes, contextOf(to.flow)->wire->cc.ownSecret);
    }
    ingress(to.flow, bytes);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_receiver.outbox.clear();
    g_stranger.outbox.clear();
}

bool setUp()
{
    setUpCore();
    if (!g_coreReady) {
        noapiMempoolInitialize();
        initializeApiProviders();
    }
    apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
    if (!g_coreReady) {
        init_module_apu(&g_module);
    }
    init_buffer_npu_api_provider(&g_npu);
    ipqFlowSelectProviders(&g_flow);
    g_flow.cc.ownSecret = g_flow.cc.altOwnSecret = 0x01020304;
    g_flow.cc.peerSecret = 0x0A0B0C0D;
    return true;
}

void signTrailer(std::vector<uint8_t>& bytes)
{
    signFor(bytes, g_flow.cc.ownSecret);
}

void signFor(std::vector<uint8_t>& bytes, uint32_t secret)
{
    if (bytes.size() < 6) {
        return;
    }
    size_t at = bytes.size() - 6;
    uint32_t total = (bytes[at] << 8) | bytes[at + 1];
    if (total < 6 || total > bytes.size()) {
        return;
    }
    uint32_t covered = total - 4 < 6 ? total - 4 : 6;
    uint32_t check = message_sign(secret, bytes.data() + at + 2 - covered, covered);
    for (int i = 0; i < 4; ++i) {
        bytes[at + 2 + i] = static_cast<uint8_t>(check >> (24 - 8 * i));
    }
}

void receive(const std::vector<uint8_t>& bytes)
{
    npuDataDescriptor_t d{bytes.size(), 0, bytes.data()};
    apu_t* unit = apuFromNative(&d);
    if (unit == nullptr) {
        return;
    }
    control_channel_protocol_api_t* p = g_flow.cc.protocol;
    uint32_t kind = 0;
    int flag = 0;
    vessaFlow_t flow = g_flow;
    if (p->isHandshake(&flow, unit, &kind, &flag) && !flag) {
        p->parseHandshake(&flow, unit, nullptr, &flag);
    } else if (p->isIpqHeader(&flow, unit, &flag) && !flag) {
        uint32_t value = 0;
        p->isGoodbye(&flow, unit, &value, &flag);
        p->isReset(&flow, unit, &flag);
        p->isServiceMessage(&flow, unit, &value, &flag);
        apuDeserializeAttributes(&flow, unit);
    }
    apuFree(unit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = setUp();
    (void)ready;
    if (size < 1) {
        return 0;
    }
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 0x80) {
        throughTheCore(data[0], bytes);
        return 0;
    }
    switch (data[0] % 3) {
    case 0: {
        bufferNpu_t* b = nullptr;
        if (bufferNpuParseFrame(bytes.data(), bytes.size(), &b) == 0 && b != nullptr) {
            g_npu.bufferNpuInsertPayload(b, 6, 0, 4);
            g_npu.bufferNpuRemoveHeader(b, 3, 0, 4);
            g_npu.bufferNpuFree(b, nullptr);
        }
        break;
    }
    case 1:
        receive(bytes);
        break;
    default:
        signTrailer(bytes);
        receive(bytes);
        break;
    }
    return 0;
}
