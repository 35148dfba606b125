/*
 * Plays the transport core beneath the bridge, with a small message protocol between flows in
 * place of the real one. Outgoing payloads are cut into segments that wait in the flow until the
 * window lets pump() send them through the bridge's egress queue. Arriving datagrams are either
 * data, passed up the ingress queue and answered with credits, or control messages that drive the
 * flow's state and raise its events. g_mutex guards the flow table, and each flow's own lock
 * guards its state. The canProcess calls leave that lock held for the matching process call, which
 * releases it.
 */
#include "transport/tests/testing/FakeCore.h"

#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/dtree/tkey.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/npu/bufferNpu.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VessaTesting {
namespace {

// The connecting side goes through HelloSent and the answering side through Handshaking; both then
// reach Established. Closing is the side that said goodbye and waits for kTerminated.
enum class State { Unestablished, HelloSent, Handshaking, Established, Closing, Closed };

// Message types: the first byte of every datagram the fake sends.
constexpr uint8_t kHello = 'H', kAnswer = 'A', kConfirm = 'C', kData = 'D', kCredit = 'K', kGoodbye = 'G',
                  kTerminated = 'T', kAnswerAndGoodbye = 'B';

// Held by shared pointer, so a call already using a flow can finish after the flow has left the
// table.
struct Flow {
    uint32_t id = 0;
    void* userData = nullptr;
    bridgeCoreEventFn_t callback = nullptr;
    std::mutex lock;
    State state = State::Unestablished;
    std::deque<std::vector<uint8_t>> pending;
    // Segments sent and not yet credited by the peer.
    uint32_t inFlight = 0;
    uint32_t receivedSinceCredit = 0;
    bool blocked = false;
    // Its goodbye went with its answer: the handshake's confirmation finds it closing.
    bool goodbyeSent = false;
};

// The library's threads keep running into the exit handlers (a test never stops the library), so
// what they read here is never destroyed.
std::mutex& g_mutex = *new std::mutex;
std::map<uint32_t, std::shared_ptr<Flow>>& g_flows = *new std::map<uint32_t, std::shared_ptr<Flow>>;
// Ids start at 1 and carry on counting across a shutdown.
uint32_t g_nextId = 1;
FakeCoreSettings g_settings;
statsInstance_t g_statistics;
int g_clears = 0;
std::map<std::string, long long>& g_values = *new std::map<std::string, long long>;
module_api_t g_apuModule{"module_apu"};

// Takes g_mutex, which is not recursive, so it must not be called with that mutex held. The
// returned pointer keeps the flow alive after the mutex is released.
std::shared_ptr<Flow> find(uint32_t id)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = g_flows.find(id);
    return it != g_flows.end() ? it->second : nullptr;
}

// A successful enqueue takes the unit over; if the queue refuses it, it is freed here and the
// datagram is lost without notice.
void send(Flow& flow, const std::vector<uint8_t>& bytes)
{
    npuDataDescriptor_t native{bytes.size(), 0, bytes.data()};
    apu_t* unit = apuFromNative(&native);
    if (unit != nullptr &&
        bridge_enqueue(QUEUE_DIRECTION_EGRESS, static_cast<int32_t>(flow.id), flow.userData, unit) != 0) {
        apuFree(unit);
    }
}

// A control message is exactly 5 bytes, the type and a 32-bit argument in the machine's own byte
// order. processIngress() ignores other lengths.
void sendControl(Flow& flow, uint8_t type, uint32_t argument = 0)
{
    std::vector<uint8_t> bytes(5);
    bytes[0] = type;
    std::memcpy(&bytes[1], &argument, sizeof(argument));
    send(flow, bytes);
}

// Runs the callback on the current thread with the flow's lock held, so the callback must not call
// back into an operation that locks the same flow.
void raise(Flow& flow, uint32_t event, void* data)
{
    if (flow.callback != nullptr) {
        flow.callback(flow.id, flow.userData, event, data);
    }
}

// Raises an event only when the state changes. With blockAfterSegments at 8, the eighth waiting
// segment blocks the flow and falling to seven unblocks it.
void updateBlocked(Flow& flow)
{
    bool shouldBlock = flow.pending.size() >= g_settings.blockAfterSegments;
    if (shouldBlock != flow.blocked) {
        flow.blocked = shouldBlock;
        uint64_t info[2] = {0, 0};
        raise(flow, shouldBlock ? BRIDGE_EVENT_BLOCKED : BRIDGE_EVENT_UNBLOCKED, info);
    }
}

// With a window of 4 and 6 segments waiting, 4 go out and 2 stay for the next credit. Blocking is
// judged after sending, so a burst that fits the window causes no event.
void pump(Flow& flow)
{
    while (!flow.pending.empty() && flow.inFlight < g_settings.windowDatagrams) {
        send(flow, flow.pending.front());
        flow.pending.pop_front();
        ++flow.inFlight;
    }
    updateBlocked(flow);
}

void connected(Flow& flow)
{
    flow.state = State::Established;
    // The event data has the segment size in its second 64-bit word. It lives on this stack frame,
    // so the callback must copy what it wants to keep.
    uint8_t data[16] = {};
    uint64_t mtu = 1400;
    std::memcpy(data + 8, &mtu, sizeof(mtu));
    raise(flow, BRIDGE_EVENT_CONNECTED, data);
}

void deliver(Flow& flow, apu_t* unit)
{
    // Strips the type byte, so the application sees only its payload. The unit belongs to the
    // queue once the enqueue succeeds.
    if (apuRemovePayload(unit, QUEUE_PAYLOAD_LAYER, 0, 1) != 1 ||
        bridge_enqueue(QUEUE_DIRECTION_INGRESS, static_cast<int32_t>(flow.id), flow.userData, unit) != 0) {
        apuFree(unit);
    }
    // Counted even when the queue refused the data, or the sender's window would shrink for good.
    // creditEvery must not exceed the peer's window: with a window of 2 and credits every 4, the
    // sender stops after 2 and no credit ever comes.
    if (++flow.receivedSinceCredit >= g_settings.creditEvery) {
        sendControl(flow, kCredit, flow.receivedSinceCredit);
        flow.receivedSinceCredit = 0;
    }
}

// The caller holds the flow's lock. A message that does not fit the current state is ignored, so a
// repeated answer does not connect twice.
void receiveControl(Flow& flow, uint8_t type, uint32_t argument)
{
    uint64_t code[2] = {0, 0};
    switch (type) {
    case kHello:
        // A hello repeated during the handshake is answered again.
        if (g_settings.answerHellos && (flow.state == State::Unestablished || flow.state == State::Handshaking)) {
            flow.state = State::Handshaking;
            flow.goodbyeSent = g_settings.goodbyeWithAnswer;
            sendControl(flow, flow.goodbyeSent ? kAnswerAndGoodbye : kAnswer);
        }
        break;
    case kAnswer:
        if (flow.state == State::HelloSent) {
            sendControl(flow, kConfirm);
            connected(flow);
        }
        break;
    case kAnswerAndGoodbye:
        if (flow.state == State::HelloSent) {
            sendControl(flow, kConfirm);
            connected(flow);
            // The goodbye's event at once: the connecting thread wakes only after it.
            flow.state = State::Closed;
            raise(flow, BRIDGE_EVENT_DISCONNECTING, nullptr);
            sendControl(flow, kTerminated);
            raise(flow, BRIDGE_EVENT_TERMINATED, code);
        }
        break;
    case kConfirm:
        if (flow.state == State::Handshaking) {
            connected(flow);
            // The goodbye has already gone out with the answer, so this side reports its
            // connection and then waits for the peer's kTerminated.
            if (flow.goodbyeSent) {
                flow.state = State::Closing;
            }
        }
        break;
    case kCredit:
        // Limited to what is in flight so the unsigned count cannot wrap: a credit of 5 against 3
        // in flight leaves 0.
        flow.inFlight -= std::min(argument, flow.inFlight);
        pump(flow);
        break;
    case kGoodbye:
        // Closing is accepted too, for two sides that say goodbye at the same time. Each then
        // closes, and the kTerminated that follows finds it Closed and does nothing.
        if (flow.state == State::Established || flow.state == State::Closing) {
            flow.state = State::Closed;
            sendControl(flow, kTerminated);
            raise(flow, BRIDGE_EVENT_DISCONNECTING, nullptr);
            raise(flow, BRIDGE_EVENT_TERMINATED, code);
        }
        break;
    case kTerminated:
        if (flow.state == State::Closing) {
            flow.state = State::Closed;
            raise(flow, BRIDGE_EVENT_TERMINATED, code);
        }
        break;
    default:
        break;
    }
}

int initialize(core_osif_t*)
{
    coreServicesEnsureInstalled();
    if (noapiMempoolInitialize() != 0) {
        return 1;
    }
    if (initializeApiProviders() != 0) {
        return 1;
    }
    // The packet units are the core's module; the fake starts them as the core does.
    return init_module_apu(&g_apuModule) == 0 ? 0 : 1;
}

// Undoes initialize() in reverse order, after letting go of the flows and the segments they hold.
int shutdown()
{
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        g_flows.clear();
    }
    uninit_module_apu(&g_apuModule);
    deleteApiProviders();
    return noapiMempoolShutdown();
}

uint32_t createFlow(dtreeContext_t*, void* userData, bridgeCoreEventFn_t callback)
{
    auto flow = std::make_shared<Flow>();
    flow->userData = userData;
    flow->callback = callback;
    // The flow enters the table only once its callback and user data are set, so no other thread
    // can find it half built.
    std::lock_guard<std::mutex> guard(g_mutex);
    flow->id = g_nextId++;
    g_flows[flow->id] = flow;
    return flow->id;
}

int deleteFlow(uint32_t id)
{
    // This pointer is declared outside the inner block so that it outlives the guard on the flow's
    // lock. Otherwise the erase could destroy a mutex that is still locked.
    std::shared_ptr<Flow> flow = find(id);
    if (flow != nullptr) {
        // Waits for a thread inside the flow, as the flow table's delete does.
        std::lock_guard<std::mutex> inside(flow->lock);
        // The flow's lock is taken first and g_mutex second; nothing here takes them the other way
        // round, which could deadlock.
        std::lock_guard<std::mutex> guard(g_mutex);
        g_flows.erase(id);
    }
    return 0;
}

// Success means only that the hello was handed on; the connection is reported later by an event.
// Connecting again returns 0 and sends nothing.
int connectFlow(uint32_t id, uint32_t)
{
    std::shared_ptr<Flow> flow = find(id);
    if (flow == nullptr) {
        return 1;
    }
    std::lock_guard<std::mutex> inside(flow->lock);
    if (flow->state == State::Unestablished) {
        flow->state = State::HelloSent;
        sendControl(*flow, kHello);
    }
    return 0;
}

int disconnectFlow(uint32_t id, uint32_t)
{
    std::shared_ptr<Flow> flow = find(id);
    if (flow == nullptr) {
        return 1;
    }
    std::lock_guard<std::mutex> inside(flow->lock);
    // Only an established flow can be closed, so a second call gets 3 and sends no second goodbye.
    if (flow->state != State::Established) {
        return 3;
    }
    flow->state = State::Closing;
    sendControl(*flow, kGoodbye);
    return 0;
}

int flowIsUnestablished(uint32_t id)
{
    std::shared_ptr<Flow> flow = find(id);
    if (flow == nullptr) {
        return 1;
    }
    std::lock_guard<std::mutex> inside(flow->lock);
    return flow->state == State::Unestablished ? 1 : 0;
}

// On 0 the flow's lock stays held, and the same thread must go on to processEgress() with locked
// set. A blocked flow has its lock released here, even if the caller had taken it.
uint32_t canProcessEgress(uint32_t id, int locked, void*)
{
    std::shared_ptr<Flow> flow = find(id);
    if (flow == nullptr) {
        return 1;
    }
    if (!locked) {
        flow->lock.lock();
    }
    if (flow->blocked) {
        flow->lock.unlock();
        return BRIDGE_CORE_BLOCKED;
    }
    return 0;
}

// Hands the lock over like canProcessEgress(), but has no blocked case.
uint32_t canProcessIngress(uint32_t id, int locked, void*)
{
    std::shared_ptr<Flow> flow = find(id);
    if (flow == nullptr) {
        return 1;
    }
    if (!locked) {
        flow->lock.lock();
    }
    return 0;
}

// Uses up the unit whatever the result, and releases the flow's lock once the flow is found. A
// unit without a payload gives 3.
uint32_t processEgress(uint32_t id, int locked, apu_t* unit)
{
    std::shared_ptr<Flow> flow = find(id);
    if (flow == nullptr) {
        apuFree(unit);
        return 1;
    }
    if (!locked) {
        flow->lock.lock();
    }
    uint32_t rc = 3;
    uint64_t protocol = 0, length = 0;
    const uint8_t* payload = unit != nullptr ? apuGetPayload(unit, QUEUE_PAYLOAD_LAYER, &protocol, &length) : nullptr;
    if (payload != nullptr) {
        // With segmentBytes at 1000, a payload of 2500 bytes becomes segments of 1001, 1001 and
        // 501 bytes, each led by its type byte. They are copies, so the unit can be freed while
        // they wait. segmentBytes must be above 0.
        for (uint64_t offset = 0; offset < length; offset += g_settings.segmentBytes) {
            uint64_t count = std::min<uint64_t>(g_settings.segmentBytes, length - offset);
            std::vector<uint8_t> segment(count + 1);
            segment[0] = kData;
            std::memcpy(segment.data() + 1, payload + offset, count);
            flow->pending.push_back(std::move(segment));
        }
        pump(*flow);
        rc = 0;
    }
    if (unit != nullptr) {
        apuFree(unit);
    }
    flow->lock.unlock();
    return rc;
}

uint32_t processIngress(uint32_t id, int locked, apu_t* unit)
{
    std::shared_ptr<Flow> flow = find(id);
    if (flow == nullptr) {
        apuFree(unit);
        return 1;
    }
    if (!locked) {
        flow->lock.lock();
    }
    uint64_t protocol = 0, length = 0;
    const uint8_t* payload = unit != nullptr ? apuGetPayload(unit, QUEUE_PAYLOAD_LAYER, &protocol, &length) : nullptr;
    // Data is recognised before the length is looked at, so a 5-byte data segment is not taken for
    // a control message. deliver() takes over the unit.
    if (payload != nullptr && length >= 1 && payload[0] == kData) {
        deliver(*flow, unit);
    } else {
        if (payload != nullptr && length == 5) {
            uint32_t argument = 0;
            std::memcpy(&argument, payload + 1, sizeof(argument));
            receiveControl(*flow, payload[0], argument);
        }
        if (unit != nullptr) {
            apuFree(unit);
        }
    }
    flow->lock.unlock();
    return 0;
}

// Visits the leaves of each top-level branch in the transaction. The next leaf is found from the
// current one, so the visitor must not remove it.
template <typename Visit> void forEachLeaf(dtreeContext_t* context, Visit visit)
{
    for (tkeyTnode_t* branch = context->transaction.head; branch != nullptr; branch = branch->next) {
        for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, nullptr); leaf != nullptr;
             leaf = tkeyTnodeGetNextLeaf(branch, leaf)) {
            visit(leaf);
        }
    }
}

// Keeps the last value written under each node name. Every write of the clear node counts as a
// clear, whatever its value.
int setGlobalConfiguration(dtreeContext_t* context)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    forEachLeaf(context, [](tkeyTnode_t* leaf) {
        tkeyValue_t value{};
        tkeyReadValue(leaf, leaf->mnode->type, &value);
        g_values[leaf->mnode->name] = static_cast<long long>(value.value);
        if (std::strcmp(leaf->mnode->name, "gcfg_netmon_clearstats") == 0) {
            ++g_clears;
        }
    });
    return 0;
}

int getGlobalConfiguration(dtreeContext_t* context)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    forEachLeaf(context, [](tkeyTnode_t* leaf) {
        auto it = g_values.find(leaf->mnode->name);
        // A name that was never set reads as 0 here, while fakeCoreGlobalValue() gives -1 for it.
        tkeyValue_t value{it != g_values.end() ? static_cast<uint64_t>(it->second) : 0u, 4};
        tkeyWriteValue(leaf, TKEY_U32, &value);
    });
    return 0;
}

int fillStatistics(dtreeContext_t* context)
{
    forEachLeaf(context, [](tkeyTnode_t* leaf) {
        // The value is the address and size of the whole statistics record, not a number.
        tkeyValue_t value{reinterpret_cast<uintptr_t>(&g_statistics), sizeof(g_statistics)};
        tkeyWriteValue(leaf, TKEY_XDATA, &value);
    });
    return 0;
}

// The id is only checked for existence; every flow reports the same record as the global query.
int getFlowStatistics(uint32_t id, dtreeContext_t* context)
{
    return find(id) != nullptr ? fillStatistics(context) : 1;
}

int setFlowConfiguration(uint32_t id, dtreeContext_t* context)
{
    // Looked up before g_mutex is taken, since find() locks it as well.
    if (find(id) == nullptr) {
        return 1;
    }
    std::lock_guard<std::mutex> guard(g_mutex);
    forEachLeaf(context, [](tkeyTnode_t* leaf) {
        tkeyValue_t value{};
        tkeyReadValue(leaf, leaf->mnode->type, &value);
        // Shares the table with the global settings, so a test reads flow settings through
        // fakeCoreGlobalValue(), and flows overwrite each other's values of the same name.
        g_values[leaf->mnode->name] = static_cast<long long>(value.value);
    });
    return 0;
}

// The entries are matched by position, and several share a signature, so two swapped ones would
// still compile.
const bridgeCoreOps_t kOps = {initialize,
                              shutdown,
                              createFlow,
                              deleteFlow,
                              connectFlow,
                              disconnectFlow,
                              flowIsUnestablished,
                              canProcessEgress,
                              canProcessIngress,
                              processEgress,
                              processIngress,
                              setGlobalConfiguration,
                              getGlobalConfiguration,
                              fillStatistics,
                              setFlowConfiguration,
                              getFlowStatistics};

} // namespace

const bridgeCoreOps_t* fakeCoreOps()
{
    return &kOps;
}

// Flows read the settings without taking g_mutex, so call this before traffic starts.
void fakeCoreConfigure(const FakeCoreSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_settings = settings;
}

// Gives direct access without a lock; fill the record before anything asks for statistics.
statsInstance_t& fakeCoreStatistics()
{
    return g_statistics;
}

// The count is not reset by a shutdown, so a test should compare it with the value it had before.
int fakeCoreClearCount()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_clears;
}

long long fakeCoreGlobalValue(const char* nodeName)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = g_values.find(nodeName);
    return it != g_values.end() ? it->second : -1;
}

// Counts flows created and not yet deleted, including closed ones.
int fakeCoreFlowCount()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    return static_cast<int>(g_flows.size());
}

} // namespace VessaTesting
