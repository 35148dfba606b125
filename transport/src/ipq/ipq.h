/*
 * The transport's wire format: the trailer of typed sub-headers closed by a base header with its
 * check value (the header API, API 13, "ipq_header_api_provider"), the attributes of schema
 * "2.6.0" (API 12, "ipq_schema_2_6_0") and the control-channel protocols (API 14).
 *
 * Every operation takes the packet's flow, which holds the flow's control-channel state (secrets
 * and selected providers). All of it runs under the flow's lock; nothing here locks. Wire data is
 * checked against the datagram's length before it is read: a malformed trailer is refused, never
 * read past its end. Results: 1 true, 0 false.
 */
#ifndef VESSA_IPQ_H
#define VESSA_IPQ_H

#include "transport/src/apu/apu.h"

#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IPQ_HEADER_CATEGORY 12
#define IPQ_SCHEMA_CATEGORY 8
#define IPQ_CC_CATEGORY 6
#define IPQ_HANDSHAKE_CATEGORY 7
#define IPQ_SCHEMA_NUMBER 11
#define IPQ_SCHEMA_FLAGS 13

enum {
    IPQ_ATTR_LEGACY_HEADER = 1,
    IPQ_ATTR_HEADER_INFO = 2,
    IPQ_ATTR_BASE_HEADER = 3,
    IPQ_ATTR_GOODBYE = 4,
    IPQ_ATTR_RESET = 5,
    IPQ_ATTR_SERVICE = 6,
    IPQ_ATTR_VESSAEP_HEADER = 7,
    IPQ_ATTR_VESSAEP_INFO = 8,
    IPQ_ATTR_BLOCKFEC = 9,
    IPQ_ATTR_PBENC = 10,
    IPQ_ATTR_NETMON = 11
};

enum {
    IPQ_TYPE_RESET = 1,
    IPQ_TYPE_GOODBYE = 64,
    IPQ_TYPE_VESSAEP = 65,
    IPQ_TYPE_BLOCKFEC = 66,
    IPQ_TYPE_PBENC = 67,
    IPQ_TYPE_NETMON = 69,
    IPQ_TYPE_SERVICE = 128
};

struct vessaFlow;

typedef struct ipq_schema {
    uint32_t number;
    const char* name;
    uint8_t flags[IPQ_SCHEMA_FLAGS];
} ipq_schema_t;

typedef struct ipq_header_api {
    int (*openHeader)(struct vessaFlow* flow, apu_t* unit);
    int (*copyHeaderBytes)(struct vessaFlow* flow, apu_t* unit, uint8_t* destination, int shortForm, uint32_t* length);
    int (*closeHeader)(struct vessaFlow* flow, apu_t* unit);
    uint8_t* (*openSubHeader)(struct vessaFlow* flow, apu_t* unit, uint8_t type, uint32_t bodyLength);
    int (*closeSubHeader)(struct vessaFlow* flow, apu_t* unit, uint8_t type, uint32_t bodyLength, uint8_t* body,
                          uint32_t written);
    int (*readHeaderBytes)(struct vessaFlow* flow, apu_t* unit, int keep, const uint8_t* external, int shortForm,
                           uint32_t* length);
    int (*readSubHeader)(struct vessaFlow* flow, apu_t* unit, uint8_t type, uint8_t** body, uint32_t* bodyLength);
    int (*removeSubHeader)(struct vessaFlow* flow, apu_t* unit, uint8_t type, uint8_t* body, uint32_t bodyLength);
    uint32_t layer;
    uint32_t layerType;
} ipq_header_api_t;

typedef struct control_channel_protocol_api {
    uint32_t (*message_sign)(uint32_t secret, const uint8_t* bytes, uint32_t length);
    int (*message_check)(uint32_t received, uint32_t computed, int* mismatch);
    int (*isHandshake)(struct vessaFlow* flow, apu_t* unit, uint32_t* kind, int* mismatch);
    int (*parseHandshake)(struct vessaFlow* flow, apu_t* unit, void* capabilities, int* flag);
    apu_t* (*createHandshake)(struct vessaFlow* flow, uint32_t kind);
    uint32_t (*message_sign2)(uint32_t secret, const uint8_t* bytes, uint32_t length);
    int (*message_check2)(uint32_t received, uint32_t computed, int* mismatch);
    int (*isGoodbye)(struct vessaFlow* flow, apu_t* unit, uint32_t* code, int* error);
    int (*isReset)(struct vessaFlow* flow, apu_t* unit, int* error);
    int (*isIpqHeader)(struct vessaFlow* flow, apu_t* unit, int* mismatch);
    int (*isServiceMessage)(struct vessaFlow* flow, apu_t* unit, uint32_t* event, int* error);
    uint32_t protocol;
} control_channel_protocol_api_t;

/* The control-channel state of a flow: secrets and the providers the flow uses. */
typedef struct ccState {
    uint32_t ownSecret;
    uint32_t altOwnSecret;
    uint32_t peerSecret;
    uint32_t prevPeerSecret;
    ipq_header_api_t* header;
    control_channel_protocol_api_t* protocol;
    ipq_schema_t* schema;
    uint32_t capsRequired;
    uint32_t capsSupported;
    uint8_t capsGathered;
    uint16_t flagWord;
} ccState_t;

struct flowContext;

/* A flow as the wire code sees it; the context of attribute (de)serialization. context is the flow
 * it belongs to (none for a stand-alone wire state). */
typedef struct vessaFlow {
    ccState_t cc;
    struct flowContext* context;
} vessaFlow_t;

typedef struct ipq_header_info {
    uint64_t distance;
    uint64_t subHeaderBytes;
    uint8_t closed;
} ipq_header_info_t;

typedef struct ipq_base_header {
    uint32_t check;
    uint16_t subHeaderBytes;
    uint8_t valid;
} ipq_base_header_t;

typedef struct ipq_legacy_header {
    uint64_t reserved[2];
    const uint8_t* header;
    uint64_t headerLength;
    const uint8_t* rest;
    uint64_t restLength;
} ipq_legacy_header_t;

typedef struct ipq_goodbye_message {
    uint32_t code;
} ipq_goodbye_message_t;

typedef struct ipq_reset_message {
    uint32_t marker;
} ipq_reset_message_t;

struct eventContext;
typedef struct serviceRequest serviceRequest_t;
typedef struct ipq_service_message ipq_service_message_t;

/* Writes a request's body (at most its body length) into destination; gives the bytes written. */
typedef uint64_t (*serviceRequestWrite_t)(struct eventContext* context, ipq_service_message_t* message,
                                          serviceRequest_t* request, uint8_t* destination);
/* Reads a received request's body (body length bytes); gives the feature's result. */
typedef int (*serviceRequestRead_t)(struct eventContext* context, ipq_service_message_t* message,
                                    serviceRequest_t* request, const uint8_t* body);

/* One entry of a service message. A feature describes its entry by a template of the same record
 * (links ignored): the message type it belongs to, its public feature id, body length and functions. */
struct serviceRequest {
    uint32_t type;
    uint32_t identifier; /* one byte on the wire */
    uint64_t dataOffset; /* received: where the body starts, from the payload base */
    uint64_t bodyLength;
    serviceRequestWrite_t write;
    serviceRequestRead_t read;
    serviceRequest_t* next;
    serviceRequest_t* previous;
};

enum { SERVICE_REPORT = 0, SERVICE_MESSAGE_OTHER = 1 };

/* The value of attribute 6. origin is the event context the requests were prepared in (the
 * serializer hands it to the write functions); payload the received payload base. */
struct ipq_service_message {
    uint32_t sequence;
    uint32_t type;
    serviceRequest_t* first;
    serviceRequest_t* last;
    uint64_t requestCount;
    uint64_t requestBytes; /* sum of body length + 3 */
    const uint8_t* payload;
    struct eventContext* origin;
};

typedef struct __attribute__((packed)) vessaep_header {
    uint32_t sequence;
    uint32_t value4;
    uint16_t value8;
    uint8_t sackPresent;
    uint32_t sackStart;
    uint32_t sackEnd;
} vessaep_header_t;

typedef struct vessaep_info {
    uint16_t dataLength;
    uint32_t sequence;
    uint16_t flags;
    uint8_t sackPresent;
    uint32_t sackStart;
    uint32_t sackEnd;
} vessaep_info_t;

typedef struct __attribute__((packed)) blockfec_header {
    uint8_t block[3];
    uint8_t flags;
    uint32_t repair;
    uint16_t payloadLength;
    uint8_t index;
    uint16_t shortBase;
} blockfec_header_t;

typedef struct netmon_attribute {
    uint16_t counter;
    uint32_t timeStamp;
} netmon_attribute_t;

typedef struct pbencBlock {
    struct pbencBlock* next;
    apu_t* unit;
    uint64_t length;
    uint8_t shortBase[2];
} pbencBlock_t;

typedef struct pbenc_attribute {
    uint16_t sequence;
    uint16_t totalBytes;
    uint16_t count;
    pbencBlock_t* blocks;
} pbenc_attribute_t;

/* Check values: a 24-bit checksum of the bytes in the top three bytes, a keyed digest in the low. */
uint8_t quick_hmac(const uint8_t* bytes, uint32_t length, uint32_t secret);
uint32_t message_sign(uint32_t secret, const uint8_t* bytes, uint32_t length);
/* True on equality; also true, with the mismatch flag set, when only the keyed byte differs. */
int message_check(uint32_t received, uint32_t computed, int* mismatch);

int init_ipq_header_api_provider(ipq_header_api_t* record);
int uninit_ipq_header_api_provider(ipq_header_api_t* record);
int select_ipq_header_api(void* provider, unsigned count, va_list criteria);

int init_ipq_schema_2_6_0(ipq_schema_t* record);
int select_ipq_schema_api(void* provider, unsigned count, va_list criteria);
/* The eleven definitions indexed by attribute id (entry 0 empty), for apuSetAttributeCatalogue. */
const apuAttributeDefinition_t* const* ipqSchemaCatalogue(void);
#define IPQ_SCHEMA_CATALOGUE_SIZE 12

int init_legacy_control_channel_protocol_20_api_provider(control_channel_protocol_api_t* record);
int init_control_channel_protocol_21_api_provider(control_channel_protocol_api_t* record);

/* Fills a flow's control-channel state with the registered providers; true when both are there. */
bool ipqFlowSelectProviders(vessaFlow_t* flow);
/* A new packet unit of the flow with an empty payload layer. */
apu_t* createFlowApu(vessaFlow_t* flow);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_IPQ_H */
