/*
 * The feature part of the handshake: every pipeline feature announces itself in the hello and the
 * reply with one element (type 17: flags and public id, minimum and maximum version, the feature's
 * data), and the two lists are negotiated into the features both ends run.
 *
 * Runs inside control-channel actions under the flow's lock. Received elements are checked against
 * their length before they are read. Lists own their nodes and the nodes their data.
 */
#ifndef VESSA_FEATURE_HANDSHAKE_H
#define VESSA_FEATURE_HANDSHAKE_H

#include "transport/src/flow/flowContext.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HANDSHAKE_CATEGORY 7
#define FEATURE_ELEMENT_TYPE 17
#define FEATURE_ELEMENT_SLOT_BYTES 258
#define FEATURE_ELEMENT_MAX_DATA 253

enum { FEATURE_NODE_REQUIRED = 1, FEATURE_NODE_PREFERRED = 2 };

typedef struct featureHandshakeNode {
    uint64_t number;  /* the local feature's number; 0 in a parsed node until negotiation */
    uint8_t publicId; /* 0 to 63 */
    uint8_t flags;    /* FEATURE_NODE_* */
    uint8_t minVersion;
    uint8_t maxVersion;
    uint8_t negotiatedVersion;
    uint8_t* data;
    uint64_t dataLength;
    struct featureHandshakeNode* next;
    struct featureHandshakeNode* previous;
} featureHandshakeNode_t;

/* Masks by public id. */
typedef struct featureHandshakeList {
    featureHandshakeNode_t* first;
    featureHandshakeNode_t* last;
    uint64_t requiredMask;
    uint64_t optionalMask;
} featureHandshakeList_t;

/* Slots of FEATURE_ELEMENT_SLOT_BYTES bytes: 2 header bytes and up to 256 value bytes. */
typedef struct featureElementBuilder {
    uint8_t* slots;
    uint64_t next;
    uint64_t count;
    uint64_t totalBytes;
} featureElementBuilder_t;

/* The masks of a negotiation (by feature number). */
typedef struct featureMasks {
    uint64_t required;
    uint64_t preferred;
    uint64_t optional;
} featureMasks_t;

void featureHandshakeInit(featureHandshakeList_t* list);
void featureHandshakeCleanup(featureHandshakeList_t* list);
void featureHandshakeDump(const featureHandshakeList_t* list);
/* Appends the current feature's node with a private copy of data (none: no data). 1, 0 no memory. */
int featureHandshakeInsert(eventContext_t* context, featureHandshakeList_t* list, const void* data, uint64_t length);
/* The current feature's node of a negotiated remote list: 1 found (data handed out, still owned by
 * the list), 0 not. */
int featureHandshakeExtract(eventContext_t* context, featureHandshakeList_t* list, featureHandshakeNode_t** node);
/* 0 all written, 4 out of slots. */
int featureHandshakePrepareTLVs(const featureHandshakeList_t* list, featureElementBuilder_t* builder);
/* Appends the node of one received element (type byte, length byte, value of that length); an
 * element of length below 3 is ignored. 1 appended, 0 not. */
int featureHandshakeParseTLV(const uint8_t* element, featureHandshakeList_t* list);
/* 1 compatible (result holds the masks to build with), 0 not. Removes nodes the other end lacks. */
int featureHandshakeCompare(eventContext_t* context, featureHandshakeList_t* local, featureHandshakeList_t* remote,
                            featureMasks_t* result);

/* Lets every feature insert its node into the local list / take its node from the remote one. */
int initiatePipelineHandshakeEvent(eventContext_t* context, featureHandshakeList_t* list);
int handlePipelineHandshakeEvent(eventContext_t* context, featureHandshakeList_t* remote);
/* The handshake hook of every feature that leaves handshakes to the library. */
int defaultHandshakeHandler(eventContext_t* context, void* remote, void* local);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_FEATURE_HANDSHAKE_H */
