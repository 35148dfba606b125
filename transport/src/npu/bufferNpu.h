/*
 * The buffer packet-buffer provider (API 7, "buffer_npu_api_provider"): one contiguous byte buffer
 * per packet with up to seven protocol layers marked in it. Results: 0 success, 1 refusal (the
 * buffer is left unchanged). A buffer never grows: an insertion past its capacity is refused.
 *
 * A buffer has no lock; its user count is atomic, so holders on different threads may release it
 * independently. Everything else is changed only by the one thread that owns the flow.
 */
#ifndef VESSA_BUFFER_NPU_H
#define VESSA_BUFFER_NPU_H

#include "transport/src/npu/npuApi.h"
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NPU_LAYERS 7
#define NPU_LAYER_PAYLOAD 6
#define NPU_PROTO_NONE 0
#define NPU_PROTO_ETHERNET 1
#define NPU_PROTO_ARP 2
#define NPU_PROTO_IPV4 3
#define NPU_PROTO_IPV6 4
#define NPU_PROTO_TCP 5
#define NPU_PROTO_UDP 6
#define NPU_PROTO_GRE 7
#define NPU_PROTO_APP 8
#define NPU_HEADROOM 100
#define NPU_MAX_APP_DATA 1048576u
/* Passed in place of a data descriptor: builds the built-in sample frame. */
#define NPU_SAMPLE_FRAME_MARKER ((const void*)(uintptr_t)0xDEADBEEFu)

/* What appPacketParseAndAttach wraps: application data of a length. */
typedef struct npuDataDescriptor {
    uint64_t length;
    uint64_t reserved;
    const void* data;
} npuDataDescriptor_t;

int init_buffer_npu_api_provider(npu_api_t* record);

/* Inspection for tests and diagnostics: the buffer's capacity, and one layer's record. */
uint64_t bufferNpuGetCapacity(const bufferNpu_t* buffer);
bool bufferNpuGetLayer(const bufferNpu_t* buffer, uint32_t layer, uint64_t* protocol, uint64_t* inner, uint64_t* offset,
                       uint64_t* headerLength);
uint32_t bufferNpuGetTopLayer(const bufferNpu_t* buffer);
/* Wraps a raw Ethernet frame of at most 1948 bytes at layer 1 and parses it; 0 on success. */
int bufferNpuParseFrame(const uint8_t* frame, uint64_t length, bufferNpu_t** buffer);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BUFFER_NPU_H */
