/*
 * Process-wide counters of the reliable endpoint's loss recovery: what repaired each loss and
 * what it cost the window, so a slow transfer tells a time-out stall from a window kept small by
 * reductions. Every flow of the process adds to the same counters (atomically, from any thread,
 * under or outside a flow's lock); a reader takes them before and after a transfer and subtracts.
 */
#ifndef VESSA_RECOVERY_COUNTERS_H
#define VESSA_RECOVERY_COUNTERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vessaepRecoveryCounters {
    uint64_t fastRetransmits;      /* recoveries opened by the third duplicate acknowledgement */
    uint64_t timeouts;             /* egress retransmission time-outs that expired with bytes in flight */
    uint64_t timeoutWaitMs;        /* the time-outs' periods summed: time spent waiting on them */
    uint64_t windowCutsOnDupAcks;  /* window reductions at a third duplicate acknowledgement */
    uint64_t windowCutsOnTimeouts; /* window reductions at a time-out */
    uint64_t retransmissions;      /* segments sent a second time or more */
    uint64_t reRetransmissions;    /* segments sent a third time or more: a retransmission was lost */
    uint64_t lostResendsFound;     /* lost retransmissions found from later acknowledgements */
    uint64_t tailProbes;           /* last segments sent again after two silent round trips */
    uint64_t sackBlocks;           /* acknowledgements that carried a selective block */
    uint64_t sackedBytes;          /* bytes newly marked as selectively acknowledged */
} vessaepRecoveryCounters_t;

typedef enum vessaepRecoveryCounter {
    VESSAEP_RC_FAST_RETRANSMITS,
    VESSAEP_RC_TIMEOUTS,
    VESSAEP_RC_TIMEOUT_WAIT_MS,
    VESSAEP_RC_WINDOW_CUTS_ON_DUP_ACKS,
    VESSAEP_RC_WINDOW_CUTS_ON_TIMEOUTS,
    VESSAEP_RC_RETRANSMISSIONS,
    VESSAEP_RC_RE_RETRANSMISSIONS,
    VESSAEP_RC_LOST_RESENDS_FOUND,
    VESSAEP_RC_TAIL_PROBES,
    VESSAEP_RC_SACK_BLOCKS,
    VESSAEP_RC_SACKED_BYTES,
    VESSAEP_RC_COUNT
} vessaepRecoveryCounter_e;

void vessaepRecoveryCount(vessaepRecoveryCounter_e counter, uint64_t amount);
/* A snapshot of every counter; each is read on its own, so a snapshot taken during traffic may mix
 * moments a few events apart. */
void vessaepGetRecoveryCounters(vessaepRecoveryCounters_t* counters);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_RECOVERY_COUNTERS_H */
