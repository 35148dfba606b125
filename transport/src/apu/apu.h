/*
 * Packet units (APU): every datagram the transport handles travels as a unit that holds one
 * reference to a packet buffer (none for a command unit) and one slot per attribute id 1 to 11.
 * Serializable attributes become bytes of the packet in weight order, highest first, just before
 * the unit leaves, and are parsed back on reception.
 *
 * Units are not locked: a unit belongs to the thread that holds its flow's lock, and a held unit's
 * buffer is shared read-only (changes are refused). Each holder releases a unit once with apuFree.
 * Results: 1 success, 0 failure (or a unit, value or address, none on failure).
 */
#ifndef VESSA_APU_H
#define VESSA_APU_H

#include "transport/src/core/apiRegistry.h"
#include "transport/src/npu/npuApi.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define APU_ATTRIBUTE_SLOTS 12
#define APU_MAX_ATTRIBUTE 11
#define APU_CATEGORY 3

typedef struct apuAttributeSlot {
    uint64_t value;
    uint8_t allocated;
    uint8_t serialized;
} apuAttributeSlot_t;

typedef struct apu {
    uint64_t number;
    struct apu* chainNext;
    struct apu* chainLast;
    apuAttributeSlot_t slots[APU_ATTRIBUTE_SLOTS];
    uint32_t baseLayer;
    uint8_t fromPool;
    bufferNpu_t* buffer;
    uint64_t serializationMask;
    struct apu* queueNext;
    struct apu* queuePrevious;
} apu_t;

typedef struct apuAttributeDefinition {
    uint32_t id;
    const char* name;
    uint8_t serializable;
    uint64_t weight;
    uint64_t (*create)(apu_t* unit);
    uint64_t (*copy)(apu_t* newUnit, uint64_t value);
    void (*free)(apu_t* unit, uint64_t value);
    int (*serialize)(void* context, apu_t* unit, uint64_t value);
    int (*deserialize)(void* context, apu_t* unit, int flag, apuAttributeSlot_t* slot, uint64_t* value);
} apuAttributeDefinition_t;

apu_t* apuAlloc(uint32_t baseLayerType);
apu_t* apuFromNative(const void* nativePacket);
apu_t* apuCopy(apu_t* unit);
int apuHold(apu_t* unit);
int apuFree(apu_t* unit);
/* Frees every attribute the unit holds; its buffer stays. For a unit handed on to a reader of its
 * bytes alone. */
void apuFreeAttributes(apu_t* unit);

int apuInsertLayer(apu_t* unit, uint32_t layer, uint64_t protocol);
int apuRemoveLayer(apu_t* unit, uint32_t layer, int truncate);
uint8_t* apuGetHeader(apu_t* unit, uint32_t layer, uint64_t* protocol, uint64_t* headerLength, uint64_t* payloadLength);
int apuInsertHeader(apu_t* unit, uint32_t layer, uint64_t offset, uint64_t count);
int apuRemoveHeader(apu_t* unit, uint32_t layer, uint64_t offset, uint64_t count);
uint8_t* apuGetPayload(apu_t* unit, uint32_t layer, uint64_t* protocol, uint64_t* length);
int apuInsertPayload(apu_t* unit, uint32_t layer, uint64_t offset, uint64_t count);
int apuRemovePayload(apu_t* unit, uint32_t layer, uint64_t offset, uint64_t count);

uint64_t apuGetMtu(uint32_t layer);
uint64_t apuGetLength(apu_t* unit);
int apuIsLinear(apu_t* unit);
uint32_t apuGetBaseLayer(apu_t* unit);
int apuIsWritable(apu_t* unit);

/* 0, or 3 when the id is taken or a serializable weight clashes. */
int registerApuAttribute(uint32_t id, const apuAttributeDefinition_t* definition);
uint64_t apuCreateAttribute(apu_t* unit, uint32_t id);
uint64_t apuGetAttribute(apu_t* unit, uint32_t id);
int apuFreeAttribute(apu_t* unit, uint32_t id);
int apuSerializeAttribute(void* context, apu_t* unit, uint32_t id, int keep, int checkOrder);
int apuSerializeAttributes(void* context, apu_t* unit);
int apuDeserializeAttribute(void* context, apu_t* unit, uint32_t id, int flag, uint64_t* value);
int apuDeserializeAttributes(void* context, apu_t* unit);
void apuDumpApuInfo(int32_t level, apu_t* unit);

/* The attribute definitions the module registers at start, by id (null entries are skipped); the
 * table must outlive the module. */
void apuSetAttributeCatalogue(const apuAttributeDefinition_t* const* definitions, size_t count);

int init_module_apu(module_api_t* record);
int uninit_module_apu(module_api_t* record);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_APU_H */
