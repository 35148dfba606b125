// Drives a connected pair of flows with the product's pipeline features through the core, as two
// ends of a lossy, reordering link with a hostile party on it. The input is a script, one command
// a byte: the sender sends a unit (of the next byte's length), a datagram in flight is delivered,
// dropped, duplicated or overtaken by the next one, the receiver's acknowledgements go back, or a
// datagram in flight is altered at a chosen byte and signed again with the flow's secret (what a
// party that knows the secret could send), so the endpoint's sequence numbers, acknowledgements,
// loss recovery and reorder queue all see peer-controlled values.
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/core.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/ipq/ipq.h"
#include "transport/src/npu/bufferNpu.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct End {
    uint32_t flow = FLOW_NONE;
    std::deque<Bytes> outbox;
};

// The flows' timers send from the core's timer thread, which is still running while the exit
// handlers run: the links it writes to are never destroyed.
std::mutex& g_mutex = *new std::mutex;
End& g_sender = *new End;
End& g_receiver = *new End;
bool g_ready = false;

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
        if (end->outbox.size() < 256 && p != nullptr) {
            end->outbox.emplace_back(p, p + length);
        }
    }
    apuFree(unit);
    return 0;
}

flowContext_t* contextOf(uint32_t flow)
{
    auto* flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
    return static_cast<flowContext_t*>(flows->getFlowContext(static_cast<int32_t>(flow), 0));
}

void ingress(uint32_t flow, const Bytes& bytes)
{
    npuDataDescriptor_t d{bytes.size(), 0, bytes.data()};
    apu_t* unit = apuFromNative(&d);
    if (unit != nullptr && coreCanProcessIngress(flow, 0, nullptr) == 0) {
        coreProcessIngressAPU(flow, 1, unit);
    } else if (unit != nullptr) {
        apuFree(unit);
    }
}

bool takeFront(End& from, Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (from.outbox.empty()) {
        return false;
    }
    bytes = std::move(from.outbox.front());
    from.outbox.pop_front();
    return true;
}

void pumpAll(End& from, End& to)
{
    Bytes bytes;
    for (int i = 0; i < 16 && takeFront(from, bytes); ++i) {
        ingress(to.flow, bytes);
    }
}

// The check value covers the bytes that end with the base header's length field.
void signFor(Bytes& bytes, uint32_t secret)
{
    if (bytes.size() < 6) {
        return;
    }
    const size_t at = bytes.size() - 6;
    const uint32_t total = (bytes[at] << 8) | bytes[at + 1];
    if (total < 6 || total > bytes.size()) {
        return;
    }
    const uint32_t covered = total - 4 < 6 ? total - 4 : 6;
    const uint32_t check = message_sign(secret, bytes.data() + at + 2 - covered, covered);
    for (int i = 0; i < 4; ++i) {
        bytes[at + 2 + i] = static_cast<uint8_t>(check >> (24 - 8 * i));
    }
}

void connectFlows()
{
    for (End* e : {&g_sender, &g_receiver}) {
        if (e->flow != FLOW_NONE) {
            coreDeleteFlow(e->flow);
        }
        e->flow = coreCreateFlow(nullptr, e, nullptr);
        std::lock_guard<std::mutex> lock(g_mutex);
        e->outbox.clear();
    }
    coreConnectFlow(g_sender.flow, 0);
    for (int i = 0; i < 3; ++i) {
        pumpAll(g_sender, g_receiver);
        pumpAll(g_receiver, g_sender);
    }
}

void send(size_t length)
{
    apu_t* unit = apuAlloc(6);
    if (unit == nullptr) {
        return;
    }
    if (length == 0 || apuInsertPayload(unit, 6, 0, length) != 1) {
        apuFree(unit);
        return;
    }
    uint64_t room = 0;
    uint8_t* p = apuGetPayload(unit, 6, nullptr, &room);
    if (p != nullptr) {
        std::memset(p, static_cast<int>(length), room);
    }
    if (coreCanProcessEgress(g_sender.flow, 0, nullptr) == 0) {
        coreProcessEgressAPU(g_sender.flow, 1, unit);
    } else {
        apuFree(unit);
    }
}

bool setUp()
{
    core_osif_t table;
    vessa_install_osfuncs(&table, nullptr);
    table.core_log_message = [](const char*) {};
    if (coreInitialize(&table) != 0) {
        return false;
    }
    *static_cast<packet_queue_api_t*>(getApiProvider(API_PACKET_QUEUE)) = packet_queue_api_t{isFull, enqueue};
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = setUp();
    if (!ready || size > 4096) {
        return 0;
    }
    connectFlows();
    g_ready = !coreFlowIsUnestablished(g_sender.flow) && controlChannelIsEstablished(contextOf(g_receiver.flow));
    if (!g_ready) {
        // The set-up runs on a clean link, so a pair that does not come up is a fault of its own;
        // returning quietly would leave every input stuck before the endpoint.
        std::fprintf(stderr, "endpoint fuzzer: the connected pair did not complete its handshake\n");
        std::abort();
    }
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t command = next();
        Bytes bytes;
        switch (command % 8) {
        case 0:
            send(static_cast<size_t>(next()) * 8 + 1);
            break;
        case 1:
            if (takeFront(g_sender, bytes)) {
                ingress(g_receiver.flow, bytes);
            }
            break;
        case 2:
            takeFront(g_sender, bytes); // lost
            break;
        case 3: { // the second datagram overtakes the first
            std::lock_guard<std::mutex> lock(g_mutex);
            if (g_sender.outbox.size() >= 2) {
                std::swap(g_sender.outbox[0], g_sender.outbox[1]);
            }
            break;
        }
        case 4:
            if (takeFront(g_receiver, bytes)) {
                ingress(g_sender.flow, bytes);
            }
            break;
        case 5: { // duplicated on the way
            std::lock_guard<std::mutex> lock(g_mutex);
            if (!g_sender.outbox.empty()) {
                g_sender.outbox.push_back(g_sender.outbox.front());
            }
            break;
        }
        default: { // altered and signed again, towards the receiver (6) or the sender (7)
            End& from = command % 8 == 6 ? g_sender : g_receiver;
            End& to = command % 8 == 6 ? g_receiver : g_sender;
            const uint8_t position = next();
            const uint8_t value = next();
            if (takeFront(from, bytes) && !bytes.empty()) {
                bytes[bytes.size() - 1 - position % bytes.size()] ^= value;
                signFor(bytes, contextOf(to.flow)->wire->cc.ownSecret);
                ingress(to.flow, bytes);
            }
            break;
        }
        }
    }
    // Whatever is still in flight arrives, so the queues drain through their normal path.
    for (int i = 0; i < 4; ++i) {
        pumpAll(g_sender, g_receiver);
        pumpAll(g_receiver, g_sender);
    }
    return 0;
}
