#include "transport/src/apu/apu.h"
#include "transport/src/apu/apuInternal.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"

#include <stdatomic.h>
#include <stdbool.h>
#include <stddef.h>
#include <string.h>

_Static_assert(sizeof(apu_t) == 256, "a packet unit is 256 bytes");

#define ALOG(level, ...) logApiPrintf(APU_CATEGORY, level, __VA_ARGS__)

apuAttributeEntry_t* s_apuDefinitions;
npu_api_t* s_apuNpu;
static atomic_ullong s_unitCounter;
/* Unit numbers are taken from the shared counter a range at a time, so threads making units do
 * not contend for its line; numbers stay unique and rise within a thread. */
#define APU_NUMBER_RANGE 1024u
static _Thread_local uint64_t t_nextNumber __attribute__((tls_model("initial-exec")));
static _Thread_local uint64_t t_rangeEnd __attribute__((tls_model("initial-exec")));

static uint64_t nextUnitNumber(void)
{
    if (t_nextNumber == t_rangeEnd) {
        t_nextNumber = atomic_fetch_add(&s_unitCounter, APU_NUMBER_RANGE) + 1;
        t_rangeEnd = t_nextNumber + APU_NUMBER_RANGE;
    }
    return t_nextNumber++;
}

static apu_t* newRecord(void)
{
    mempool_api_t* pool = cachedApiProviders[CACHED_API_MEMPOOL];
    // Not cleared by the pool: the record is cleared whole just below.
    apu_t* unit = pool != NULL ? pool->mempoolGetBySize(sizeof(apu_t), 0) : NULL;
    if (unit != NULL) {
        memset(unit, 0, sizeof(*unit));
        unit->fromPool = 1;
    } else {
        unit = boostrapped_osif.core_malloc(sizeof(apu_t));
        if (unit == NULL) {
            return NULL;
        }
    }
    unit->number = nextUnitNumber();
    return unit;
}

static void releaseRecord(apu_t* unit)
{
    if (unit->fromPool) {
        mempool_api_t* pool = cachedApiProviders[CACHED_API_MEMPOOL];
        if (pool != NULL) {
            pool->mempoolPut(unit);
            return;
        }
        noapiMempoolPut(unit);
        return;
    }
    boostrapped_osif.core_free(unit);
}

static void freeAttributes(apu_t* unit)
{
    for (uint32_t id = 1; id <= APU_MAX_ATTRIBUTE; ++id) {
        apuAttributeSlot_t* slot = &unit->slots[id];
        if (!slot->allocated) {
            continue;
        }
        const apuAttributeEntry_t* e = apuAttributeEntry(id);
        if (e != NULL && e->definition.free != NULL) {
            e->definition.free(unit, slot->value);
        }
        memset(slot, 0, sizeof(*slot));
    }
    unit->serializationMask = 0;
}

void apuFreeAttributes(apu_t* unit)
{
    if (unit != NULL) {
        freeAttributes(unit);
    }
}

int apuFree(apu_t* unit)
{
    if (unit == NULL) {
        ALOG(2, "apuFree: APU is NULL!\n");
        return 0;
    }
    if (unit->buffer != NULL) {
        uint64_t users = 0;
        if (s_apuNpu == NULL || s_apuNpu->bufferNpuFree(unit->buffer, &users) != 0) {
            ALOG(2, "apuAlloc: APU %u (%p) failed to free NPU %p!\n", (unsigned)unit->number, (void*)unit,
                 (void*)unit->buffer);
            return 0;
        }
        if (users > 0) {
            return 1;
        }
    }
    freeAttributes(unit);
    releaseRecord(unit);
    return 1;
}

apu_t* apuAlloc(uint32_t baseLayerType)
{
    apu_t* unit = newRecord();
    if (unit == NULL || baseLayerType == 0) {
        return unit;
    }
    unit->baseLayer = baseLayerType;
    if (s_apuNpu == NULL || s_apuNpu->bufferNpuCreate(baseLayerType, &unit->buffer) != 0 || unit->buffer == NULL) {
        ALOG(2, "apuAlloc: APU %u (%p) failed to create an NPU!\n", (unsigned)unit->number, (void*)unit);
        unit->buffer = NULL;
        unit->baseLayer = 0;
        apuFree(unit);
        return NULL;
    }
    return unit;
}

apu_t* apuFromNative(const void* nativePacket)
{
    if (nativePacket == NULL) {
        ALOG(2, "apuFromNative: native_ptr is NULL!\n");
        return NULL;
    }
    apu_t* unit = newRecord();
    if (unit == NULL) {
        return NULL;
    }
    if (s_apuNpu == NULL || s_apuNpu->appPacketParseAndAttach(nativePacket, &unit->buffer, &unit->baseLayer) != 0 ||
        unit->buffer == NULL) {
        ALOG(2, "apuFromNative: APU %u (%p) failed to attach to native packet %p!\n", (unsigned)unit->number,
             (void*)unit, nativePacket);
        unit->buffer = NULL;
        unit->baseLayer = 0;
        apuFree(unit);
        return NULL;
    }
    return unit;
}

apu_t* apuCopy(apu_t* unit)
{
    if (unit == NULL) {
        ALOG(2, "apuCopy: APU is NULL!\n");
        return NULL;
    }
    apu_t* copy = newRecord();
    if (copy == NULL) {
        return NULL;
    }
    copy->baseLayer = unit->baseLayer;
    for (uint32_t id = 1; id <= APU_MAX_ATTRIBUTE; ++id) {
        const apuAttributeEntry_t* e = apuAttributeEntry(id);
        if (unit->slots[id].allocated && e != NULL) {
            copy->slots[id].value = e->definition.copy(copy, unit->slots[id].value);
            copy->slots[id].allocated = 1;
            copy->slots[id].serialized = unit->slots[id].serialized;
        }
    }
    copy->serializationMask = unit->serializationMask;
    if (unit->buffer != NULL) {
        if (s_apuNpu == NULL || s_apuNpu->bufferNpuCopy(unit->buffer, &copy->buffer) != 0 || copy->buffer == NULL) {
            ALOG(2, "apuAlloc: APU %u (%p) failed to copy NPU %p!\n", (unsigned)unit->number, (void*)unit,
                 (void*)unit->buffer);
            copy->buffer = NULL;
            apuFree(copy);
            return NULL;
        }
    }
    return copy;
}

int apuHold(apu_t* unit)
{
    if (unit == NULL) {
        ALOG(2, "apuHold: APU is NULL!\n");
        return 0;
    }
    if (unit->buffer == NULL) {
        ALOG(3, "apuHold: attempting to hold a command APU %u (%p)!\n", (unsigned)unit->number, (void*)unit);
        return 0;
    }
    uint64_t users = 0;
    if (s_apuNpu == NULL || s_apuNpu->bufferNpuHold(unit->buffer, &users) != 0) {
        ALOG(2, "apuAlloc: APU %u (%p) failed to hold NPU %p!\n", (unsigned)unit->number, (void*)unit,
             (void*)unit->buffer);
        return 0;
    }
    return 1;
}

int apuIsWritable(apu_t* unit)
{
    if (unit == NULL) {
        ALOG(4, "apu_dump: APU is NULL!\n");
        return 0;
    }
    return unit->buffer == NULL || s_apuNpu == NULL || s_apuNpu->bufferNpuGetUsers(unit->buffer) < 2;
}

static bool refuseShared(apu_t* unit, const char* operation)
{
    if (!apuIsWritable(unit)) {
        ALOG(2, "%s: APU %u (%p) is read-only!\n", operation, (unsigned)unit->number, (void*)unit);
        return true;
    }
    return false;
}

int apuInsertLayer(apu_t* unit, uint32_t layer, uint64_t protocol)
{
    if (unit == NULL) {
        ALOG(2, "apuInsertLayer: APU is NULL!\n");
        return 0;
    }
    if (refuseShared(unit, "apuInsertLayer")) {
        return 0;
    }
    if (unit->buffer == NULL) {
        if (s_apuNpu == NULL || s_apuNpu->bufferNpuCreate(0, &unit->buffer) != 0 || unit->buffer == NULL) {
            ALOG(2, "apuInsertLayer: APU %u (%p) failed to create an NPU!\n", (unsigned)unit->number, (void*)unit);
            unit->buffer = NULL;
            apuFree(unit);
            return 0;
        }
    }
    if (s_apuNpu->bufferNpuInsertLayer(unit->buffer, layer, protocol, &unit->baseLayer) != 0) {
        ALOG(2, "apuInsertLayer: APU %u (%p) failed to insert layer %u into NPU %p!\n", (unsigned)unit->number,
             (void*)unit, (unsigned)layer, (void*)unit->buffer);
        return 0;
    }
    return 1;
}

int apuRemoveLayer(apu_t* unit, uint32_t layer, int truncate)
{
    if (unit == NULL) {
        ALOG(2, "apuRemoveLayer: APU is NULL!\n");
        return 0;
    }
    if (unit->buffer == NULL) {
        ALOG(2, "apuRemoveLayer: can't remove layer %u from APU %u (%p) that is not backed by an NPU yet!\n",
             (unsigned)layer, (unsigned)unit->number, (void*)unit);
        return 0;
    }
    if (refuseShared(unit, "apuInsertLayer")) {
        return 0;
    }
    if (s_apuNpu->bufferNpuRemoveLayer(unit->buffer, layer, truncate, &unit->baseLayer) != 0) {
        ALOG(2, "apuInsertLayer: APU %u (%p) failed to remove layer %u from NPU %p!\n", (unsigned)unit->number,
             (void*)unit, (unsigned)layer, (void*)unit->buffer);
        return 0;
    }
    if (unit->baseLayer == 0) {
        uint64_t users = 0;
        if (s_apuNpu->bufferNpuFree(unit->buffer, &users) != 0) {
            ALOG(2, "apuInsertLayer: APU %u (%p) failed to free NPU %p. Unlinking the NPU, may lead to memory leaks!\n",
                 (unsigned)unit->number, (void*)unit, (void*)unit->buffer);
        }
        unit->buffer = NULL;
    }
    return 1;
}

uint8_t* apuGetHeader(apu_t* unit, uint32_t layer, uint64_t* protocol, uint64_t* headerLength, uint64_t* payloadLength)
{
    if (unit == NULL) {
        ALOG(2, "apuGetHeader: APU is NULL!\n");
        return NULL;
    }
    if (unit->buffer == NULL) {
        return NULL;
    }
    return s_apuNpu->bufferNpuGetHeader(unit->buffer, layer, protocol, headerLength, payloadLength);
}

uint8_t* apuGetPayload(apu_t* unit, uint32_t layer, uint64_t* protocol, uint64_t* length)
{
    if (unit == NULL) {
        ALOG(2, "apuGetPayload: APU is NULL!\n");
        return NULL;
    }
    if (unit->buffer == NULL) {
        return NULL;
    }
    return s_apuNpu->bufferNpuGetPayload(unit->buffer, layer, protocol, length);
}

typedef int (*npuBytesOp_t)(bufferNpu_t*, uint32_t, uint64_t, uint64_t);

static bool changeBytes(apu_t* unit, const char* operation, const char* noLayers, int layerInMessage, npuBytesOp_t op,
                        uint32_t layer, uint64_t offset, uint64_t count)
{
    if (unit == NULL) {
        ALOG(2, "%s: APU is NULL!\n", operation);
        return false;
    }
    if (refuseShared(unit, operation)) {
        return false;
    }
    if (unit->buffer == NULL) {
        if (layerInMessage) {
            ALOG(2, noLayers, (unsigned)layer, (unsigned)unit->number, (void*)unit);
        } else {
            ALOG(2, noLayers, (unsigned)unit->number, (void*)unit);
        }
        return false;
    }
    return op != NULL && op(unit->buffer, layer, offset, count) == 0;
}

int apuInsertHeader(apu_t* unit, uint32_t layer, uint64_t offset, uint64_t count)
{
    return changeBytes(unit, "apuInsertHeader",
                       "apuInsertHeader: can't insert header for layer %u into APU %u (%p) because APU's layers are "
                       "not defined yet!\n",
                       1, s_apuNpu != NULL ? s_apuNpu->bufferNpuInsertHeader : NULL, layer, offset, count);
}

int apuRemoveHeader(apu_t* unit, uint32_t layer, uint64_t offset, uint64_t count)
{
    return changeBytes(unit, "apuRemoveHeader",
                       "apuRemoveHeader: can't remove header for layer %u from APU %u (%p) because APU's layers are "
                       "not defined yet!\n",
                       1, s_apuNpu != NULL ? s_apuNpu->bufferNpuRemoveHeader : NULL, layer, offset, count);
}

int apuInsertPayload(apu_t* unit, uint32_t layer, uint64_t offset, uint64_t count)
{
    return changeBytes(unit, "apuInsertPayload",
                       "apuInsertPayload: can't insert payload into APU %u (%p) because APU's layers are not defined "
                       "yet!\n",
                       0, s_apuNpu != NULL ? s_apuNpu->bufferNpuInsertPayload : NULL, layer, offset, count);
}

int apuRemovePayload(apu_t* unit, uint32_t layer, uint64_t offset, uint64_t count)
{
    return changeBytes(unit, "apuRemovePayload",
                       "apuRemovePayload: can't remove payload from APU %u (%p) because APU's layers are not defined "
                       "yet!\n",
                       0, s_apuNpu != NULL ? s_apuNpu->bufferNpuRemovePayload : NULL, layer, offset, count);
}

uint64_t apuGetMtu(uint32_t layer)
{
    return s_apuNpu != NULL ? s_apuNpu->appPacketGetMtu(layer) : 0;
}

uint64_t apuGetLength(apu_t* unit)
{
    if (unit == NULL) {
        ALOG(4, "apuGetLength: APU is NULL!\n");
        return 0;
    }
    return unit->buffer != NULL ? s_apuNpu->bufferNpuGetLength(unit->buffer) : 0;
}

int apuIsLinear(apu_t* unit)
{
    if (unit == NULL) {
        ALOG(4, "apuIsLinear: APU is NULL!\n");
        return 0;
    }
    return unit->buffer != NULL ? s_apuNpu->bufferNpuIsLinear(unit->buffer) : 1;
}

uint32_t apuGetBaseLayer(apu_t* unit)
{
    if (unit == NULL) {
        ALOG(4, "apuGetBaseLayer: APU is NULL!\n");
        return 0;
    }
    return unit->baseLayer;
}
