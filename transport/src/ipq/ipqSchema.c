#include "transport/src/ipq/ipq.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/serviceMessage.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"

#include <stdbool.h>
#include <string.h>

#define SLOG(level, ...) logApiPrintf(IPQ_SCHEMA_CATEGORY, level, __VA_ARGS__)
#define AS(type, value) ((type*)(uintptr_t)(value))

static uint64_t allocRecord(size_t size)
{
    void* p = boostrapped_osif.core_malloc(size);
    if (p != NULL) {
        memset(p, 0, size);
    }
    return (uint64_t)(uintptr_t)p;
}

// The fixed-size records every data unit carries a few of (headers, endpoint and monitor
// attributes) come from the transport's pools, which keep released blocks per thread: a heap
// allocation for each would cost several per datagram. A prefix says where the record came from,
// since units made before the pools start (or after they stop) fall back to the heap.
typedef struct recordPrefix {
    uint64_t pooled;
    uint64_t reserved;
} recordPrefix_t;

static uint64_t allocPlainRecord(size_t size)
{
    recordPrefix_t* prefix = noapiMempoolGet(MEMPOOL_BY_SIZE, sizeof(*prefix) + size, 0);
    int pooled = prefix != NULL;
    if (!pooled) {
        prefix = boostrapped_osif.core_malloc(sizeof(*prefix) + size);
        if (prefix == NULL) {
            return 0;
        }
    }
    prefix->pooled = (uint64_t)pooled;
    memset(prefix + 1, 0, size);
    return (uint64_t)(uintptr_t)(prefix + 1);
}

static uint64_t copyRecord(uint64_t value, size_t size)
{
    uint64_t copy = allocPlainRecord(size);
    if (copy != 0 && value != 0) {
        memcpy(AS(void, copy), AS(void, value), size);
    }
    return copy;
}

static void freeRecord(apu_t* unit, uint64_t value)
{
    (void)unit;
    if (value == 0) {
        return;
    }
    recordPrefix_t* prefix = AS(recordPrefix_t, value) - 1;
    if (prefix->pooled) {
        noapiMempoolPut(prefix);
    } else {
        boostrapped_osif.core_free(prefix);
    }
}

static ipq_header_api_t* headerApi(void* context)
{
    vessaFlow_t* flow = context;
    return flow != NULL ? flow->cc.header : NULL;
}

static void putBe(uint8_t* p, uint64_t value, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i) {
        p[i] = (uint8_t)(value >> (8 * (bytes - 1 - i)));
    }
}

static uint64_t getBe(const uint8_t* p, uint32_t bytes)
{
    uint64_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

/* Opens a sub-header of a type and length; the caller writes the body into the result. */
static uint8_t* addIpqSubHeader(void* context, apu_t* unit, uint8_t type, uint32_t length)
{
    ipq_header_api_t* h = headerApi(context);
    uint8_t* body = h != NULL ? h->openSubHeader(context, unit, type, length) : NULL;
    if (body == NULL) {
        SLOG(2, "addIpqSubHeader: failed to open a SUB header %u of %u bytes in length!\n", type, length);
        return NULL;
    }
    SLOG(5, "addIpqSubHeader: copied a SUB header %u of %u bytes in length, will pad with 0s to %u bytes!\n", type,
         length, length);
    h->closeSubHeader(context, unit, type, length, body, 0);
    return body;
}

/* Finds a sub-header; false when it is absent, the trailer is malformed or there is no header API. */
static bool findSubHeader(void* context, apu_t* unit, uint8_t type, uint8_t** body, uint32_t* length)
{
    ipq_header_api_t* h = headerApi(context);
    if (h == NULL) {
        return false;
    }
    return h->readSubHeader(context, unit, type, body, length) != 0;
}

static void dropSubHeader(void* context, apu_t* unit, int peek, uint8_t type, uint8_t* body, uint32_t length)
{
    if (!peek) {
        headerApi(context)->removeSubHeader(context, unit, type, body, length);
    }
}

static uint64_t createAttribute(apuAttributeSlot_t* slot, uint64_t* value, apu_t* unit, uint32_t id)
{
    uint64_t record = apuCreateAttribute(unit, id);
    slot->value = record;
    *value = record;
    return record;
}

/* ---- kept in memory only ---- */

#define PLAIN_RECORD(name, type)                                                                                       \
    static uint64_t name##_constructor(apu_t* unit)                                                                    \
    {                                                                                                                  \
        (void)unit;                                                                                                    \
        return allocPlainRecord(sizeof(type));                                                                         \
    }                                                                                                                  \
    static uint64_t name##_copy_constructor(apu_t* unit, uint64_t value)                                               \
    {                                                                                                                  \
        (void)unit;                                                                                                    \
        return copyRecord(value, sizeof(type));                                                                        \
    }

PLAIN_RECORD(ipq_legacy_header, ipq_legacy_header_t)
PLAIN_RECORD(ipq_header_info, ipq_header_info_t)
PLAIN_RECORD(ipq_base_header, ipq_base_header_t)
PLAIN_RECORD(ipq_goodbye_message, ipq_goodbye_message_t)
PLAIN_RECORD(ipq_reset_message, ipq_reset_message_t)
PLAIN_RECORD(vessaep_header, vessaep_header_t)
PLAIN_RECORD(vessaep_info, vessaep_info_t)
PLAIN_RECORD(blockfec_header, blockfec_header_t)
PLAIN_RECORD(netmon_attribute, netmon_attribute_t)

/* ---- base header ---- */

static int ipq_base_header_serialize(void* context, apu_t* unit, uint64_t value)
{
    (void)value;
    ipq_header_api_t* h = headerApi(context);
    if (h == NULL || !h->copyHeaderBytes(context, unit, NULL, 0, NULL)) {
        logApiPrintf(0, 2, "flow %p, writeIpqHeader failed to copy the the base header's header!\n", context);
        return 0;
    }
    return 1;
}

static int ipq_base_header_deserialize(void* context, apu_t* unit, int peek, apuAttributeSlot_t* slot, uint64_t* value)
{
    (void)peek;
    ipq_header_api_t* h = headerApi(context);
    if (h != NULL && h->readHeaderBytes(context, unit, 0, NULL, 0, NULL)) {
        slot->value = apuGetAttribute(unit, IPQ_ATTR_BASE_HEADER);
        *value = slot->value;
    }
    return 1;
}

/* ---- goodbye and reset ---- */

static int ipq_goodbye_message_serialize(void* context, apu_t* unit, uint64_t value)
{
    uint8_t* body = addIpqSubHeader(context, unit, IPQ_TYPE_GOODBYE, 1);
    if (body == NULL) {
        return 0;
    }
    body[0] = (uint8_t)AS(ipq_goodbye_message_t, value)->code;
    return 1;
}

static int ipq_goodbye_message_deserialize(void* context, apu_t* unit, int peek, apuAttributeSlot_t* slot,
                                           uint64_t* value)
{
    uint8_t* body;
    uint32_t length;
    if (!findSubHeader(context, unit, IPQ_TYPE_GOODBYE, &body, &length)) {
        return 1;
    }
    if (length != 1) {
        SLOG(3, "ipq_goodbye_message_deserialize: body of %u bytes, expected %u\n", length, 1u);
        return 0;
    }
    ipq_goodbye_message_t* m = AS(ipq_goodbye_message_t, createAttribute(slot, value, unit, IPQ_ATTR_GOODBYE));
    if (m == NULL) {
        return 0;
    }
    m->code = body[0];
    dropSubHeader(context, unit, peek, IPQ_TYPE_GOODBYE, body, length);
    return 1;
}

static int ipq_reset_message_serialize(void* context, apu_t* unit, uint64_t value)
{
    (void)value;
    return addIpqSubHeader(context, unit, IPQ_TYPE_RESET, 0) != NULL;
}

static int ipq_reset_message_deserialize(void* context, apu_t* unit, int peek, apuAttributeSlot_t* slot,
                                         uint64_t* value)
{
    uint8_t* body;
    uint32_t length;
    if (!findSubHeader(context, unit, IPQ_TYPE_RESET, &body, &length)) {
        return 1;
    }
    ipq_reset_message_t* m = AS(ipq_reset_message_t, createAttribute(slot, value, unit, IPQ_ATTR_RESET));
    if (m == NULL) {
        return 0;
    }
    m->marker = 0xDEADBABE;
    dropSubHeader(context, unit, peek, IPQ_TYPE_RESET, body, length);
    return 1;
}

/* ---- service message ---- */

static uint64_t ipq_service_message_constructor(apu_t* unit)
{
    (void)unit;
    return allocRecord(sizeof(ipq_service_message_t));
}

static uint64_t ipq_service_message_copy_constructor(apu_t* unit, uint64_t value)
{
    (void)unit;
    (void)value;
    SLOG(2, "ipq_service_message_copy_constructor NOT SUPPORTED!\n");
    return 0;
}

static void ipq_service_message_destructor(apu_t* unit, uint64_t value)
{
    (void)unit;
    ipq_service_message_t* m = AS(ipq_service_message_t, value);
    if (m == NULL) {
        return;
    }
    serviceMessageFreeRequests(m);
    boostrapped_osif.core_free(m);
}

static int ipq_service_message_serialize(void* context, apu_t* unit, uint64_t value)
{
    ipq_service_message_t* m = AS(ipq_service_message_t, value);
    uint64_t length = serviceMessageGetPayloadSize(m->origin, m);
    if (length > 0xFFFF - 3) {
        SLOG(2, "addIpqSubHeader: failed to open a SUB header %u of %u bytes in length!\n", IPQ_TYPE_SERVICE,
             (unsigned)length);
        return 0;
    }
    uint8_t* body = addIpqSubHeader(context, unit, IPQ_TYPE_SERVICE, (uint32_t)length);
    if (body == NULL) {
        return 0;
    }
    return serviceMessageSerialize(m->origin, m, body, length);
}

static int ipq_service_message_deserialize(void* context, apu_t* unit, int peek, apuAttributeSlot_t* slot,
                                           uint64_t* value)
{
    uint8_t* body;
    uint32_t length;
    if (!findSubHeader(context, unit, IPQ_TYPE_SERVICE, &body, &length)) {
        return 1;
    }
    ipq_service_message_t* m = NULL;
    if (!serviceMessageDeserialize(NULL, unit, body, length, &m)) {
        slot->value = 0;
        *value = 0;
        return 0;
    }
    slot->value = (uint64_t)(uintptr_t)m;
    *value = slot->value;
    dropSubHeader(context, unit, peek, IPQ_TYPE_SERVICE, body, length);
    return 1;
}

/* ---- reliable endpoint header ---- */

static int vessaep_header_serialize(void* context, apu_t* unit, uint64_t value)
{
    const vessaep_header_t* r = AS(vessaep_header_t, value);
    uint8_t* body = addIpqSubHeader(context, unit, IPQ_TYPE_VESSAEP, 19);
    if (body == NULL) {
        return 0;
    }
    putBe(body, r->sequence, 4);
    putBe(body + 4, r->value4, 4);
    putBe(body + 8, r->value8, 2);
    body[10] = r->sackPresent;
    putBe(body + 11, r->sackStart, 4);
    putBe(body + 15, r->sackEnd, 4);
    return 1;
}

static int vessaep_header_deserialize(void* context, apu_t* unit, int peek, apuAttributeSlot_t* slot, uint64_t* value)
{
    uint8_t* body;
    uint32_t length;
    if (!findSubHeader(context, unit, IPQ_TYPE_VESSAEP, &body, &length) || length != 19) {
        return 0;
    }
    vessaep_header_t* r = AS(vessaep_header_t, createAttribute(slot, value, unit, IPQ_ATTR_VESSAEP_HEADER));
    if (r == NULL) {
        return 0;
    }
    r->sequence = (uint32_t)getBe(body, 4);
    r->value4 = (uint32_t)getBe(body + 4, 4);
    r->value8 = (uint16_t)getBe(body + 8, 2);
    r->sackPresent = body[10];
    r->sackStart = (uint32_t)getBe(body + 11, 4);
    r->sackEnd = (uint32_t)getBe(body + 15, 4);
    dropSubHeader(context, unit, peek, IPQ_TYPE_VESSAEP, body, length);
    return 1;
}

/* ---- block FEC header ---- */

static int blockfec_header_serialize(void* context, apu_t* unit, uint64_t value)
{
    const blockfec_header_t* r = AS(blockfec_header_t, value);
    uint32_t form = r->flags & 3u;
    if (form > 1) {
        SLOG(2, "blockfec_header_serialize: form %u of apu %p cannot be written\n", form, (void*)unit);
        return 0;
    }
    uint8_t* body = addIpqSubHeader(context, unit, IPQ_TYPE_BLOCKFEC, form == 0 ? 7 : 13);
    if (body == NULL) {
        return 0;
    }
    uint8_t* p = body;
    if (form == 1) {
        memcpy(p, &r->shortBase, 2);
        p += 2;
    }
    putBe(p, r->payloadLength, 2);
    p[2] = r->index;
    p += 3;
    if (form == 1) {
        memcpy(p, &r->repair, 4);
        p += 4;
    }
    memcpy(p, r->block, 3);
    p[3] = r->flags;
    return 1;
}

static int blockfec_header_deserialize(void* context, apu_t* unit, int peek, apuAttributeSlot_t* slot, uint64_t* value)
{
    (void)peek;
    uint8_t* body;
    uint32_t length;
    if (!findSubHeader(context, unit, IPQ_TYPE_BLOCKFEC, &body, &length)) {
        return 0;
    }
    uint32_t form = length >= 1 ? (body[length - 1] & 3u) : 3;
    if (!((length == 7 && form == 0) || (length == 13 && form == 1))) {
        logApiPrintf(17, 5, "Invalid fec header for apu %p\n", (void*)unit);
        headerApi(context)->removeSubHeader(context, unit, IPQ_TYPE_BLOCKFEC, body, length);
        return 0;
    }
    blockfec_header_t* r = AS(blockfec_header_t, createAttribute(slot, value, unit, IPQ_ATTR_BLOCKFEC));
    if (r == NULL) {
        return 0;
    }
    const uint8_t* p = body;
    if (form == 1) {
        memcpy(&r->shortBase, p, 2);
        p += 2;
    }
    r->payloadLength = (uint16_t)getBe(p, 2);
    r->index = p[2];
    p += 3;
    if (form == 1) {
        memcpy(&r->repair, p, 4);
        p += 4;
    }
    memcpy(r->block, p, 3);
    r->flags = p[3];
    headerApi(context)->removeSubHeader(context, unit, IPQ_TYPE_BLOCKFEC, body, length);
    return 1;
}

/* ---- network monitor ---- */

static int netmon_attribute_serialize(void* context, apu_t* unit, uint64_t value)
{
    const netmon_attribute_t* r = AS(netmon_attribute_t, value);
    uint8_t* body = addIpqSubHeader(context, unit, IPQ_TYPE_NETMON, 6);
    if (body == NULL) {
        return 0;
    }
    putBe(body, r->counter, 2);
    putBe(body + 2, r->timeStamp, 4);
    return 1;
}

static int netmon_attribute_deserialize(void* context, apu_t* unit, int peek, apuAttributeSlot_t* slot, uint64_t* value)
{
    uint8_t* body;
    uint32_t length;
    if (!findSubHeader(context, unit, IPQ_TYPE_NETMON, &body, &length) || length != 6) {
        return 0;
    }
    netmon_attribute_t* r = AS(netmon_attribute_t, createAttribute(slot, value, unit, IPQ_ATTR_NETMON));
    if (r == NULL) {
        return 0;
    }
    r->counter = (uint16_t)getBe(body, 2);
    r->timeStamp = (uint32_t)getBe(body + 2, 4);
    dropSubHeader(context, unit, peek, IPQ_TYPE_NETMON, body, length);
    return 1;
}

/* ---- piggyback ---- */

static void destroyBlocks(pbenc_attribute_t* r)
{
    while (r->blocks != NULL) {
        pbencBlock_t* next = r->blocks->next;
        if (r->blocks->unit != NULL) {
            apuFree(r->blocks->unit);
        }
        boostrapped_osif.core_free(r->blocks);
        r->blocks = next;
    }
    r->count = 0;
    r->totalBytes = 0;
}

static uint64_t pbenc_attribute_constructor(apu_t* unit)
{
    (void)unit;
    return allocRecord(sizeof(pbenc_attribute_t));
}

static uint64_t pbenc_attribute_copy_constructor(apu_t* unit, uint64_t value)
{
    (void)unit;
    const pbenc_attribute_t* from = AS(pbenc_attribute_t, value);
    pbenc_attribute_t* to = AS(pbenc_attribute_t, allocRecord(sizeof(pbenc_attribute_t)));
    if (to == NULL) {
        return 0;
    }
    to->sequence = from->sequence;
    pbencBlock_t** tail = &to->blocks;
    for (const pbencBlock_t* b = from->blocks; b != NULL; b = b->next) {
        pbencBlock_t* copy = AS(pbencBlock_t, allocRecord(sizeof(pbencBlock_t)));
        if (copy == NULL) {
            break;
        }
        *copy = *b;
        copy->next = NULL;
        if (copy->unit != NULL) {
            apuHold(copy->unit);
        }
        *tail = copy;
        tail = &copy->next;
        to->count++;
        to->totalBytes = (uint16_t)(to->totalBytes + b->length);
    }
    return (uint64_t)(uintptr_t)to;
}

static void pbenc_attribute_destructor(apu_t* unit, uint64_t value)
{
    (void)unit;
    pbenc_attribute_t* r = AS(pbenc_attribute_t, value);
    if (r != NULL) {
        destroyBlocks(r);
        boostrapped_osif.core_free(r);
    }
}

static int pbenc_attribute_serialize(void* context, apu_t* unit, uint64_t value)
{
    pbenc_attribute_t* r = AS(pbenc_attribute_t, value);
    uint64_t length = 2;
    for (pbencBlock_t* b = r->blocks; b != NULL; b = b->next) {
        length += 4 + b->length;
    }
    if (r->blocks == NULL) {
        length = 4;
    }
    uint8_t* body = length <= 253 ? addIpqSubHeader(context, unit, IPQ_TYPE_PBENC, (uint32_t)length) : NULL;
    if (body == NULL && length > 253) {
        SLOG(2, "addIpqSubHeader: failed to open a SUB header %u of %u bytes in length!\n", IPQ_TYPE_PBENC,
             (unsigned)length);
    }
    if (body != NULL) {
        putBe(body, r->sequence, 2);
        uint8_t* p = body + 2;
        for (pbencBlock_t* b = r->blocks; b != NULL; b = b->next) {
            uint64_t dataLength = 0;
            uint8_t* data = b->unit != NULL ? apuGetPayload(b->unit, 6, NULL, &dataLength) : NULL;
            putBe(p, b->length + 2, 2);
            memcpy(p + 2, b->shortBase, 2);
            memset(p + 4, 0, b->length);
            if (data != NULL) {
                memcpy(p + 4, data, dataLength < b->length ? dataLength : b->length);
            }
            p += 4 + b->length;
        }
    }
    destroyBlocks(r);
    return body != NULL;
}

static int pbenc_attribute_deserialize(void* context, apu_t* unit, int peek, apuAttributeSlot_t* slot, uint64_t* value)
{
    uint8_t* body;
    uint32_t length;
    if (!findSubHeader(context, unit, IPQ_TYPE_PBENC, &body, &length) || length < 4) {
        return 0;
    }
    pbenc_attribute_t* r = AS(pbenc_attribute_t, createAttribute(slot, value, unit, IPQ_ATTR_PBENC));
    if (r == NULL) {
        return 0;
    }
    r->sequence = (uint16_t)getBe(body, 2);
    uint32_t at = 2;
    pbencBlock_t** tail = &r->blocks;
    while (length - at >= 2) {
        uint32_t entry = (uint32_t)getBe(body + at, 2);
        if (entry == 0) {
            break;
        }
        if (entry < 2 || entry > length - at - 2) {
            SLOG(2, "flow %p, pbenc_attribute_deserialize bad format!\n", context);
            apuFreeAttribute(unit, IPQ_ATTR_PBENC);
            slot->value = 0;
            *value = 0;
            return 0;
        }
        pbencBlock_t* b = AS(pbencBlock_t, allocRecord(sizeof(pbencBlock_t)));
        apu_t* copy = b != NULL ? createFlowApu(context) : NULL;
        uint32_t dataLength = entry - 2;
        uint64_t ignored;
        if (copy == NULL || apuInsertPayload(copy, 6, 0, dataLength) != 1) {
            SLOG(2, "flow %p, pbenc_attribute_deserialize failed to insert %u bytes into an APU!\n", context,
                 dataLength);
            if (copy != NULL) {
                apuFree(copy);
            }
            boostrapped_osif.core_free(b);
            apuFreeAttribute(unit, IPQ_ATTR_PBENC);
            slot->value = 0;
            *value = 0;
            return 0;
        }
        memcpy(apuGetPayload(copy, 6, NULL, &ignored), body + at + 4, dataLength);
        memcpy(b->shortBase, body + at + 2, 2);
        b->unit = copy;
        b->length = dataLength;
        headerApi(context)->readHeaderBytes(context, copy, 1, b->shortBase, 1, NULL);
        *tail = b;
        tail = &b->next;
        r->count++;
        r->totalBytes = (uint16_t)(r->totalBytes + dataLength);
        at += entry + 2;
    }
    dropSubHeader(context, unit, peek, IPQ_TYPE_PBENC, body, length);
    return 1;
}

/* ---- definitions ---- */

#define DEFINE(id, name, serializable, weight, ser, deser)                                                             \
    static const apuAttributeDefinition_t s_##name = {                                                                 \
        id, #name, serializable, weight, name##_constructor, name##_copy_constructor, DESTRUCTOR_##name, ser, deser};  \
    const apuAttributeDefinition_t* get_attribute_definition_##name(void);                                             \
    const apuAttributeDefinition_t* get_attribute_definition_##name(void)                                              \
    {                                                                                                                  \
        return &s_##name;                                                                                              \
    }

#define DESTRUCTOR_ipq_legacy_header freeRecord
#define DESTRUCTOR_ipq_header_info freeRecord
#define DESTRUCTOR_ipq_base_header freeRecord
#define DESTRUCTOR_ipq_goodbye_message freeRecord
#define DESTRUCTOR_ipq_reset_message freeRecord
#define DESTRUCTOR_ipq_service_message ipq_service_message_destructor
#define DESTRUCTOR_vessaep_header freeRecord
#define DESTRUCTOR_vessaep_info freeRecord
#define DESTRUCTOR_blockfec_header freeRecord
#define DESTRUCTOR_pbenc_attribute pbenc_attribute_destructor
#define DESTRUCTOR_netmon_attribute freeRecord

DEFINE(1, ipq_legacy_header, 0, 0, NULL, NULL)
DEFINE(2, ipq_header_info, 0, 0, NULL, NULL)
DEFINE(3, ipq_base_header, 1, 1, ipq_base_header_serialize, ipq_base_header_deserialize)
DEFINE(4, ipq_goodbye_message, 1, 2, ipq_goodbye_message_serialize, ipq_goodbye_message_deserialize)
DEFINE(5, ipq_reset_message, 1, 3, ipq_reset_message_serialize, ipq_reset_message_deserialize)
DEFINE(6, ipq_service_message, 1, 4, ipq_service_message_serialize, ipq_service_message_deserialize)
DEFINE(7, vessaep_header, 1, 24, vessaep_header_serialize, vessaep_header_deserialize)
DEFINE(8, vessaep_info, 0, 0, NULL, NULL)
DEFINE(9, blockfec_header, 1, 23, blockfec_header_serialize, blockfec_header_deserialize)
DEFINE(10, pbenc_attribute, 1, 22, pbenc_attribute_serialize, pbenc_attribute_deserialize)
DEFINE(11, netmon_attribute, 1, 21, netmon_attribute_serialize, netmon_attribute_deserialize)

static const apuAttributeDefinition_t* const s_catalogue[IPQ_SCHEMA_CATALOGUE_SIZE] = {
    NULL,
    &s_ipq_legacy_header,
    &s_ipq_header_info,
    &s_ipq_base_header,
    &s_ipq_goodbye_message,
    &s_ipq_reset_message,
    &s_ipq_service_message,
    &s_vessaep_header,
    &s_vessaep_info,
    &s_blockfec_header,
    &s_pbenc_attribute,
    &s_netmon_attribute,
};

const apuAttributeDefinition_t* const* ipqSchemaCatalogue(void)
{
    return s_catalogue;
}

int init_ipq_schema_2_6_0(ipq_schema_t* record)
{
    record->number = IPQ_SCHEMA_NUMBER;
    record->name = "2.6.0";
    memset(record->flags, 1, sizeof(record->flags));
    return 0;
}

int select_ipq_schema_api(void* provider, unsigned count, va_list criteria)
{
    if (count != 1) {
        return 0;
    }
    return va_arg(criteria, unsigned) == ((const ipq_schema_t*)provider)->number;
}
