/* The control channel's state machine: its table and one function per action. Actions run under
 * the flow's lock with (instance, state, event, next-state slot, event context, unit). */
#include "transport/src/ipq/controlChannel.h"

#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/serviceMessage.h"
#include "transport/src/log/logApi.h"
#include "transport/src/pipeline/pipeline.h"

#include <stdbool.h>

#define CLOG(level, ...) logApiPrintf(CC_CATEGORY, level, __VA_ARGS__)
#define FLOG(level, ...) logApiPrintf(CC_FSM_CATEGORY, level, __VA_ARGS__)
#define SLOG(level, ...) logApiPrintf(SERVICE_CATEGORY, level, __VA_ARGS__)

#define CANCEL ((int32_t)0xA0000000u) /* no state change, no further actions */

// clang-format off
#define ACTION(name)                                                                                                   \
    static int32_t name(fsmInstance_t* instance, uint64_t state, uint64_t event, uint64_t* next, void* argContext,    \
                        void* argument)
#define UNUSED_ARGS                                                                                                    \
    (void)instance;                                                                                                    \
    (void)state;                                                                                                       \
    (void)event;                                                                                                       \
    (void)next;                                                                                                        \
    (void)argument;                                                                                                    \
    eventContext_t* c = argContext;                                                                                    \
    controlChannel_t* cc = c->flow->controlChannel;                                                                    \
    (void)cc
// clang-format on

static const char* const s_messageNames[3] = {"handshakeMessage_HELLO", "handshakeMessage_REPLY",
                                              "handshakeMessage_REPLY_ACK"};

static const char* S(uint64_t state)
{
    return controlChannelStateName(state);
}

static const char* E(uint64_t event)
{
    return controlChannelEventName(event);
}

/* Hands a unit straight to the network side; a refused unit is freed here. */
static void sendUnit(eventContext_t* c, apu_t* unit)
{
    packet_queue_api_t* queues = pipelinePacketQueues();
    if (queues == NULL ||
        queues->bridge_enqueue(FLOW_EGRESS, (int32_t)c->flow->number, c->flow->notifyContext, unit) != 0) {
        CLOG(3, "flow %p, the packet queue refused control unit %u (%p)\n", (void*)c->flow, (unsigned)unit->number,
             (void*)unit);
        apuFree(unit);
    }
}

/* Serializes a control unit's attributes and closes its trailer; false when that failed (unit freed). */
static bool closeControlUnit(eventContext_t* c, apu_t* unit)
{
    vessaFlow_t* wire = c->flow->wire;
    if (!apuSerializeAttributes(wire, unit)) {
        apuFree(unit);
        return false;
    }
    if (!wire->cc.header->closeHeader(wire, unit)) {
        SLOG(2, "closeIpqHeader: failed to close the IPQ base header!\n");
        apuFree(unit);
        return false;
    }
    if (!apuSerializeAttribute(wire, unit, IPQ_ATTR_BASE_HEADER, 0, 1)) {
        SLOG(5,
             "flow %p, failed to serialize the ipq base header in APU %u (%p) due to an error, potentially due to "
             "attribute order mismatch...\n",
             (void*)c->flow, (unsigned)unit->number, (void*)unit);
        apuFree(unit);
        return false;
    }
    return true;
}

/* A new unit of the flow with an open trailer and the control attribute id; none on failure. */
static apu_t* newControlUnit(eventContext_t* c, uint32_t id, uint64_t* record)
{
    apu_t* unit = flowContextCreateApu(c->flow);
    if (unit == NULL) {
        return NULL;
    }
    vessaFlow_t* wire = c->flow->wire;
    if (!wire->cc.header->openHeader(wire, unit) || (*record = apuCreateAttribute(unit, id)) == 0) {
        apuFree(unit);
        return NULL;
    }
    return unit;
}

/* ---- rejections ---- */

ACTION(logInvalidIngressEvent)
{
    UNUSED_ARGS;
    FLOG(2, "flow %p [%s, %s], fsm_logBadEventApu apu %p...\n", (void*)c->flow, S(state), E(event), argument);
    c->invalidEvent = 1;
    cc->rejectedEvents++;
    return 0;
}

ACTION(logInvalidTriggerEvent)
{
    UNUSED_ARGS;
    FLOG(2, "flow %p [%s, %s], fsm_logBadTriggerCommand other %p...\n", (void*)c->flow, S(state), E(event), argument);
    c->invalidEvent = 1;
    cc->rejectedEvents++;
    return 0;
}

ACTION(logTransparentPacketEvent)
{
    UNUSED_ARGS;
    FLOG(6, "flow %p [%s, %s], fsm_logNoneEvent something %p...\n", (void*)c->flow, S(state), E(event), argument);
    return 0;
}

/* ---- handshake ---- */

static void generateHandshake(eventContext_t* c, uint64_t state, uint64_t event, uint32_t kind)
{
    controlChannel_t* cc = c->flow->controlChannel;
    FLOG(5, "flow %p [%s, %s], gen HS %s...\n", (void*)c->flow, S(state), E(event), s_messageNames[kind]);
    apu_t* unit = cc->protocol->createHandshake(c->flow->wire, kind);
    if (unit == NULL) {
        FLOG(2, "flow %p, failed to create handshake %s\n", (void*)c->flow, s_messageNames[kind]);
        return;
    }
    FLOG(5, "flow %p, created handshake apu %p\n", (void*)c->flow, (void*)unit);
    cc->handshakeTransmissions++;
    sendUnit(c, unit);
}

ACTION(generateHello)
{
    UNUSED_ARGS;
    generateHandshake(c, state, event, CC_HELLO);
    return 0;
}

ACTION(generateHelloReply)
{
    UNUSED_ARGS;
    generateHandshake(c, state, event, CC_REPLY);
    return 0;
}

ACTION(generateReplyAck)
{
    UNUSED_ARGS;
    if (cc->flags & CC_FLAG_PEER_INCOMPATIBLE) {
        FLOG(5, "flow %p [%s, %s], gen HS %s...\n", (void*)c->flow, S(state), E(event), s_messageNames[CC_REPLY_ACK]);
        return 0;
    }
    generateHandshake(c, state, event, CC_REPLY_ACK);
    return 0;
}

ACTION(handleHello)
{
    (void)instance;
    return handleHandshakeMessage(CC_HELLO, state, event, next, argContext, argument);
}

ACTION(handleHelloReply)
{
    (void)instance;
    return handleHandshakeMessage(CC_REPLY, state, event, next, argContext, argument);
}

ACTION(handleReplyAck)
{
    (void)instance;
    return handleHandshakeMessage(CC_REPLY_ACK, state, event, next, argContext, argument);
}

static void armTimer(controlChannel_t* cc, uint32_t which, uint64_t period, flowContext_t* flow)
{
    if (cc->timers != NULL && cc->timer[which] != NULL) {
        cc->timers->armTimer(cc->timer[which], (uint32_t)period, flow);
    }
}

static void disarmTimer(controlChannel_t* cc, uint32_t which)
{
    if (cc->timers != NULL && cc->timer[which] != NULL) {
        cc->timers->disarmTimer(cc->timer[which]);
    }
}

ACTION(armHandshakeTimer)
{
    UNUSED_ARGS;
    armTimer(cc, CC_TIMER_HANDSHAKE, cc->handshakePeriod, c->flow);
    return 0;
}

ACTION(disarmHandshakeTimer)
{
    UNUSED_ARGS;
    disarmTimer(cc, CC_TIMER_HANDSHAKE);
    return 0;
}

ACTION(handleHandshakeTimeout)
{
    UNUSED_ARGS;
    if (cc->maxHandshakeTransmissions != 0 && cc->handshakeTransmissions >= cc->maxHandshakeTransmissions) {
        cc->flags |= CC_FLAG_TIMED_OUT;
        CLOG(3, "flow %p, reached the maximum number of handshake retransmissions!\n", (void*)c->flow);
        *next = CC_UNESTABLISHED;
        return FSM_RESULT_STOP;
    }
    armTimer(cc, CC_TIMER_HANDSHAKE, cc->handshakePeriod, c->flow);
    return 0;
}

static void unblockConnect(eventContext_t* c, uint64_t newState)
{
    controlChannel_t* cc = c->flow->controlChannel;
    if (newState == CC_ESTABLISHED) {
        flowContextNotify(c->flow, FLOW_NOTIFY_ESTABLISHED, 0, c->flow->mtu);
    } else if (cc->flags & CC_FLAG_PEER_INCOMPATIBLE) {
        flowContextNotify(c->flow, FLOW_NOTIFY_CONNECT_FAILED, 3, 0);
    } else if (cc->flags & CC_FLAG_TIMED_OUT) {
        flowContextNotify(c->flow, FLOW_NOTIFY_CONNECT_FAILED, 2, 0);
    } else {
        CLOG(5, "flow %p unblockConnectFlow, newState UNEST, !incompat\n", (void*)c->flow);
        flowContextNotify(c->flow, FLOW_NOTIFY_UNESTABLISHED, 1, 0);
    }
}

ACTION(unblockConnectFlow)
{
    UNUSED_ARGS;
    unblockConnect(c, state);
    return 0;
}

ACTION(onMismatchUnblockConnectFlow)
{
    UNUSED_ARGS;
    if (*next == CC_UNESTABLISHED) {
        unblockConnect(c, CC_UNESTABLISHED);
    }
    return 0;
}

ACTION(enterUnestablishedState)
{
    UNUSED_ARGS;
    CLOG(5, "flow %p [%s, %s], %s other %p, channel %p...\n", (void*)c->flow, S(state), E(event),
         "enterUnestablishedState", argument, (void*)cc);
    cc->flags &= (uint16_t)~CC_FLAG_PEER_INCOMPATIBLE;
    return 0;
}

ACTION(enterEstablishedState)
{
    UNUSED_ARGS;
    updateFlowContextMTU(c->flow);
    return 0;
}

/* ---- heartbeat ---- */

ACTION(armPeriodicReportTimer)
{
    UNUSED_ARGS;
    armTimer(cc, CC_TIMER_REPORT, cc->reportPeriod, c->flow);
    return 0;
}

ACTION(disarmPeriodicReportTimer)
{
    UNUSED_ARGS;
    disarmTimer(cc, CC_TIMER_REPORT);
    return 0;
}

ACTION(handleRxTimeout)
{
    UNUSED_ARGS;
    if (cc->receiveTimeouts > CC_RECEIVE_TIMEOUT_LIMIT) {
        CLOG(3, "flow %p [%s, %s], handleRxTimeout: max rx timeout\n", (void*)c->flow, S(state), E(event));
        cc->flags |= CC_FLAG_TIMED_OUT;
        flowContextNotify(c->flow, FLOW_NOTIFY_DISCONNECT_REQUEST, FLOW_END_TIMED_OUT, 0);
        *next = CC_TERMINATED;
        return 0;
    }
    cc->receiveTimeouts++;
    CLOG(6, "flow %p [%s, %s], handleRxTimeout: %u\n", (void*)c->flow, S(state), E(event),
         (unsigned)cc->receiveTimeouts);
    return 0;
}

ACTION(resetRxTimeout)
{
    UNUSED_ARGS;
    CLOG(6, "flow %p [%s, %s], resetRxTimeout\n", (void*)c->flow, S(state), E(event));
    if (!(cc->flags & CC_FLAG_ABANDONED)) {
        cc->receiveTimeouts = 0;
    }
    return 0;
}

ACTION(generateServiceReport)
{
    UNUSED_ARGS;
    SLOG(6, "flow %p [%s, %s], generateServiceReport other %p...\n", (void*)c->flow, S(state), E(event), argument);
    uint64_t record = 0;
    apu_t* unit = newControlUnit(c, IPQ_ATTR_SERVICE, &record);
    if (unit == NULL) {
        SLOG(2, "flow %p, failed to create a service report\n", (void*)c->flow);
        return 0;
    }
    ipq_service_message_t* message = (ipq_service_message_t*)(uintptr_t)record;
    message->sequence = (uint32_t)cc->reportSequence;
    message->type = SERVICE_REPORT;
    eventContext_t features;
    prepareContext(&features, c->flow);
    message->origin = &features;
    initiatePipelineServiceEvent(&features, message);
    if (!closeControlUnit(c, unit)) {
        return 0;
    }
    SLOG(6, "flow %p, created service report apu %p\n", (void*)c->flow, (void*)unit);
    sendUnit(c, unit);
    cc->reportSequence++;
    return 0;
}

ACTION(handleServiceReport)
{
    UNUSED_ARGS;
    apu_t* unit = argument;
    SLOG(6, "flow %p [%s, %s], handleServiceReport apu %p...\n", (void*)c->flow, S(state), E(event), argument);
    ipq_service_message_t* message = (ipq_service_message_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_SERVICE);
    if (message == NULL) {
        return 0;
    }
    SLOG(6, "flow %p, service message sequence is 0x%llx\n", (void*)c->flow, (unsigned long long)message->sequence);
    eventContext_t features;
    prepareContext(&features, c->flow);
    handlePipelineServiceEvent(&features, message);
    return 0;
}

ACTION(generateServiceMessage)
{
    UNUSED_ARGS;
    SLOG(3, "flow %p [%s, %s], generateServiceMessage NOT IMPLEMENTED!\n", (void*)c->flow, S(state), E(event));
    return CANCEL;
}

ACTION(handleServiceMessage)
{
    UNUSED_ARGS;
    SLOG(3, "flow %p [%s, %s], handleServiceMessage NOT IMPLEMENTED!\n", (void*)c->flow, S(state), E(event));
    return 0;
}

/* ---- data ---- */

ACTION(createIpqPacket)
{
    UNUSED_ARGS;
    apu_t* unit = argument;
    CLOG(6, "flow %p [%s, %s], createIpqPacket apu %p, len %u...\n", (void*)c->flow, S(state), E(event), argument,
         (unsigned)apuGetLength(unit));
    vessaFlow_t* wire = c->flow->wire;
    if (!wire->cc.header->openHeader(wire, unit)) {
        SLOG(2, "openIpqHeader: failed to open the IPQ base header!\n");
    }
    return 0;
}

ACTION(handleIpqPacket)
{
    UNUSED_ARGS;
    CLOG(6, "flow %p [%s, %s], handleIpqPacket apu %p, len %u...\n", (void*)c->flow, S(state), E(event), argument,
         (unsigned)apuGetLength(argument));
    return 0;
}

/* ---- reset ---- */

ACTION(generateReset)
{
    UNUSED_ARGS;
    CLOG(5, "flow %p [%s, %s], generateResetMessage other %p...\n", (void*)c->flow, S(state), E(event), argument);
    uint64_t record = 0;
    apu_t* unit = newControlUnit(c, IPQ_ATTR_RESET, &record);
    if (unit == NULL || !closeControlUnit(c, unit)) {
        CLOG(2, "flow %p, failed to create a reset message\n", (void*)c->flow);
        return 0;
    }
    CLOG(5, "flow %p, created reset message apu %p\n", (void*)c->flow, (void*)unit);
    sendUnit(c, unit);
    cc->flags |= CC_FLAG_RESET_SENT;
    return 0;
}

ACTION(handleReset)
{
    UNUSED_ARGS;
    CLOG(5, "flow %p [%s, %s], handleResetMessage apu %p...\n", (void*)c->flow, S(state), E(event), argument);
    cc->flags |= CC_FLAG_RESET_RECEIVED;
    flowContextNotify(c->flow, FLOW_NOTIFY_DISCONNECT_REQUEST, FLOW_END_RESET, 0);
    return 0;
}

/* ---- disconnect ---- */

static void generateDisconnectMessage(eventContext_t* c, uint64_t state, uint64_t event, uint32_t type)
{
    controlChannel_t* cc = c->flow->controlChannel;
    CLOG(5, "flow %p [%s, %s], generateDisconnectMessage %u other %p...\n", (void*)c->flow, S(state), E(event), type,
         NULL);
    uint64_t record = 0;
    apu_t* unit = newControlUnit(c, IPQ_ATTR_GOODBYE, &record);
    if (unit == NULL) {
        CLOG(2, "flow %p, failed to create DISCONNECT message %u\n", (void*)c->flow, type);
        return;
    }
    ((ipq_goodbye_message_t*)(uintptr_t)record)->code = type;
    if (!closeControlUnit(c, unit)) {
        return;
    }
    CLOG(5, "flow %p, created DISCONNECT message %u for apu %p\n", (void*)c->flow, type, (void*)unit);
    if (type == CC_FIN) {
        cc->flags |= CC_FLAG_FIN_SENT;
    } else if (type == CC_FIN_ACK) {
        cc->flags &= (uint16_t)~CC_FLAG_PEER_FIN_OPEN;
        cc->flags |= CC_FLAG_ANSWER_SENT | CC_FLAG_FIN_SENT;
    } else {
        cc->flags &= (uint16_t)~CC_FLAG_PEER_FIN_OPEN;
        cc->flags |= CC_FLAG_ANSWER_SENT;
    }
    sendUnit(c, unit);
    cc->disconnectTransmissions++;
}

ACTION(generateDisconnectFin)
{
    UNUSED_ARGS;
    generateDisconnectMessage(c, state, event, CC_FIN);
    return 0;
}

ACTION(generateDisconnectAck)
{
    UNUSED_ARGS;
    generateDisconnectMessage(c, state, event, CC_ACK);
    return 0;
}

ACTION(generateDisconnectResponse)
{
    UNUSED_ARGS;
    generateDisconnectMessage(c, state, event, (cc->flags & CC_FLAG_READY) ? CC_FIN_ACK : CC_ACK);
    return 0;
}

ACTION(handleDisconnectMessage)
{
    UNUSED_ARGS;
    CLOG(5, "flow %p [%s, %s], handle DISCONNECT apu %p...\n", (void*)c->flow, S(state), E(event), argument);
    if (event == CC_EV_RX_DISCONNECT_FIN) {
        cc->flags |= CC_FLAG_PEER_FIN | CC_FLAG_PEER_FIN_OPEN;
    } else if (event == CC_EV_RX_DISCONNECT_FIN_ACK) {
        cc->flags |= CC_FLAG_PEER_FIN | CC_FLAG_PEER_FIN_OPEN | CC_FLAG_FIN_ACKED;
    } else {
        cc->flags |= CC_FLAG_FIN_ACKED;
    }
    cc->disconnectTransmissions = 0;
    return 0;
}

ACTION(armDisconnectTimer)
{
    UNUSED_ARGS;
    armTimer(cc, CC_TIMER_DISCONNECT, cc->disconnectPeriod, c->flow);
    return 0;
}

ACTION(disarmDisconnectTimer)
{
    UNUSED_ARGS;
    disarmTimer(cc, CC_TIMER_DISCONNECT);
    return 0;
}

ACTION(handleDisconnectTimeout)
{
    UNUSED_ARGS;
    if (state != CC_DISCONNECT_FIN_WAIT_2) {
        if (cc->maxDisconnectTransmissions != 0 && cc->disconnectTransmissions >= cc->maxDisconnectTransmissions) {
            cc->flags |= CC_FLAG_TIMED_OUT;
            CLOG(3, "flow %p, reached the maximum number of disconnect retransmissions!\n", (void*)c->flow);
            *next = CC_TERMINATED;
            return FSM_RESULT_STOP;
        }
        armTimer(cc, CC_TIMER_DISCONNECT, cc->disconnectPeriod, c->flow);
        return 0;
    }
    if (!controlChannelIsIngressReceivingGDData(c)) {
        cc->ingressChecks++;
        if (cc->maxIngressChecks != 0 && cc->ingressChecks >= cc->maxIngressChecks) {
            cc->flags |= CC_FLAG_TIMED_OUT;
            CLOG(3, "flow %p, reached the maximum number of ingress checks!\n", (void*)c->flow);
            *next = CC_TERMINATED;
            return FSM_RESULT_STOP;
        }
    }
    armTimer(cc, CC_TIMER_DISCONNECT, cc->disconnectPeriod, c->flow);
    return 0;
}

ACTION(stateCoreWaitIfIngressData)
{
    UNUSED_ARGS;
    controlChannelIsIngressReceivingGDData(c);
    armTimer(cc, CC_TIMER_DISCONNECT, cc->disconnectPeriod, c->flow);
    return 0;
}

ACTION(stateCoreWaitIfBufferedEgress)
{
    UNUSED_ARGS;
    if (cc->flags & CC_FLAG_READY) {
        flowContextNotify(c->flow, FLOW_NOTIFY_DISCONNECT_REQUEST, 0, 0);
        return 0;
    }
    if (!controlChannelPrepareToDisconnect(c, 0)) {
        *next = CC_DISCONNECT_CORE_WAIT;
    }
    return 0;
}

ACTION(unblockDisconnectFlow)
{
    UNUSED_ARGS;
    uint32_t why = (cc->flags & CC_FLAG_TIMED_OUT)        ? FLOW_END_TIMED_OUT
                   : (cc->flags & CC_FLAG_RESET_RECEIVED) ? FLOW_END_RESET
                                                          : FLOW_END_ORDERLY;
    CLOG(5, "flow %p unblockDisconnectFlow TERMINATED with %u\n", (void*)c->flow, (unsigned)why);
    flowContextNotify(c->flow, FLOW_NOTIFY_TERMINATED, why, 0);
    return 0;
}

/* ---- the table ---- */

// clang-format off
#define STAY FSM_STAY
#define CELL(nextState, ...)                                                                                           \
    {                                                                                                                  \
        (nextState), { __VA_ARGS__ }                                                                                   \
    }
#define NONE CELL(STAY, NULL)
#define BADIN CELL(STAY, logInvalidIngressEvent)
#define BADTRIG CELL(STAY, logInvalidTriggerEvent)
#define TRANSPARENT CELL(STAY, logTransparentPacketEvent)
#define TXRESET CELL(CC_TERMINATED, generateReset)
#define RXRESET CELL(CC_TERMINATED, handleReset)

/* The events' default treatment: ingress events rejected as bad units, triggers as bad commands. */
#define DEFAULT_ROW(entry)                                                                                             \
    [CC_EV_ENTRY] = entry, [CC_EV_TRANSPARENT_PACKET] = TRANSPARENT, [CC_EV_TX_HANDSHAKE] = BADTRIG,                   \
    [CC_EV_RX_HANDSHAKE_HELLO] = BADIN, [CC_EV_RX_HANDSHAKE_REPLY] = BADIN, [CC_EV_RX_HANDSHAKE_REPLY_ACK] = BADIN,    \
    [CC_EV_RX_HANDSHAKE_TIMEOUT] = BADTRIG, [CC_EV_TX_RESET_MESSAGE] = TXRESET, [CC_EV_RX_RESET_MESSAGE] = RXRESET,   \
    [CC_EV_TX_SERVICE_MESSAGE] = BADTRIG, [CC_EV_RX_SERVICE_MESSAGE] = BADIN, [CC_EV_TX_SERVICE_REPORT] = BADTRIG,    \
    [CC_EV_RX_SERVICE_REPORT] = BADIN, [CC_EV_TX_DATA_PACKET] = BADTRIG, [CC_EV_RX_DATA_PACKET] = BADIN,              \
    [CC_EV_TX_DISCONNECT] = BADTRIG, [CC_EV_RX_DISCONNECT_FIN] = BADIN, [CC_EV_RX_DISCONNECT_FIN_ACK] = BADIN,        \
    [CC_EV_RX_DISCONNECT_ACK] = BADIN, [CC_EV_RX_DISCONNECT_TIMEOUT] = BADTRIG, [CC_EV_EXIT] = NONE

// Each row starts from the events' default treatment and overrides the cells its state handles.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winitializer-overrides"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverride-init"
#endif
static const fsmCell_t s_cells[CC_STATE_COUNT][CC_EVENT_COUNT] = {
    [CC_UNESTABLISHED] =
        {
            DEFAULT_ROW(CELL(STAY, disarmHandshakeTimer, unblockConnectFlow, enterUnestablishedState)),
            [CC_EV_TX_HANDSHAKE] = CELL(CC_HANDSHAKE_WAIT_FOR_REPLY, generateHello),
            [CC_EV_RX_HANDSHAKE_HELLO] =
                CELL(CC_HANDSHAKE_WAIT_FOR_ACK, handleHello, generateHelloReply, onMismatchUnblockConnectFlow),
            [CC_EV_TX_DATA_PACKET] = BADIN,
            [CC_EV_TX_RESET_MESSAGE] = CELL(STAY, generateReset),
        },
    [CC_HANDSHAKE_WAIT_FOR_REPLY] =
        {
            DEFAULT_ROW(CELL(STAY, armHandshakeTimer)),
            [CC_EV_RX_HANDSHAKE_HELLO] = CELL(CC_HANDSHAKE_WAIT_FOR_ACK, handleHello, generateHelloReply),
            [CC_EV_RX_HANDSHAKE_REPLY] = CELL(CC_ESTABLISHED, handleHelloReply, generateReplyAck),
            [CC_EV_RX_HANDSHAKE_TIMEOUT] = CELL(STAY, handleHandshakeTimeout, generateHello),
            [CC_EV_TX_DATA_PACKET] = BADIN,
        },
    [CC_HANDSHAKE_WAIT_FOR_ACK] =
        {
            DEFAULT_ROW(CELL(STAY, armHandshakeTimer)),
            [CC_EV_RX_HANDSHAKE_REPLY] = CELL(CC_ESTABLISHED, handleHelloReply, generateReplyAck),
            [CC_EV_RX_HANDSHAKE_REPLY_ACK] = CELL(CC_ESTABLISHED, handleReplyAck),
            [CC_EV_RX_HANDSHAKE_TIMEOUT] = CELL(STAY, handleHandshakeTimeout, generateHelloReply),
            [CC_EV_RX_SERVICE_MESSAGE] = CELL(CC_ESTABLISHED, handleServiceMessage),
            [CC_EV_RX_SERVICE_REPORT] = CELL(CC_ESTABLISHED, handleServiceReport),
            [CC_EV_RX_DATA_PACKET] = CELL(CC_ESTABLISHED, handleIpqPacket),
        },
    [CC_ESTABLISHED] =
        {
            DEFAULT_ROW(CELL(STAY, disarmHandshakeTimer, armPeriodicReportTimer, enterEstablishedState,
                             unblockConnectFlow)),
            [CC_EV_RX_HANDSHAKE_REPLY] = CELL(STAY, generateReplyAck),
            [CC_EV_RX_HANDSHAKE_REPLY_ACK] = NONE,
            [CC_EV_TX_SERVICE_MESSAGE] = CELL(STAY, generateServiceMessage),
            [CC_EV_RX_SERVICE_MESSAGE] = CELL(STAY, handleServiceMessage),
            [CC_EV_TX_SERVICE_REPORT] = CELL(STAY, handleRxTimeout, generateServiceReport),
            [CC_EV_RX_SERVICE_REPORT] = CELL(STAY, resetRxTimeout, handleServiceReport),
            [CC_EV_TX_DATA_PACKET] = CELL(STAY, createIpqPacket),
            [CC_EV_RX_DATA_PACKET] = CELL(STAY, resetRxTimeout, handleIpqPacket),
            [CC_EV_TX_DISCONNECT] = CELL(CC_DISCONNECT_FIN_WAIT_1, generateDisconnectFin),
            [CC_EV_RX_DISCONNECT_FIN] = CELL(CC_DISCONNECT_LAST_ACK, handleDisconnectMessage,
                                             stateCoreWaitIfBufferedEgress, generateDisconnectResponse),
        },
    [CC_DISCONNECT_CORE_WAIT] =
        {
            DEFAULT_ROW(NONE),
            [CC_EV_TX_SERVICE_MESSAGE] = CELL(STAY, generateServiceMessage),
            [CC_EV_RX_SERVICE_MESSAGE] = CELL(STAY, handleServiceMessage),
            [CC_EV_TX_SERVICE_REPORT] = CELL(STAY, generateServiceReport),
            [CC_EV_RX_SERVICE_REPORT] = CELL(STAY, handleServiceReport),
            [CC_EV_TX_DATA_PACKET] = CELL(STAY, createIpqPacket),
            [CC_EV_RX_DATA_PACKET] = CELL(STAY, handleIpqPacket),
            [CC_EV_TX_DISCONNECT] = CELL(CC_DISCONNECT_LAST_ACK, generateDisconnectFin),
            [CC_EV_RX_DISCONNECT_FIN] = CELL(STAY, handleDisconnectMessage, generateDisconnectAck),
        },
    [CC_DISCONNECT_LAST_ACK] =
        {
            DEFAULT_ROW(CELL(STAY, armDisconnectTimer)),
            [CC_EV_TX_SERVICE_MESSAGE] = CELL(STAY, generateServiceMessage),
            [CC_EV_RX_SERVICE_MESSAGE] = CELL(STAY, handleServiceMessage),
            [CC_EV_TX_SERVICE_REPORT] = CELL(STAY, generateServiceReport),
            [CC_EV_RX_SERVICE_REPORT] = CELL(STAY, handleServiceReport),
            [CC_EV_TX_DATA_PACKET] = CELL(STAY, createIpqPacket),
            [CC_EV_RX_DISCONNECT_FIN] = CELL(STAY, handleDisconnectMessage, generateDisconnectResponse),
            [CC_EV_RX_DISCONNECT_FIN_ACK] = CELL(CC_TERMINATED, handleDisconnectMessage, generateDisconnectAck),
            [CC_EV_RX_DISCONNECT_ACK] = CELL(CC_TERMINATED, handleDisconnectMessage),
            [CC_EV_RX_DISCONNECT_TIMEOUT] = CELL(STAY, handleDisconnectTimeout, generateDisconnectFin),
        },
    [CC_DISCONNECT_FIN_WAIT_1] =
        {
            DEFAULT_ROW(CELL(STAY, disarmPeriodicReportTimer, armDisconnectTimer)),
            [CC_EV_RX_SERVICE_MESSAGE] = CELL(STAY, handleServiceMessage),
            [CC_EV_RX_SERVICE_REPORT] = CELL(STAY, handleServiceReport),
            [CC_EV_RX_DATA_PACKET] = CELL(STAY, handleIpqPacket),
            [CC_EV_RX_DISCONNECT_FIN] =
                CELL(CC_DISCONNECT_FIN_WAIT_3, handleDisconnectMessage, generateDisconnectResponse),
            [CC_EV_RX_DISCONNECT_FIN_ACK] = CELL(CC_TERMINATED, handleDisconnectMessage, generateDisconnectAck),
            [CC_EV_RX_DISCONNECT_ACK] = CELL(CC_DISCONNECT_FIN_WAIT_2, handleDisconnectMessage),
            [CC_EV_RX_DISCONNECT_TIMEOUT] = CELL(STAY, handleDisconnectTimeout, generateDisconnectFin),
        },
    [CC_DISCONNECT_FIN_WAIT_2] =
        {
            DEFAULT_ROW(CELL(STAY, disarmDisconnectTimer, stateCoreWaitIfIngressData)),
            [CC_EV_RX_HANDSHAKE_HELLO] = CELL(CC_TERMINATED, generateReset),
            [CC_EV_RX_HANDSHAKE_REPLY] = CELL(CC_TERMINATED, generateReset),
            [CC_EV_RX_HANDSHAKE_REPLY_ACK] = CELL(CC_TERMINATED, generateReset),
            [CC_EV_RX_SERVICE_MESSAGE] = CELL(STAY, handleServiceMessage),
            [CC_EV_RX_SERVICE_REPORT] = CELL(STAY, handleServiceReport),
            [CC_EV_RX_DATA_PACKET] = CELL(STAY, handleIpqPacket),
            [CC_EV_RX_DISCONNECT_FIN] = CELL(CC_TERMINATED, handleDisconnectMessage, generateDisconnectAck),
            [CC_EV_RX_DISCONNECT_TIMEOUT] = CELL(STAY, handleDisconnectTimeout),
        },
    [CC_DISCONNECT_FIN_WAIT_3] =
        {
            DEFAULT_ROW(CELL(STAY, armDisconnectTimer)),
            [CC_EV_RX_DISCONNECT_FIN] = CELL(STAY, handleDisconnectMessage, generateDisconnectResponse),
            [CC_EV_RX_DISCONNECT_FIN_ACK] = CELL(CC_TERMINATED, handleDisconnectMessage, generateDisconnectAck),
            [CC_EV_RX_DISCONNECT_ACK] = CELL(CC_TERMINATED, handleDisconnectMessage),
            [CC_EV_RX_DISCONNECT_TIMEOUT] = CELL(STAY, handleDisconnectTimeout, generateDisconnectFin),
        },
    [CC_TERMINATED] =
        {
            DEFAULT_ROW(CELL(STAY, disarmHandshakeTimer, disarmPeriodicReportTimer, disarmDisconnectTimer,
                             unblockDisconnectFlow)),
            [CC_EV_TX_RESET_MESSAGE] = BADTRIG,
            [CC_EV_RX_RESET_MESSAGE] = NONE,
            [CC_EV_RX_DISCONNECT_FIN_ACK] = CELL(STAY, generateDisconnectAck),
            [CC_EV_RX_DISCONNECT_ACK] = NONE,
        },
};
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// clang-format on

static const char* const s_stateNames[CC_STATE_COUNT] = {"UNESTABLISHED",          "HANDSHAKE_WAIT_FOR_REPLY",
                                                         "HANDSHAKE_WAIT_FOR_ACK", "ESTABLISHED",
                                                         "DISCONNECT_CORE_WAIT",   "DISCONNECT_LAST_ACK",
                                                         "DISCONNECT_FIN_WAIT_1",  "DISCONNECT_FIN_WAIT_2",
                                                         "DISCONNECT_FIN_WAIT_3",  "TERMINATED"};

static const char* const s_eventNames[CC_EVENT_COUNT] = {"ENTRY",
                                                         "TRANSPARENT_PACKET",
                                                         "TX_HANDSHAKE",
                                                         "RX_HANDSHAKE_HELLO",
                                                         "RX_HANDSHAKE_REPLY",
                                                         "RX_HANDSHAKE_REPLY_ACK",
                                                         "RX_HANDSHAKE_TIMEOUT",
                                                         "TX_RESET_MESSAGE",
                                                         "RX_RESET_MESSAGE",
                                                         "TX_SERVICE_MESSAGE",
                                                         "RX_SERVICE_MESSAGE",
                                                         "TX_SERVICE_REPORT",
                                                         "RX_SERVICE_REPORT",
                                                         "TX_DATA_PACKET",
                                                         "RX_DATA_PACKET",
                                                         "TX_DISCONNECT",
                                                         "RX_DISCONNECT_FIN",
                                                         "RX_DISCONNECT_FIN_ACK",
                                                         "RX_DISCONNECT_ACK",
                                                         "RX_DISCONNECT_TIMEOUT",
                                                         "EXIT"};

static const fsmDefinition_t s_definition = {"Control Channel FSM", CC_STATE_COUNT, s_stateNames,
                                             CC_EVENT_COUNT,        s_eventNames,   &s_cells[0][0]};

const fsmDefinition_t* controlChannelFsmDefinition(void)
{
    return &s_definition;
}

const char* controlChannelStateName(uint64_t state)
{
    return state < CC_STATE_COUNT ? s_stateNames[state] : "?";
}

const char* controlChannelEventName(uint64_t event)
{
    return event < CC_EVENT_COUNT ? s_eventNames[event] : "?";
}
