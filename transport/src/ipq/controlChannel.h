/*
 * A flow's control channel through its handshake: hello, reply and reply acknowledgement, with
 * retransmission on the handshake timer and a limit on transmissions. Handshake units go out
 * through the send function the owner gives; received datagrams come in through
 * controlChannelConsumeApu, which takes ownership of the unit it consumes.
 *
 * A handshake message that verifies only with another secret, or cannot be parsed, is dropped and
 * counted, never acted upon. The owner calls everything under the flow's lock; the timer that
 * calls controlChannelHandshakeTimeout runs with the same lock held.
 */
#ifndef VESSA_CONTROL_CHANNEL_H
#define VESSA_CONTROL_CHANNEL_H

#include "transport/src/ipq/ipq.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ccStateId {
    CC_UNESTABLISHED = 0,
    CC_HANDSHAKE_WAIT_FOR_REPLY = 1,
    CC_HANDSHAKE_WAIT_FOR_ACK = 2,
    CC_ESTABLISHED = 3,
    CC_TERMINATED = 9
} ccStateId_t;

#define CC_FLAG_PEER_INCOMPATIBLE 0x0001u
#define CC_FLAG_TIMED_OUT 0x0002u

/* Hands a unit to the network; the callee owns it afterwards. */
typedef void (*ccSend_t)(void* owner, apu_t* unit);

typedef struct controlChannel {
    vessaFlow_t* flow;
    ccStateId_t state;
    uint64_t handshakeTransmissions;
    uint64_t maxHandshakeTransmissions; /* 0: unlimited */
    uint16_t flags;
    uint64_t droppedMessages;  /* failed the check, the secret or the parse */
    uint64_t rejectedMessages; /* not expected in the channel's state */
    ccSend_t send;
    void* owner;
} controlChannel_t;

/* Prepares a channel of a flow whose providers are selected; 1 on success. */
int controlChannelInit(controlChannel_t* channel, vessaFlow_t* flow, ccSend_t send, void* owner);
/* Draws a new own secret and sends the hello; retries != 0 limits transmissions to retries + 1. */
int controlChannelInitiateHandshake(controlChannel_t* channel, uint64_t retries);
/* The handshake timer expired: retransmits, or gives up at the limit (UNESTABLISHED, timed out). */
void controlChannelHandshakeTimeout(controlChannel_t* channel);
/* 1 when the unit was a handshake message and has been consumed (and freed); 0 otherwise. */
int controlChannelConsumeApu(controlChannel_t* channel, apu_t* unit);
const char* controlChannelStateName(ccStateId_t state);
struct flowContext;
void controlChannelDelete(struct flowContext* flow);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_CONTROL_CHANNEL_H */
