/*
 * The reliable endpoint's acknowledgement decisions: the window advertised for the ingress
 * buffer's free space, when an acknowledgement leaves (in an outgoing segment, in a unit of its
 * own, or at once) and the single SACK block advertised to the peer.
 *
 * Pure functions over the values the endpoint holds; sequence numbers are 32-bit serial numbers
 * compared by signed difference. No locks: the flow's lock covers the caller.
 */
#ifndef VESSA_ACK_PACING_H
#define VESSA_ACK_PACING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ACK_FLAG_IN_SEGMENT 2u
#define ACK_FLAG_UNIT_WHEN_IDLE 4u
#define ACK_FLAG_UNIT_NOW 8u
#define ACK_INGRESS_BUFFER_BYTES 1048576u
#define ACK_WINDOW_SCALE 10u
#define ACK_DELAY_SEGMENTS 15u

typedef struct ackState {
    int ready;           /* acknowledgement pacing is enabled for the flow */
    uint32_t ackNum;     /* what the ingress buffer holds up to */
    uint32_t ackSent;    /* the acknowledgement the peer last got */
    uint32_t window;     /* the window now, KiB */
    uint32_t windowSent; /* the window the peer last got */
    int ackTimerArmed;   /* the periodic acknowledgement timer runs */
    uint16_t mss;
} ackState_t;

typedef struct sackBlock {
    int valid;
    uint32_t left;
    uint32_t right;
} sackBlock_t;

/* The window for the ingress buffer's span [ibmStart, ibmEnd): its free bytes in KiB, at most
 * 65535, 0 when the span fills the buffer. */
uint32_t ackWindowFor(uint32_t ibmStart, uint32_t ibmEnd);

/* The ACK_FLAG_* set for the egress transmit manager. onIngress with ackMoved 0 and a unit carrying
 * payload (out of order or duplicate data) asks for an acknowledgement unit at once. */
uint32_t ackEgressDecision(const ackState_t* state, int onIngress, int ackMoved, int hasPayload);

/* Updates the advertised SACK block after the decision for an arriving unit [seq, end). */
void sackBlockUpdate(sackBlock_t* block, uint32_t ackNum, uint32_t flags, uint32_t seq, uint32_t end);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_ACK_PACING_H */
