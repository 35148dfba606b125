#include "transport/src/pipeline/pipeline.h"

#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <string.h>

#define PLOG(level, ...) logApiPrintf(PIPELINE_CATEGORY, level, __VA_ARGS__)

typedef struct featureDescriptor {
    uint64_t number;
    const char* name;
    uint64_t weight;
    featureClass_t* featureClass;
    uint64_t enabled;
    struct featureDescriptor* next;
} featureDescriptor_t;

static featureDescriptor_t* s_descriptors;
static uint64_t s_defaultCapabilities;

static featureDescriptor_t* findDescriptor(uint64_t number)
{
    for (featureDescriptor_t* d = s_descriptors; d != NULL; d = d->next) {
        if (d->number == number) {
            return d;
        }
    }
    return NULL;
}

int registerPipelineFeature(uint64_t number, const char* name, uint64_t weight, featureClass_t* featureClass)
{
    if (number >= FEATURE_NUMBERS || featureClass == NULL) {
        PLOG(2, "registerPipelineFeature: feature '%s' number %llu is outside 0 to %u\n", name != NULL ? name : "",
             (unsigned long long)number, FEATURE_NUMBERS - 1);
        return 7;
    }
    featureDescriptor_t* taken = findDescriptor(number);
    if (taken != NULL) {
        PLOG(2, "registerPipelineFeature: failed to register feature '%s' as its slot is already occupied by '%s'!\n",
             name != NULL ? name : "", taken->name != NULL ? taken->name : "");
        return 7;
    }
    featureDescriptor_t* d = boostrapped_osif.core_malloc(sizeof(*d));
    if (d == NULL) {
        PLOG(2, "registerPipelineFeature: failed to allocate memory for the feature descriptor object %s!\n",
             name != NULL ? name : "");
        return 2;
    }
    *d = (featureDescriptor_t){number, name, weight, featureClass, 1, NULL};
    featureDescriptor_t** at = &s_descriptors;
    while (*at != NULL && (*at)->weight <= weight) {
        at = &(*at)->next;
    }
    d->next = *at;
    *at = d;
    featureClass->name = name;
    featureClass->number = number;
    if (featureClass->classInit != NULL) {
        featureClass->classInit(featureClass);
    }
    s_defaultCapabilities |= FEATURE_BIT(number);
    return 0;
}

int unregisterPipelineFeature(uint64_t number)
{
    featureDescriptor_t** at = &s_descriptors;
    while (*at != NULL && (*at)->number != number) {
        at = &(*at)->next;
    }
    if (*at == NULL) {
        PLOG(2,
             "unregisterPipelineFeature: failed to find a registered feature '%u', might have already been "
             "unregistered!\n",
             (unsigned)number);
        return 7;
    }
    featureDescriptor_t* d = *at;
    *at = d->next;
    if (d->featureClass->classShutdown != NULL) {
        d->featureClass->classShutdown(d->featureClass);
    }
    boostrapped_osif.core_free(d);
    return 0;
}

featureClass_t* getPipelineFeatureClass(uint32_t publicId)
{
    for (featureDescriptor_t* d = s_descriptors; d != NULL; d = d->next) {
        if (d->featureClass->publicId == publicId) {
            return d->featureClass;
        }
    }
    return NULL;
}

featureInstance_t* getPipelineFeature(flowContext_t* flow, uint32_t publicId)
{
    if (flow == NULL || flow->pipeline == NULL) {
        return NULL;
    }
    for (featureInstance_t* i = flow->pipeline->first; i != NULL; i = i->next) {
        if (i->featureClass->publicId == publicId) {
            return i;
        }
    }
    return NULL;
}

int foreachFeatureDefinition(void (*callback)(featureClass_t* featureClass, uint64_t enabled, void* argument),
                             void* argument)
{
    for (featureDescriptor_t* d = s_descriptors; d != NULL; d = d->next) {
        callback(d->featureClass, d->enabled, argument);
    }
    return 0;
}

int foreachPipelineFeature(eventContext_t* context, uint32_t direction,
                           void (*callback)(eventContext_t* context, void* argument), void* argument)
{
    if (context->pipeline == NULL) {
        return 0;
    }
    featureInstance_t* saved = context->current;
    featureInstance_t* i = direction == FLOW_EGRESS ? context->pipeline->first : context->pipeline->last;
    while (i != NULL) {
        featureInstance_t* following = direction == FLOW_EGRESS ? i->next : i->previous;
        context->current = i;
        callback(context, argument);
        i = following;
    }
    context->current = saved;
    return 0;
}

void pipelineGetDefaultPipeline(uint64_t* required, uint64_t* preferred, uint64_t* optional)
{
    *required = s_defaultCapabilities;
    *preferred = 0;
    *optional = 0;
}

/* ---- building ---- */

static void freeQueue(apu_t** first, apu_t** last)
{
    apu_t* unit = *first;
    while (unit != NULL) {
        apu_t* next = unit->queueNext;
        unit->queueNext = NULL;
        apuFree(unit);
        unit = next;
    }
    *first = NULL;
    *last = NULL;
}

static featureInstance_t* createInstance(eventContext_t* context, featureClass_t* featureClass, uint8_t required,
                                         int* status)
{
    featureInstance_t* instance = boostrapped_osif.core_malloc(sizeof(*instance));
    if (instance == NULL) {
        *status = 2;
        return NULL;
    }
    memset(instance, 0, sizeof(*instance));
    instance->featureClass = featureClass;
    instance->peerMinVersion = 0xFF;
    instance->peerMaxVersion = 0xFF;
    instance->negotiatedVersion = 0xFF;
    instance->required = required;
    if (featureClass->construct != NULL) {
        featureInstance_t* saved = context->current;
        context->current = instance;
        instance->data = featureClass->construct(context);
        context->current = saved;
        if (instance->data == NULL) {
            PLOG(2, "flow %p, new_feature creation %s failed\n", (void*)context->flow,
                 featureClass->name != NULL ? featureClass->name : "");
            boostrapped_osif.core_free(instance);
            *status = 1;
            return NULL;
        }
    }
    return instance;
}

static void destroyInstance(eventContext_t* context, featureInstance_t* instance)
{
    pipelineContext_t* pipeline = context->flow->pipeline;
    if (instance->previous != NULL) {
        instance->previous->next = instance->next;
    } else {
        pipeline->first = instance->next;
    }
    if (instance->next != NULL) {
        instance->next->previous = instance->previous;
    } else {
        pipeline->last = instance->previous;
    }
    if (pipeline->busyFeature == instance) {
        pipeline->busyFeature = NULL;
    }
    if (instance->featureClass->destruct != NULL) {
        featureInstance_t* saved = context->current;
        context->current = instance;
        instance->featureClass->destruct(context);
        context->current = saved == instance ? NULL : saved;
    }
    freeQueue(&instance->egressFirst, &instance->egressLast);
    freeQueue(&instance->ingressFirst, &instance->ingressLast);
    boostrapped_osif.core_free(instance);
}

/* Inserts after the given instance, or at the front when none. */
static void insertAfter(pipelineContext_t* pipeline, featureInstance_t* after, featureInstance_t* instance)
{
    instance->previous = after;
    instance->next = after != NULL ? after->next : pipeline->first;
    if (instance->next != NULL) {
        instance->next->previous = instance;
    } else {
        pipeline->last = instance;
    }
    if (after != NULL) {
        after->next = instance;
    } else {
        pipeline->first = instance;
    }
}

static void computeBlockers(pipelineContext_t* pipeline)
{
    featureInstance_t* blocker = NULL;
    for (featureInstance_t* i = pipeline->last; i != NULL; i = i->previous) {
        i->nextEgressBlocker = blocker;
        if (i->featureClass->flags & FEATURE_FLAG_BLOCKS_EGRESS) {
            blocker = i;
        }
    }
    pipeline->egressBlocker = blocker;
    blocker = NULL;
    for (featureInstance_t* i = pipeline->first; i != NULL; i = i->next) {
        i->nextIngressBlocker = blocker;
        if (i->featureClass->flags & FEATURE_FLAG_BLOCKS_INGRESS) {
            blocker = i;
        }
    }
    pipeline->ingressBlocker = blocker;
}

static pipelineContext_t* allocatePipeline(void)
{
    pipelineContext_t* pipeline = boostrapped_osif.core_malloc(sizeof(*pipeline));
    if (pipeline != NULL) {
        memset(pipeline, 0, sizeof(*pipeline));
    }
    return pipeline;
}

int pipelineInitializeDefaultPipeline(flowContext_t* flow)
{
    if (flow->pipeline != NULL) {
        PLOG(3, "pipelineInitializeDefaultPipeline: pipeline context already initialized for flow '%p'!\n",
             (void*)flow);
        return 0;
    }
    pipelineContext_t* pipeline = allocatePipeline();
    if (pipeline == NULL) {
        PLOG(2, "pipelineInitializeDefaultPipeline: failed to allocate pipeline context memory for flow '%p'!\n",
             (void*)flow);
        return 2;
    }
    flow->pipeline = pipeline;
    eventContext_t context;
    prepareContext(&context, flow);
    int status = 0;
    for (featureDescriptor_t* d = s_descriptors; d != NULL && status == 0; d = d->next) {
        featureInstance_t* instance = createInstance(&context, d->featureClass, 1, &status);
        if (instance != NULL) {
            pipeline->required |= FEATURE_BIT(d->number);
            insertAfter(pipeline, pipeline->last, instance);
        }
    }
    computeBlockers(pipeline);
    return status;
}

static featureInstance_t* instanceOfNumber(pipelineContext_t* pipeline, uint64_t number)
{
    for (featureInstance_t* i = pipeline->first; i != NULL; i = i->next) {
        if (i->featureClass->number == number) {
            return i;
        }
    }
    return NULL;
}

int pipelineInitializePipeline(flowContext_t* flow, uint64_t required, uint64_t preferred, uint64_t optional)
{
    (void)preferred;
    if (flow->pipeline == NULL) {
        flow->pipeline = allocatePipeline();
        if (flow->pipeline == NULL) {
            PLOG(2, "pipelineInitializePipeline: failed to allocate pipeline configuration memory for flow '%p'!\n",
                 (void*)flow);
            return 2;
        }
    }
    pipelineContext_t* pipeline = flow->pipeline;
    uint64_t wanted = required | optional;
    eventContext_t context;
    prepareContext(&context, flow);
    featureInstance_t* insertionPoint = NULL;
    int status = 0;
    for (featureDescriptor_t* d = s_descriptors; d != NULL && status == 0; d = d->next) {
        uint64_t bit = FEATURE_BIT(d->number);
        featureInstance_t* existing = instanceOfNumber(pipeline, d->number);
        if (!(wanted & bit)) {
            if (existing == NULL) {
                pipeline->required &= ~bit;
                pipeline->optional &= ~bit;
            } else if (d->featureClass->flags & FEATURE_FLAG_STICKY) {
                pipeline->required &= ~bit;
                pipeline->optional |= bit;
                existing->required = 0;
                insertionPoint = existing;
            } else {
                destroyInstance(&context, existing);
                pipeline->required &= ~bit;
                pipeline->optional &= ~bit;
            }
            continue;
        }
        if (existing != NULL) {
            insertionPoint = existing;
        } else {
            featureInstance_t* instance = createInstance(&context, d->featureClass, (required & bit) != 0, &status);
            if (instance == NULL) {
                break;
            }
            // The first new instance before any kept one goes to the front, keeping weight order.
            insertAfter(pipeline, insertionPoint, instance);
            insertionPoint = instance;
        }
        if (required & bit) {
            pipeline->required |= bit;
            pipeline->optional &= ~bit;
        } else {
            pipeline->optional |= bit;
            pipeline->required &= ~bit;
        }
    }
    computeBlockers(pipeline);
    return status;
}

int pipelineUninitializePipeline(flowContext_t* flow)
{
    if (flow->pipeline == NULL) {
        PLOG(3, "pipelineUninitializePipeline: pipeline context already uninitialized for flow '%p'!\n", (void*)flow);
        return 0;
    }
    eventContext_t context;
    prepareContext(&context, flow);
    context.direction = FLOW_INGRESS;
    while (flow->pipeline->last != NULL) {
        destroyInstance(&context, flow->pipeline->last);
    }
    boostrapped_osif.core_free(flow->pipeline);
    flow->pipeline = NULL;
    return 0;
}

/* ---- units ---- */

static void queueAppend(apu_t** first, apu_t** last, apu_t* unit)
{
    unit->queueNext = NULL;
    if (*last != NULL) {
        (*last)->queueNext = unit;
    } else {
        *first = unit;
    }
    *last = unit;
}

static void chainAppend(apu_t** chain, apu_t* unit)
{
    unit->chainNext = NULL;
    unit->chainLast = NULL;
    if (*chain == NULL) {
        *chain = unit;
        unit->chainLast = unit;
        return;
    }
    (*chain)->chainLast->chainNext = unit;
    (*chain)->chainLast = unit;
}

void pipelineEnterPipeline(eventContext_t* context, apu_t* unit)
{
    pipelineContext_t* pipeline = context->pipeline;
    if (context->direction == FLOW_INGRESS) {
        if (pipeline != NULL && pipeline->last != NULL) {
            queueAppend(&pipeline->last->ingressFirst, &pipeline->last->ingressLast, unit);
        } else {
            enqueueIntoPacketQueue(context, FLOW_INGRESS, unit);
        }
        return;
    }
    if (pipeline != NULL && pipeline->first != NULL) {
        queueAppend(&pipeline->first->egressFirst, &pipeline->first->egressLast, unit);
    } else {
        enqueueIntoPacketQueue(context, FLOW_EGRESS, unit);
    }
}

void pipelineAdvanceApuEgress(eventContext_t* context, apu_t* unit)
{
    featureInstance_t* next = context->current != NULL ? context->current->next : NULL;
    if (next != NULL) {
        queueAppend(&next->egressFirst, &next->egressLast, unit);
    } else {
        enqueueIntoPacketQueue(context, FLOW_EGRESS, unit);
    }
}

void pipelineAdvanceApuIngress(eventContext_t* context, apu_t* unit)
{
    featureInstance_t* previous = context->current != NULL ? context->current->previous : NULL;
    if (previous != NULL) {
        queueAppend(&previous->ingressFirst, &previous->ingressLast, unit);
    } else {
        chainAppend(&context->ingressChain, unit);
    }
}

/* Closes a unit's trailer: the pending attributes, the base header, then its own serialization. */
static void closeBaseHeader(eventContext_t* context, apu_t* unit)
{
    vessaFlow_t* wire = context->flow->wire;
    const ipq_header_info_t* info = (const ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    if (info == NULL || info->closed || wire == NULL || wire->cc.header == NULL) {
        return;
    }
    apuSerializeAttributes(wire, unit);
    if (!wire->cc.header->closeHeader(wire, unit)) {
        logApiPrintf(IPQ_SCHEMA_CATEGORY, 2, "closeIpqHeader: failed to close the IPQ base header!\n");
        return;
    }
    if (!apuSerializeAttribute(wire, unit, IPQ_ATTR_BASE_HEADER, 0, 1)) {
        logApiPrintf(IPQ_SCHEMA_CATEGORY, 5,
                     "flow %p, failed to serialize the ipq base header in APU %u (%p) due to an error, potentially "
                     "due to attribute order mismatch...\n",
                     (void*)context->flow, (unsigned)unit->number, (void*)unit);
    }
}

void enqueueIntoPacketQueue(eventContext_t* context, uint32_t direction, apu_t* unit)
{
    if (direction == FLOW_INGRESS) {
        chainAppend(&context->ingressChain, unit);
        return;
    }
    closeBaseHeader(context, unit);
    if (context->flow->wire != NULL) {
        apuSerializeAttributes(context->flow->wire, unit);
    }
    chainAppend(&context->egressChain, unit);
}

int pipelineCanAdvanceBeyondCurrent(eventContext_t* context, uint32_t direction)
{
    featureInstance_t* current = context->current;
    if (current == NULL) {
        return 1;
    }
    featureInstance_t* blocker = direction == FLOW_EGRESS ? current->nextEgressBlocker : current->nextIngressBlocker;
    if (blocker != NULL) {
        return (direction == FLOW_EGRESS ? blocker->noAdvanceEgress : blocker->noAdvanceIngress) == 0;
    }
    featureInstance_t* following = direction == FLOW_EGRESS ? current->next : current->previous;
    if (following != NULL) {
        return 1;
    }
    packet_queue_api_t* queues = pipelinePacketQueues();
    if (queues == NULL) {
        return 1;
    }
    return !queues->bridge_is_full(direction, (int32_t)context->flow->number, context->flow->notifyContext);
}

static const char* directionName(uint32_t direction)
{
    return direction == FLOW_EGRESS ? "EGRESS" : "INGRESS";
}

int pipelineSetNoAdvanceForCurrent(eventContext_t* context, uint32_t direction, uint8_t value)
{
    featureInstance_t* current = context->current;
    if (current == NULL) {
        return 0;
    }
    uint64_t may = direction == FLOW_EGRESS ? FEATURE_FLAG_BLOCKS_EGRESS : FEATURE_FLAG_BLOCKS_INGRESS;
    if (!(current->featureClass->flags & may)) {
        PLOG(3, "flow %p, setNoAdvance: attempting to %s %s 'no-advance' flag on unsupported feature '%s'!\n",
             (void*)context->flow, value ? "set" : "clear", direction == FLOW_EGRESS ? "EGRESS" : "INGRESS",
             current->featureClass->name != NULL ? current->featureClass->name : "");
        return 0;
    }
    uint8_t* flag = direction == FLOW_EGRESS ? &current->noAdvanceEgress : &current->noAdvanceIngress;
    value = value ? 1 : 0;
    if (*flag == value) {
        return 0;
    }
    *flag = value;
    featureInstance_t* blocker =
        context->pipeline == NULL
            ? NULL
            : (direction == FLOW_EGRESS ? context->pipeline->egressBlocker : context->pipeline->ingressBlocker);
    if (blocker == current && context->flow->notify != NULL) {
        PLOG(5,
             value ? "flow %p connection blocked in direction '%s'\n"
                   : "flow %p connection unblocked in direction '%s'\n",
             (void*)context->flow, directionName(direction));
        flowContextNotify(context->flow, value ? FLOW_NOTIFY_BLOCKED : FLOW_NOTIFY_UNBLOCKED, direction, 0);
    }
    return 1;
}

/* ---- timers ---- */

group_t* pipelineCreateTimerGroup(eventContext_t* context, uint32_t scale)
{
    timer_api_t* timers = cachedApiProviders[CACHED_API_TIMER];
    group_t* group = NULL;
    if (timers != NULL) {
        timerGroupDescriptor_t descriptor = {0, 1, lockable_flow_lock, lockable_flow_unlock};
        group = timers->addTimerGroup(scale, (void*)(uintptr_t)context->flow->number, descriptor);
    }
    if (group == NULL) {
        PLOG(2, "flow %p, pipelineCreateTimerGroup failed to create a timer group!\n", (void*)context->flow);
    }
    return group;
}

void pipelineDestroyTimerGroup(eventContext_t* context, group_t* group)
{
    (void)context;
    timer_api_t* timers = cachedApiProviders[CACHED_API_TIMER];
    if (timers != NULL && group != NULL) {
        timers->removeTimerGroup(group);
    }
}

pipelineTimer_t* pipelineCreateTimer(eventContext_t* context, group_t* group, uint8_t periodic)
{
    if (group == NULL) {
        PLOG(2, "pipelineCreateTimer: failed to create pipeline timer for flow %p due to NULL timer group!\n",
             (void*)context->flow);
        return NULL;
    }
    timer_api_t* timers = cachedApiProviders[CACHED_API_TIMER];
    pipelineTimer_t* record = boostrapped_osif.core_malloc(sizeof(*record));
    if (record == NULL || timers == NULL) {
        boostrapped_osif.core_free(record);
        PLOG(2, "pipelineCreateTimer: failed to create pipeline timer for flow %p due to OUT OF MEMORY!\n",
             (void*)context->flow);
        return NULL;
    }
    memset(record, 0, sizeof(*record));
    record->flow = context->flow;
    record->timer = timers->addTimerEx(group, "pipeline", pipelineTimerFunction, periodic, record, pipelineTimerFree);
    if (record->timer == NULL) {
        boostrapped_osif.core_free(record);
        PLOG(2, "pipelineCreateTimer: failed to create pipeline timer for flow %p due to OUT OF MEMORY!\n",
             (void*)context->flow);
        return NULL;
    }
    return record;
}

int pipelineDestroyTimer(eventContext_t* context, pipelineTimer_t* record)
{
    if (record == NULL) {
        PLOG(2, "pipelineDestroyTimer: failed to destroy pipeline timer for flow %p due to NULL timer!\n",
             (void*)context->flow);
        return 0;
    }
    timer_api_t* timers = cachedApiProviders[CACHED_API_TIMER];
    if (timers != NULL) {
        timers->removeTimer(record->timer);
    }
    return 1;
}

void pipelineArmTimer(eventContext_t* context, pipelineTimer_t* record, uint32_t direction, uint32_t interval,
                      uint8_t walk, uint64_t argument)
{
    if (record == NULL) {
        PLOG(2, "pipelineArmTimer: failed to arm pipeline timer for flow %p due to NULL timer!\n",
             (void*)context->flow);
        return;
    }
    record->walk = walk;
    record->flow = context->flow;
    record->direction = direction;
    record->argument = argument;
    record->instance = context->current;
    timer_api_t* timers = cachedApiProviders[CACHED_API_TIMER];
    if (timers != NULL) {
        timers->armTimer(record->timer, interval, record);
    }
}

void pipelineDisarmTimer(eventContext_t* context, pipelineTimer_t* record)
{
    if (record == NULL) {
        PLOG(2, "pipelineDisarmTimer: failed to disarm pipeline timer for flow %p due to NULL timer!\n",
             (void*)context->flow);
        return;
    }
    timer_api_t* timers = cachedApiProviders[CACHED_API_TIMER];
    if (timers != NULL) {
        timers->disarmTimer(record->timer);
    }
}

void pipelineTimerFunction(group_t* group, void* flow, group_timer_t* timer, void* argument)
{
    (void)group;
    (void)timer;
    pipelineTimer_t* record = argument;
    // The group's lock pair hands over the flow it found locked; a flow that is gone gives none.
    if (record == NULL || flow == NULL || flow != record->flow) {
        return;
    }
    eventContext_t context;
    prepareContext(&context, record->flow);
    context.direction = record->direction;
    dispatchTimerEvent(&context, record);
}

void pipelineTimerFree(group_t* group, group_timer_t* timer, void* record)
{
    (void)group;
    (void)timer;
    boostrapped_osif.core_free(record);
}

/* ---- modules ---- */

typedef struct builtinFeature {
    uint64_t number;
    const char* name;
    uint64_t weight;
    int (*classInit)(featureClass_t* featureClass);
} builtinFeature_t;

// The classes are linked in as their features are built; one that is absent is left out.
#pragma weak init_vessaep_feature_t
#pragma weak init_blockfec_feature_t
#pragma weak init_pbenc_feature_t
#pragma weak init_netmon_feature_t
#pragma weak init_test1_feature_t
#pragma weak init_test2_feature_t

static featureClass_t s_classes[6];

static void* lookupFeature(void* flow, uint8_t featureId, const void** featureClass)
{
    featureInstance_t* instance = getPipelineFeature(flow, featureId);
    if (featureClass != NULL) {
        *featureClass = instance != NULL ? instance->featureClass : NULL;
    }
    return instance;
}

static const void* lookupFeatureClass(uint8_t featureId)
{
    return getPipelineFeatureClass(featureId);
}

int init_module_pipeline(module_api_t* record)
{
    const builtinFeature_t features[6] = {
        {FEATURE_VESSAEP, "vessaep", 5, init_vessaep_feature_t},
        {FEATURE_BLOCKFEC, "blockfec", 6, init_blockfec_feature_t},
        {FEATURE_PBENC, "pbenc", 6, init_pbenc_feature_t},
        {FEATURE_NETMON, "netmon", 99, init_netmon_feature_t},
        {FEATURE_TEST1, "test1", 10, init_test1_feature_t},
        {FEATURE_TEST2, "test2", 20, init_test2_feature_t},
    };
    logApiSetupCategory(PIPELINE_CATEGORY, "PIPELN", 5, 1, 0);
    s_descriptors = NULL;
    s_defaultCapabilities = 0;
    int status = 0;
    for (size_t i = 0; i < 6 && status == 0; ++i) {
        if (features[i].classInit == NULL) {
            logApiPrintf(0, 5, "module 'pipeline': feature '%s' is not part of this build\n", features[i].name);
            continue;
        }
        memset(&s_classes[i], 0, sizeof(s_classes[i]));
        status = features[i].classInit(&s_classes[i]);
        if (status == 0) {
            status = registerPipelineFeature(features[i].number, features[i].name, features[i].weight, &s_classes[i]);
        }
    }
    static const dtreeFeatureLookup_t lookup = {lookupFeature, lookupFeatureClass};
    dtreeSetFeatureLookup(&lookup);
    logApiPrintf(0, 5, "list_descriptors: pipeline features:\n");
    unsigned position = 1;
    for (featureDescriptor_t* d = s_descriptors; d != NULL; d = d->next, ++position) {
        logApiPrintf(0, 5, "\tfeature %u - %s(%u), weight %u\n", position, d->name, (unsigned)d->number,
                     (unsigned)d->weight);
    }
    if (status == 0) {
        logApiPrintf(0, 5, "module 'pipeline' %p initialized\n", (void*)record);
    }
    return status;
}

int uninit_module_pipeline(module_api_t* record)
{
    // Last registered weight first: the list is in weight order, so walk it from its end.
    while (s_descriptors != NULL) {
        featureDescriptor_t* last = s_descriptors;
        while (last->next != NULL) {
            last = last->next;
        }
        unregisterPipelineFeature(last->number);
    }
    s_defaultCapabilities = 0;
    dtreeSetFeatureLookup(NULL);
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(PIPELINE_CATEGORY, 0);
    }
    logApiPrintf(0, 5, "module 'pipeline' %p uninitialized\n", (void*)record);
    return 0;
}

int init_module_endpoint_metrics(module_api_t* record)
{
    logApiSetupCategory(14, "ENDPMR", 5, 1, 0);
    logApiPrintf(0, 5, "module 'endpoint_metrics' %p initialized\n", (void*)record);
    return 0;
}

int uninit_module_endpoint_metrics(module_api_t* record)
{
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(14, 0);
    }
    logApiPrintf(0, 5, "module 'endpoint_metrics' %p uninitialized\n", (void*)record);
    return 0;
}

static packet_queue_api_t* s_packetQueues;

packet_queue_api_t* pipelinePacketQueues(void)
{
    return s_packetQueues != NULL ? s_packetQueues : cachedApiProviders[CACHED_API_PACKET_QUEUE];
}

int init_module_packet_queues(module_api_t* record)
{
    logApiSetupCategory(QUEUE_MANAGER_CATEGORY, "PQUEUE", 5, 1, 0);
    s_packetQueues = getApiProvider(API_PACKET_QUEUE);
    logApiPrintf(0, 5, "module 'packet_queues' %p initialized\n", (void*)record);
    return 0;
}

int uninit_module_packet_queues(module_api_t* record)
{
    s_packetQueues = NULL;
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(QUEUE_MANAGER_CATEGORY, 0);
    }
    logApiPrintf(0, 5, "module 'packet_queues' %p uninitialized\n", (void*)record);
    return 0;
}
