/*
 * The record of the packet buffer service (API 7, `npu_api`): layered, reference-counted packet
 * buffers ("NPU") under every packet unit. Selected by `select_npu_api` with one argument, the
 * buffer type, which must lie between the record's two version words.
 *
 * Buffers are not locked: a buffer belongs to the thread that holds its flow's lock, and a buffer
 * with more than one user is shared read-only.
 */
#ifndef VESSA_NPU_API_H
#define VESSA_NPU_API_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct bufferNpu bufferNpu_t;

typedef struct npu_api {
    uint64_t lowestVersion;
    uint64_t highestVersion;
    int (*bufferNpuCreate)(uint32_t topLayer, bufferNpu_t** buffer);
    int (*appPacketParseAndAttach)(const void* descriptor, bufferNpu_t** buffer, uint32_t* topLayer);
    int (*bufferNpuHold)(bufferNpu_t* buffer, uint64_t* users);
    int (*bufferNpuFree)(bufferNpu_t* buffer, uint64_t* users);
    int (*bufferNpuCopy)(bufferNpu_t* buffer, bufferNpu_t** copy);
    int (*bufferNpuInsertLayer)(bufferNpu_t* buffer, uint32_t layer, uint64_t protocol, uint32_t* topLayer);
    int (*bufferNpuRemoveLayer)(bufferNpu_t* buffer, uint32_t layer, int truncate, uint32_t* topLayer);
    uint8_t* (*bufferNpuGetHeader)(bufferNpu_t* buffer, uint32_t layer, uint64_t* protocol, uint64_t* headerLength,
                                   uint64_t* payloadLength);
    int (*bufferNpuInsertHeader)(bufferNpu_t* buffer, uint32_t layer, uint64_t position, uint64_t count);
    int (*bufferNpuRemoveHeader)(bufferNpu_t* buffer, uint32_t layer, uint64_t position, uint64_t count);
    uint8_t* (*bufferNpuGetPayload)(bufferNpu_t* buffer, uint32_t layer, uint64_t* protocol, uint64_t* length);
    int (*bufferNpuInsertPayload)(bufferNpu_t* buffer, uint32_t layer, uint64_t position, uint64_t count);
    int (*bufferNpuRemovePayload)(bufferNpu_t* buffer, uint32_t layer, uint64_t position, uint64_t count);
    uint64_t (*appPacketGetMtu)(uint32_t layer);
    void (*bufferNpuDumpInfo)(int32_t level, bufferNpu_t* buffer);
    uint64_t (*bufferNpuGetUsers)(bufferNpu_t* buffer);
    uint64_t (*bufferNpuGetLength)(bufferNpu_t* buffer);
    int (*bufferNpuIsLinear)(bufferNpu_t* buffer);
} npu_api_t;

/* Matches exactly one criterion (an unsigned buffer type) within the provider's version words. */
int select_npu_api(void* provider, unsigned count, va_list criteria);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_NPU_API_H */
