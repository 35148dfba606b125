/*
 * Sets up and tears down one flow's context and drives events and data units through its pipeline
 * of feature instances. Plain events go instance by instance through hooks whose result decides
 * whether the walk continues. Units instead travel through per-instance queues, one for each
 * direction, and gather on the context's egress or ingress chain, from which they are handed to
 * the packet queues. Egress follows the instances' next links from the first, ingress their
 * previous links from the last. An event context has to be prepared from the flow before it is
 * dispatched, and a prepared context carries the direction, current instance and chains from step
 * to step.
 */
#include "transport/src/flow/flowContext.h"

#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/log/logApi.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/src/pipeline/pipeline.h"

#include <stdatomic.h>
#include <string.h>

#define PLOG(level, ...) logApiPrintf(PIPELINE_CATEGORY, level, __VA_ARGS__)

// A field added to the context, or one moved ahead of the lock, stops the build here until the
// table's size and offset constants agree again.
_Static_assert(sizeof(flowContext_t) == FLOW_CONTEXT_BYTES, "the flow context is the flow table's record");
_Static_assert(offsetof(flowContext_t, lock) == FLOW_CONTEXT_LOCK_OFFSET, "the flow lock is the table's");

// Process-wide totals shared by every flow, hence atomic; flushChain adds to one or the other for
// each unit it handles.
static atomic_ullong s_enqueued;
static atomic_ullong s_refused;

// An entry that is found but carries no data counts as absent, so the default pipeline is chosen
// for it.
static int hasPipelineFeatures(dtreeContext_t* configuration)
{
    const void* data = NULL;
    uint64_t length = 0;
    return dtreeFindExternalData(configuration, &dtreeFcfgCore[1], &data, &length) == 0 && data != NULL;
}

static int buildConfiguredPipeline(flowContext_t* flow, dtreeContext_t* configuration, int* built)
{
    const void* data = NULL;
    uint64_t length = 0;
    *built = 0;
    if (configuration == NULL || !hasPipelineFeatures(configuration)) {
        return pipelineInitializeDefaultPipeline(flow);
    }
    dtreeFindExternalData(configuration, &dtreeFcfgCore[1], &data, &length);
    // The value must be exactly three 64-bit masks, 24 bytes. One of 16 bytes is logged and
    // answered with the default pipeline, so a malformed setting does not by itself fail the
    // flow's creation.
    if (length != 3 * sizeof(uint64_t)) {
        PLOG(2, "flow %p, pipeline features of %llu bytes, need %u; using the default pipeline\n", (void*)flow,
             (unsigned long long)length, (unsigned)(3 * sizeof(uint64_t)));
        return pipelineInitializeDefaultPipeline(flow);
    }
    uint64_t masks[3];
    // Copied instead of read through a cast pointer, because nothing here establishes that the
    // data is aligned for 64-bit access.
    memcpy(masks, data, sizeof(masks));
    *built = 1;
    return pipelineInitializePipeline(flow, masks[0], masks[1], masks[2]);
}

// Returns 2 when the wire record cannot be allocated, otherwise the status of building the
// pipeline. A failure undoes nothing here: a statistics instance already created stays in the flow
// for uninitializeFlowContext to destroy.
int initializeFlowContext(flowContext_t* flow, dtreeContext_t* configuration)
{
    // Set before the MTU is asked for, since apuGetMtu takes this layer.
    flow->baseLayer = NPU_LAYER_PAYLOAD;
    flow->protocol = 8;
    flow->mtu = apuGetMtu(flow->baseLayer);
    flow->schema = getApiProvider(API_IPQ_SCHEMA);
    flow->stats = selectApiProvider(API_STATS, 1, 1u);
    if (flow->stats != NULL) {
        flow->stats->createInstance(&flow->statistics);
    }
    flow->wire = boostrapped_osif.core_malloc(sizeof(vessaFlow_t));
    if (flow->wire == NULL) {
        return 2;
    }
    memset(flow->wire, 0, sizeof(vessaFlow_t));
    flow->wire->context = flow;
    ipqFlowSelectProviders(flow->wire);
    int built = 0;
    int status = buildConfiguredPipeline(flow, configuration, &built);
    // The creation request's other settings reach the new feature instances.
    if (status == 0 && configuration != NULL) {
        configuration->flow = flow;
        dtreeApply(configuration);
    }
    return status;
}

// Accepts null and a flow whose pipeline or statistics were not created. The wire record is freed
// last, after the control channel, pipeline and statistics are gone.
void uninitializeFlowContext(flowContext_t* flow)
{
    if (flow == NULL) {
        return;
    }
    controlChannelDelete(flow);
    if (flow->pipeline != NULL) {
        pipelineUninitializePipeline(flow);
    }
    if (flow->stats != NULL && flow->statistics != NULL) {
        flow->stats->destroyInstance(flow->statistics);
        flow->statistics = NULL;
    }
    boostrapped_osif.core_free(flow->wire);
    flow->wire = NULL;
}

void flowContextRelease(void* flow)
{
    uninitializeFlowContext(flow);
}

int getFlowContextConfiguration(flowContext_t* flow, dtreeContext_t* context)
{
    context->flow = flow;
    return dtreeFetch(context) ? 0 : 1;
}

// Returns 7 when the check rejects the settings, in which case dtreeApply is not reached, and 1
// when applying them fails.
int setFlowContextConfiguration(flowContext_t* flow, dtreeContext_t* context)
{
    context->flow = flow;
    if (!dtreeCheck(context)) {
        return 7;
    }
    return dtreeApply(context) ? 0 : 1;
}

// Derives the flow's MTU from the path's by asking the features for their overhead, then tells
// them the outcome. With a path of 1500 and features adding 40, the query yields 46 including the
// base header, and the flow gets 1454.
void updateFlowContextMTU(flowContext_t* flow)
{
    eventContext_t context;
    prepareContext(&context, flow);
    featureIoctl_t query;
    // Every feature's share counts even when one of them stops the query: a lower overhead would
    // let a full segment outgrow the path MTU.
    featureIoctlEventGet(&context, FEATURE_IOCTL_MTU, &query);
    uint64_t overhead = query.value;
    uint64_t path = apuGetMtu(flow->baseLayer);
    // The values are unsigned: without this test an overhead above the path MTU would wrap to a
    // huge number instead of giving 0.
    flow->mtu = path > overhead ? path - overhead : 0;
    featureIoctl_t announce = {FEATURE_IOCTL_MTU, flow->mtu};
    featureIoctlEventSet(&context, FEATURE_IOCTL_MTU, &announce);
}

apu_t* flowContextCreateApu(flowContext_t* flow)
{
    return apuAlloc(flow != NULL ? flow->baseLayer : NPU_LAYER_PAYLOAD);
}

// The argument is a flow number carried in a pointer, not an address. The result is what
// lockable_flow_unlock expects, or null when no flow provider is cached.
void* lockable_flow_lock(void* flowNumber)
{
    flow_api_t* flows = cachedApiProviders[CACHED_API_FLOW];
    return flows != NULL ? flows->lockFlow((int32_t)(intptr_t)flowNumber) : NULL;
}

void lockable_flow_unlock(void* flow)
{
    flow_api_t* flows = cachedApiProviders[CACHED_API_FLOW];
    if (flows != NULL && flow != NULL) {
        flows->unlockFlow(flow);
    }
}

// Zeroing leaves both unit chains empty. The pipeline pointer is copied, so a context prepared
// before the flow's pipeline changes keeps the old one. A missing pipeline is just logged;
// dispatchEvent then returns 1 without calling a hook.
void prepareContext(eventContext_t* context, flowContext_t* flow)
{
    memset(context, 0, sizeof(*context));
    context->flow = flow;
    context->pipeline = flow != NULL ? flow->pipeline : NULL;
    if (flow != NULL && flow->pipeline == NULL) {
        PLOG(2, "prepareContext: flow %p pipeline configuration is not chosen!\n", (void*)flow);
        PLOG(2, "this usually means that pipelineInitializeDefaultPipeline had failed!\n");
    }
}

void flowContextNotify(flowContext_t* flow, uint32_t code, uint64_t reason, uint64_t mtu)
{
    if (flow == NULL || flow->notify == NULL) {
        return;
    }
    // The record lives on this stack frame, so the callback must copy whatever it needs after
    // returning.
    flowNotifyInfo_t info = {reason, mtu};
    flow->notify(flow->number, flow->notifyContext, code, &info);
}

/* ---- dispatch ---- */

static featureEventHook_t hookFor(const featureClass_t* featureClass, uint32_t event)
{
    switch (event) {
    case FLOW_EVENT_HANDSHAKE:
        return featureClass->handshake;
    case FLOW_EVENT_DISCONNECT:
        return featureClass->disconnect;
    case FLOW_EVENT_INGRESS_CHECK:
        return featureClass->ingressCheck;
    case FLOW_EVENT_SERVICE:
        return featureClass->service;
    case FLOW_EVENT_TIMER:
        return featureClass->timer;
    case FLOW_EVENT_TEST:
        return featureClass->test;
    case FLOW_EVENT_IOCTL:
        return featureClass->ioctl;
    default:
        return NULL;
    }
}

// A result of 1 means carry on; the first other value ends the walk and is returned. If three
// hooks would give 1, 0 and 1, the third is not called and the result is 0. An instance with
// neither hook nor default handler counts as 1.
int dispatchEventFrom(eventContext_t* context, featureInstance_t* first, uint32_t event, uint64_t skipMask,
                      featureEventHook_t defaultHandler, void* input, void* output)
{
    context->event = event;
    int result = 1;
    for (featureInstance_t* i = first; i != NULL; i = context->direction == FLOW_EGRESS ? i->next : i->previous) {
        context->current = i;
        // A feature whose flags meet the skip mask loses its own hook for this event, but the
        // default handler still runs in its place.
        featureEventHook_t hook = (i->featureClass->flags & skipMask) ? NULL : hookFor(i->featureClass, event);
        if (hook == NULL) {
            hook = defaultHandler;
        }
        result = hook != NULL ? hook(context, input, output) : 1;
        if (result != 1) {
            break;
        }
    }
    return result;
}

// The caller sets the context's direction beforehand, as it picks the end of the pipeline to start
// from.
int dispatchEvent(eventContext_t* context, uint32_t event, uint64_t skipMask, featureEventHook_t defaultHandler,
                  void* input, void* output)
{
    featureInstance_t* first = NULL;
    if (context->pipeline != NULL) {
        first = context->direction == FLOW_EGRESS ? context->pipeline->first : context->pipeline->last;
    }
    context->event = event;
    if (first == NULL) {
        return 1;
    }
    return dispatchEventFrom(context, first, event, skipMask, defaultHandler, input, output);
}

static featureInstance_t* firstOf(eventContext_t* context, uint32_t direction)
{
    if (context->pipeline == NULL) {
        return NULL;
    }
    return direction == FLOW_EGRESS ? context->pipeline->first : context->pipeline->last;
}

static void flushChain(eventContext_t* context, uint32_t direction)
{
    apu_t** chain = direction == FLOW_EGRESS ? &context->egressChain : &context->ingressChain;
    apu_t* unit = *chain;
    *chain = NULL;
    if (unit == NULL) {
        return;
    }
    packet_queue_api_t* queues = pipelinePacketQueues();
    while (unit != NULL) {
        // Read before the unit is handed over, because after that the unit belongs to the queue or
        // has been freed.
        apu_t* next = unit->chainNext;
        unit->chainNext = NULL;
        unit->chainLast = NULL;
        // One unit per packet: the queue's item owns what it is given, chain links included.
        if (queues != NULL && queues->bridge_enqueue(direction, (int32_t)context->flow->number,
                                                     context->flow->notifyContext, unit) == 0) {
            atomic_fetch_add(&s_enqueued, 1);
        } else {
            // A refused unit, or one with no queue provider present, still belongs to this
            // function. The log reads its number, so it has to come before the free.
            PLOG(3, "enqueueIntoPacketQueue: failed to enqueue the APU %u (%p) into a packet queue for flow %p!\n",
                 (unsigned)unit->number, (void*)unit, (void*)context->flow);
            atomic_fetch_add(&s_refused, 1);
            apuFree(unit);
        }
        unit = next;
    }
}

// Drains each instance's queue in pipeline order, so units a hook passes on to a later instance
// are handled in the same walk. A null first instance visits nothing but still flushes the
// direction's chain.
void walkApuPipelineFrom(eventContext_t* context, uint32_t direction, featureInstance_t* first)
{
    context->direction = direction;
    for (featureInstance_t* i = first; i != NULL; i = direction == FLOW_EGRESS ? i->next : i->previous) {
        context->current = i;
        featureUnitHook_t hook = direction == FLOW_EGRESS ? i->featureClass->egress : i->featureClass->ingress;
        apu_t** head = direction == FLOW_EGRESS ? &i->egressFirst : &i->ingressFirst;
        apu_t** tail = direction == FLOW_EGRESS ? &i->egressLast : &i->ingressLast;
        // The head is read afresh each time, so units that a hook adds to this same queue are also
        // taken before moving on.
        while (*head != NULL) {
            apu_t* unit = *head;
            *head = unit->queueNext;
            if (*head == NULL) {
                *tail = NULL;
            }
            // Unlinked before the hook runs, leaving the hook free to put the unit on another
            // queue.
            unit->queueNext = NULL;
            if (hook != NULL) {
                hook(context, unit);
            } else if (direction == FLOW_EGRESS) {
                // A feature without a hook for the direction lets its units through.
                pipelineAdvanceApuEgress(context, unit);
            } else {
                pipelineAdvanceApuIngress(context, unit);
            }
        }
    }
    flushChain(context, direction);
}

// Walks the unit's own direction first, then the opposite one, since a hook may have queued units
// going the other way. The context's event keeps its original value through both walks while the
// direction changes.
static void dispatchApu(eventContext_t* context, uint32_t direction, uint32_t event, apu_t* unit)
{
    context->direction = direction;
    context->event = event;
    pipelineEnterPipeline(context, unit);
    walkApuPipelineFrom(context, direction, firstOf(context, direction));
    uint32_t other = direction == FLOW_EGRESS ? FLOW_INGRESS : FLOW_EGRESS;
    walkApuPipelineFrom(context, other, firstOf(context, other));
}

void dispatchEgressApu(eventContext_t* context, apu_t* unit)
{
    dispatchApu(context, FLOW_EGRESS, FLOW_EVENT_EGRESS_APU, unit);
}

void dispatchIngressApu(eventContext_t* context, apu_t* unit)
{
    dispatchApu(context, FLOW_INGRESS, FLOW_EVENT_INGRESS_APU, unit);
}

void dispatchTimerEvent(eventContext_t* context, pipelineTimer_t* record)
{
    featureInstance_t* instance = record->instance;
    if (instance == NULL) {
        return;
    }
    context->direction = record->direction;
    context->event = FLOW_EVENT_TIMER;
    context->current = instance;
    if (instance->featureClass->timer != NULL) {
        instance->featureClass->timer(context, record, NULL);
    }
    // The record is read again after the hook, so a timer hook must leave it valid. Without a walk
    // value of 1, units the hook queued are not moved here.
    if (record->walk != 1) {
        return;
    }
    uint32_t direction = record->direction;
    // Starts just past the timer's own instance. With instances A, B, C and an egress timer on B,
    // this visits C, and the ingress walk below then visits C, B, A.
    walkApuPipelineFrom(context, direction, direction == FLOW_EGRESS ? instance->next : instance->previous);
    uint32_t other = direction == FLOW_EGRESS ? FLOW_INGRESS : FLOW_EGRESS;
    walkApuPipelineFrom(context, other, firstOf(context, other));
}

int featureIoctlEventGet(eventContext_t* context, uint32_t id, featureIoctl_t* record)
{
    record->id = id;
    // Cleared because the features' answers accumulate in it. The record is passed as output with
    // a null input, the reverse of featureIoctlEventSet, which lets a hook tell a query from a
    // setting.
    record->value = 0;
    int result = dispatchEvent(context, FLOW_EVENT_IOCTL, FLOW_SKIP_IOCTL, NULL, NULL, record);
    // The base header's own bytes; counted whatever the features answered.
    if (id == FEATURE_IOCTL_MTU) {
        record->value += 6;
    }
    return result;
}

int featureIoctlEventSet(eventContext_t* context, uint32_t id, featureIoctl_t* record)
{
    record->id = id;
    return dispatchEvent(context, FLOW_EVENT_IOCTL, FLOW_SKIP_IOCTL, NULL, record, NULL);
}

uint64_t flowContextEnqueuedUnits(void)
{
    return atomic_load(&s_enqueued);
}

uint64_t flowContextRefusedUnits(void)
{
    return atomic_load(&s_refused);
}
