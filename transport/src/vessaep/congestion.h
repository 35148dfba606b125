/*
 * The reliable endpoint's congestion controller and retransmission time-out arithmetic: cubic
 * window growth over the time since the last loss, a TCP-friendly floor, slow start and a brake
 * that stops growth while the window's rate runs more than 20 % ahead of the best measured
 * acknowledged-byte rate (the window's rate counts the round trip and the receiver's
 * acknowledgement hold of ACK_DELAY_SEGMENTS segments at that rate, at most CC_ACK_HOLD_MAX_MS).
 *
 * Byte counts are unsigned 32-bit, times in milliseconds unless named Us. The block has no lock:
 * the owning flow's lock covers it. The clock is the caller's (the endpoint passes the wall clock),
 * so the controller's behaviour over time is reproducible.
 */
#ifndef VESSA_CONGESTION_H
#define VESSA_CONGESTION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VESSAEP_CATEGORY 16

#define CC_EVENT_ACK 0
#define CC_EVENT_UNDO 1
#define CC_EVENT_LOSS 2
#define CC_EVENT_TIMEOUT 3

/* The longest the peer holds an acknowledgement: its acknowledgement timer. */
#define CC_ACK_HOLD_MAX_MS 10u

#define PEP_RTO_INITIAL_MS 3000u
#define PEP_RTO_MIN_MS 1000u
#define PEP_RTO_MAX_MS 10000u
#define PEP_RTO_BACKOFF_MAX_MS 60000u

typedef struct ccBlock {
    uint32_t ccCwnd;
    uint32_t ccSsthresh;
    uint16_t ccMss;
    uint32_t ccLastMaxPrev;
    uint32_t ccLastMax;
    uint32_t ccSsthreshPrev;
    uint32_t ccEpochStart;
    uint32_t ccK;
    uint32_t ccOrigin;
    uint32_t ccTimeOffset;
    uint32_t ccTcpCwnd;
    uint32_t ccAckCount;
    uint32_t ccMaxRate; /* KiB per second */
    uint32_t ccRateBytes;
    uint32_t ccRateStart;
    uint16_t ccBeta;
    uint16_t ccKFactor;
} ccBlock_t;

/* Zeroes the block and sets it up for the tune mode (2: keep 50 % after a loss, 200 ms of plateau
 * per segment; any other: 80 % and 20 ms) and the segment size (0 taken as 1500). Gives 0, or 1
 * for a missing block. */
int ccInit(ccBlock_t* cc, uint8_t tuneMode, uint16_t ingressMss);

/* Feeds one congestion event (CC_EVENT_*) at time nowMs and gives the new window in *cwndOut.
 * Gives 0, or 1 for a missing block or an unknown event (nothing changed). */
int ccUpdate(ccBlock_t* cc, uint32_t nowMs, uint32_t* cwndOut, uint32_t flightBytes, uint32_t rttUs,
             uint32_t ackedBytes, int event);

/* The retransmission time-out for an RTT estimate (hasRtt 0: none yet, 3000 ms): the RTT plus
 * four deviations (at least 10 ms of them), within 1000..10000 ms. */
uint32_t pepCalcRtoMs(int hasRtt, uint32_t rttUs, uint32_t rttVarUs);

/* The time-out after one more expiry: doubled, up to 60000 ms. */
uint32_t pepBackoffRtoMs(uint32_t rtoMs);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_CONGESTION_H */
