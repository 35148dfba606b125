// A small packet buffer service for the packet-unit tests: one contiguous buffer per packet with
// a holder count and a set of layers, enough to observe what the units ask of the service.
#pragma once

#include "transport/src/npu/npuApi.h"

namespace VessaTesting {

// The provider record, serving buffer type 0 to 6.
npu_api_t* fakeNpuProvider();
// Buffers alive now (created or copied, not yet freed by their last holder).
long fakeNpuLiveBuffers();

// What appPacketParseAndAttach takes.
struct FakeNativePacket {
    unsigned long long length;
    unsigned long long reserved;
    const void* data;
};

} // namespace VessaTesting
