/* Attribute slots of packet units: registration in weight order, creation, serialization into the
 * packet and parsing back, and the module's start and stop. */
#include "transport/src/apu/apuInternal.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <stdbool.h>
#include <stddef.h>
#include <string.h>

#define ALOG(level, ...) logApiPrintf(APU_CATEGORY, level, __VA_ARGS__)

/* Serializable definitions in ascending weight. */
static const apuAttributeEntry_t* s_sorted[APU_ATTRIBUTE_SLOTS];
static size_t s_sortedCount;
static const apuAttributeDefinition_t* const* s_catalogue;
static size_t s_catalogueCount;

const apuAttributeEntry_t* apuAttributeEntry(uint32_t id)
{
    if (s_apuDefinitions == NULL || id == 0 || id > APU_MAX_ATTRIBUTE || !s_apuDefinitions[id].registered) {
        return NULL;
    }
    return &s_apuDefinitions[id];
}

static const char* nameOf(const apuAttributeEntry_t* e)
{
    return e->definition.name != NULL ? e->definition.name : "";
}

int registerApuAttribute(uint32_t id, const apuAttributeDefinition_t* definition)
{
    if (s_apuDefinitions == NULL || definition == NULL || id == 0 || id > APU_MAX_ATTRIBUTE) {
        return 3;
    }
    apuAttributeEntry_t* slot = &s_apuDefinitions[id];
    if (slot->registered) {
        ALOG(2,
             "registerApuAttribute: attempting to register attribute '%s' when attribute '%s' is already registered in "
             "its place!\n",
             definition->name != NULL ? definition->name : "", nameOf(slot));
        return 3;
    }
    if (definition->serializable) {
        for (size_t i = 0; i < s_sortedCount; ++i) {
            if (s_sorted[i]->definition.weight == definition->weight) {
                ALOG(2,
                     "registerApuAttribute: attempting to register attribute '%s' whose serialization weight %u "
                     "clashes with attribute '%s'!\n",
                     definition->name != NULL ? definition->name : "", (unsigned)definition->weight,
                     nameOf(s_sorted[i]));
                return 3;
            }
        }
    }
    slot->definition = *definition;
    slot->definition.id = id;
    slot->registered = 1;
    if (definition->serializable) {
        size_t at = s_sortedCount;
        while (at > 0 && s_sorted[at - 1]->definition.weight > definition->weight) {
            s_sorted[at] = s_sorted[at - 1];
            --at;
        }
        s_sorted[at] = slot;
        s_sortedCount++;
    }
    ALOG(5, "registerApuAttribute: attribute %s:%i with weight %u\n", nameOf(slot), (int)id,
         (unsigned)definition->weight);
    return 0;
}

uint64_t apuCreateAttribute(apu_t* unit, uint32_t id)
{
    const apuAttributeEntry_t* e = apuAttributeEntry(id);
    if (e == NULL) {
        ALOG(2, "apuCreateAttribute: attribute %u is not yet registered!!!\n", (unsigned)id);
        return 0;
    }
    if (unit == NULL) {
        ALOG(2, "apuCreateAttribute: APU is NULL!\n");
        return 0;
    }
    apuAttributeSlot_t* slot = &unit->slots[id];
    if (slot->allocated) {
        ALOG(2, "apuCreateAttribute: attribute '%s' already allocated for APU %u (%p)!!!\n", nameOf(e),
             (unsigned)unit->number, (void*)unit);
        return slot->value;
    }
    if (e->definition.serializable) {
        unit->serializationMask |= (uint64_t)1 << id;
    }
    slot->value = e->definition.create(unit);
    slot->allocated = 1;
    slot->serialized = 0;
    return slot->value;
}

uint64_t apuGetAttribute(apu_t* unit, uint32_t id)
{
    if (apuAttributeEntry(id) == NULL) {
        ALOG(2, "apuGetAttribute: attribute %u is not yet registered!!!\n", (unsigned)id);
        return 0;
    }
    if (unit == NULL || !unit->slots[id].allocated) {
        return 0;
    }
    return unit->slots[id].value;
}

static void freeSlot(apu_t* unit, const apuAttributeEntry_t* e)
{
    apuAttributeSlot_t* slot = &unit->slots[e->definition.id];
    if (e->definition.serializable) {
        unit->serializationMask &= ~((uint64_t)1 << e->definition.id);
    }
    e->definition.free(unit, slot->value);
    memset(slot, 0, sizeof(*slot));
}

int apuFreeAttribute(apu_t* unit, uint32_t id)
{
    const apuAttributeEntry_t* e = apuAttributeEntry(id);
    if (e == NULL || unit == NULL) {
        return 0;
    }
    if (!unit->slots[id].allocated) {
        ALOG(2, "apuFreeAttribute: attribute '%s' already freed from APU %u (%p)!!!\n", nameOf(e),
             (unsigned)unit->number, (void*)unit);
        return 0;
    }
    freeSlot(unit, e);
    return 1;
}

static bool laterOnesSerialized(const apu_t* unit, const apuAttributeEntry_t* e)
{
    size_t position = 0;
    while (position < s_sortedCount && s_sorted[position] != e) {
        ++position;
    }
    for (size_t i = position + 1; i < s_sortedCount; ++i) {
        const apuAttributeSlot_t* slot = &unit->slots[s_sorted[i]->definition.id];
        if (slot->allocated && !slot->serialized) {
            ALOG(3,
                 "apuSerializeAttribute: attribute '%s' should be serialized before attribute '%s' of APU %u (%p)!\n",
                 nameOf(s_sorted[i]), nameOf(e), (unsigned)unit->number, (void*)unit);
            return false;
        }
    }
    return true;
}

int apuSerializeAttribute(void* context, apu_t* unit, uint32_t id, int keep, int checkOrder)
{
    const apuAttributeEntry_t* e = apuAttributeEntry(id);
    if (e == NULL) {
        ALOG(2, "apuSerializeAttribute: attribute %u is not yet registered!!!\n", (unsigned)id);
        return 0;
    }
    if (unit == NULL) {
        ALOG(2, "apuSerializeAttribute: APU is NULL!\n");
        return 0;
    }
    if (!e->definition.serializable) {
        ALOG(2, "apuSerializeAttribute: attempting to serialize a non-serializable attribute '%s' in APU %u (%p)!!!\n",
             nameOf(e), (unsigned)unit->number, (void*)unit);
    }
    apuAttributeSlot_t* slot = &unit->slots[id];
    if (!slot->allocated) {
        ALOG(2, "apuSerializeAttribute: attribute '%s' is not set in APU %u (%p)!\n", nameOf(e), (unsigned)unit->number,
             (void*)unit);
        return 0;
    }
    if (slot->serialized) {
        ALOG(2, "apuSerializeAttribute: attribute '%s' has already been serialized in APU %u (%p)!\n", nameOf(e),
             (unsigned)unit->number, (void*)unit);
        return 0;
    }
    if ((checkOrder == 1 && !laterOnesSerialized(unit, e)) || e->definition.serialize == NULL ||
        e->definition.serialize(context, unit, slot->value) != 1) {
        ALOG(2, "apuSerializeAttribute: failed to serialize attribute '%s' of APU %u (%p)!\n", nameOf(e),
             (unsigned)unit->number, (void*)unit);
        return 0;
    }
    if (keep == 1) {
        if (e->definition.serializable) {
            unit->serializationMask &= ~((uint64_t)1 << id);
        }
        slot->serialized = 1;
    } else {
        freeSlot(unit, e);
    }
    return 1;
}

int apuSerializeAttributes(void* context, apu_t* unit)
{
    if (unit == NULL) {
        ALOG(2, "apuSerializeAttributes: APU is NULL!\n");
        return 0;
    }
    if (unit->serializationMask == 0) {
        return 1;
    }
    for (size_t i = s_sortedCount; i-- > 0;) {
        uint32_t id = s_sorted[i]->definition.id;
        if (unit->slots[id].allocated && !unit->slots[id].serialized) {
            apuSerializeAttribute(context, unit, id, 0, 0);
        }
    }
    return 1;
}

int apuDeserializeAttribute(void* context, apu_t* unit, uint32_t id, int flag, uint64_t* value)
{
    const apuAttributeEntry_t* e = apuAttributeEntry(id);
    if (e == NULL) {
        ALOG(2, "apuDeserializeAttribute: attribute %u is not yet registered!!!\n", (unsigned)id);
        return 0;
    }
    if (unit == NULL) {
        ALOG(2, "apuDeserializeAttribute: APU is NULL!\n");
        return 0;
    }
    if (!e->definition.serializable) {
        ALOG(2,
             "apuDeserializeAttribute: attempting to deserialize a non-serializable attribute '%s' of APU %u (%p)!!!\n",
             nameOf(e), (unsigned)unit->number, (void*)unit);
    }
    apuAttributeSlot_t* slot = &unit->slots[id];
    if (slot->allocated) {
        ALOG(2, "apuDeserializeAttribute: attribute '%s' is already set in APU %u (%p)!\n", nameOf(e),
             (unsigned)unit->number, (void*)unit);
        return 0;
    }
    uint64_t out = 0;
    if (e->definition.deserialize == NULL || e->definition.deserialize(context, unit, flag, slot, &out) != 1) {
        ALOG(2, "apuDeserializeAttribute: failed to deserialize attribute '%s' in APU %u (%p) due to some error!\n",
             nameOf(e), (unsigned)unit->number, (void*)unit);
        return 0;
    }
    if (slot->value != 0 && !slot->allocated) {
        // A record parsed from the packet's own bytes is not written again.
        slot->allocated = 1;
        slot->serialized = 1;
    }
    if (value != NULL) {
        *value = slot->value;
    }
    return 1;
}

int apuDeserializeAttributes(void* context, apu_t* unit)
{
    if (unit == NULL) {
        ALOG(2, "apuDeserializeAttributes: APU is NULL!\n");
        return 0;
    }
    for (size_t i = 0; i < s_sortedCount; ++i) {
        uint32_t id = s_sorted[i]->definition.id;
        if (!unit->slots[id].allocated) {
            apuDeserializeAttribute(context, unit, id, 0, NULL);
        }
    }
    return 1;
}

void apuDumpApuInfo(int32_t level, apu_t* unit)
{
    if (unit == NULL) {
        ALOG(level, "apu_dump: APU is NULL!\n");
        return;
    }
    for (uint32_t id = 1; id <= APU_MAX_ATTRIBUTE; ++id) {
        const apuAttributeEntry_t* e = apuAttributeEntry(id);
        if (e == NULL || !unit->slots[id].allocated) {
            continue;
        }
        const char* state = !e->definition.serializable  ? ""
                            : unit->slots[id].serialized ? ", serialized"
                                                         : ", not serialized";
        ALOG(level, "apu_dump: APU %u (%p), %sserializable attribute '%s'%s\n", (unsigned)unit->number, (void*)unit,
             e->definition.serializable ? "" : "non-", nameOf(e), state);
    }
    if (unit->buffer == NULL) {
        ALOG(level, "apu_dump: APU %u (%p) has no NPU attached to it\n", (unsigned)unit->number, (void*)unit);
        return;
    }
    ALOG(level, "apu_dump: APU %u (%p) has NPU %p attached to it\n", (unsigned)unit->number, (void*)unit,
         (void*)unit->buffer);
    if (s_apuNpu != NULL && s_apuNpu->bufferNpuDumpInfo != NULL) {
        s_apuNpu->bufferNpuDumpInfo(level, unit->buffer);
    }
}

void apuSetAttributeCatalogue(const apuAttributeDefinition_t* const* definitions, size_t count)
{
    s_catalogue = definitions;
    s_catalogueCount = count;
}

static bool checkDefinitions(void)
{
    for (uint32_t id = 1; id <= APU_MAX_ATTRIBUTE; ++id) {
        const apuAttributeEntry_t* e = apuAttributeEntry(id);
        if (e == NULL) {
            continue;
        }
        const apuAttributeDefinition_t* d = &e->definition;
        if (d->create == NULL || d->copy == NULL || d->free == NULL) {
            ALOG(2, "initApuAttributes: incomplete registration for attribute '%s', an API function is NULL!\n",
                 nameOf(e));
            return false;
        }
        if (d->serializable && (d->serialize == NULL || d->deserialize == NULL)) {
            ALOG(2,
                 "initApuAttributes: incomplete registration for serializable attribute '%s', an API function is "
                 "NULL!\n",
                 nameOf(e));
            return false;
        }
    }
    return true;
}

int init_module_apu(module_api_t* record)
{
    logApiSetupCategory(APU_CATEGORY, "   APU", 5, 1, 0);
    s_apuNpu = selectApiProvider(API_NPU, 1, 0u);
    if (s_apuNpu == NULL) {
        ALOG(2, "initializeApuSupport: failed to set the APU/NPU API provider!\n");
        return 3;
    }
    s_apuDefinitions = boostrapped_osif.core_malloc(sizeof(apuAttributeEntry_t) * APU_ATTRIBUTE_SLOTS);
    if (s_apuDefinitions == NULL) {
        return 2;
    }
    s_sortedCount = 0;
    for (size_t id = 1; id < s_catalogueCount && id <= APU_MAX_ATTRIBUTE; ++id) {
        if (s_catalogue[id] != NULL) {
            registerApuAttribute((uint32_t)id, s_catalogue[id]);
        }
    }
    if (!checkDefinitions()) {
        boostrapped_osif.core_free(s_apuDefinitions);
        s_apuDefinitions = NULL;
        s_sortedCount = 0;
        ALOG(2, "initializeApuSupport: failed to initialize a required APU attributes API provider!\n");
        return 3;
    }
    logApiPrintf(0, 5, "module 'apu' %p initialized\n", (void*)record);
    return 0;
}

int uninit_module_apu(module_api_t* record)
{
    boostrapped_osif.core_free(s_apuDefinitions);
    s_apuDefinitions = NULL;
    s_sortedCount = 0;
    s_apuNpu = NULL;
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(APU_CATEGORY, 0);
    }
    logApiPrintf(0, 5, "module 'apu' %p uninitialized\n", (void*)record);
    return 0;
}
