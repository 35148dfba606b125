/*
 * Service messages: the payload of attribute 6 that carries the features' periodic entries (the
 * service report every second, and other service messages). Wire form, big-endian: sequence (4),
 * type (2), then entries of entry length (2, = body length + 3), the owning feature's public id
 * (1) and the body.
 *
 * Runs inside control-channel actions and service hooks, under the flow's lock. A received payload
 * is checked entry by entry against its length before anything is read: a malformed one is
 * refused as a whole and its attribute freed. Results: 1 success, 0 failure.
 */
#ifndef VESSA_SERVICE_MESSAGE_H
#define VESSA_SERVICE_MESSAGE_H

#include "transport/src/flow/flowContext.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SERVICE_CATEGORY 8
#define SERVICE_HEADER_BYTES 6
#define SERVICE_ENTRY_HEADER_BYTES 3

const char* serviceMessageTypeName(uint32_t type);

/* Lets every feature add its requests to an outgoing message / read them from a received one;
 * the dispatch result. */
int initiatePipelineServiceEvent(eventContext_t* context, ipq_service_message_t* message);
int handlePipelineServiceEvent(eventContext_t* context, ipq_service_message_t* message);

/* Appends a copy of the template; a template of body length 0 or of another message type is
 * skipped (1). 0 without memory. */
int serviceMessagePrepareRequest(eventContext_t* context, ipq_service_message_t* message,
                                 const serviceRequest_t* request);
/* Calls the template's read function on the first received request with the template's id and
 * gives its result; non-zero (and nothing read) when there is none. */
int serviceMessageMatchRequest(eventContext_t* context, ipq_service_message_t* message,
                               const serviceRequest_t* request);

uint64_t serviceMessageGetPayloadSize(eventContext_t* context, const ipq_service_message_t* message);
/* Writes the payload into destination; 0 when capacity is below the payload size. Bodies a write
 * function leaves short are zero-filled. */
int serviceMessageSerialize(eventContext_t* context, ipq_service_message_t* message, uint8_t* destination,
                            uint64_t capacity);
/* Parses a received payload into a new attribute 6 of the unit (handed out). */
int serviceMessageDeserialize(eventContext_t* context, apu_t* unit, const uint8_t* payload, uint64_t length,
                              ipq_service_message_t** message);
/* Frees a message's requests (the attribute destructor's part). */
void serviceMessageFreeRequests(ipq_service_message_t* message);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_SERVICE_MESSAGE_H */
