// Feeds arbitrary datagrams through the receive path of the wire code: raw frames through the
// layer parsers, and payloads through the handshake test and parser, the trailer and every
// control-message test and attribute decoder. The first byte chooses the path; path 2 signs the
// trailer with the receiver's secret first, so that the fuzzer reaches the decoders behind it.
#include "transport/src/ipq/ipq.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/npu/bufferNpu.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

module_api_t g_module{"module_apu"};
vessaFlow_t g_flow{};
npu_api_t g_npu{};

bool setUp()
{
    noapiMempoolInitialize();
    initializeApiProviders();
    apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
    init_module_apu(&g_module);
    init_buffer_npu_api_provider(&g_npu);
    ipqFlowSelectProviders(&g_flow);
    g_flow.cc.ownSecret = g_flow.cc.altOwnSecret = 0x01020304;
    g_flow.cc.peerSecret = 0x0A0B0C0D;
    return true;
}

void signTrailer(std::vector<uint8_t>& bytes)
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
    uint32_t check = message_sign(g_flow.cc.ownSecret, bytes.data() + at + 2 - covered, covered);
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
