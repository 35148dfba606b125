/*
 * A flow's control channel: it sets a connection up with a three-way handshake (hello, reply,
 * reply acknowledgement) that also negotiates the feature set, sends a service report every
 * second as heartbeat and carrier of the features' periodic data, gives up after more than ten
 * report periods without hearing the peer, answers or sends a reset, and takes the connection down
 * with FIN / FIN-ACK / ACK after a cleanup in which the features drain what they hold. It also
 * classifies every unit that enters the flow: control messages are consumed here, data units go
 * on into the pipeline only in states that admit them. A table-driven state machine
 * ("Control Channel FSM") runs it; one function per action.
 *
 * A received message whose keyed check verifies only with another secret, or that cannot be
 * parsed, is dropped and counted and never acted upon. All of it runs under the flow's lock: the
 * core's calls and unit classification with the flow locked by the core, the channel's timers
 * through the timer group's flow lock pair. Units go to the packet-queue service.
 */
#ifndef VESSA_CONTROL_CHANNEL_H
#define VESSA_CONTROL_CHANNEL_H

#include "transport/src/flow/flowContext.h"
#include "transport/src/fsm/fsm.h"
#include "transport/src/ipq/featureHandshake.h"
#include "transport/src/timer/timerService.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CC_CATEGORY 6
#define CC_FSM_CATEGORY 9

typedef enum ccStateId {
    CC_UNESTABLISHED = 0,
    CC_HANDSHAKE_WAIT_FOR_REPLY = 1,
    CC_HANDSHAKE_WAIT_FOR_ACK = 2,
    CC_ESTABLISHED = 3,
    CC_DISCONNECT_CORE_WAIT = 4,
    CC_DISCONNECT_LAST_ACK = 5,
    CC_DISCONNECT_FIN_WAIT_1 = 6,
    CC_DISCONNECT_FIN_WAIT_2 = 7,
    CC_DISCONNECT_FIN_WAIT_3 = 8,
    CC_TERMINATED = 9,
    CC_STATE_COUNT = 10
} ccStateId_t;

typedef enum ccEventId {
    CC_EV_ENTRY = 0,
    CC_EV_TRANSPARENT_PACKET = 1,
    CC_EV_TX_HANDSHAKE = 2,
    CC_EV_RX_HANDSHAKE_HELLO = 3,
    CC_EV_RX_HANDSHAKE_REPLY = 4,
    CC_EV_RX_HANDSHAKE_REPLY_ACK = 5,
    CC_EV_RX_HANDSHAKE_TIMEOUT = 6,
    CC_EV_TX_RESET_MESSAGE = 7,
    CC_EV_RX_RESET_MESSAGE = 8,
    CC_EV_TX_SERVICE_MESSAGE = 9,
    CC_EV_RX_SERVICE_MESSAGE = 10,
    CC_EV_TX_SERVICE_REPORT = 11,
    CC_EV_RX_SERVICE_REPORT = 12,
    CC_EV_TX_DATA_PACKET = 13,
    CC_EV_RX_DATA_PACKET = 14,
    CC_EV_TX_DISCONNECT = 15,
    CC_EV_RX_DISCONNECT_FIN = 16,
    CC_EV_RX_DISCONNECT_FIN_ACK = 17,
    CC_EV_RX_DISCONNECT_ACK = 18,
    CC_EV_RX_DISCONNECT_TIMEOUT = 19,
    CC_EV_EXIT = 20,
    CC_EVENT_COUNT = 21
} ccEventId_t;

enum { CC_HELLO = 0, CC_REPLY = 1, CC_REPLY_ACK = 2 };
enum { CC_FIN = 0, CC_FIN_ACK = 1, CC_ACK = 2 };

#define CC_FLAG_PEER_INCOMPATIBLE 0x0001u
#define CC_FLAG_TIMED_OUT 0x0002u
#define CC_FLAG_RESET_SENT 0x0004u
#define CC_FLAG_RESET_RECEIVED 0x0008u
#define CC_FLAG_PREPARING 0x0010u
#define CC_FLAG_READY 0x0020u
#define CC_FLAG_UNCLEAN 0x0040u
#define CC_FLAG_FIN_SENT 0x0080u
#define CC_FLAG_FIN_ACKED 0x0100u
#define CC_FLAG_PEER_FIN 0x0200u
#define CC_FLAG_ANSWER_SENT 0x0400u
#define CC_FLAG_PEER_FIN_OPEN 0x0800u
/* A feature gave the flow up: the peer's traffic no longer counts as a sign of life. */
#define CC_FLAG_ABANDONED 0x1000u
#define CC_FLAGS_KEPT 0xE000u
/* Report periods the peer may stay silent before the flow ends as timed out: the tenth ends it. */
#define CC_RECEIVE_TIMEOUT_LIMIT 9u

/* The channel's timers, as controlChannelOnTimer names them. */
enum { CC_TIMER_HANDSHAKE = 0, CC_TIMER_CLEANUP = 1, CC_TIMER_DISCONNECT = 2, CC_TIMER_REPORT = 3 };

typedef struct controlChannel {
    fsm_api_t* fsm;
    fsmInstance_t* instance;
    control_channel_protocol_api_t* protocol;
    timer_api_t* timers;
    group_t* timerGroup; /* seconds; keyed to the flow number with the flow's lock pair */
    group_timer_t* timer[4];
    uint64_t handshakePeriod;
    uint64_t handshakeTransmissions;
    uint64_t maxHandshakeTransmissions; /* 0: unlimited */
    uint64_t cleanupPeriod;
    uint64_t disconnectPeriod;
    uint64_t disconnectTransmissions;
    uint64_t maxDisconnectTransmissions; /* 0: unlimited */
    uint64_t ingressChecks;
    uint64_t maxIngressChecks; /* 0: unlimited */
    uint64_t reportPeriod;
    uint64_t reportSequence;
    uint64_t receiveTimeouts;
    featureHandshakeList_t localFeatures;
    uint8_t localFeaturesBuilt;
    void (*onDisconnectReady)(eventContext_t* context, int clean);
    uint16_t flags;
    uint8_t cleanupExpired;   /* set while the cleanup timer's expiry runs the cleanup */
    uint64_t droppedMessages; /* failed the keyed check or the parse: never acted upon */
    uint64_t rejectedEvents;  /* not admitted in the channel's state */
} controlChannel_t;

const char* controlChannelStateName(uint64_t state);
const char* controlChannelEventName(uint64_t event);

/* 1 when the flow has a channel (made now or before), 0 when it cannot be made. */
int controlChannelKeepReady(flowContext_t* flow);
/* A channel in neither UNESTABLISHED nor TERMINATED sends a reset first. */
void controlChannelDelete(flowContext_t* flow);
/* Starts a new handshake; retries != 0 allows retries + 1 transmissions. The state afterwards. */
uint64_t controlChannelInitiateHandshake(eventContext_t* context, uint64_t retries);
void controlChannelInitiateGoodbye(eventContext_t* context, uint64_t retries);
void controlChannelInitiateReset(eventContext_t* context);
void controlChannelServiceReport(eventContext_t* context);
/* A feature gave the flow up: the channel ends it at its next report time as a time-out, sending
 * nothing more after that, so the peer sees the flow fall silent and times out too (a reset would
 * read there as the peer resetting it, a goodbye as an orderly end). */
void controlChannelAbandon(flowContext_t* flow);
/* Posts an event with a unit (nothing without a channel). */
void controlChannelHandleEvent(eventContext_t* context, uint64_t event, apu_t* unit);
int controlChannelIsEstablished(flowContext_t* flow);
int controlChannelIsUnestablished(flowContext_t* flow);
/* 1 when the channel consumed (and freed) the unit; 0 when it goes on into the pipeline. */
int controlChannelConsumeApu(eventContext_t* context, apu_t* unit, uint64_t* event);
int controlChannelIsDisconnectReady(eventContext_t* context);
int controlChannelPrepareToDisconnect(eventContext_t* context, uint64_t retries);
void controlChannelPostPrepareToDisconnect(eventContext_t* context);
int controlChannelIsIngressReceivingGDData(eventContext_t* context);
void controlChannelPrintStatus(eventContext_t* context, int32_t level);
/* What the channel's timers do on expiry; context prepared for the flow, which is locked. */
void controlChannelOnTimer(eventContext_t* context, uint32_t timer);
/* The local feature list of the handshake, built on first use; none without a channel. */
featureHandshakeList_t* controlChannelLocalFeatures(flowContext_t* flow);

/* Disconnect cleanup, called by features from their disconnect hooks. A disconnect hook given no
 * status word is only asked whether it is ready (1) or not (0); given one, a feature that still
 * holds data calls featureWaitForDisconnectCleanup with its progress and answers 0, and answers 1
 * once the status word is 1 (given up on). A feature that has drained calls
 * featureContinueDisconnectCleanup with itself current. */
int featureWaitForDisconnectCleanup(eventContext_t* context, uint8_t* status, uint8_t progress);
void featureContinueDisconnectCleanup(eventContext_t* context);

/* The handling of a received hello (0), reply (1) or reply acknowledgement (2); an FSM action. */
int32_t handleHandshakeMessage(uint32_t type, uint64_t state, uint64_t event, uint64_t* nextState,
                               eventContext_t* context, apu_t* unit);

/* The state machine's definition. */
const fsmDefinition_t* controlChannelFsmDefinition(void);

int init_module_control_channel(module_api_t* record);
int uninit_module_control_channel(module_api_t* record);

/* Messages dropped for a failed keyed check or parse, over all channels. */
uint64_t controlChannelDroppedMessages(void);
void controlChannelCountDrop(controlChannel_t* channel);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_CONTROL_CHANNEL_H */
