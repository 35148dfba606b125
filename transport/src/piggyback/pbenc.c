/*
 * Attaches copies of recently sent packets to each outgoing one, and uses the copies on arrival to
 * fill gaps without passing a packet up twice. Egress keeps a newest-first list of copies in the
 * instance, evicts from its end until the rest fits, and attaches it as a second list whose blocks
 * share the same units. Ingress finds each copy's number from its place behind the carrying packet
 * and looks it up in a bit map of packets not yet passed up. Both directions use one instance but
 * separate fields, so the order of calls matters only within a direction.
 */
#include "transport/src/piggyback/pbenc.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <stdbool.h>
#include <string.h>

#define PLOG(level, ...) logApiPrintf(PBENC_CATEGORY, level, __VA_ARGS__)

pbencBlock_t* piggybackCreateBlock(void)
{
    pbencBlock_t* block = boostrapped_osif.core_malloc(sizeof(*block));
    if (block != NULL) {
        memset(block, 0, sizeof(*block));
    }
    return block;
}

/* Frees this one block and does not follow next, so the caller unlinks it first. With freeUnit
   zero the unit is left alone. */
void piggybackDestroyBlock(pbencBlock_t* block, int freeUnit)
{
    if (block == NULL) {
        return;
    }
    if (freeUnit && block->unit != NULL) {
        apuFree(block->unit);
    }
    boostrapped_osif.core_free(block);
}

uint64_t piggybackCopyBlocks(pbencBlock_t** destination, const pbencBlock_t* source)
{
    pbencBlock_t** tail = destination;
    /* Walking the links and not the blocks lets an empty list and a filled one be appended to in
       the same way. */
    while (*tail != NULL) {
        tail = &(*tail)->next;
    }
    uint64_t copied = 0;
    for (; source != NULL; source = source->next) {
        pbencBlock_t* copy = piggybackCreateBlock();
        if (copy == NULL) {
            break;
        }
        copy->unit = source->unit;
        /* When no hold can be taken the block stays, without a unit: dropping it would shift the
           places by which the blocks behind it are numbered. */
        if (copy->unit != NULL && !apuHold(copy->unit)) {
            copy->unit = NULL;
        }
        copy->length = source->length;
        memcpy(copy->shortBase, source->shortBase, sizeof(copy->shortBase));
        *tail = copy;
        tail = &copy->next;
        ++copied;
    }
    return copied;
}

/* Zeroing starts both sequence numbers at 0 and leaves stats null, which egress and ingress take
   as no counting. */
pbencInstance_t* pbencCreateInstance(uint64_t budget)
{
    pbencInstance_t* instance = boostrapped_osif.core_malloc(sizeof(*instance));
    if (instance != NULL) {
        memset(instance, 0, sizeof(*instance));
        instance->budget = budget;
        instance->limit = PBENC_BLOCK_LIMIT;
    }
    return instance;
}

void pbencDestroyInstance(pbencInstance_t* instance)
{
    if (instance == NULL) {
        return;
    }
    while (instance->blocks != NULL) {
        /* Read before the block is freed, since the link goes with it. */
        pbencBlock_t* next = instance->blocks->next;
        piggybackDestroyBlock(instance->blocks, 1);
        instance->blocks = next;
    }
    boostrapped_osif.core_free(instance);
}

/* Nothing is evicted here; the new budget is applied at the next egress. */
void pbencSetBudget(pbencInstance_t* instance, uint64_t budget)
{
    instance->budget = budget;
}

/* The oldest block is the last, so the walk stops at the link that points to it. The byte total
   and the count are lowered along with the list, because overLimits trusts them and not the list. */
static void evictOldest(pbencInstance_t* instance)
{
    pbencBlock_t** link = &instance->blocks;
    while (*link != NULL && (*link)->next != NULL) {
        link = &(*link)->next;
    }
    if (*link != NULL) {
        instance->totalBytes -= (*link)->length;
        instance->count--;
        piggybackDestroyBlock(*link, 1);
        *link = NULL;
    }
}

/* Whether the blocks held would, carried by a packet of ownLength bytes, break a limit: the block
 * count, the byte budget for the packet with its copies, or the one-byte size of the sub-header. */
static bool overLimits(const pbencInstance_t* instance, uint64_t ownLength)
{
    /* With no copies there is nothing left to evict. This ends the loop in pbencEgress even when
       the packet alone exceeds the budget. */
    if (instance->count == 0) {
        return false;
    }
    uint64_t carried = instance->totalBytes + PBENC_BLOCK_WIRE_BYTES * instance->count;
    /* Reaching the limit already counts as over it, so a limit of 4 leaves three copies. Three of
       80 bytes come to 240 + 12 = 252, and 254 is above 253, so one goes; the two left need 170. */
    return instance->count >= instance->limit || ownLength + carried > instance->budget || 2 + carried > PBENC_MAX_BODY;
}

/* A copy of the sent packet as a block; null (logged) when it cannot be made. */
static pbencBlock_t* blockOf(vessaFlow_t* wire, apu_t* unit)
{
    pbencBlock_t* block = piggybackCreateBlock();
    apu_t* copy = block != NULL ? apuCopy(unit) : NULL;
    if (copy == NULL) {
        PLOG(2, "flow %p, no memory to keep a copy of apu %p, it goes without\n", (void*)wire, (void*)unit);
        piggybackDestroyBlock(block, 0);
        return NULL;
    }
    uint64_t length = 0;
    apuGetPayload(copy, 6, NULL, &length);
    block->unit = copy;
    block->length = length;
    if (wire->cc.header == NULL || !wire->cc.header->copyHeaderBytes(wire, unit, block->shortBase, 1, NULL)) {
        logApiPrintf(0, 2, "flow %p, writeIpqHeader failed to copy the the base header's header!\n", (void*)wire);
    }
    return block;
}

/* The copies to carry are chosen from the older blocks, and this packet's own block joins the list
   only afterwards, so a packet never carries itself. */
int pbencEgress(pbencInstance_t* instance, vessaFlow_t* wire, apu_t* unit)
{
    if (instance->stats != NULL) {
        instance->stats->countEgressPacket(instance->flowStats, PBENC_FEATURE_NUMBER, 0, 0);
    }
    apuSerializeAttributes(wire, unit);
    /* Copied after the attributes are serialized but before the piggyback attribute is created
       below, so copies do not nest. */
    pbencBlock_t* block = blockOf(wire, unit);
    uint64_t ownLength = 0;
    apuGetPayload(unit, 6, NULL, &ownLength);
    while (overLimits(instance, ownLength)) {
        evictOldest(instance);
    }
    pbenc_attribute_t* attribute = (pbenc_attribute_t*)(uintptr_t)apuCreateAttribute(unit, IPQ_ATTR_PBENC);
    if (attribute == NULL) {
        /* The packet still goes: without copies it is only less protected. */
        PLOG(2, "flow %p, failed to attach the piggyback attribute to apu %p\n", (void*)wire, (void*)unit);
    } else {
        attribute->sequence = instance->egressSequence;
        /* The number really copied is used, since copying can stop early without memory. The bytes
           are summed from the attached list for the same reason. */
        attribute->count = (uint16_t)piggybackCopyBlocks(&attribute->blocks, instance->blocks);
        for (const pbencBlock_t* b = attribute->blocks; b != NULL; b = b->next) {
            attribute->totalBytes = (uint16_t)(attribute->totalBytes + b->length);
        }
    }
    /* The receiver numbers carried copies by their place behind the packet, so the copies held
     * must always be the packets just before the next one: when this one cannot be kept (no
     * memory, or too big ever to ride along) the older copies go too. */
    if (block != NULL && 2 + PBENC_BLOCK_WIRE_BYTES + block->length > PBENC_MAX_BODY) {
        /* The largest payload kept is 247 bytes: 2 + 4 + 247 = 253. */
        piggybackDestroyBlock(block, 1);
        block = NULL;
    }
    if (block == NULL) {
        /* If packets 9, 8 and 7 stayed while 10 could not be kept, packet 11 would carry them and
           the receiver would take them for 10, 9 and 8. */
        while (instance->count > 0) {
            evictOldest(instance);
        }
    } else {
        block->next = instance->blocks;
        instance->blocks = block;
        instance->totalBytes += block->length;
        instance->count++;
    }
    PLOG(5, "flow %p, sent PIGGY %u\n", (void*)wire, (unsigned)instance->egressSequence);
    /* Advances for packets sent without copies too, and wraps from 65535 to 0. */
    instance->egressSequence++;
    return 1;
}

static void passUpOne(vessaFlow_t* wire, uint16_t number, apu_t* unit, pbencPassUp_t passUp, void* argument)
{
    PLOG(5, "flow %p, sending PIGGY %u up the stack...\n", (void*)wire, (unsigned)number);
    passUp(argument, unit);
}

/* Carried blocks oldest first: the list is newest first, so walk it backwards. */
static unsigned blocksOldestFirst(pbenc_attribute_t* attribute, pbencBlock_t** ordered, unsigned capacity)
{
    unsigned n = 0;
    for (pbencBlock_t* b = attribute->blocks; b != NULL && n < capacity; b = b->next) {
        ordered[n++] = b;
    }
    for (unsigned i = 0; i < n / 2; ++i) {
        pbencBlock_t* t = ordered[i];
        ordered[i] = ordered[n - 1 - i];
        ordered[n - 1 - i] = t;
    }
    return n;
}

/* Hands a carried block's unit up; the attribute keeps the empty block. */
static void passUpBlock(vessaFlow_t* wire, pbencBlock_t* block, uint16_t number, pbencPassUp_t passUp, void* argument)
{
    if (block->unit != NULL) {
        apu_t* carried = block->unit;
        /* Cleared first because the receiver becomes the owner; the attribute, freed later, must
           no longer lead to this unit. */
        block->unit = NULL;
        passUpOne(wire, number, carried, passUp, argument);
    }
}

bool pbencIngress(pbencInstance_t* instance, vessaFlow_t* wire, apu_t* unit, pbencPassUp_t passUp, void* argument)
{
    if (instance->stats != NULL) {
        instance->stats->countIngressPacket(instance->flowStats, PBENC_FEATURE_NUMBER, 0, 0);
    }
    uint64_t value = 0;
    if (!apuDeserializeAttribute(wire, unit, IPQ_ATTR_PBENC, 0, &value) || value == 0) {
        /* Its data is intact even when its copies are not readable: it still goes up. */
        PLOG(2, "flow %p, failed to deserialize piggyback_encoder attribute for apu %p\n", (void*)wire, (void*)unit);
        passUp(argument, unit);
        return false;
    }
    pbenc_attribute_t* attribute = (pbenc_attribute_t*)(uintptr_t)value;
    pbencBlock_t* ordered[64];
    unsigned c = blocksOldestFirst(attribute, ordered, 64);
    uint16_t n = attribute->sequence;
    /* The 16-bit difference read as signed survives the wrap: number 2 with 65534 expected gives
       4, and 65535 with 2 expected gives -3. Zero or more means new, below zero means late. */
    int16_t d = (int16_t)(uint16_t)(n - instance->expected);
    PLOG(5, "flow %p, got PIGGY %u\n", (void*)wire, (unsigned)n);
    /* This far from the expected number the history cannot tell what was passed up, so the packet
       and its copies all go up unchecked. A jump forward restarts the history after this packet
       with nothing marked missing; a very late packet leaves it unchanged. */
    if (d >= PBENC_HISTORY || d <= -PBENC_HISTORY) {
        if (d >= PBENC_HISTORY) {
            instance->missing = 0;
            instance->expected = (uint16_t)(n + 1);
        }
        for (unsigned j = 0; j < c; ++j) {
            passUpBlock(wire, ordered[j], (uint16_t)(n - c + j), passUp, argument);
        }
        apuFreeAttribute(unit, IPQ_ATTR_PBENC);
        passUpOne(wire, n, unit, passUp, argument);
        return true;
    }
    unsigned k = 0;
    if (d >= 0) {
        /* Makes room for this packet and those skipped, all marked missing. With 10 expected and
           12 arriving, d is 2, the map moves by 3 and gains 7, and 13 is expected next: bits 0, 1
           and 2 stand for 12, 11 and 10. The shift is at most 8. */
        unsigned shift = (unsigned)d + 1;
        instance->missing = (instance->missing << shift) | ((1ull << shift) - 1);
        instance->expected = (uint16_t)(n + 1);
    } else {
        /* A late packet's own bit: the one just before the expected number has d = -1 and bit 0,
           and d = -3 gives bit 2. */
        k = (unsigned)(-d - 1);
    }
    for (unsigned j = 0; j < c; ++j) {
        /* Copy j has number n - c + j, which is c - j places before this packet's bit k. For
           packet 12 with three copies, 9, 10 and 11 are bits 3, 2 and 1; if 9 was passed up
           before, only 10 and 11 go. */
        unsigned bit = c + k - j;
        /* The range is tested first: it keeps the shift within 64 bits and skips copies older than
           the history. */
        if (bit < PBENC_HISTORY && (instance->missing & (1ull << bit))) {
            instance->missing &= ~(1ull << bit);
            passUpBlock(wire, ordered[j], (uint16_t)(n - c + j), passUp, argument);
        }
    }
    /* Must come before the unit is passed up, because the unit then belongs to the receiver. */
    apuFreeAttribute(unit, IPQ_ATTR_PBENC);
    /* A new packet had its bit set above and always goes up. A late one may have been replaced by
       its copy already, and its clear bit leads to the drop. */
    if (instance->missing & (1ull << k)) {
        instance->missing &= ~(1ull << k);
        passUpOne(wire, n, unit, passUp, argument);
    } else {
        PLOG(5, "flow %p, PIGGY %u was passed up already, dropped\n", (void*)wire, (unsigned)n);
        apuFree(unit);
    }
    return true;
}
