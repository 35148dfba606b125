#include "transport/src/ipq/serviceMessage.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <string.h>

#define SRVLOG(level, ...) logApiPrintf(SERVICE_CATEGORY, level, __VA_ARGS__)

static void putBe(uint8_t* p, uint64_t value, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i) {
        p[i] = (uint8_t)(value >> (8 * (bytes - 1 - i)));
    }
}

static uint32_t getBe(const uint8_t* p, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

static void* flowOf(eventContext_t* context)
{
    return context != NULL ? (void*)context->flow : NULL;
}

const char* serviceMessageTypeName(uint32_t type)
{
    return type == SERVICE_REPORT ? "SERVICE_REPORT" : "SERVICE_MESSAGE_OTHER";
}

static void appendRequest(ipq_service_message_t* message, serviceRequest_t* request)
{
    request->next = NULL;
    request->previous = message->last;
    if (message->last != NULL) {
        message->last->next = request;
    } else {
        message->first = request;
    }
    message->last = request;
    message->requestCount++;
    message->requestBytes += request->bodyLength + SERVICE_ENTRY_HEADER_BYTES;
}

int serviceMessagePrepareRequest(eventContext_t* context, ipq_service_message_t* message,
                                 const serviceRequest_t* request)
{
    if (message == NULL || request == NULL || request->bodyLength == 0 || request->type != message->type) {
        return 1;
    }
    // An entry's length travels in 16 bits, header included.
    if (request->bodyLength > 0xFFFFu - SERVICE_ENTRY_HEADER_BYTES) {
        SRVLOG(2, "serviceMessagePrepareRequest: flow %p, body of %llu bytes exceeds the entry limit %u\n",
               flowOf(context), (unsigned long long)request->bodyLength, 0xFFFFu - SERVICE_ENTRY_HEADER_BYTES);
        return 0;
    }
    serviceRequest_t* copy = boostrapped_osif.core_malloc(sizeof(*copy));
    if (copy == NULL) {
        SRVLOG(2, "serviceMessagePrepareRequest: flow %p, event %s\n", flowOf(context),
               serviceMessageTypeName(message->type));
        return 0;
    }
    *copy = *request;
    if (context != NULL) {
        message->origin = context;
    }
    appendRequest(message, copy);
    return 1;
}

int serviceMessageMatchRequest(eventContext_t* context, ipq_service_message_t* message, const serviceRequest_t* request)
{
    if (message == NULL || request == NULL || request->read == NULL || message->payload == NULL) {
        return 1;
    }
    for (serviceRequest_t* r = message->first; r != NULL; r = r->next) {
        if (r->identifier == request->identifier) {
            return request->read(context, message, r, message->payload + r->dataOffset);
        }
    }
    return 1;
}

uint64_t serviceMessageGetPayloadSize(eventContext_t* context, const ipq_service_message_t* message)
{
    (void)context;
    return message->requestBytes + SERVICE_HEADER_BYTES;
}

int serviceMessageSerialize(eventContext_t* context, ipq_service_message_t* message, uint8_t* destination,
                            uint64_t capacity)
{
    if (capacity < serviceMessageGetPayloadSize(context, message)) {
        SRVLOG(2, "serviceMessageSerialize: flow %p, payload of %llu bytes exceeds the room of %llu\n", flowOf(context),
               (unsigned long long)serviceMessageGetPayloadSize(context, message), (unsigned long long)capacity);
        return 0;
    }
    putBe(destination, message->sequence, 4);
    putBe(destination + 4, message->type, 2);
    uint64_t at = SERVICE_HEADER_BYTES;
    for (serviceRequest_t* r = message->first; r != NULL; r = r->next) {
        putBe(destination + at, r->bodyLength + SERVICE_ENTRY_HEADER_BYTES, 2);
        destination[at + 2] = (uint8_t)r->identifier;
        uint8_t* body = destination + at + SERVICE_ENTRY_HEADER_BYTES;
        uint64_t written = r->write != NULL ? r->write(context, message, r, body) : 0;
        // A writer that claims more than its body would have run into the next entry's place.
        if (written > r->bodyLength) {
            written = r->bodyLength;
        }
        memset(body + written, 0, r->bodyLength - written);
        r->dataOffset = at + SERVICE_ENTRY_HEADER_BYTES;
        at += r->bodyLength + SERVICE_ENTRY_HEADER_BYTES;
    }
    return 1;
}

void serviceMessageFreeRequests(ipq_service_message_t* message)
{
    while (message->first != NULL) {
        serviceRequest_t* next = message->first->next;
        boostrapped_osif.core_free(message->first);
        message->first = next;
    }
    message->last = NULL;
    message->requestCount = 0;
    message->requestBytes = 0;
}

static int malformed(eventContext_t* context, apu_t* unit, ipq_service_message_t** out, const char* why, uint64_t at,
                     uint64_t length)
{
    SRVLOG(3, "ipq_service_message_deserialize: invalid SERVICE REPORT message, not all data got read or data is "
              "malformed!\n");
    SRVLOG(3, "flow %p, service entry at offset %llu: %s (payload %llu bytes)\n", flowOf(context),
           (unsigned long long)at, why, (unsigned long long)length);
    apuFreeAttribute(unit, IPQ_ATTR_SERVICE);
    *out = NULL;
    return 0;
}

int serviceMessageDeserialize(eventContext_t* context, apu_t* unit, const uint8_t* payload, uint64_t length,
                              ipq_service_message_t** out)
{
    *out = NULL;
    if (payload == NULL || length < SERVICE_HEADER_BYTES) {
        SRVLOG(2, "serviceMessageDeserialize: invalid SERVICE message, the length %hu is too short!\n",
               (unsigned short)length);
        return 0;
    }
    ipq_service_message_t* m = (ipq_service_message_t*)(uintptr_t)apuCreateAttribute(unit, IPQ_ATTR_SERVICE);
    if (m == NULL) {
        return 0;
    }
    *out = m;
    m->payload = payload;
    m->sequence = getBe(payload, 4);
    m->type = getBe(payload + 4, 2);
    uint64_t at = SERVICE_HEADER_BYTES;
    while (at < length) {
        uint64_t remaining = length - at;
        if (remaining < 2) {
            return malformed(context, unit, out, "a stray byte after the last entry", at, length);
        }
        uint32_t entry = getBe(payload + at, 2);
        if (entry < SERVICE_ENTRY_HEADER_BYTES) {
            return malformed(context, unit, out, "entry length below 3", at, length);
        }
        if (entry > remaining) {
            return malformed(context, unit, out, "entry runs past the end", at, length);
        }
        serviceRequest_t* r = boostrapped_osif.core_malloc(sizeof(*r));
        if (r == NULL) {
            SRVLOG(2, "serviceMessageParseRequest: flow %p, event %s\n", flowOf(context),
                   serviceMessageTypeName(m->type));
            return malformed(context, unit, out, "no memory for the request", at, length);
        }
        memset(r, 0, sizeof(*r));
        r->type = m->type;
        r->identifier = payload[at + 2];
        r->dataOffset = at + SERVICE_ENTRY_HEADER_BYTES;
        r->bodyLength = entry - SERVICE_ENTRY_HEADER_BYTES;
        appendRequest(m, r);
        at += entry;
    }
    return 1;
}
