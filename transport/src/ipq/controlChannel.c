#include "transport/src/ipq/controlChannel.h"

#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/pipeline/pipeline.h"

#include <stdatomic.h>
#include <stdbool.h>
#include <string.h>

#define CLOG(level, ...) logApiPrintf(CC_CATEGORY, level, __VA_ARGS__)

static atomic_ullong s_dropped;

static const char* const s_timerNames[4] = {"handshake", "discon_cleanup", "disconnect", "report"};

uint64_t controlChannelDroppedMessages(void)
{
    return atomic_load(&s_dropped);
}

void controlChannelCountDrop(controlChannel_t* channel)
{
    channel->droppedMessages++;
    atomic_fetch_add(&s_dropped, 1);
}

static uint32_t drawNumber(void)
{
    uint32_t n = 0;
    while (n == 0) {
        n = boostrapped_osif.core_rand();
    }
    return n;
}

static void onDisconnectReady(eventContext_t* context, int clean);
static void featureInitiateDisconnectCleanup(eventContext_t* context);

static void restoreSettings(controlChannel_t* cc)
{
    cc->handshakePeriod = 1;
    cc->handshakeTransmissions = 0;
    cc->maxHandshakeTransmissions = 10;
    cc->cleanupPeriod = 2;
    cc->disconnectPeriod = 1;
    cc->disconnectTransmissions = 0;
    cc->maxDisconnectTransmissions = 2;
    cc->ingressChecks = 0;
    cc->maxIngressChecks = 2;
    cc->reportPeriod = 1;
    cc->reportSequence = 0;
    cc->receiveTimeouts = 0;
    cc->flags &= CC_FLAGS_KEPT;
    cc->onDisconnectReady = onDisconnectReady;
}

static void onTimer(void* flow, uint32_t which)
{
    // The group's lock pair gives the flow locked, or none when it has gone meanwhile.
    if (flow == NULL) {
        return;
    }
    eventContext_t context;
    prepareContext(&context, flow);
    controlChannelOnTimer(&context, which);
}

static void onHandshakeTimer(group_t* g, void* flow, group_timer_t* t, void* a)
{
    (void)g, (void)t, (void)a;
    onTimer(flow, CC_TIMER_HANDSHAKE);
}

static void onCleanupTimer(group_t* g, void* flow, group_timer_t* t, void* a)
{
    (void)g, (void)t, (void)a;
    onTimer(flow, CC_TIMER_CLEANUP);
}

static void onDisconnectTimer(group_t* g, void* flow, group_timer_t* t, void* a)
{
    (void)g, (void)t, (void)a;
    onTimer(flow, CC_TIMER_DISCONNECT);
}

static void onReportTimer(group_t* g, void* flow, group_timer_t* t, void* a)
{
    (void)g, (void)t, (void)a;
    onTimer(flow, CC_TIMER_REPORT);
}

static bool initTimers(flowContext_t* flow, controlChannel_t* cc)
{
    static const timerAlarm_t alarms[4] = {onHandshakeTimer, onCleanupTimer, onDisconnectTimer, onReportTimer};
    static const char* const failures[4] = {"handshake", "cleanup", "goodbye", "periodic service report"};
    cc->timers = cachedApiProviders[CACHED_API_TIMER];
    if (cc->timers == NULL) {
        CLOG(2, "initControlChannelTimers: flow %p, failed to create the timer control channel timer group!\n",
             (void*)flow);
        return false;
    }
    timerGroupDescriptor_t descriptor = {0, 1, lockable_flow_lock, lockable_flow_unlock};
    cc->timerGroup = cc->timers->addTimerGroup(TIMER_UNIT_SECONDS, (void*)(uintptr_t)flow->number, descriptor);
    if (cc->timerGroup == NULL) {
        CLOG(2, "initControlChannelTimers: flow %p, failed to create the timer control channel timer group!\n",
             (void*)flow);
        return false;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        cc->timer[i] = cc->timers->addTimer(cc->timerGroup, s_timerNames[i], alarms[i], i == CC_TIMER_REPORT);
        if (cc->timer[i] == NULL) {
            CLOG(2, "initControlChannelTimers: flow %p, failed to create the %s timer!\n", (void*)flow, failures[i]);
            cc->timers->removeTimerGroup(cc->timerGroup);
            cc->timerGroup = NULL;
            return false;
        }
    }
    return true;
}

int controlChannelKeepReady(flowContext_t* flow)
{
    if (flow->controlChannel != NULL) {
        return 1;
    }
    controlChannel_t* cc = boostrapped_osif.core_malloc(sizeof(*cc));
    if (cc == NULL) {
        CLOG(2, "controlChannelKeepReady: failed to allocated a control channel object for flow %p!\n", (void*)flow);
        return 0;
    }
    memset(cc, 0, sizeof(*cc));
    cc->fsm = cachedApiProviders[CACHED_API_FSM];
    if (flow->wire == NULL || flow->wire->cc.header == NULL || cc->fsm == NULL) {
        CLOG(2, "controlChannelKeepReady: failed to select the IPQ header API Provider!\n");
        boostrapped_osif.core_free(cc);
        return 0;
    }
    cc->instance = cc->fsm->fsmCreateInstance(flow, controlChannelFsmDefinition(), 1);
    if (cc->instance == NULL) {
        boostrapped_osif.core_free(cc);
        return 0;
    }
    if (!initTimers(flow, cc)) {
        CLOG(2, "controlChannelKeepReady: failed to create the Control Channel timers for flow %p!\n", (void*)flow);
        cc->fsm->fsmDeleteInstance(cc->instance);
        boostrapped_osif.core_free(cc);
        return 0;
    }
    cc->protocol = flow->wire->cc.protocol;
    featureHandshakeInit(&cc->localFeatures);
    flow->wire->cc.peerSecret = 0;
    flow->wire->cc.ownSecret = drawNumber();
    flow->wire->cc.altOwnSecret = flow->wire->cc.ownSecret;
    cc->flags = 0;
    restoreSettings(cc);
    flow->controlChannel = cc;
    return 1;
}

static uint64_t stateOf(const controlChannel_t* cc)
{
    return cc->fsm->fsmGetState(cc->instance);
}

static void post(eventContext_t* context, uint64_t event, apu_t* unit)
{
    controlChannel_t* cc = context->flow->controlChannel;
    if (cc != NULL) {
        cc->fsm->fsmTriggerEvent(context, cc->instance, event, unit);
    }
}

void controlChannelDelete(flowContext_t* flow)
{
    controlChannel_t* cc = flow->controlChannel;
    if (cc == NULL) {
        CLOG(5, "flow %p, CC already NULL\n", (void*)flow);
        return;
    }
    uint64_t state = stateOf(cc);
    if (state != CC_UNESTABLISHED && state != CC_TERMINATED) {
        eventContext_t context;
        prepareContext(&context, flow);
        post(&context, CC_EV_TX_RESET_MESSAGE, NULL);
    }
    featureHandshakeCleanup(&cc->localFeatures);
    cc->timers->removeTimerGroup(cc->timerGroup);
    cc->fsm->fsmDeleteInstance(cc->instance);
    flow->controlChannel = NULL;
    boostrapped_osif.core_free(cc);
}

uint64_t controlChannelInitiateHandshake(eventContext_t* context, uint64_t retries)
{
    flowContext_t* flow = context->flow;
    controlChannel_t* cc = flow->controlChannel;
    if (cc == NULL) {
        return CC_UNESTABLISHED;
    }
    flow->wire->cc.ownSecret = drawNumber();
    flow->wire->cc.altOwnSecret = flow->wire->cc.ownSecret;
    flow->wire->cc.peerSecret = 0;
    restoreSettings(cc);
    if (retries != 0) {
        cc->maxHandshakeTransmissions = retries + 1;
    }
    post(context, CC_EV_TX_HANDSHAKE, NULL);
    return stateOf(cc);
}

void controlChannelInitiateGoodbye(eventContext_t* context, uint64_t retries)
{
    controlChannel_t* cc = context->flow->controlChannel;
    if (cc == NULL) {
        return;
    }
    if (retries != 0) {
        cc->maxDisconnectTransmissions = retries + 1;
    }
    post(context, CC_EV_TX_DISCONNECT, NULL);
}

void controlChannelInitiateReset(eventContext_t* context)
{
    post(context, CC_EV_TX_RESET_MESSAGE, NULL);
}

void controlChannelServiceReport(eventContext_t* context)
{
    post(context, CC_EV_TX_SERVICE_REPORT, NULL);
}

void controlChannelAbandon(flowContext_t* flow)
{
    controlChannel_t* cc = flow != NULL ? flow->controlChannel : NULL;
    if (cc == NULL) {
        return;
    }
    cc->flags |= CC_FLAG_ABANDONED;
    cc->receiveTimeouts = CC_RECEIVE_TIMEOUT_LIMIT + 1u;
}

void controlChannelHandleEvent(eventContext_t* context, uint64_t event, apu_t* unit)
{
    post(context, event, unit);
}

int controlChannelIsEstablished(flowContext_t* flow)
{
    return flow->controlChannel != NULL && stateOf(flow->controlChannel) == CC_ESTABLISHED;
}

int controlChannelIsUnestablished(flowContext_t* flow)
{
    return flow->controlChannel == NULL || stateOf(flow->controlChannel) == CC_UNESTABLISHED;
}

void controlChannelPrintStatus(eventContext_t* context, int32_t level)
{
    controlChannel_t* cc = context->flow->controlChannel;
    if (cc == NULL) {
        CLOG(level, "flow %p, control channel status: NONE\n", (void*)context->flow);
        return;
    }
    CLOG(level, "flow %p, control channel status: state %s, last event %s\n", (void*)context->flow,
         controlChannelStateName(stateOf(cc)), controlChannelEventName(cc->fsm->fsmGetLastEvent(cc->instance)));
}

featureHandshakeList_t* controlChannelLocalFeatures(flowContext_t* flow)
{
    controlChannel_t* cc = flow != NULL ? flow->controlChannel : NULL;
    if (cc == NULL) {
        return NULL;
    }
    if (!cc->localFeaturesBuilt) {
        eventContext_t context;
        prepareContext(&context, flow);
        initiatePipelineHandshakeEvent(&context, &cc->localFeatures);
        cc->localFeaturesBuilt = 1;
    }
    return &cc->localFeatures;
}

void controlChannelOnTimer(eventContext_t* context, uint32_t timer)
{
    if (context->flow->controlChannel == NULL) {
        return;
    }
    switch (timer) {
    case CC_TIMER_HANDSHAKE:
        post(context, CC_EV_RX_HANDSHAKE_TIMEOUT, NULL);
        break;
    case CC_TIMER_CLEANUP:
        context->flow->controlChannel->cleanupExpired = 1;
        featureInitiateDisconnectCleanup(context);
        if (context->flow->controlChannel != NULL) {
            context->flow->controlChannel->cleanupExpired = 0;
        }
        break;
    case CC_TIMER_DISCONNECT:
        post(context, CC_EV_RX_DISCONNECT_TIMEOUT, NULL);
        break;
    case CC_TIMER_REPORT:
        post(context, CC_EV_TX_SERVICE_REPORT, NULL);
        break;
    default:
        break;
    }
}

/* ---- classification ---- */

/* Tests of a received unit with a verified base header; *drop when it must not be acted upon. */
static uint64_t classifyControl(eventContext_t* context, apu_t* unit, uint64_t state, int* drop)
{
    controlChannel_t* cc = context->flow->controlChannel;
    vessaFlow_t* wire = context->flow->wire;
    control_channel_protocol_api_t* p = cc->protocol;
    uint32_t value = 0;
    int error = 0;
    if (state > CC_ESTABLISHED && p->isGoodbye(wire, unit, &value, &error)) {
        goto goodbye;
    }
    if (!error && p->isServiceMessage(wire, unit, &value, &error)) {
        if (value == SERVICE_REPORT) {
            return CC_EV_RX_SERVICE_REPORT;
        }
        if (value == SERVICE_MESSAGE_OTHER) {
            return CC_EV_RX_SERVICE_MESSAGE;
        }
        CLOG(3, "flow %p, service message type %u is neither 0 nor 1, dropped\n", (void*)context->flow, value);
        *drop = 1;
        return CC_EV_RX_SERVICE_MESSAGE;
    }
    if (!error && p->isReset(wire, unit, &error)) {
        return CC_EV_RX_RESET_MESSAGE;
    }
    if (!error && state <= CC_ESTABLISHED && p->isGoodbye(wire, unit, &value, &error)) {
        goto goodbye;
    }
    if (error) {
        CLOG(3, "flow %p, control message in apu %u (%p) failed its check or parse, dropped\n", (void*)context->flow,
             (unsigned)unit->number, (void*)unit);
        *drop = 1;
    }
    return CC_EV_RX_DATA_PACKET;
goodbye:
    if (value > CC_ACK) {
        CLOG(3, "flow %p, disconnect type %u exceeds %u, dropped\n", (void*)context->flow, value, CC_ACK);
        *drop = 1;
        return CC_EV_RX_DATA_PACKET;
    }
    return CC_EV_RX_DISCONNECT_FIN + value;
}

static uint64_t classifyIngress(eventContext_t* context, apu_t* unit, int* drop)
{
    controlChannel_t* cc = context->flow->controlChannel;
    vessaFlow_t* wire = context->flow->wire;
    control_channel_protocol_api_t* p = cc->protocol;
    uint64_t state = stateOf(cc);
    uint32_t kind = 0;
    int mismatch = 0;
    if (state < CC_ESTABLISHED && p->isHandshake(wire, unit, &kind, &mismatch)) {
        *drop = mismatch;
        return CC_EV_RX_HANDSHAKE_HELLO + kind;
    }
    if (!p->isIpqHeader(wire, unit, &mismatch)) {
        if (state >= CC_ESTABLISHED && p->isHandshake(wire, unit, &kind, &mismatch)) {
            *drop = mismatch;
            return CC_EV_RX_HANDSHAKE_HELLO + kind;
        }
        return CC_EV_TRANSPARENT_PACKET;
    }
    if (mismatch) {
        CLOG(4, "flow %p, secret mismatch for base-header apu %u (%p)!\n", (void*)context->flow, (unsigned)unit->number,
             (void*)unit);
        *drop = 1;
        return CC_EV_RX_DATA_PACKET;
    }
    uint64_t event = classifyControl(context, unit, state, drop);
    if (event == CC_EV_RX_DATA_PACKET && !*drop && state == CC_UNESTABLISHED) {
        // The peer believes in a connection this end does not have: tell it to start over.
        CLOG(3, "CC starting reset because of bad packet in ccstate_UNESTABLISHED\n");
        post(context, CC_EV_TX_RESET_MESSAGE, NULL);
    }
    return event;
}

int controlChannelConsumeApu(eventContext_t* context, apu_t* unit, uint64_t* eventOut)
{
    if (!controlChannelKeepReady(context->flow)) {
        apuFree(unit);
        return 1;
    }
    controlChannel_t* cc = context->flow->controlChannel;
    uint64_t event = CC_EV_TX_DATA_PACKET;
    if (context->direction == FLOW_INGRESS) {
        if (apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO) != 0) {
            apuFreeAttribute(unit, IPQ_ATTR_HEADER_INFO);
        }
        context->event = FLOW_EVENT_INGRESS_APU;
        int drop = 0;
        event = classifyIngress(context, unit, &drop);
        CLOG(6, "flow %p, found event %s for apu %p, was asked to%s handle it\n", (void*)context->flow,
             controlChannelEventName(event), (void*)unit, drop ? " NOT" : "");
        if (eventOut != NULL) {
            *eventOut = event;
        }
        if (drop) {
            controlChannelCountDrop(cc);
        }
        if (drop || event == CC_EV_TRANSPARENT_PACKET) {
            apuFree(unit);
            return 1;
        }
    } else if (eventOut != NULL) {
        *eventOut = event;
    }
    context->invalidEvent = 0;
    post(context, event, unit);
    if ((event == CC_EV_TX_DATA_PACKET || event == CC_EV_RX_DATA_PACKET) && !context->invalidEvent) {
        return 0;
    }
    apuFree(unit);
    return 1;
}

/* ---- disconnect preparation and cleanup ---- */

static int featureIsReadyForDisconnect(eventContext_t* context)
{
    pipelineContext_t* pipeline = context->flow->pipeline;
    if (pipeline != NULL && pipeline->busyFeature != NULL) {
        return 0;
    }
    eventContext_t fresh;
    prepareContext(&fresh, context->flow);
    CLOG(5, "flow %p, checking for disconnect readiness...\n", (void*)context->flow);
    int result = dispatchEvent(&fresh, FLOW_EVENT_DISCONNECT, FLOW_SKIP_DISCONNECT, NULL, NULL, NULL);
    CLOG(5, "flow %p, is %sready to disconnect...\n", (void*)context->flow, result == 1 ? "" : "NOT ");
    if (result == 1) {
        return 1;
    }
    if (pipeline != NULL) {
        pipeline->busyFeature = fresh.current;
        pipeline->busyProgress = 0;
    }
    return 0;
}

int controlChannelIsDisconnectReady(eventContext_t* context)
{
    controlChannel_t* cc = context->flow->controlChannel;
    if (cc == NULL) {
        return 0;
    }
    if (cc->flags & CC_FLAG_READY) {
        return 1;
    }
    if (featureIsReadyForDisconnect(context)) {
        cc->flags |= CC_FLAG_READY;
        return 1;
    }
    return 0;
}

static void runCleanupLoop(eventContext_t* context, featureInstance_t* first, uint8_t initial)
{
    eventContext_t fresh;
    prepareContext(&fresh, context->flow);
    uint8_t status = initial;
    int result = first != NULL ? dispatchEventFrom(&fresh, first, FLOW_EVENT_DISCONNECT, FLOW_SKIP_DISCONNECT, NULL,
                                                   &status, NULL)
                               : 1;
    int clean = result == 1;
    // A feature given up on (no progress for a whole cleanup period) answers 1 to a status of 1.
    while (result == 0 && status == 1) {
        result =
            dispatchEventFrom(&fresh, fresh.current, FLOW_EVENT_DISCONNECT, FLOW_SKIP_DISCONNECT, NULL, &status, NULL);
    }
    if (result == 0) {
        return;
    }
    if (context->flow->pipeline != NULL) {
        context->flow->pipeline->busyFeature = NULL;
    }
    controlChannel_t* cc = context->flow->controlChannel;
    if (cc != NULL && cc->onDisconnectReady != NULL) {
        cc->onDisconnectReady(context, clean);
    }
}

static void featureInitiateDisconnectCleanup(eventContext_t* context)
{
    pipelineContext_t* pipeline = context->flow->pipeline;
    featureInstance_t* busy = pipeline != NULL ? pipeline->busyFeature : NULL;
    CLOG(5, "flow %p, (re)initiating disconnect cleanup, starting with busy feature '%s'...\n", (void*)context->flow,
         busy != NULL ? busy->featureClass->name : "");
    // Nobody asked yet: every feature is asked, from the first.
    if (busy == NULL && pipeline != NULL) {
        busy = pipeline->first;
    }
    runCleanupLoop(context, busy, 0);
}

int featureWaitForDisconnectCleanup(eventContext_t* context, uint8_t* status, uint8_t progress)
{
    pipelineContext_t* pipeline = context->flow->pipeline;
    controlChannel_t* cc = context->flow->controlChannel;
    if (pipeline == NULL || cc == NULL) {
        return 0;
    }
    // Given up only when a whole cleanup period went by without progress: the readiness check that
    // first named the feature busy is no period of waiting.
    if (cc->cleanupExpired && pipeline->busyFeature == context->current && pipeline->busyProgress == progress) {
        if (status != NULL) {
            *status = 1;
        }
        cc->timers->disarmTimer(cc->timer[CC_TIMER_CLEANUP]);
        return 0;
    }
    pipeline->busyFeature = context->current;
    pipeline->busyProgress = progress;
    cc->timers->armTimer(cc->timer[CC_TIMER_CLEANUP], (uint32_t)cc->cleanupPeriod, context->flow);
    return 0;
}

void featureContinueDisconnectCleanup(eventContext_t* context)
{
    controlChannel_t* cc = context->flow->controlChannel;
    if (cc == NULL) {
        return;
    }
    cc->timers->disarmTimer(cc->timer[CC_TIMER_CLEANUP]);
    CLOG(5, "flow %p, continuing disconnect cleanup on remaining features...\n", (void*)context->flow);
    featureInstance_t* current = context->current;
    featureInstance_t* next = current != NULL ? current->next : NULL;
    if (context->flow->pipeline != NULL) {
        context->flow->pipeline->busyFeature = NULL;
    }
    runCleanupLoop(context, next, 0);
}

static void onDisconnectReady(eventContext_t* context, int clean)
{
    controlChannel_t* cc = context->flow->controlChannel;
    cc->flags &= (uint16_t) ~(CC_FLAG_PREPARING | CC_FLAG_READY | CC_FLAG_UNCLEAN);
    cc->flags |= CC_FLAG_READY;
    if (!clean) {
        cc->flags |= CC_FLAG_UNCLEAN;
    }
    CLOG(5, "flow %p, ready to disconnect...\n", (void*)context->flow);
    if (!clean && !(cc->flags & CC_FLAG_RESET_SENT)) {
        // A feature was given up with bytes the peer never acknowledged: an orderly goodbye would
        // tell the peer's reader it has the whole stream. A reset tells it the stream was cut.
        CLOG(3, "flow %p, the disconnect cleanup gave up on feature data; resetting the connection\n",
             (void*)context->flow);
        post(context, CC_EV_TX_RESET_MESSAGE, NULL);
        return;
    }
    if (!(cc->flags & (CC_FLAG_FIN_SENT | CC_FLAG_PEER_FIN_OPEN))) {
        post(context, CC_EV_TX_DISCONNECT, NULL);
    }
}

int controlChannelPrepareToDisconnect(eventContext_t* context, uint64_t retries)
{
    controlChannel_t* cc = context->flow->controlChannel;
    if (cc == NULL) {
        return 0;
    }
    if (retries != 0) {
        cc->maxDisconnectTransmissions = retries + 1;
    }
    if (cc->flags & CC_FLAG_PREPARING) {
        return (cc->flags & CC_FLAG_READY) != 0;
    }
    cc->flags |= CC_FLAG_PREPARING;
    CLOG(5, "flow %p, notifying the client of local disconnect request\n", (void*)context->flow);
    flowContextNotify(context->flow, FLOW_NOTIFY_DISCONNECT_REQUEST, 0, 0);
    featureInitiateDisconnectCleanup(context);
    return (cc->flags & CC_FLAG_READY) != 0;
}

void controlChannelPostPrepareToDisconnect(eventContext_t* context)
{
    CLOG(5, "flow %p, notifying the client of local disconnect request\n", (void*)context->flow);
    flowContextNotify(context->flow, FLOW_NOTIFY_DISCONNECT_REQUEST, 0, 0);
}

/* Whether any feature of the flow answers ingress-data checks at all. */
static bool anyIngressChecker(const flowContext_t* flow)
{
    for (featureInstance_t* i = flow->pipeline != NULL ? flow->pipeline->first : NULL; i != NULL; i = i->next) {
        if (i->featureClass->ingressCheck != NULL && !(i->featureClass->flags & FLOW_SKIP_INGRESS_CHECK)) {
            return true;
        }
    }
    return false;
}

int controlChannelIsIngressReceivingGDData(eventContext_t* context)
{
    eventContext_t fresh;
    prepareContext(&fresh, context->flow);
    CLOG(5, "flow %p, checking for ingress data hadndling...\n", (void*)context->flow);
    // Without a feature to ask, nothing reports new data: a peer that never sends its FIN must
    // not hold the flow open for ever.
    int result = anyIngressChecker(context->flow)
                     ? dispatchEvent(&fresh, FLOW_EVENT_INGRESS_CHECK, FLOW_SKIP_INGRESS_CHECK, NULL, NULL, NULL)
                     : 0;
    CLOG(5, "flow %p, is %s handling ingress data...\n", (void*)context->flow, result == 1 ? "" : "NOT ");
    return result == 1;
}

/* ---- module ---- */

int init_module_control_channel(module_api_t* record)
{
    logApiSetupCategory(CC_CATEGORY, " CONTR", 5, 1, 0);
    logApiSetupCategory(HANDSHAKE_CATEGORY, "HANDSH", 5, 1, 0);
    logApiSetupCategory(8, "   SRV", 5, 1, 0);
    logApiSetupCategory(CC_FSM_CATEGORY, "CC-FSM", 5, 1, 0);
    logApiPrintf(0, 5, "module 'control_channel' %p initialized\n", (void*)record);
    return 0;
}

int uninit_module_control_channel(module_api_t* record)
{
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(CC_FSM_CATEGORY, 0);
        log->setCategoryEnabled(8, 0);
        log->setCategoryEnabled(HANDSHAKE_CATEGORY, 0);
        log->setCategoryEnabled(CC_CATEGORY, 0);
    }
    logApiPrintf(0, 5, "module 'control_channel' %p uninitialized\n", (void*)record);
    return 0;
}
