/*
 * Counts the packets of each flow, fills reports for the peer and turns the counts of both sides
 * into smoothed loss, burst, round-trip and rate figures, per flow and summed over the flows. The
 * counting calls raise counters in an instance's current block. processPeerReport then compares
 * that block with the snapshot taken at the previous report, and the new peer report with the one
 * before. It adds the same growth to the global instance under s_globalLock and renews the flow's
 * snapshot last, because the steps before it read the old one. init_stats_api_provider has to run
 * first, as it creates the lock and the global instance.
 */
#include "transport/src/stats/statsApi.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"

#include <string.h>

#define GLOBAL_CATEGORY 0
#define GLOBAL_UPDATE_PERIOD_US 1000000u
#define MIN_LOCAL_PERIOD_US 1000u
#define BASIS_POINTS 10000u

_Static_assert(sizeof(statsReport_t) == STATS_REPORT_BYTES, "the peer report is 48 bytes");
_Static_assert(sizeof(statsInstance_t) == 568, "a statistics instance is 568 bytes");

static statsInstance_t* globalStats;
// Taken by processPeerReport and resetGlobalStats around their changes to the global instance. A
// flow's own instance has no lock, so calls on one instance must not overlap.
static osMutex_t* s_globalLock;
static int32_t printPeriodicStats_s;
static int32_t printPeriodicStatsInterval_s = 5;
static uint32_t s_globalUpdates;

static uint64_t clampTo(uint64_t value, uint64_t max)
{
    return value > max ? max : value;
}

// One step of the nine-tenths smoothing. Averages and deviations stay within max because the
// sample is held to max first, so nothing is lost when they are stored in their field's width.
static void smooth(uint64_t sample, uint64_t previousAverage, uint64_t previousDeviation, uint64_t max,
                   uint64_t* average, uint64_t* deviation)
{
    uint64_t x = clampTo(sample, max);
    uint64_t a;
    // An average of 1 falls to 0 here once the sample is 0. Otherwise the result is held at 1 or
    // more, so that a small sample is not rounded away: a previous average of 0 and a sample of 5
    // give 1, where 5 / 10 would give 0.
    if (x == 0 && previousAverage < 2) {
        a = 0;
    } else {
        uint64_t s = 9 * previousAverage + x;
        a = s > 19 ? s / 10 : 1;
    }
    *average = a;
    if (previousAverage == 0) {
        *deviation = x / 2;
    } else {
        // The distance is taken from the new average. With an average of 100, a deviation of 10
        // and a sample of 200, the average becomes 1100 / 10 = 110 and the deviation (90 + 90) /
        // 10 = 18.
        uint64_t difference = x > a ? x - a : a - x;
        *deviation = (difference + 9 * previousDeviation) / 10;
    }
}

// The previous values come from the snapshot.
static void smooth16(statsPair16_t* out, const statsPair16_t* previous, uint64_t sample)
{
    uint64_t a, d;
    smooth(sample, previous->average, previous->deviation, UINT16_MAX, &a, &d);
    out->average = (uint16_t)a;
    out->deviation = (uint16_t)d;
}

static void smooth32(statsPair32_t* out, const statsPair32_t* previous, uint64_t sample)
{
    uint64_t a, d;
    smooth(sample, previous->average, previous->deviation, UINT32_MAX, &a, &d);
    out->average = (uint32_t)a;
    out->deviation = (uint32_t)d;
}

// Both macros need locals named cur and snap. The old value comes from snap and the result goes to
// cur, so repeating a calculation before the next snapshot replaces its result instead of
// smoothing twice.
#define SMOOTH16(field, sample) smooth16(&cur->field, &snap->field, sample)
#define SMOOTH32(field, sample) smooth32(&cur->field, &snap->field, sample)

// Parts per ten thousand of `part` in `whole`; whole is never 0 here.
static uint64_t basisPoints(uint64_t part, uint64_t whole)
{
    // The product is formed in 64 bits, so 32-bit counts cannot overflow it. 10 of 200 gives 500,
    // which is 5 percent.
    return part * BASIS_POINTS / whole;
}

// Compares the two sides: d and e are the packets the peer says it sent between its last two
// reports, n and c those that arrived here since the snapshot. The new report must already be in
// latestPeerReport and the snapshot not yet renewed. A figure whose divisor is 0 is skipped and
// keeps its value, except the burst loss.
static void updatePeerCalculations(statsInstance_t* instance)
{
    statsBlock_t* cur = &instance->current;
    const statsBlock_t* snap = &instance->snapshot;
    // Counters wrap at 32 bits; their differences are taken modulo 2^32, so a wrap costs nothing.
    uint32_t n = cur->ingressNetPackets - snap->ingressNetPackets;
    uint32_t d = instance->latestPeerReport.egressNetPackets - instance->previousPeerReport.egressNetPackets;
    uint32_t e =
        instance->latestPeerReport.egressProtectedPackets - instance->previousPeerReport.egressProtectedPackets;
    if (n != 0) {
        cur->rawCongestion =
            (uint16_t)clampTo((cur->congestionAccumulator - snap->congestionAccumulator) / n, UINT16_MAX);
        SMOOTH16(congestion, cur->rawCongestion);
    }
    if (d != 0) {
        // The two sides do not count over exactly the same interval, so more packets can have
        // arrived than the peer reports; that counts as no loss. With d at 200 and n at 190 the
        // result is 500.
        cur->rawNetworkLoss = (uint16_t)(d >= n ? basisPoints(d - n, d) : 0);
        SMOOTH16(networkLoss, cur->rawNetworkLoss);
    }
    if (e != 0) {
        uint32_t c = cur->ingressProtectedPackets - snap->ingressProtectedPackets;
        cur->rawCorrectedLoss = (uint16_t)(e >= c ? basisPoints(e - c, e) : 0);
        SMOOTH16(correctedLoss, cur->rawCorrectedLoss);
    }
    uint32_t k = cur->lossEvents - snap->lossEvents;
    uint32_t l = cur->lostPacketSum - snap->lostPacketSum;
    if (d != 0 && k != 0) {
        // Mean burst length in hundredths of a packet: 7 packets lost in 2 events give 350.
        cur->rawBurstLength = (uint16_t)clampTo((uint64_t)l * 100 / k, UINT16_MAX);
        cur->rawBurstLoss = (uint16_t)clampTo(basisPoints(l, d), UINT16_MAX);
        SMOOTH16(burstLength, cur->rawBurstLength);
        SMOOTH16(burstLoss, cur->rawBurstLoss);
    } else {
        // An interval without a burst pulls the burst loss towards 0, while the burst length keeps
        // its last average.
        cur->rawBurstLoss = 0;
        SMOOTH16(burstLoss, 0);
    }
    uint32_t echo = instance->latestPeerReport.echo;
    if (echo != 0) {
        // Both times are on this side's clock, because the peer adds its holding time to our
        // stamp. A report stamped 1000000, held for 30000 and answered at 1080000 comes back with
        // echo 1030000, a round trip of 50000 microseconds. The signed difference survives a wrap
        // of the clock, and a negative one counts as 0.
        int32_t sample = (int32_t)(instance->peerReportReceiveTime - echo);
        cur->rawRoundTrip = sample > 0 ? (uint32_t)sample : 0;
        SMOOTH32(roundTrip, cur->rawRoundTrip);
    }
}

// Per-second rate of a counter's growth; an interval of 0 ms has a rate of 0.
static uint64_t ratePerSecond(uint64_t growth, uint32_t elapsedMs)
{
    if (elapsedMs == 0) {
        return 0;
    }
    // The 128-bit product keeps the growth of a 64-bit byte counter from overflowing. 450 packets
    // in 1500 ms give 300.
    return (uint64_t)((unsigned __int128)growth * 1000 / elapsedMs);
}

static void updateLocalCalculations(statsInstance_t* instance, uint32_t now)
{
    statsBlock_t* cur = &instance->current;
    const statsBlock_t* snap = &instance->snapshot;
    cur->lastLocalCalculation = now;
    // Without an earlier calculation in the snapshot the interval is unknown, and the growth is
    // taken as that of one second.
    uint32_t elapsedMs = 1000;
    if (snap->lastLocalCalculation != 0) {
        // The microsecond clock wraps at 32 bits, after about 71 minutes; the unsigned difference
        // bridges one wrap.
        uint32_t elapsed = now - snap->lastLocalCalculation;
        // Below 1 ms the interval would round to 0 ms, so the rates keep their earlier values
        // instead.
        if (elapsed < MIN_LOCAL_PERIOD_US) {
            return;
        }
        elapsedMs = elapsed / 1000;
    }
    cur->rawEgressPacketRate = (uint16_t)clampTo(
        ratePerSecond((uint32_t)(cur->egressNetPackets - snap->egressNetPackets), elapsedMs), UINT16_MAX);
    cur->rawEgressByteRate =
        (uint32_t)clampTo(ratePerSecond(cur->egressNetBytes - snap->egressNetBytes, elapsedMs), UINT32_MAX);
    cur->rawIngressAppPacketRate = (uint16_t)clampTo(
        ratePerSecond((uint32_t)(cur->ingressAppPackets - snap->ingressAppPackets), elapsedMs), UINT16_MAX);
    cur->rawIngressAppByteRate =
        (uint32_t)clampTo(ratePerSecond(cur->ingressAppBytes - snap->ingressAppBytes, elapsedMs), UINT32_MAX);
    SMOOTH16(egressPacketRate, cur->rawEgressPacketRate);
    SMOOTH32(egressByteRate, cur->rawEgressByteRate);
    SMOOTH16(ingressAppPacketRate, cur->rawIngressAppPacketRate);
    SMOOTH32(ingressAppByteRate, cur->rawIngressAppByteRate);
}

void printStatsReport(const statsInstance_t* instance, int32_t level)
{
    if (instance == NULL) {
        return;
    }
    const statsBlock_t* cur = &instance->current;
    logApiPrintf(STATS_CATEGORY, level, "BASIC STATS:\n");
    logApiPrintf(STATS_CATEGORY, level, "\tNetwork loss\t %hu\n", cur->networkLoss.average);
    logApiPrintf(STATS_CATEGORY, level, "\tCorrected loss\t %hu\n", cur->correctedLoss.average);
    logApiPrintf(STATS_CATEGORY, level, "\tRTT [msec]\t %u\n", cur->roundTrip.average / 1000);
    // addFlowToGlobal carries over no congestion accumulator, so the global instance has no such
    // figure to show.
    if (instance != globalStats) {
        logApiPrintf(STATS_CATEGORY, level, "\tCong. Indic.\t %u +/- %u\n", cur->congestion.average,
                     cur->congestion.deviation);
    }
    logApiPrintf(STATS_CATEGORY, level, "\tEgress Tx pkts\t %u\n", cur->egressNetPackets);
    logApiPrintf(STATS_CATEGORY, level, "\tIngress Rx pkts\t %u\n", cur->ingressNetPackets);
    logApiPrintf(STATS_CATEGORY, level, "\tThroughput PPS\t %u\n", cur->egressPacketRate.average);
    logApiPrintf(STATS_CATEGORY, level, "Advanced Stats:\n");
    logApiPrintf(STATS_CATEGORY, level, "\tEgress Rx Pkts\t %u\n", cur->egressAppPackets);
    logApiPrintf(STATS_CATEGORY, level, "\tIngress Tx Pkts\t %u\n", cur->ingressAppPackets);
    logApiPrintf(STATS_CATEGORY, level, "\tRTT Jitter [msec]\t %u\n", cur->roundTrip.deviation / 1000);
    logApiPrintf(STATS_CATEGORY, level, "\tBurst Loss\t %u\n", cur->burstLoss.average / 1000u);
    logApiPrintf(STATS_CATEGORY, level, "\tRetransmitted packets\t %u\n", cur->retransmittedPackets);
    logApiPrintf(STATS_CATEGORY, level, "\tredundant packets\t %u\n", cur->redundantPackets);
    logApiPrintf(STATS_CATEGORY, level, "\trecovered packets\t %u\n", cur->recoveredPackets);
}

// Fills an empty place only: a pointer that is already set stays as it is, so a second call
// neither leaks nor clears the instance. Nothing is returned, so the caller must check *place,
// which is still NULL when the allocation failed.
static void createInstance(statsInstance_t** place)
{
    if (place == NULL) {
        return;
    }
    if (*place != NULL) {
        logApiPrintf(STATS_CATEGORY, 3, "Stats instance (%p) was NOT re-initialized\n", (void*)*place);
        return;
    }
    *place = boostrapped_osif.core_malloc(sizeof(statsInstance_t));
    if (*place != NULL) {
        logApiPrintf(STATS_CATEGORY, 5, "Stats instance (%u bytes) initialized\n", (unsigned)sizeof(statsInstance_t));
    }
}

static void destroyInstance(statsInstance_t* instance)
{
    if (instance == NULL) {
        logApiPrintf(STATS_CATEGORY, 2, "Destroy called on NULL Stats instance\n");
        return;
    }
    boostrapped_osif.core_free(instance);
    logApiPrintf(STATS_CATEGORY, 5, "Stats instance uninitialized\n");
}

// Hands out the live instance, not a copy, and takes no lock, so its figures can change while the
// caller reads them. The pointer is good until uninit_stats_api_provider. A NULL place is allowed.
static statsInstance_t* getGlobalStats(statsInstance_t** place)
{
    if (place != NULL) {
        *place = globalStats;
    }
    return globalStats;
}

static void resetGlobalStats(void)
{
    if (globalStats == NULL) {
        logApiPrintf(GLOBAL_CATEGORY, 3, "Stats global instance was NULL, not reset.\n");
        return;
    }
    osif.os_mutex_lock(s_globalLock);
    // Counters, snapshot and both reports have to be cleared together; with only the counters at
    // 0, the next differences would wrap to huge values. The flows need no reset, as they add only
    // what has grown since their own snapshots.
    memset(globalStats, 0, sizeof(*globalStats));
    osif.os_mutex_unlock(s_globalLock);
    logApiPrintf(GLOBAL_CATEGORY, 4, "Stats global instance (%p) was reset.\n", (void*)globalStats);
}

// Network monitor packets are counted whatever the event, while the other features need a matching
// event; a pair not listed here is ignored. The egress totals for network and protected packets go
// to the peer through fillNewReport.
static void countEgressPacket(statsInstance_t* instance, uint16_t feature, uint32_t length, uint32_t event)
{
    if (instance == NULL) {
        return;
    }
    statsBlock_t* cur = &instance->current;
    if (feature == STATS_FEATURE_NETMON) {
        ++cur->egressNetPackets;
        cur->egressNetBytes += length;
    } else if (feature == STATS_FEATURE_BLOCKFEC && event == STATS_EVENT_PROTECTED) {
        ++cur->egressProtectedPackets;
        cur->egressProtectedBytes += length;
    } else if (feature == STATS_FEATURE_BLOCKFEC && event == STATS_EVENT_REDUNDANT) {
        ++cur->redundantPackets;
    } else if (feature == STATS_FEATURE_ENDPOINT && event == STATS_EVENT_FROM_APPLICATION) {
        ++cur->egressAppPackets;
        cur->egressAppBytes += length;
    } else if (feature == STATS_FEATURE_ENDPOINT && event == STATS_EVENT_RETRANSMIT) {
        ++cur->retransmittedPackets;
    } else if (feature == STATS_FEATURE_ENDPOINT && event == STATS_EVENT_CONSUMED) {
        ++cur->egressConsumedPackets;
    }
}

static void countIngressPacket(statsInstance_t* instance, uint16_t feature, uint32_t length, uint32_t event)
{
    if (instance == NULL) {
        return;
    }
    statsBlock_t* cur = &instance->current;
    if (feature == STATS_FEATURE_NETMON) {
        ++cur->ingressNetPackets;
        cur->ingressNetBytes += length;
    } else if (feature == STATS_FEATURE_BLOCKFEC && event == STATS_EVENT_PROTECTED) {
        ++cur->ingressProtectedPackets;
        cur->ingressProtectedBytes += length;
    } else if (feature == STATS_FEATURE_BLOCKFEC && event == STATS_EVENT_RECOVERED) {
        ++cur->recoveredPackets;
    } else if (feature == STATS_FEATURE_ENDPOINT && event == STATS_EVENT_TO_APPLICATION) {
        ++cur->ingressAppPackets;
        cur->ingressAppBytes += length;
    } else if (feature == STATS_FEATURE_ENDPOINT && event == STATS_EVENT_CONSUMED) {
        ++cur->ingressConsumedPackets;
    }
}

static void reportPacketLoss(statsInstance_t* instance, uint16_t lost)
{
    // Single losses are the reliable endpoint's everyday business; only bursts are figures.
    if (instance == NULL || lost < 2) {
        return;
    }
    // Losses of 3 and 4 add 7 packets and 2 events, from which updatePeerCalculations takes the
    // mean burst length.
    instance->current.lostPacketSum += lost;
    ++instance->current.lossEvents;
}

static void reportPacketDelay(statsInstance_t* instance, int32_t change)
{
    if (instance == NULL) {
        return;
    }
    // The sum is formed in 64 bits and then held within the 32-bit range, so an accumulator of 100
    // with a change of -250 becomes 0 instead of wrapping.
    int64_t accumulator = (int64_t)instance->current.delayAccumulator + change;
    instance->current.delayAccumulator = (uint32_t)(accumulator < 0 ? 0 : clampTo((uint64_t)accumulator, UINT32_MAX));
    statsBlock_t* cur = &instance->current;
    const statsBlock_t* snap = &instance->snapshot;
    // Smoothed against the snapshot, so however many changes arrive between two reports, the
    // average moves by one step, towards the latest accumulator.
    SMOOTH32(delay, cur->delayAccumulator);
}

// The loss figures describe what arrived from the peer, the egress counters what this side sent,
// from which the peer works out the loss in the other direction. The counters are running totals,
// so when a report is lost the next one covers its interval too. An echo of 0 makes the peer skip
// the round trip.
static void fillNewReport(statsInstance_t* instance, uint32_t now, statsReport_t* report)
{
    if (instance == NULL || report == NULL) {
        return;
    }
    const statsBlock_t* cur = &instance->current;
    report->networkLoss = cur->networkLoss.average;
    report->correctedLoss = cur->correctedLoss.average;
    report->burstLength = cur->burstLength.average;
    report->burstLoss = cur->burstLoss.average;
    report->delayIndicator = cur->delay.average;
    report->egressAppPackets = cur->egressAppPackets;
    report->egressAppBytes = cur->egressAppBytes;
    report->egressNetBytes = cur->egressNetBytes;
    report->egressNetPackets = cur->egressNetPackets;
    report->egressProtectedPackets = cur->egressProtectedPackets;
    report->timeStamp = now;
    report->echo = 0;
    if (instance->peerTimeStamp != 0) {
        // The peer subtracts our echo from its own clock, so the time we held its stamp is added.
        int32_t held = (int32_t)(now - instance->peerReportReceiveTime);
        report->echo = (held > 0 ? (uint32_t)held : 0) + instance->peerTimeStamp;
    }
}

// Called with s_globalLock held, after the new report is stored and before the flow's snapshot is
// renewed; afterwards there would be no growth left to add. The peer's counts are summed into the
// global latestPeerReport, so that updatePeerCalculations can treat the global instance like a
// flow.
static void addFlowToGlobal(const statsInstance_t* flow)
{
    statsReport_t* g = &globalStats->latestPeerReport;
    const statsReport_t* latest = &flow->latestPeerReport;
    const statsReport_t* previous = &flow->previousPeerReport;
    g->egressAppPackets += latest->egressAppPackets - previous->egressAppPackets;
    g->egressAppBytes += latest->egressAppBytes - previous->egressAppBytes;
    g->egressNetBytes += latest->egressNetBytes - previous->egressNetBytes;
    g->egressNetPackets += latest->egressNetPackets - previous->egressNetPackets;
    g->egressProtectedPackets += latest->egressProtectedPackets - previous->egressProtectedPackets;

    statsBlock_t* gc = &globalStats->current;
    const statsBlock_t* cur = &flow->current;
    const statsBlock_t* snap = &flow->snapshot;
#define ADD_GROWTH(field) gc->field += cur->field - snap->field
    ADD_GROWTH(egressAppPackets);
    ADD_GROWTH(egressAppBytes);
    ADD_GROWTH(egressNetPackets);
    ADD_GROWTH(egressNetBytes);
    ADD_GROWTH(ingressNetPackets);
    ADD_GROWTH(ingressNetBytes);
    ADD_GROWTH(ingressAppPackets);
    ADD_GROWTH(ingressAppBytes);
    ADD_GROWTH(egressProtectedPackets);
    ADD_GROWTH(ingressProtectedPackets);
    ADD_GROWTH(egressProtectedBytes);
    ADD_GROWTH(ingressProtectedBytes);
    ADD_GROWTH(lostPacketSum);
    ADD_GROWTH(lossEvents);
    ADD_GROWTH(egressConsumedPackets);
    ADD_GROWTH(ingressConsumedPackets);
    ADD_GROWTH(retransmittedPackets);
    ADD_GROWTH(redundantPackets);
    ADD_GROWTH(recoveredPackets);
#undef ADD_GROWTH
}

// Called with s_globalLock held. It is driven by the flows' peer reports, not by a timer, and lets
// more than a second pass between calculations; until then the growth of the flows collects in the
// global counters.
static void updateGlobalCalculations(uint32_t now)
{
    if ((uint32_t)(now - globalStats->current.lastLocalCalculation) <= GLOBAL_UPDATE_PERIOD_US) {
        return;
    }
    updateLocalCalculations(globalStats, now);
    updatePeerCalculations(globalStats);
    globalStats->snapshot = globalStats->current;
    globalStats->previousPeerReport = globalStats->latestPeerReport;
    if (!printPeriodicStats_s) {
        return;
    }
    uint32_t interval = printPeriodicStatsInterval_s > 0 ? (uint32_t)printPeriodicStatsInterval_s : 1;
    // Counts only the updates made while printing is on. With an interval of 5, updates 0, 5 and
    // 10 print, roughly every five seconds while reports keep coming. An interval of 0 or less
    // prints at every update.
    uint32_t update = s_globalUpdates++;
    if (update % interval == 0) {
        logApiPrintf(GLOBAL_CATEGORY, 0, "Global Stats Report:\n");
        printStatsReport(globalStats, 0);
    }
}

static void processPeerReport(statsInstance_t* instance, uint32_t now, const statsReport_t* report)
{
    if (instance == NULL || report == NULL) {
        return;
    }
    // The old report has to be moved before the new one overwrites it, and both must be in place
    // before the calculations, which work on their difference.
    instance->previousPeerReport = instance->latestPeerReport;
    instance->latestPeerReport = *report;
    instance->peerTimeStamp = report->timeStamp;
    instance->peerReportReceiveTime = now;
    updatePeerCalculations(instance);
    updateLocalCalculations(instance, now);
    logApiPrintf(STATS_CATEGORY, 5, "Flow Stats Report (%p):\n", (void*)instance);
    printStatsReport(instance, 5);
    if (globalStats != NULL && instance != globalStats) {
        // Every flow adds to the global instance from its own thread.
        osif.os_mutex_lock(s_globalLock);
        addFlowToGlobal(instance);
        updateGlobalCalculations(now);
        osif.os_mutex_unlock(s_globalLock);
    }
    instance->snapshot = instance->current;
}

void setprintPeriodicStats(int32_t on)
{
    printPeriodicStats_s = on;
    if (on) {
        logApiPrintf(GLOBAL_CATEGORY, 4,
                     "Logging of Periodic statistics is now ON at interval of approximately %d seconds.\n",
                     printPeriodicStatsInterval_s);
    } else {
        logApiPrintf(GLOBAL_CATEGORY, 4, "Logging of Periodic statistics is now OFF.\n");
    }
}

void setprintPeriodicStatsInterval(int32_t interval)
{
    printPeriodicStatsInterval_s = interval;
    logApiPrintf(STATS_CATEGORY, 5, "stats_api_provider printPeriodicStatsInterval_s set to %d\n", interval);
}

// Most significant byte first on every machine: 0x1234 goes out as 0x12, 0x34. put32 and put64
// build on this, high half first.
static void put16(uint8_t* out, uint16_t v)
{
    out[0] = (uint8_t)(v >> 8);
    out[1] = (uint8_t)v;
}

static void put32(uint8_t* out, uint32_t v)
{
    put16(out, (uint16_t)(v >> 16));
    put16(out + 2, (uint16_t)v);
}

static void put64(uint8_t* out, uint64_t v)
{
    put32(out, (uint32_t)(v >> 32));
    put32(out + 4, (uint32_t)v);
}

static uint16_t get16(const uint8_t* in)
{
    return (uint16_t)((in[0] << 8) | in[1]);
}

static uint32_t get32(const uint8_t* in)
{
    // The cast has to come before the shift: a 16-bit value is promoted to signed int, and
    // shifting 0x8000 or more by 16 would overflow it.
    return ((uint32_t)get16(in) << 16) | get16(in + 2);
}

static uint64_t get64(const uint8_t* in)
{
    return ((uint64_t)get32(in) << 32) | get32(in + 4);
}

// The struct's own offsets serve as positions in the message, so moving a member of statsReport_t
// changes what the peer reads. The widths written add up to the asserted 48 bytes, so there is no
// gap and each byte of wire is set. statsReportDecode must keep the same fields and widths.
void statsReportEncode(const statsReport_t* report, uint8_t wire[STATS_REPORT_BYTES])
{
    put16(wire + offsetof(statsReport_t, networkLoss), report->networkLoss);
    put16(wire + offsetof(statsReport_t, correctedLoss), report->correctedLoss);
    put16(wire + offsetof(statsReport_t, burstLength), report->burstLength);
    put16(wire + offsetof(statsReport_t, burstLoss), report->burstLoss);
    put32(wire + offsetof(statsReport_t, delayIndicator), report->delayIndicator);
    put32(wire + offsetof(statsReport_t, egressAppPackets), report->egressAppPackets);
    put64(wire + offsetof(statsReport_t, egressAppBytes), report->egressAppBytes);
    put64(wire + offsetof(statsReport_t, egressNetBytes), report->egressNetBytes);
    put32(wire + offsetof(statsReport_t, egressNetPackets), report->egressNetPackets);
    put32(wire + offsetof(statsReport_t, egressProtectedPackets), report->egressProtectedPackets);
    put32(wire + offsetof(statsReport_t, timeStamp), report->timeStamp);
    put32(wire + offsetof(statsReport_t, echo), report->echo);
}

void statsReportDecode(const uint8_t wire[STATS_REPORT_BYTES], statsReport_t* report)
{
    report->networkLoss = get16(wire + offsetof(statsReport_t, networkLoss));
    report->correctedLoss = get16(wire + offsetof(statsReport_t, correctedLoss));
    report->burstLength = get16(wire + offsetof(statsReport_t, burstLength));
    report->burstLoss = get16(wire + offsetof(statsReport_t, burstLoss));
    report->delayIndicator = get32(wire + offsetof(statsReport_t, delayIndicator));
    report->egressAppPackets = get32(wire + offsetof(statsReport_t, egressAppPackets));
    report->egressAppBytes = get64(wire + offsetof(statsReport_t, egressAppBytes));
    report->egressNetBytes = get64(wire + offsetof(statsReport_t, egressNetBytes));
    report->egressNetPackets = get32(wire + offsetof(statsReport_t, egressNetPackets));
    report->egressProtectedPackets = get32(wire + offsetof(statsReport_t, egressProtectedPackets));
    report->timeStamp = get32(wire + offsetof(statsReport_t, timeStamp));
    report->echo = get32(wire + offsetof(statsReport_t, echo));
}

// Matches when exactly one criterion is passed and it equals the provider's version. The count is
// checked first because reading an argument that was not passed is undefined.
int select_stats_api(void* provider, unsigned count, va_list criteria)
{
    if (provider == NULL || count != 1) {
        return 0;
    }
    return (uint32_t)va_arg(criteria, int) == ((const stats_api_t*)provider)->version;
}

// Returns 0, or 2 when the lock or the global instance cannot be had; s_globalLock is then NULL,
// which uninit_stats_api_provider checks for.
int init_stats_api_provider(stats_api_t* record)
{
    coreServicesEnsureInstalled();
    record->createInstance = createInstance;
    record->destroyInstance = destroyInstance;
    record->getGlobalStats = getGlobalStats;
    record->resetGlobalStats = resetGlobalStats;
    record->countEgressPacket = countEgressPacket;
    record->countIngressPacket = countIngressPacket;
    record->reportPacketLoss = reportPacketLoss;
    record->reportPacketDelay = reportPacketDelay;
    record->fillNewReport = fillNewReport;
    record->processPeerReport = processPeerReport;
    record->version = STATS_API_VERSION;
    // Comes before createInstance, which already logs in this category.
    logApiSetupCategory(STATS_CATEGORY, " stats", 5, 1, 1);
    if (osif.os_mutex_create(&s_globalLock) != 0) {
        s_globalLock = NULL;
        return 2;
    }
    // createInstance leaves a filled place alone, so the pointer is cleared first.
    globalStats = NULL;
    createInstance(&globalStats);
    if (globalStats == NULL) {
        osif.os_mutex_cleanup(s_globalLock);
        s_globalLock = NULL;
        return 2;
    }
    s_globalUpdates = 0;
    logApiPrintf(GLOBAL_CATEGORY, 5, "stats_api_provider %p initialized\n", (void*)record);
    return 0;
}

// No flow may still be in processPeerReport, since the global instance and its lock both go here.
int uninit_stats_api_provider(stats_api_t* record)
{
    destroyInstance(globalStats);
    globalStats = NULL;
    if (s_globalLock != NULL) {
        osif.os_mutex_cleanup(s_globalLock);
        s_globalLock = NULL;
    }
    log_api_t* log = logApiGet();
    if (log != NULL) {
        // Switched off only after destroyInstance has logged in this category; the closing message
        // goes to the global one.
        log->setCategoryEnabled(STATS_CATEGORY, 0);
    }
    logApiPrintf(GLOBAL_CATEGORY, 5, "stats_api_provider %p uninitialized\n", (void*)record);
    return 0;
}
