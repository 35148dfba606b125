#include "transport/src/vessaep/recoveryCounters.h"

#include <stdatomic.h>
#include <stddef.h>

static _Atomic uint64_t g_counters[VESSAEP_RC_COUNT];

enum { GAUGE_CWND, GAUGE_SSTHRESH, GAUGE_IN_FLIGHT, GAUGE_RTT, GAUGE_LOSS_STATE, GAUGE_COUNT };
static _Atomic uint32_t g_gauge[GAUGE_COUNT];

void vessaepRecoveryCount(vessaepRecoveryCounter_e counter, uint64_t amount)
{
    if ((unsigned)counter < VESSAEP_RC_COUNT) {
        atomic_fetch_add_explicit(&g_counters[counter], amount, memory_order_relaxed);
    }
}

void vessaepRecoveryGauge(uint32_t cwnd, uint32_t ssthresh, uint32_t inFlight, uint32_t rttUs, uint32_t lossState)
{
    atomic_store_explicit(&g_gauge[GAUGE_CWND], cwnd, memory_order_relaxed);
    atomic_store_explicit(&g_gauge[GAUGE_SSTHRESH], ssthresh, memory_order_relaxed);
    atomic_store_explicit(&g_gauge[GAUGE_IN_FLIGHT], inFlight, memory_order_relaxed);
    atomic_store_explicit(&g_gauge[GAUGE_RTT], rttUs, memory_order_relaxed);
    atomic_store_explicit(&g_gauge[GAUGE_LOSS_STATE], lossState, memory_order_relaxed);
}

static uint32_t loadGauge(int gauge)
{
    return atomic_load_explicit(&g_gauge[gauge], memory_order_relaxed);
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
    counters->windowCutsOnDupAcks = loadCounter(VESSAEP_RC_WINDOW_CUTS_ON_DUP_ACKS);
    counters->lostResendsFound = loadCounter(VESSAEP_RC_LOST_RESENDS_FOUND);
    counters->tailProbes = loadCounter(VESSAEP_RC_TAIL_PROBES);
    counters->thirdDupAcksInRecovery = loadCounter(VESSAEP_RC_THIRD_DUP_ACKS_IN_RECOVERY);
    counters->growthHeldByBrake = loadCounter(VESSAEP_RC_GROWTH_HELD_BY_BRAKE);
    counters->growthHeldAhead = loadCounter(VESSAEP_RC_GROWTH_HELD_AHEAD);
    counters->slowStartGrowthBytes = loadCounter(VESSAEP_RC_SLOW_START_GROWTH_BYTES);
    counters->avoidanceGrowthBytes = loadCounter(VESSAEP_RC_AVOIDANCE_GROWTH_BYTES);
    counters->cwnd = loadGauge(GAUGE_CWND);
    counters->ssthresh = loadGauge(GAUGE_SSTHRESH);
    counters->inFlight = loadGauge(GAUGE_IN_FLIGHT);
    counters->rttUs = loadGauge(GAUGE_RTT);
    counters->lossState = loadGauge(GAUGE_LOSS_STATE);
}
