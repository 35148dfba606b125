#include "transport/src/vessaep/recoveryCounters.h"

#include <stdatomic.h>
#include <stddef.h>

static _Atomic uint64_t g_counters[VESSAEP_RC_COUNT];

void vessaepRecoveryCount(vessaepRecoveryCounter_e counter, uint64_t amount)
{
    if ((unsigned)counter < VESSAEP_RC_COUNT) {
        atomic_fetch_add_explicit(&g_counters[counter], amount, memory_order_relaxed);
    }
}

static uint64_t loadCounter(vessaepRecoveryCounter_e counter)
{
    return atomic_load_explicit(&g_counters[counter], memory_order_relaxed);
}

void vessaepGetRecoveryCounters(vessaepRecoveryCounters_t* counters)
{
    if (counters == NULL) {
        return;
    }
    counters->fastRetransmits = loadCounter(VESSAEP_RC_FAST_RETRANSMITS);
    counters->timeouts = loadCounter(VESSAEP_RC_TIMEOUTS);
    counters->timeoutWaitMs = loadCounter(VESSAEP_RC_TIMEOUT_WAIT_MS);
    counters->windowCutsOnDupAcks = loadCounter(VESSAEP_RC_WINDOW_CUTS_ON_DUP_ACKS);
    counters->windowCutsOnTimeouts = loadCounter(VESSAEP_RC_WINDOW_CUTS_ON_TIMEOUTS);
    counters->retransmissions = loadCounter(VESSAEP_RC_RETRANSMISSIONS);
    counters->reRetransmissions = loadCounter(VESSAEP_RC_RE_RETRANSMISSIONS);
    counters->lostResendsFound = loadCounter(VESSAEP_RC_LOST_RESENDS_FOUND);
    counters->tailProbes = loadCounter(VESSAEP_RC_TAIL_PROBES);
    counters->sackBlocks = loadCounter(VESSAEP_RC_SACK_BLOCKS);
    counters->sackedBytes = loadCounter(VESSAEP_RC_SACKED_BYTES);
}
