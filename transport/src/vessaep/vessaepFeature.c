/*
 * The reliable endpoint as pipeline feature number 1 ("vessaep", weight 5, public id 1): one
 * endpoint context per flow, reached by the pipeline's hooks; its host calls go to the flow's
 * pipeline, timers and statistics through the event context of the hook that is running.
 */
#include "transport/src/vessaep/vessaepFeature.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/log/logApi.h"
#include "transport/src/pipeline/pipeline.h"
#include "transport/src/vessaep/vessaepContext.h"

#include <stddef.h>
#include <string.h>

// The two blocking flags go with hostCanAdvance and hostSetNoAdvance, through which the endpoint
// looks at and sets the no-advance state of either direction.
#define FEATURE_FLAGS                                                                                                  \
    (FEATURE_FLAG_NO_HANDSHAKE | FEATURE_FLAG_NO_SERVICE | FEATURE_FLAG_BLOCKS_EGRESS | FEATURE_FLAG_BLOCKS_INGRESS)

// Every host callback that needs the instance gets it back through this cast, so the opaque
// pointer in the host table must be the vessaepInstance_t itself, as vessaepConstruct sets it.
static vessaepInstance_t* instanceOf(void* opaque)
{
    return (vessaepInstance_t*)opaque;
}

static uint64_t hostNowUs(void* opaque)
{
    (void)opaque;
    return boostrapped_osif.core_get_time_stamp();
}

// Hands a unit on from this feature's place in the pipeline. It relies on i->event being the
// context of the hook now running, which enter keeps up to date. A direction other than
// VESSAEP_EGRESS is taken as ingress.
static void hostPassOn(void* opaque, int direction, apu_t* unit)
{
    vessaepInstance_t* i = instanceOf(opaque);
    if (direction == VESSAEP_EGRESS) {
        pipelineAdvanceApuEgress(i->event, unit);
    } else {
        pipelineAdvanceApuIngress(i->event, unit);
    }
}

static int hostCanAdvance(void* opaque, int direction)
{
    // The direction is passed through unchanged, so the endpoint's direction numbers must equal
    // the pipeline's. The same holds for hostSetNoAdvance and hostArmTimer.
    return pipelineCanAdvanceBeyondCurrent(instanceOf(opaque)->event, (uint32_t)direction);
}

static void hostSetNoAdvance(void* opaque, int direction, int value)
{
    pipelineSetNoAdvanceForCurrent(instanceOf(opaque)->event, (uint32_t)direction, (uint8_t)value);
}

// Returns a unit whose IPQ base header is already opened, or NULL. On failure the unit is freed
// here, so the endpoint never has a half-prepared unit to release.
static apu_t* hostCreateUnit(void* opaque)
{
    flowContext_t* flow = instanceOf(opaque)->flow;
    apu_t* unit = flowContextCreateApu(flow);
    if (unit == NULL) {
        return NULL;
    }
    // The checks run left to right, so openHeader is reached only when the flow has a wire and the
    // wire has a header provider. A missing link is handled like a failed open.
    if (flow->wire == NULL || flow->wire->cc.header == NULL || !flow->wire->cc.header->openHeader(flow->wire, unit)) {
        logApiPrintf(8, 2, "openIpqHeader: failed to open the IPQ base header!\n");
        apuFree(unit);
        return NULL;
    }
    return unit;
}

// Returns 1 when the group exists and 0 otherwise. hostCreateTimer reads the group from the
// instance, so this has to succeed before the endpoint creates its timers.
static int hostCreateTimerGroup(void* opaque)
{
    vessaepInstance_t* i = instanceOf(opaque);
    i->group = pipelineCreateTimerGroup(i->event, TIMER_UNIT_MILLISECONDS);
    return i->group != NULL;
}

static void hostDestroyTimerGroup(void* opaque)
{
    vessaepInstance_t* i = instanceOf(opaque);
    if (i->group != NULL) {
        pipelineDestroyTimerGroup(i->event, i->group);
        // Clearing the pointer turns a repeated call into a no-op and keeps a destroyed group from
        // reaching hostCreateTimer.
        i->group = NULL;
    }
}

static void* hostCreateTimer(void* opaque, const char* name, int periodic)
{
    (void)name;
    // The name is dropped; the pipeline gets just the group and the periodic flag.
    vessaepInstance_t* i = instanceOf(opaque);
    return pipelineCreateTimer(i->event, i->group, (uint8_t)periodic);
}

static void hostDestroyTimer(void* opaque, void* timer)
{
    pipelineDestroyTimer(instanceOf(opaque)->event, timer);
}

static void hostArmTimer(void* opaque, void* timer, int direction, uint32_t ms)
{
    /* The walk takes on what the timer's callback queued, in both directions. */
    pipelineArmTimer(instanceOf(opaque)->event, timer, (uint32_t)direction, ms, 1, 0);
}

static void hostDisarmTimer(void* opaque, void* timer)
{
    pipelineDisarmTimer(instanceOf(opaque)->event, timer);
}

static void hostContinueDisconnect(void* opaque)
{
    featureContinueDisconnectCleanup(instanceOf(opaque)->event);
}

// Drops the count silently when the flow lacks either the statistics functions or the record they
// write to. Mind the order of arguments: the endpoint gives kind then bytes, while the statistics
// functions take bytes then kind.
static void hostCount(void* opaque, int direction, uint32_t kind, uint32_t bytes)
{
    flowContext_t* flow = instanceOf(opaque)->flow;
    if (flow->stats == NULL || flow->statistics == NULL) {
        return;
    }
    if (direction == VESSAEP_EGRESS) {
        flow->stats->countEgressPacket(flow->statistics, FEATURE_VESSAEP, bytes, kind);
    } else {
        flow->stats->countIngressPacket(flow->statistics, FEATURE_VESSAEP, bytes, kind);
    }
}

// Returns 1 with both values filled in, or 0 with the outputs left untouched. An average of 0
// counts as no measurement yet, so the caller may read the outputs only after a 1.
static int hostRoundTrip(void* opaque, uint32_t* rttUs, uint32_t* rttVarUs)
{
    const statsInstance_t* s = instanceOf(opaque)->flow->statistics;
    if (s == NULL || s->current.roundTrip.average == 0) {
        return 0;
    }
    *rttUs = s->current.roundTrip.average;
    *rttVarUs = s->current.roundTrip.deviation;
    return 1;
}

// The endpoint's reason reaches only the log: the notification carries the fixed values 2 and 0
// whatever the reason was. The flow is notified before its control channel is abandoned.
static void hostClosed(void* opaque, int reason)
{
    flowContext_t* flow = instanceOf(opaque)->flow;
    logApiPrintf(VESSAEP_CATEGORY, 2, "flow %p, closed by the endpoint, reason %d\n", (void*)flow, reason);
    flowContextNotify(flow, FLOW_NOTIFY_TERMINATED, 2, 0);
    controlChannelAbandon(flow);
}

// Fetches the instance for a hook and points i->event at that hook's context. The host callbacks
// act on i->event, so a hook that skipped this step would have them work on the context of an
// earlier hook. Returns NULL when the feature has no instance, which vessaepDestruct relies on.
static vessaepInstance_t* enter(eventContext_t* context)
{
    vessaepInstance_t* i = (vessaepInstance_t*)context->current->data;
    if (i != NULL) {
        i->event = context;
    }
    return i;
}

/* ---- hooks ---- */

static void* vessaepConstruct(eventContext_t* context)
{
    vessaepInstance_t* i = boostrapped_osif.core_malloc(sizeof(*i));
    if (i == NULL) {
        logApiPrintf(VESSAEP_CATEGORY, 2, "flow %p, vessaep_context is NULL!\n", (void*)context->flow);
        return NULL;
    }
    // Zeroing leaves group NULL, which is how hostDestroyTimerGroup knows that there is nothing to
    // destroy yet.
    memset(i, 0, sizeof(*i));
    // Event and flow are set by hand, before the endpoint is initialised, because enter finds the
    // instance through the pipeline's data pointer and this instance has not been returned yet.
    // Host callbacks used during initialisation need both.
    i->event = context;
    i->flow = context->flow;
    // The initialiser is positional, so the entries must stay in the field order of vessaepHost_t.
    // Swapping two callbacks of the same type would still compile.
    vessaepHost_t host = {i,
                          context->flow->wire,
                          hostNowUs,
                          hostPassOn,
                          hostCanAdvance,
                          hostSetNoAdvance,
                          hostCreateUnit,
                          hostCreateTimerGroup,
                          hostDestroyTimerGroup,
                          hostCreateTimer,
                          hostDestroyTimer,
                          hostArmTimer,
                          hostDisarmTimer,
                          hostContinueDisconnect,
                          hostCount,
                          hostRoundTrip,
                          hostClosed};
    if (vessaepInitializeContext(&i->endpoint, &host) != 0) {
        logApiPrintf(VESSAEP_CATEGORY, 2, "flow %p, vessaepInitializeContext failure!\n", (void*)context->flow);
        // The instance has not been handed to the pipeline at this point, so it must be freed
        // here.
        boostrapped_osif.core_free(i);
        return NULL;
    }
    return i;
}

static void vessaepDestruct(eventContext_t* context)
{
    // Going through enter gives the endpoint's teardown a current event for the timer callbacks it
    // may use.
    vessaepInstance_t* i = enter(context);
    if (i == NULL) {
        return;
    }
    if (vessaepUnInitializeContext(&i->endpoint) != 0) {
        logApiPrintf(VESSAEP_CATEGORY, 2, "flow %p, vessaepUnInitializeContext failure!\n", (void*)context->flow);
    }
    // The memory is released even when the endpoint reported a failure, which is only logged.
    // Clearing the data pointer afterwards makes a second destruct return early.
    boostrapped_osif.core_free(i);
    context->current->data = NULL;
}

// Returns 1 when the endpoint took the unit and 0 when it reported an error. The unit is counted
// before the endpoint sees it, so refused units are in the statistics too.
static int vessaepEgressHook(eventContext_t* context, apu_t* unit)
{
    vessaepInstance_t* i = enter(context);
    // Counted with its bytes: the statistics record's egressRxBytes is what callers read of them.
    uint64_t length = apuGetLength(unit);
    // The counter takes 32 bits, so a longer length is capped rather than truncated: 4294967296 is
    // counted as 4294967295, not as 0.
    hostCount(i, VESSAEP_EGRESS, 0, length > UINT32_MAX ? UINT32_MAX : (uint32_t)length);
    if (vessaepEgressRxTrigger(&i->endpoint, unit) != 0) {
        logApiPrintf(VESSAEP_CATEGORY, 2, "flow %p, vessaepEgressRxTrigger failure for apu %p!\n", (void*)context->flow,
                     (void*)unit);
        return 0;
    }
    return 1;
}

static int vessaepIngressHook(eventContext_t* context, apu_t* unit)
{
    vessaepInstance_t* i = enter(context);
    // Unlike on egress, the unit is counted with 0 bytes, so this call adds to the packet count
    // alone.
    hostCount(i, VESSAEP_INGRESS, 0, 0);
    if (vessaepIngressRxTrigger(&i->endpoint, unit) != 0) {
        logApiPrintf(VESSAEP_CATEGORY, 2, "flow %p, vessaepIngressRxTrigger failure for apu %p!\n",
                     (void*)context->flow, (void*)unit);
        return 0;
    }
    return 1;
}

/* The cleanup waits while the egress buffer drains; it gives up on the endpoint once the buffer
 * stops draining for a whole cleanup period. */
static int vessaepDisconnectHook(eventContext_t* context, void* input, void* output)
{
    (void)output;
    vessaepInstance_t* i = enter(context);
    uint8_t* done = (uint8_t*)input;
    // An empty egress buffer, or a done flag that is already set, ends the wait at once with 1.
    if (i->endpoint.ebmPackets == 0 || (done != NULL && *done)) {
        return 1;
    }
    // Without a done flag there is nothing to wait on, so the hook just reports that packets are
    // still buffered.
    if (done == NULL) {
        return 0;
    }
    // Progress starts at 0 and is handed on as the endpoint's check leaves it, so a check that
    // writes nothing counts as no progress.
    uint8_t progress = 0;
    disconnectEbmProgressCheck(&i->endpoint, &progress);
    return featureWaitForDisconnectCleanup(context, done, progress);
}

static int vessaepIngressCheckHook(eventContext_t* context, void* input, void* output)
{
    (void)input;
    (void)output;
    return hasvessaepReceivedIngressData(&enter(context)->endpoint);
}

static int vessaepTimerHook(eventContext_t* context, void* input, void* output)
{
    (void)output;
    // The input is passed on untouched as the timer's argument. enter runs first because the
    // endpoint's timer handling may pass units on or arm timers through the current event.
    vessaepHandleTimerCallbacks(&enter(context)->endpoint, input);
    return 1;
}

// Input and output are handled independently: a non-NULL input makes the endpoint take up the MTU
// again, a non-NULL output is a query to answer. One call may do both, and then the segment sizes
// change first.
static int vessaepIoctlHook(eventContext_t* context, void* input, void* output)
{
    vessaepInstance_t* i = enter(context);
    if (input != NULL) {
        uint32_t mss = getvessaepMtu(NULL) - VESSAEP_MTU_OVERHEAD;
        // Both directions get the same segment size, which replaces whatever the endpoint held
        // before.
        i->endpoint.egressMss = i->endpoint.ingressMss = mss;
        logApiPrintf(VESSAEP_CATEGORY, 5, "flow %p, Setting EgressMSS-%u IngressMSS-%u\n", (void*)context->flow, mss,
                     mss);
    }
    featureIoctl_t* query = (featureIoctl_t*)output;
    if (query != NULL && query->id == FEATURE_IOCTL_MTU) {
        // The overhead is added, not assigned, so an amount already in the query is kept. The same
        // goes for the held ingress below.
        query->value += VESSAEP_HEADER_OVERHEAD;
    }
    if (query != NULL && query->id == FEATURE_IOCTL_INGRESS_HELD) {
        query->value += vessaepIngressHeldInOrder(&i->endpoint);
    }
    return 1;
}

// Fills in the feature's class record. Clearing it first leaves every hook that is not set here
// NULL. The log category is set up before the handlers are attached and before the closing
// message, which is logged under it.
int init_vessaep_feature_t(featureClass_t* featureClass)
{
    memset(featureClass, 0, sizeof(*featureClass));
    featureClass->publicId = FEATURE_ID_VESSAEP;
    featureClass->flags = FEATURE_FLAGS;
    featureClass->construct = vessaepConstruct;
    featureClass->destruct = vessaepDestruct;
    featureClass->egress = vessaepEgressHook;
    featureClass->ingress = vessaepIngressHook;
    featureClass->disconnect = vessaepDisconnectHook;
    featureClass->ingressCheck = vessaepIngressCheckHook;
    featureClass->timer = vessaepTimerHook;
    featureClass->ioctl = vessaepIoctlHook;
    logApiSetupCategory(VESSAEP_CATEGORY, "VESSAEP", 5, 1, 0);
    vessaEpRegisterGlobalConfig();
    vessaEpRegisterFlowConfig();
    vessaEpRegisterGlobalStats();
    vessaEpRegisterFlowStats();
    logApiPrintf(VESSAEP_CATEGORY, 5, "feature 'vessaep_feature' class %p initialized\n", (void*)featureClass);
    return 0;
}
