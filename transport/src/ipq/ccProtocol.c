/*
 * Builds and recognises the control channel's handshakes and classifies its other messages, behind
 * two provider tables numbered 20 and 21 that share the handshake code. A hello (kind 0), a reply
 * (1) and an ack (2) are each a signed 24-byte header followed by TLVs. Going out, createHandshake
 * collects features and metrics, has the TLVs built in a stack buffer and then writes header and
 * contents into one unit. Coming in, isHandshake has to accept the unit first, since it leaves the
 * header attribute from which parseHandshake takes the peer's secret and settles the schema. Both
 * results are kept in flow->cc, where building the next handshake finds them.
 */
#include "transport/src/ipq/ipq.h"

#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/log/logApi.h"
#include "transport/src/metrics/endpointMetrics.h"

#include <stdbool.h>
#include <string.h>

#define HSLOG(level, ...) logApiPrintf(IPQ_HANDSHAKE_CATEGORY, level, __VA_ARGS__)
#define HANDSHAKE_BYTES 24
#define HANDSHAKE_WORDS 6
#define MAX_TLVS 64
#define TLV_PAD 0xFE
/* A handshake goes out as one datagram: its TLVs stay well inside the payload MTU. */
#define TLV_AREA_BYTES 1024

// The fourth byte is a slot that writeHeader overwrites with the message kind, which is why
// isHandshake compares the three bytes before it and the two after it separately.
static const uint8_t s_magic[6] = {0xCD, 0x52, 0xD7, 0x12, 0xA7, 0x43};

static void putBe(uint8_t* p, uint64_t value, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i) {
        p[i] = (uint8_t)(value >> (8 * (bytes - 1 - i)));
    }
}

static uint32_t getBe32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

apu_t* createFlowApu(vessaFlow_t* flow)
{
    return flowContextCreateApu(flow != NULL ? flow->context : NULL);
}

bool ipqFlowSelectProviders(vessaFlow_t* flow)
{
    flow->cc.header = selectApiProvider(API_IPQ_HEADER, 2, 6u, 8u);
    flow->cc.protocol = getApiProvider(API_CONTROL_CHANNEL_PROTOCOL);
    return flow->cc.header != NULL && flow->cc.protocol != NULL;
}

/* The pipeline's local feature list, gathered once per flow; none for a wire state of its own. */
static featureHandshakeList_t* gatherCapabilities(vessaFlow_t* flow, int protocol21)
{
    if (!protocol21) {
        return NULL;
    }
    featureHandshakeList_t* list = controlChannelLocalFeatures(flow->context);
    // The masks are worked out on the first call even when there is no list, and later calls
    // return the list without touching them. Supported includes required: required 0x1 and
    // optional 0x6 give 0x7.
    if (!flow->cc.capsGathered) {
        flow->cc.capsGathered = 1;
        if (list != NULL) {
            flow->cc.capsRequired = (uint32_t)list->requiredMask;
            flow->cc.capsSupported = (uint32_t)(list->requiredMask | list->optionalMask);
        }
        HSLOG(5, "===== flow %p local public caps req/supp %04X/%04X, list %u\n", (void*)flow, flow->cc.capsRequired,
              flow->cc.capsSupported, list != NULL && list->first != NULL ? 1u : 0u);
    }
    return list;
}

/* Appends the features' elements to the TLV area; false when they do not fit the message's limits. */
static bool appendFeatureElements(const featureHandshakeList_t* list, uint8_t* tlvs, uint32_t* tlvBytes,
                                  uint32_t* count, uint32_t capacity)
{
    if (list == NULL || list->first == NULL) {
        return true;
    }
    // buildTlvs arrives here with two elements written, which leaves room for 62 of the 64. The
    // extra byte keeps the request from being zero-sized when no room is left.
    uint32_t room = MAX_TLVS > *count ? MAX_TLVS - *count : 0;
    uint8_t* slots = boostrapped_osif.core_malloc((size_t)room * FEATURE_ELEMENT_SLOT_BYTES + 1);
    if (slots == NULL) {
        return false;
    }
    featureElementBuilder_t builder = {slots, 0, room, 0};
    bool ok = featureHandshakePrepareTLVs(list, &builder) == 0;
    for (uint64_t i = 0; ok && i < builder.next; ++i) {
        const uint8_t* slot = slots + i * FEATURE_ELEMENT_SLOT_BYTES;
        // A slot has a fixed size, but its element uses just two header bytes and slot[1] value
        // bytes, so a value of 5 bytes copies 7 and the elements end up packed. A false result can
        // leave some elements already copied; buildTlvs then drops the whole list.
        uint32_t bytes = 2u + slot[1];
        if (*tlvBytes + bytes > capacity) {
            ok = 0;
            break;
        }
        memcpy(tlvs + *tlvBytes, slot, bytes);
        *tlvBytes += bytes;
        (*count)++;
    }
    boostrapped_osif.core_free(slots);
    return ok;
}

static const ipq_schema_t* flowSchema(vessaFlow_t* flow)
{
    return flow->cc.schema;
}

static bool schemaFlag(vessaFlow_t* flow, unsigned flag)
{
    // Before a schema is agreed, the library's own schema answers. A missing schema or a flag
    // outside the array counts as off.
    const ipq_schema_t* s = flowSchema(flow);
    if (s == NULL) {
        s = selectApiProvider(API_IPQ_SCHEMA, 1, (unsigned)IPQ_SCHEMA_NUMBER);
    }
    return s != NULL && flag < IPQ_SCHEMA_FLAGS && s->flags[flag];
}

/* The local metrics block a partitioned handshake carries, acquired from the metrics provider;
 * *block stays null when the provider has none. False when the provider refuses to fill it. */
static bool acquireLocalMetrics(vessaFlow_t* flow, const endpointMetricsBlock_t** block)
{
    *block = NULL;
    endpoint_metrics_api_t* metrics = cachedApiProviders[CACHED_API_ENDPOINT_METRICS];
    if (metrics == NULL || metrics->getLocal == NULL) {
        return true;
    }
    const endpointMetricsBlock_t* local = metrics->getLocal(flow);
    if (local == NULL) {
        return true;
    }
    // The block is handed out only after the acquire has worked, so a non-null block means that
    // one release is owed, and createHandshake can pass whatever it got to releaseLocalMetrics.
    if (metrics->acquireLocal(flow) != 0) {
        return false;
    }
    *block = local;
    return true;
}

static void releaseLocalMetrics(vessaFlow_t* flow, const endpointMetricsBlock_t* block)
{
    endpoint_metrics_api_t* metrics = cachedApiProviders[CACHED_API_ENDPOINT_METRICS];
    if (block != NULL && metrics != NULL) {
        metrics->releaseLocal(flow);
    }
}

// The length counts what follows the four header bytes: 300 is written as 0x01, 0x2C. Two bytes
// limit it to 65535, which createHandshake checks for the metrics. The return value is where the
// content goes.
static uint8_t* putPartitionHeader(uint8_t* p, uint8_t type, uint8_t id, uint32_t length)
{
    p[0] = type;
    p[1] = id;
    putBe(p + 2, length, 2);
    return p + 4;
}

/* Builds the TLV list of a handshake of a kind into tlvs; its length, or 0 when it does not fit. */
static uint32_t buildTlvs(vessaFlow_t* flow, uint32_t kind, const featureHandshakeList_t* features, uint8_t* tlvs)
{
    uint32_t tlvBytes = 0;
    uint32_t count = 0;
    const ipq_schema_t* schema = flowSchema(flow);
    uint8_t own = kind == 0 || schema == NULL ? IPQ_SCHEMA_NUMBER : (uint8_t)schema->number;
    // Each element is a type, a value length and the value. These two take 6 bytes, so a returned
    // length of 0 is free to mean failure. The first names the schema, the library's own number in
    // a hello and the agreed one later if there is one; the second gives the lowest number
    // accepted.
    tlvs[tlvBytes++] = 1;
    tlvs[tlvBytes++] = 1;
    tlvs[tlvBytes++] = own;
    tlvs[tlvBytes++] = 2;
    tlvs[tlvBytes++] = 1;
    tlvs[tlvBytes++] = IPQ_SCHEMA_NUMBER;
    count = 2;
    // The features may fill the area up to 1016 bytes. The elements added below take at most 3 + 4
    // = 7 more and end at 1023 of 1024, so they are written without a check of their own.
    if (features != NULL && schemaFlag(flow, 12) &&
        !appendFeatureElements(features, tlvs, &tlvBytes, &count, TLV_AREA_BYTES - 8)) {
        HSLOG(2, "flow %p, the feature elements do not fit a handshake message\n", (void*)flow);
        return 0;
    }
    if (kind >= 1 && schemaFlag(flow, 9)) {
        // This build's endpoint metrics are disabled, so neither end asks for the metrics TLVs.
        tlvs[tlvBytes++] = 11;
        tlvs[tlvBytes++] = 1;
        tlvs[tlvBytes++] = 0;
        count++;
    }
    if (kind >= 1 && schemaFlag(flow, 11)) {
        tlvs[tlvBytes++] = 15;
        tlvs[tlvBytes++] = 2;
        tlvs[tlvBytes++] = 0;
        tlvs[tlvBytes++] = 0;
        count++;
    }
    return tlvBytes;
}

// Signing comes last because it covers the first 20 bytes; a field changed afterwards would no
// longer match the signature. The key is the peer's secret, as the receiver checks a reply or ack
// with its own. Kind 2 gives 0x40 | 0x12 = 0x52 in byte 3, and a partitioned message with the flag
// bit set gives 0x23 | 0x04 = 0x27 in byte 10.
static void writeHeader(vessaFlow_t* flow, uint32_t kind, bool partitioned, uint8_t* p)
{
    memset(p, 0, HANDSHAKE_BYTES);
    memcpy(p, s_magic, sizeof(s_magic));
    p[3] = (uint8_t)((kind << 5) | 0x12);
    p[6] = HANDSHAKE_WORDS;
    p[10] = (uint8_t)((partitioned ? 0x23 : 0x21) | ((flow->cc.flagWord & 1) ? 0x04 : 0));
    putBe(p + 16, flow->cc.ownSecret, 4);
    putBe(p + 20, message_sign(flow->cc.peerSecret, p, 20), 4);
}

/* A hello is always plain: the peer's schema, and so whether it reads partitions, is not known
 * yet. A reply or ack is partitioned when the schema says so: its TLVs in a type-1 partition whose
 * id is the kind, a local metrics block in a type-2 partition behind them. */
static apu_t* createHandshake(vessaFlow_t* flow, uint32_t kind, int protocol21)
{
    if (kind > 2) {
        return NULL;
    }
    const featureHandshakeList_t* features = kind <= 1 ? gatherCapabilities(flow, protocol21) : NULL;
    const bool partitioned = kind != 0 && schemaFlag(flow, 8);
    const endpointMetricsBlock_t* metrics = NULL;
    if (partitioned && schemaFlag(flow, 2) && !acquireLocalMetrics(flow, &metrics)) {
        return NULL;
    }
    uint8_t tlvs[TLV_AREA_BYTES];
    const uint32_t tlvBytes = buildTlvs(flow, kind, features, tlvs);
    const uint32_t metricsBytes = metrics != NULL ? metrics->length : 0;
    // A partitioned reply with 13 TLV bytes and 40 metrics bytes needs 24 + 13 + 40, plus 4 for
    // each of its two partition headers, so 85. The sum must match the writes below, since the
    // payload is inserted once with this size.
    uint32_t size = HANDSHAKE_BYTES + tlvBytes + metricsBytes;
    if (partitioned) {
        size += 4 + (metrics != NULL ? 4 : 0);
    }
    apu_t* unit = tlvBytes != 0 && metricsBytes <= UINT16_MAX ? createFlowApu(flow) : NULL;
    if (unit == NULL || apuInsertPayload(unit, 6, 0, size) != 1) {
        if (unit != NULL) {
            apuFree(unit);
        }
        releaseLocalMetrics(flow, metrics);
        return NULL;
    }
    uint64_t length;
    uint8_t* p = apuGetPayload(unit, 6, NULL, &length);
    writeHeader(flow, kind, partitioned, p);
    uint8_t* at = p + HANDSHAKE_BYTES;
    if (partitioned) {
        at = putPartitionHeader(at, 1, (uint8_t)kind, tlvBytes);
    }
    memcpy(at, tlvs, tlvBytes);
    at += tlvBytes;
    if (metrics != NULL) {
        at = putPartitionHeader(at, 2, metrics->id, metricsBytes);
        if (metricsBytes != 0) {
            memcpy(at, metrics->data, metricsBytes);
        }
    }
    releaseLocalMetrics(flow, metrics);
    return unit;
}

static apu_t* createHandshake21(vessaFlow_t* flow, uint32_t kind)
{
    return createHandshake(flow, kind, 1);
}

static apu_t* createHandshake20(vessaFlow_t* flow, uint32_t kind)
{
    return createHandshake(flow, kind, 0);
}

// Result 1 means that the unit is a handshake, not that it may be acted upon: with bad secrets or
// header bits it is still 1, and mismatch is set. A good message does not clear mismatch, so the
// caller sets it to 0 beforehand. A hello is checked against secret 0, since it goes out before
// its sender can know ours.
static int isHandshake(vessaFlow_t* flow, apu_t* unit, uint32_t* kindOut, int* mismatch)
{
    uint64_t length = 0;
    const uint8_t* p = apuGetPayload(unit, 6, NULL, &length);
    if (p == NULL || length < HANDSHAKE_BYTES || p[6] != HANDSHAKE_WORDS) {
        return 0;
    }
    uint32_t kind = p[3] >> 5;
    if (kind > 2 || memcmp(p, s_magic, 3) != 0 || p[3] != (uint8_t)((kind << 5) | 0x12) || p[4] != s_magic[4] ||
        p[5] != s_magic[5]) {
        return 0;
    }
    int flagged = 0;
    uint32_t secret = kind == 0 ? 0 : flow->cc.ownSecret;
    if (!message_check(getBe32(p + 20), message_sign(secret, p, 20), &flagged)) {
        return 0;
    }
    if (flagged && kind != 0 && flow->cc.altOwnSecret != flow->cc.ownSecret) {
        int ignored = 0;
        message_check(getBe32(p + 20), message_sign(flow->cc.altOwnSecret, p, 20), &ignored);
    }
    if (kindOut != NULL) {
        *kindOut = kind;
    }
    if (flagged) {
        if (mismatch != NULL) {
            *mismatch = 1;
        }
        HSLOG(4, ".... parse_handshake, bad secrets ....\n");
        return 1;
    }
    if (p[7] != 0 || p[10] < 32) {
        if (mismatch != NULL) {
            *mismatch = 1;
        }
        HSLOG(4, ".... parse_handshake, invalid header bits ....\n");
        return 1;
    }
    // The attribute is made once per unit and points into the payload instead of copying it, so
    // the payload must stay in place while the attribute is used. parseHandshake refuses a unit
    // without it. Six words make a 24-byte header, and what follows is TLVs or partitions.
    if (apuGetAttribute(unit, IPQ_ATTR_LEGACY_HEADER) == 0) {
        ipq_legacy_header_t* h = (ipq_legacy_header_t*)(uintptr_t)apuCreateAttribute(unit, IPQ_ATTR_LEGACY_HEADER);
        if (h == NULL) {
            return 0;
        }
        h->header = p;
        h->headerLength = (uint64_t)p[6] * 4;
        h->rest = p + h->headerLength;
        h->restLength = length - h->headerLength;
    }
    return 1;
}

/* Finds the TLV partition of a kind; the area must lie within the message. */
static bool findTlvPartition(vessaFlow_t* flow, const uint8_t** area, uint64_t* areaLength, uint32_t kind)
{
    const uint8_t* p = *area;
    uint64_t remaining = *areaLength;
    // The loop condition keeps remaining - 4 from wrapping below zero. With 17 bytes left, a
    // length of 13 just fits and 14 is incomplete. The caller's area and length change only on
    // success. A known partition that does not match is stepped over, while an unknown type ends
    // the search.
    while (remaining >= 4) {
        uint8_t type = p[0];
        uint8_t id = p[1];
        uint32_t length = ((uint32_t)p[2] << 8) | p[3];
        if (type >= 6) {
            HSLOG(2, "session %p, unknown message partition type %d!\n", (void*)flow, type);
            break;
        }
        if (length > remaining - 4) {
            HSLOG(2, "session %p, incomplete message partition type %d id %d!\n", (void*)flow, type, id);
            break;
        }
        if (type == 1 && id == kind) {
            *area = p + 4;
            *areaLength = length;
            return true;
        }
        p += 4 + length;
        remaining -= 4 + length;
    }
    HSLOG(2, "session %p, failed to find the handshake TLV partition id %d!\n", (void*)flow, (int)kind);
    return false;
}

static int parseHandshake(vessaFlow_t* flow, apu_t* unit, featureHandshakeList_t* remote, int* flagOut, int protocol21)
{
    const ipq_legacy_header_t* h = (const ipq_legacy_header_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_LEGACY_HEADER);
    if (h == NULL || h->headerLength < HANDSHAKE_BYTES) {
        return 0;
    }
    gatherCapabilities(flow, protocol21);
    const uint8_t* p = h->header;
    uint32_t kind = p[3] >> 5;
    flow->cc.prevPeerSecret = flow->cc.peerSecret;
    flow->cc.peerSecret = getBe32(p + 16);
    ipq_schema_t* schema11 = selectApiProvider(API_IPQ_SCHEMA, 1, (unsigned)IPQ_SCHEMA_NUMBER);
    if (!(p[10] & 0x01)) {
        if (schema11 != NULL && schema11->flags[1]) {
            HSLOG(2, "session %p, attempting to handshake with an endpoint that doesn't support TLV-based handshake!\n",
                  (void*)flow);
            return 0;
        }
        flow->cc.schema = schema11;
        return 1;
    }
    const ipq_schema_t* current = flow->cc.schema != NULL ? flow->cc.schema : schema11;
    if (current == NULL || !current->flags[1]) {
        HSLOG(2,
              "session %p, attempting to handshake with an endpoint that supports TLV-based handshake whereas this "
              "endpoint doesn't!\n",
              (void*)flow);
        return 0;
    }
    if (protocol21 && flagOut != NULL) {
        *flagOut = (p[10] & 0x04) != 0;
    }
    const uint8_t* area = h->rest;
    uint64_t areaLength = h->restLength;
    // A hello is read as plain whatever bit 0x02 says, matching createHandshake, which does not
    // partition one. Without partitions the whole rest of the message is the TLV area.
    if ((p[10] & 0x02) && kind != 0 && current->flags[8] && !findTlvPartition(flow, &area, &areaLength, kind)) {
        return 0;
    }
    int schemaValue = 0;
    int lowestValue = 0;
    unsigned count = 0;
    uint64_t at = 0;
    while (at < areaLength && count < MAX_TLVS) {
        if (area[at] == TLV_PAD) {
            ++at;
            continue;
        }
        // Both header bytes and at least one value byte must lie inside the area.
        if (areaLength - at < 3 || area[at + 1] > areaLength - at - 2) {
            break;
        }
        uint8_t type = area[at];
        uint8_t length = area[at + 1];
        // A length of 0 passes the test above, so a value is read only when its length is at least
        // 1. If one of these types is repeated, the last value wins; unknown types are skipped by
        // their length.
        if (type == 1 && length >= 1) {
            schemaValue = area[at + 2];
        } else if (type == 2 && length >= 1) {
            lowestValue = area[at + 2];
        } else if (type == FEATURE_ELEMENT_TYPE && protocol21 && remote != NULL) {
            featureHandshakeParseTLV(area + at, remote);
        }
        ++count;
        at += 2u + length;
    }
    HSLOG(5, "session %p, parsed HANDSHAKE %u, %u TLVs\n", (void*)flow, kind, count);
    if (kind == 1) {
        // A reply must name exactly this schema; a different value withdraws the schema set so far
        // and fails the handshake.
        if (schemaValue == IPQ_SCHEMA_NUMBER) {
            flow->cc.schema = schema11;
            return 1;
        }
        flow->cc.schema = NULL;
        return 0;
    }
    if (kind == 0) {
        // A hello offers the range from its lowest number to its own schema number, and this
        // library's single number must lie inside it. If the library's number were 7, an offer of
        // 5 to 9 would be accepted and one of 8 to 9 refused.
        if (lowestValue > IPQ_SCHEMA_NUMBER || schemaValue < IPQ_SCHEMA_NUMBER) {
            HSLOG(2, "session %p, Oops, we have a session but cannot agree on schema near[%d,%d] far[%d,%d]\n",
                  (void*)flow, IPQ_SCHEMA_NUMBER, IPQ_SCHEMA_NUMBER, lowestValue, 0);
            return 0;
        }
        flow->cc.schema = schema11;
        return 1;
    }
    return 1;
}

static int parseHandshake21(vessaFlow_t* flow, apu_t* unit, void* capabilities, int* flag)
{
    return parseHandshake(flow, unit, capabilities, flag, 1);
}

static int parseHandshake20(vessaFlow_t* flow, apu_t* unit, void* capabilities, int* flag)
{
    (void)capabilities;
    (void)flag;
    return parseHandshake(flow, unit, NULL, NULL, 0);
}

/* A message whose base header verified only with another secret must not be acted upon. */
static bool baseHeaderMismatch(apu_t* unit)
{
    const ipq_base_header_t* b = (const ipq_base_header_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_BASE_HEADER);
    return b != NULL && !b->valid;
}

static bool isControlMessage(vessaFlow_t* flow, apu_t* unit, uint32_t id, int* error, uint64_t* record)
{
    *record = apuGetAttribute(unit, id);
    // A record already attached to the unit is reused, and otherwise the unit is parsed for it.
    // False without error means that the unit holds no such message; false with error set means
    // that parsing failed or the base header did not verify. The flag is not cleared here, so the
    // caller does that first.
    if (*record == 0 && !apuDeserializeAttribute(flow, unit, id, 1, record)) {
        if (error != NULL) {
            *error = 1;
        }
        return false;
    }
    if (*record != 0 && baseHeaderMismatch(unit)) {
        if (error != NULL) {
            *error = 1;
        }
        return false;
    }
    return *record != 0;
}

static int isGoodbye21(vessaFlow_t* flow, apu_t* unit, uint32_t* code, int* error)
{
    uint64_t record;
    if (!isControlMessage(flow, unit, IPQ_ATTR_GOODBYE, error, &record)) {
        return 0;
    }
    if (code != NULL) {
        *code = ((const ipq_goodbye_message_t*)(uintptr_t)record)->code;
    }
    return 1;
}

static int isReset21(vessaFlow_t* flow, apu_t* unit, int* error)
{
    uint64_t record;
    return isControlMessage(flow, unit, IPQ_ATTR_RESET, error, &record);
}

static int isServiceMessage21(vessaFlow_t* flow, apu_t* unit, uint32_t* event, int* error)
{
    uint64_t record;
    if (!isControlMessage(flow, unit, IPQ_ATTR_SERVICE, error, &record)) {
        return 0;
    }
    if (event != NULL) {
        *event = ((const ipq_service_message_t*)(uintptr_t)record)->type;
    }
    return 1;
}

// Unlike the tests built on isControlMessage, a secret mismatch still gives 1 here and is reported
// through mismatch alone, so the caller must look at both.
static int isIpqHeader21(vessaFlow_t* flow, apu_t* unit, int* mismatch)
{
    uint64_t record = apuGetAttribute(unit, IPQ_ATTR_BASE_HEADER);
    if (record == 0 && !apuDeserializeAttribute(flow, unit, IPQ_ATTR_BASE_HEADER, 0, &record)) {
        return 0;
    }
    const ipq_base_header_t* b = (const ipq_base_header_t*)(uintptr_t)record;
    if (b == NULL) {
        return 0;
    }
    if (!b->valid) {
        logApiPrintf(IPQ_CC_CATEGORY, 5, "flow %p, secret mismatch for base-header apu %u (%p), validation 0x%x\n",
                     (void*)flow, (unsigned)unit->number, (void*)unit, b->check);
        if (mismatch != NULL) {
            *mismatch = 1;
        }
    }
    return 1;
}

// Under protocol 20 this test and the three after it answer 0 and leave their outputs untouched.
// The table therefore has no empty entries, and callers can use both protocols the same way.
static int isGoodbye20(vessaFlow_t* flow, apu_t* unit, uint32_t* code, int* error)
{
    (void)flow, (void)unit, (void)code, (void)error;
    return 0;
}

static int isReset20(vessaFlow_t* flow, apu_t* unit, int* error)
{
    (void)flow, (void)unit, (void)error;
    return 0;
}

static int isIpqHeader20(vessaFlow_t* flow, apu_t* unit, int* mismatch)
{
    (void)flow, (void)unit, (void)mismatch;
    return 0;
}

static int isServiceMessage20(vessaFlow_t* flow, apu_t* unit, uint32_t* event, int* error)
{
    (void)flow, (void)unit, (void)event, (void)error;
    return 0;
}

int init_legacy_control_channel_protocol_20_api_provider(control_channel_protocol_api_t* record)
{
    *record = (control_channel_protocol_api_t){message_sign,      message_check, isHandshake,        parseHandshake20,
                                               createHandshake20, message_sign,  message_check,      isGoodbye20,
                                               isReset20,         isIpqHeader20, isServiceMessage20, 20};
    logApiPrintf(0, 5, "control_channel_protocol_20_api provider %p initialized\n", (void*)record);
    return 0;
}

int init_control_channel_protocol_21_api_provider(control_channel_protocol_api_t* record)
{
    *record = (control_channel_protocol_api_t){message_sign,      message_check, isHandshake,        parseHandshake21,
                                               createHandshake21, message_sign,  message_check,      isGoodbye21,
                                               isReset21,         isIpqHeader21, isServiceMessage21, 21};
    logApiPrintf(0, 5, "control_channel_protocol_21_api provider %p initialized\n", (void*)record);
    return 0;
}
