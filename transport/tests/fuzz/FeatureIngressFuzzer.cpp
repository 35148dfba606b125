// Feeds arbitrary datagrams into the ingress of the library's pipeline features: a video flow
// (block FEC and network monitor) and an audio flow (piggyback and network monitor). The first
// byte chooses the flow; the fuzzer closes the rest with a base header signed with the receiver's
// secret, so that every input reaches the features' decoders. Units passed up are freed.
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/src/pipeline/pipeline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

module_api_t g_apu{"module_apu"};
module_api_t g_pipeline{"module_pipeline"};
flow_api_t* g_flows = nullptr;
flowContext_t* g_video = nullptr;
flowContext_t* g_audio = nullptr;

int isFull(uint32_t, int32_t, void*)
{
    return 0;
}

int enqueue(uint32_t, int32_t, void*, apu_t* unit)
{
    apuFree(unit);
    return 0;
}

packet_queue_api_t g_queues{isFull, enqueue};

flowContext_t* makeFlow(uint64_t features)
{
    void* context = nullptr;
    if (g_flows->createLockedFlow("fuzz", &context) < 0) {
        return nullptr;
    }
    auto* flow = static_cast<flowContext_t*>(context);
    dtreeContext_t configuration;
    dtreeConstructor(&configuration, DTREE_FLOW_CONFIG, DTREE_SET);
    const uint64_t masks[3] = {features, 0, 0};
    dtreeAddSetExternalData(&configuration, &dtreeFcfgCore[1], masks, sizeof(masks));
    initializeFlowContext(flow, &configuration);
    dtreeDestructor(&configuration);
    flow->wire->cc.ownSecret = flow->wire->cc.altOwnSecret = 0x01020304;
    flow->wire->cc.peerSecret = 0x0A0B0C0D;
    g_flows->unlockFlow(flow);
    return flow;
}

bool setUp()
{
    noapiMempoolInitialize();
    initializeApiProviders();
    apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
    init_module_apu(&g_apu);
    init_module_pipeline(&g_pipeline);
    cachedApiProviders[CACHED_API_PACKET_QUEUE] = &g_queues;
    g_flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
    g_video = makeFlow(FEATURE_BIT(FEATURE_BLOCKFEC) | FEATURE_BIT(FEATURE_NETMON));
    g_audio = makeFlow(FEATURE_BIT(FEATURE_PBENC) | FEATURE_BIT(FEATURE_NETMON));
    return g_video != nullptr && g_audio != nullptr;
}

// Appends the base header: the sub-header bytes the input claims (its second byte, at most what
// there is) and the check value over the bytes that end with the length field.
std::vector<uint8_t> closeTrailer(const uint8_t* data, size_t size, uint32_t secret)
{
    std::vector<uint8_t> bytes(data + 1, data + size);
    size_t subHeaders = bytes.size() > 0 ? bytes[0] : 0;
    bytes.erase(bytes.begin());
    if (subHeaders > bytes.size()) {
        subHeaders = bytes.size();
    }
    uint32_t total = static_cast<uint32_t>(6 + subHeaders);
    bytes.push_back(static_cast<uint8_t>(total >> 8));
    bytes.push_back(static_cast<uint8_t>(total));
    uint32_t covered = total - 4 < 6 ? total - 4 : 6;
    uint32_t check = message_sign(secret, bytes.data() + bytes.size() - covered, covered);
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(check >> (24 - 8 * i)));
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = setUp();
    if (!ready || size < 2 || size > 4000) {
        return 0;
    }
    flowContext_t* flow = (data[0] & 1) ? g_audio : g_video;
    std::vector<uint8_t> datagram = closeTrailer(data, size, flow->wire->cc.ownSecret);
    if (g_flows->lockFlow(static_cast<int32_t>(flow->number)) != flow) {
        return 0;
    }
    npuDataDescriptor_t d{datagram.size(), 0, datagram.data()};
    apu_t* unit = apuFromNative(&d);
    int mismatch = 0;
    if (unit != nullptr && flow->wire->cc.protocol->isIpqHeader(flow->wire, unit, &mismatch) && !mismatch) {
        eventContext_t context;
        prepareContext(&context, flow);
        dispatchIngressApu(&context, unit);
    } else if (unit != nullptr) {
        apuFree(unit);
    }
    g_flows->unlockFlow(flow);
    return 0;
}
