#include "transport/src/ipq/featureHandshake.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/ipq/serviceMessage.h"
#include "transport/src/log/logApi.h"
#include "transport/src/pipeline/pipeline.h"

#include <string.h>

#define HLOG(level, ...) logApiPrintf(HANDSHAKE_CATEGORY, level, __VA_ARGS__)
#define FLOG(level, ...) logApiPrintf(CC_FSM_CATEGORY, level, __VA_ARGS__)
#define PLOG(level, ...) logApiPrintf(PIPELINE_CATEGORY, level, __VA_ARGS__)
#define SRVLOG(level, ...) logApiPrintf(SERVICE_CATEGORY, level, __VA_ARGS__)

#define CANCEL ((int32_t)0xA0000000u)

void featureHandshakeInit(featureHandshakeList_t* list)
{
    memset(list, 0, sizeof(*list));
}

static void unlinkNode(featureHandshakeList_t* list, featureHandshakeNode_t* node)
{
    if (node->previous != NULL) {
        node->previous->next = node->next;
    } else {
        list->first = node->next;
    }
    if (node->next != NULL) {
        node->next->previous = node->previous;
    } else {
        list->last = node->previous;
    }
}

static void freeNode(featureHandshakeNode_t* node)
{
    boostrapped_osif.core_free(node->data);
    boostrapped_osif.core_free(node);
}

static void removeNode(featureHandshakeList_t* list, featureHandshakeNode_t* node)
{
    unlinkNode(list, node);
    freeNode(node);
}

void featureHandshakeCleanup(featureHandshakeList_t* list)
{
    while (list->first != NULL) {
        removeNode(list, list->first);
    }
    list->requiredMask = 0;
    list->optionalMask = 0;
}

void featureHandshakeDump(const featureHandshakeList_t* list)
{
    HLOG(4, "List:\n");
    for (const featureHandshakeNode_t* n = list->first; n != NULL; n = n->next) {
        HLOG(4, " id %u/%u, req/pref %u/%u %u-%u %u\n", (unsigned)n->number, n->publicId,
             (n->flags & FEATURE_NODE_REQUIRED) != 0, (n->flags & FEATURE_NODE_PREFERRED) != 0, n->minVersion,
             n->maxVersion, (unsigned)n->dataLength);
    }
}

static void appendNode(featureHandshakeList_t* list, featureHandshakeNode_t* node)
{
    node->next = NULL;
    node->previous = list->last;
    if (list->last != NULL) {
        list->last->next = node;
    } else {
        list->first = node;
    }
    list->last = node;
    if (node->flags & FEATURE_NODE_REQUIRED) {
        list->requiredMask |= FEATURE_BIT(node->publicId);
    } else {
        list->optionalMask |= FEATURE_BIT(node->publicId);
    }
}

int featureHandshakeInsert(eventContext_t* context, featureHandshakeList_t* list, const void* data, uint64_t length)
{
    featureInstance_t* instance = context->current;
    if (instance == NULL) {
        return 0;
    }
    const featureClass_t* featureClass = instance->featureClass;
    if (length > FEATURE_ELEMENT_MAX_DATA || featureClass->publicId > 63) {
        HLOG(2, "featureHandshakeInsert: feature %u data of %llu bytes exceeds %u or id %u exceeds 63\n",
             (unsigned)featureClass->number, (unsigned long long)length, FEATURE_ELEMENT_MAX_DATA,
             featureClass->publicId);
        return 0;
    }
    featureHandshakeNode_t* node = boostrapped_osif.core_malloc(sizeof(*node));
    if (node == NULL) {
        HLOG(2, "%s: failed to allocate feature hs node\n", "featureHandshakeInsert");
        return 0;
    }
    memset(node, 0, sizeof(*node));
    node->number = featureClass->number;
    node->publicId = (uint8_t)featureClass->publicId;
    uint64_t bit = FEATURE_BIT(featureClass->number);
    pipelineContext_t* pipeline = context->pipeline;
    if (pipeline != NULL && (pipeline->required & bit)) {
        node->flags = FEATURE_NODE_REQUIRED;
    } else if (pipeline != NULL && (pipeline->preferred & bit)) {
        node->flags = FEATURE_NODE_PREFERRED;
    }
    node->minVersion = featureClass->minVersion;
    node->maxVersion = featureClass->maxVersion;
    node->negotiatedVersion = 0xFF;
    if (data != NULL && length != 0) {
        node->data = boostrapped_osif.core_malloc(length);
        if (node->data == NULL) {
            HLOG(2, "%s: failed to allocate feature hs node data %u\n", "featureHandshakeInsert", (unsigned)length);
        } else {
            memcpy(node->data, data, length);
            node->dataLength = length;
        }
    }
    appendNode(list, node);
    return 1;
}

int featureHandshakeExtract(eventContext_t* context, featureHandshakeList_t* list, featureHandshakeNode_t** out)
{
    uint64_t number = context->current != NULL ? context->current->featureClass->number : 0;
    for (featureHandshakeNode_t* n = list->first; n != NULL; n = n->next) {
        if (n->number == number && number != 0) {
            *out = n;
            return 1;
        }
    }
    *out = NULL;
    return 0;
}

int featureHandshakePrepareTLVs(const featureHandshakeList_t* list, featureElementBuilder_t* builder)
{
    for (const featureHandshakeNode_t* n = list->first; n != NULL; n = n->next) {
        if (builder->next >= builder->count) {
            return 4;
        }
        uint8_t* slot = builder->slots + builder->next * FEATURE_ELEMENT_SLOT_BYTES;
        uint64_t length = n->dataLength <= FEATURE_ELEMENT_MAX_DATA ? n->dataLength : FEATURE_ELEMENT_MAX_DATA;
        slot[0] = FEATURE_ELEMENT_TYPE;
        slot[1] = (uint8_t)(length + 3);
        slot[2] = (uint8_t)(((n->flags & FEATURE_NODE_REQUIRED) ? 0x80 : 0) |
                            ((n->flags & FEATURE_NODE_PREFERRED) ? 0x40 : 0) | (n->publicId & 63));
        slot[3] = n->minVersion;
        slot[4] = n->maxVersion;
        if (n->data != NULL) {
            memcpy(slot + 5, n->data, length);
        } else {
            memset(slot + 5, 0, length);
        }
        builder->totalBytes += length + 5;
        builder->next++;
    }
    return 0;
}

int featureHandshakeParseTLV(const uint8_t* element, featureHandshakeList_t* list)
{
    uint8_t length = element[1];
    if (length < 3) {
        return 0;
    }
    featureHandshakeNode_t* node = boostrapped_osif.core_malloc(sizeof(*node));
    if (node == NULL) {
        HLOG(2, "%s: failed to allocate feature hs node\n", "featureHandshakeParseTLV");
        return 0;
    }
    memset(node, 0, sizeof(*node));
    node->publicId = element[2] & 63;
    if (element[2] & 0x80) {
        node->flags = FEATURE_NODE_REQUIRED;
    } else if (element[2] & 0x40) {
        node->flags = FEATURE_NODE_PREFERRED;
    }
    node->minVersion = element[3];
    node->maxVersion = element[4];
    node->negotiatedVersion = 0xFF;
    uint64_t dataLength = (uint64_t)length - 3;
    if (dataLength != 0) {
        node->data = boostrapped_osif.core_malloc(dataLength);
        if (node->data == NULL) {
            HLOG(2, "%s: failed to allocate feature hs node data %u\n", "featureHandshakeParseTLV",
                 (unsigned)dataLength);
        } else {
            memcpy(node->data, element + 5, dataLength);
            node->dataLength = dataLength;
        }
    }
    HLOG(6, "<<< Found public feature ID %u\n", node->publicId);
    appendNode(list, node);
    return 1;
}

static featureHandshakeNode_t* nodeOfId(featureHandshakeList_t* list, uint8_t publicId)
{
    for (featureHandshakeNode_t* n = list->first; n != NULL; n = n->next) {
        if (n->publicId == publicId) {
            return n;
        }
    }
    return NULL;
}

int featureHandshakeCompare(eventContext_t* context, featureHandshakeList_t* local, featureHandshakeList_t* remote,
                            featureMasks_t* result)
{
    void* flow = context->flow;
    uint64_t localAll = local->requiredMask | local->optionalMask;
    uint64_t remoteAll = remote->requiredMask | remote->optionalMask;
    if ((local->requiredMask & ~remoteAll) != 0 || (remote->requiredMask & ~localAll) != 0) {
        HLOG(5, "flow %p, remote/local req'd feature mismatch: r:%04X:%04X l:%04X:%04X\n", flow,
             (unsigned)remote->requiredMask, (unsigned)remote->optionalMask, (unsigned)local->requiredMask,
             (unsigned)local->optionalMask);
        return 0;
    }
    HLOG(5, "flow %p, remote/local required feature match\n", flow);
    for (featureHandshakeNode_t* n = local->first; n != NULL;) {
        featureHandshakeNode_t* following = n->next;
        if (!(n->flags & FEATURE_NODE_REQUIRED) && !(remoteAll & FEATURE_BIT(n->publicId))) {
            HLOG(5, "flow %p, remove local feature %u\n", flow, n->publicId);
            result->optional &= ~FEATURE_BIT(n->number);
            local->optionalMask &= ~FEATURE_BIT(n->publicId);
            removeNode(local, n);
        }
        n = following;
    }
    localAll = local->requiredMask | local->optionalMask;
    int ok = 1;
    for (featureHandshakeNode_t* r = remote->first; r != NULL;) {
        featureHandshakeNode_t* following = r->next;
        if (!(localAll & FEATURE_BIT(r->publicId))) {
            HLOG(5, "flow %p, remove remote feature %u\n", flow, r->publicId);
            removeNode(remote, r);
            r = following;
            continue;
        }
        featureHandshakeNode_t* l = nodeOfId(local, r->publicId);
        if (l == NULL) {
            r = following;
            continue;
        }
        r->number = l->number;
        if (l->minVersion <= r->maxVersion && l->maxVersion >= r->minVersion) {
            r->negotiatedVersion = l->maxVersion < r->maxVersion ? l->maxVersion : r->maxVersion;
            l->negotiatedVersion = r->negotiatedVersion;
        } else {
            int localRequired = (l->flags & FEATURE_NODE_REQUIRED) != 0;
            int remoteRequired = (r->flags & FEATURE_NODE_REQUIRED) != 0;
            HLOG(5, "flow %p, feature %u version mismatch (%u:%u-%u/%u:%u-%u)\n", flow, r->publicId, localRequired,
                 l->minVersion, l->maxVersion, remoteRequired, r->minVersion, r->maxVersion);
            if (localRequired || remoteRequired) {
                ok = 0;
            }
            result->optional &= ~FEATURE_BIT(l->number);
            result->required &= ~FEATURE_BIT(l->number);
            removeNode(local, l);
            removeNode(remote, r);
        }
        r = following;
    }
    return ok;
}

int defaultHandshakeHandler(eventContext_t* context, void* remoteList, void* localList)
{
    if (localList != NULL) {
        featureHandshakeInsert(context, localList, NULL, 0);
        return 1;
    }
    if (remoteList == NULL || context->current == NULL) {
        return 1;
    }
    featureHandshakeNode_t* node = NULL;
    featureInstance_t* instance = context->current;
    if (featureHandshakeExtract(context, remoteList, &node)) {
        instance->handshakeResult = (uint8_t)(node->flags & (FEATURE_NODE_REQUIRED | FEATURE_NODE_PREFERRED));
        instance->peerMinVersion = node->minVersion;
        instance->peerMaxVersion = node->maxVersion;
        instance->negotiatedVersion = node->negotiatedVersion;
        HLOG(5, "flow %p subheader %u %u-%u/%u %u\n", (void*)context->flow, (unsigned)node->number, node->minVersion,
             node->maxVersion, node->negotiatedVersion, (unsigned)node->dataLength);
    } else {
        HLOG(2, "flow %p handshake subheader %u NOT found\n", (void*)context->flow,
             (unsigned)instance->featureClass->number);
    }
    return 1;
}

int initiatePipelineHandshakeEvent(eventContext_t* context, featureHandshakeList_t* list)
{
    return dispatchEvent(context, FLOW_EVENT_HANDSHAKE, FLOW_SKIP_HANDSHAKE, defaultHandshakeHandler, NULL, list);
}

int handlePipelineHandshakeEvent(eventContext_t* context, featureHandshakeList_t* remote)
{
    return dispatchEvent(context, FLOW_EVENT_HANDSHAKE, FLOW_SKIP_HANDSHAKE, defaultHandshakeHandler, remote, NULL);
}

static const char* const s_messageNames[3] = {"handshakeMessage_HELLO", "handshakeMessage_REPLY",
                                              "handshakeMessage_REPLY_ACK"};

int32_t handleHandshakeMessage(uint32_t type, uint64_t state, uint64_t event, uint64_t* nextState,
                               eventContext_t* context, apu_t* unit)
{
    flowContext_t* flow = context->flow;
    controlChannel_t* cc = flow->controlChannel;
    FLOG(5, "flow %p [%s, %s], handle HS apu %p...\n", (void*)flow, controlChannelStateName(state),
         controlChannelEventName(event), (void*)unit);
    featureHandshakeList_t remote;
    featureHandshakeInit(&remote);
    int flag = 0;
    controlChannelLocalFeatures(flow);
    if (unit == NULL || !cc->protocol->parseHandshake(flow->wire, unit, &remote, &flag)) {
        PLOG(2, "Failed parseHandshakeApu for flow %p apu %p\n", (void*)flow, (void*)unit);
        featureHandshakeCleanup(&remote);
        cc->handshakeTransmissions = 0;
        controlChannelCountDrop(cc);
        return CANCEL;
    }
    int mismatch = 0;
    if (type != CC_REPLY_ACK && flow->pipeline != NULL) {
        pipelineContext_t* pipeline = flow->pipeline;
        featureMasks_t masks = {pipeline->required, pipeline->preferred, pipeline->optional};
        eventContext_t fresh;
        prepareContext(&fresh, flow);
        if (featureHandshakeCompare(&fresh, &cc->localFeatures, &remote, &masks)) {
            if (masks.required != pipeline->required || masks.preferred != pipeline->preferred ||
                masks.optional != pipeline->optional) {
                pipelineInitializePipeline(flow, masks.required, masks.preferred, masks.optional);
                prepareContext(&fresh, flow);
            }
            handlePipelineHandshakeEvent(&fresh, &remote);
        } else {
            mismatch = 1;
        }
    }
    if (mismatch) {
        FLOG(3, "flow %p, %s from an incompatible peer\n", (void*)flow, s_messageNames[type]);
        cc->flags |= CC_FLAG_PEER_INCOMPATIBLE;
        *nextState = CC_UNESTABLISHED;
    }
    featureHandshakeCleanup(&remote);
    cc->handshakeTransmissions = 0;
    return 0;
}

/* ---- service events ---- */

int initiatePipelineServiceEvent(eventContext_t* context, ipq_service_message_t* message)
{
    SRVLOG(5, "initiatePipelineServiceEvent: flow %p, event %s\n", (void*)context->flow,
           serviceMessageTypeName(message->type));
    return dispatchEvent(context, FLOW_EVENT_SERVICE, FLOW_SKIP_SERVICE, NULL, NULL, message);
}

int handlePipelineServiceEvent(eventContext_t* context, ipq_service_message_t* message)
{
    SRVLOG(5, "handlePipelineServiceEvent: flow %p, event %s\n", (void*)context->flow,
           serviceMessageTypeName(message->type));
    return dispatchEvent(context, FLOW_EVENT_SERVICE, FLOW_SKIP_SERVICE, NULL, message, NULL);
}
