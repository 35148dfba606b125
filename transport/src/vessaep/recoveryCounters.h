/*
 * Process-wide counters of the reliable endpoint's loss recovery and window: what repaired each
 * loss, what it cost the window and what held the window's growth, so a slow transfer tells a
 * time-out stall from a window kept small by reductions or by a brake. Each counter is one that a
 * figure reads: the endpoint tests tell by them which mechanism repaired a loss, the recovery
 * benchmark prints the probes, lost resends and time-outs of each row, and the WAN benchmark's
 * timeline the rest. Every flow of the process
 * adds to the same counters (atomically, from any thread, under or outside a flow's lock); a reader
 * takes them before and after a transfer and subtracts. Beside them, the window of the flow whose
 * data was acknowledged last (a gauge, meaningful while one flow sends).
 */
#ifndef VESSA_RECOVERY_COUNTERS_H
#define VESSA_RECOVERY_COUNTERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vessaepRecoveryCounters {
    uint64_t fastRetransmits;        /* recoveries opened by the third duplicate acknowledgement */
    uint64_t timeouts;               /* egress retransmission time-outs that expired with bytes in flight */
    uint64_t windowCutsOnDupAcks;    /* window reductions at a third duplicate acknowledgement, one a
                                      * loss episode */
    uint64_t lostResendsFound;       /* lost retransmissions found from later acknowledgements */
    uint64_t tailProbes;             /* last segments sent again after two silent round trips */
    uint64_t thirdDupAcksInRecovery; /* third duplicate acknowledgements while a recovery ran: a
                                      * later hole of a loss episode already answered, no cut */
    uint64_t growthHeldByBrake;      /* acknowledgements whose growth the rate brake refused */
    uint64_t growthHeldAhead;        /* acknowledgements with the window far ahead of the flight */
    uint64_t slowStartGrowthBytes;   /* bytes the window grew by in slow start */
    uint64_t avoidanceGrowthBytes;   /* bytes it grew by in congestion avoidance */
    /* The gauge: the last acknowledged flow's window, threshold, bytes in flight, round trip (us)
     * and loss state (0 open, 1 fast recovery, 2 after a time-out or a second loss). */
    uint32_t cwnd, ssthresh, inFlight, rttUs, lossState;
} vessaepRecoveryCounters_t;

typedef enum vessaepRecoveryCounter {
    VESSAEP_RC_FAST_RETRANSMITS,
    VESSAEP_RC_TIMEOUTS,
    VESSAEP_RC_WINDOW_CUTS_ON_DUP_ACKS,
    VESSAEP_RC_LOST_RESENDS_FOUND,
    VESSAEP_RC_TAIL_PROBES,
    VESSAEP_RC_THIRD_DUP_ACKS_IN_RECOVERY,
    VESSAEP_RC_GROWTH_HELD_BY_BRAKE,
    VESSAEP_RC_GROWTH_HELD_AHEAD,
    VESSAEP_RC_SLOW_START_GROWTH_BYTES,
    VESSAEP_RC_AVOIDANCE_GROWTH_BYTES,
    VESSAEP_RC_COUNT
} vessaepRecoveryCounter_e;

void vessaepRecoveryCount(vessaepRecoveryCounter_e counter, uint64_t amount);
/* Sets the gauge: a handful of relaxed stores, no lock. */
void vessaepRecoveryGauge(uint32_t cwnd, uint32_t ssthresh, uint32_t inFlight, uint32_t rttUs, uint32_t lossState);
/* A snapshot of every counter; each is read on its own, so a snapshot taken during traffic may mix
 * moments a few events apart. */
void vessaepGetRecoveryCounters(vessaepRecoveryCounters_t* counters);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_RECOVERY_COUNTERS_H */
