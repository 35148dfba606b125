#include "transport/src/log/logApi.h"
#include "transport/src/vessaep/ackPacing.h"
#include "transport/src/vessaep/recoveryCounters.h"
#include "transport/src/vessaep/vessaepContext.h"

#include <stddef.h>
#include <string.h>

_Static_assert(CC_ACK_HOLD_MAX_MS == VESSAEP_ACK_TIMER_MS, "the brake's longest acknowledgement hold is the timer's");

#define FLOW(c) ((c)->host.opaque)
#define PLOG(level, ...) logApiPrintf(VESSAEP_CATEGORY, level, __VA_ARGS__)

static int32_t sdiff(uint32_t a, uint32_t b)
{
    return (int32_t)(a - b);
}

static uint32_t serialMax(uint32_t a, uint32_t b)
{
    return sdiff(a, b) >= 0 ? a : b;
}

static int sackBothWays(const vessaepContext_t* c)
{
    return c->sackToPeer && c->sackFromPeer;
}

/* The peer's highest SACK edge lies inside what is in flight. */
static int sackHighInFlight(const vessaepContext_t* c)
{
    return sdiff(c->peerSackHigh, c->egressSndUna) > 0 && sdiff(c->peerSackHigh, c->egressSndNxt) <= 0;
}

static void arm(vessaepContext_t* c, int timer, int direction, uint32_t ms, uint8_t* armed)
{
    if (c->host.armTimer != NULL && c->timers[timer] != NULL) {
        c->host.armTimer(c->host.opaque, c->timers[timer], direction, ms);
    }
    *armed = 1;
}

static void disarm(vessaepContext_t* c, int timer, uint8_t* armed)
{
    if (c->host.disarmTimer != NULL && c->timers[timer] != NULL) {
        c->host.disarmTimer(c->host.opaque, c->timers[timer]);
    }
    *armed = 0;
}

static uint32_t nowMs(const vessaepContext_t* c)
{
    return (uint32_t)(c->host.nowUs(c->host.opaque) / 1000u);
}

int pepInit(vessaepContext_t* c)
{
    c->egressCwnd = c->ingressMss;
    c->egressLossState = c->egressDupAcks = 0;
    c->rttUs = c->rttVarUs = 0;
    c->rtoMs = PEP_RTO_INITIAL_MS;
    c->egressInFlight = c->ebmBytes = c->ebmPackets = 0;
    c->egressSndNxt = c->ebmEnd = c->egressSndUna = c->egressRecover = c->egressRetxNext = 0;
    c->ingressForwardedEnd = c->ingressWindowEdge = c->ingressInFlight = 0;
    c->ibmBytes = c->ibmPackets = c->ibmNext = c->ibmEnd = c->ibmStart = c->ingressRetxNext = 0;
    c->peerAck = c->peerSackHigh = c->peerWindowEdge = 0;
    c->egressRtoArmed = c->ingressRtoArmed = 0;
    c->egressRtoCount = c->ingressRtoCount = 0;
    c->egressAckTimerArmed = c->ingressAckTimerArmed = c->probeTimerArmed = 0;
    ccInit(&c->cc, c->ccTuneMode, (uint16_t)c->ingressMss);
    return 0;
}

/* ---- round trip and time-out ---- */

static int s_tailProbes = 1;
static int s_ownRoundTrip = 1;
static int s_lostResends = 1;

void vessaepSetRecoveryAdditions(int tailProbes, int ownRoundTrip, int lostResends)
{
    __atomic_store_n(&s_tailProbes, tailProbes != 0, __ATOMIC_RELAXED);
    __atomic_store_n(&s_ownRoundTrip, ownRoundTrip != 0, __ATOMIC_RELAXED);
    __atomic_store_n(&s_lostResends, lostResends != 0, __ATOMIC_RELAXED);
}

void pepRttSample(vessaepContext_t* c, uint32_t sampleUs)
{
    if (c->srttUs == 0) {
        c->srttUs = sampleUs;
        c->srttVarUs = sampleUs / 2u;
        return;
    }
    uint32_t deviation = sampleUs > c->srttUs ? sampleUs - c->srttUs : c->srttUs - sampleUs;
    c->srttVarUs = (uint32_t)(((uint64_t)c->srttVarUs * 3u + deviation) / 4u);
    c->srttUs = (uint32_t)(((uint64_t)c->srttUs * 7u + sampleUs) / 8u);
}

void pepEgressCalcRto(vessaepContext_t* c)
{
    c->rtoMs = pepCalcRtoMs(c->rttUs != 0, c->rttUs, c->rttVarUs);
}

/* The flow's measured round trip when it has one, else the endpoint's own estimate. */
static void refreshRoundTrip(vessaepContext_t* c)
{
    uint32_t rtt = 0, var = 0;
    if (c->host.roundTrip != NULL && c->host.roundTrip(c->host.opaque, &rtt, &var) && rtt != 0) {
        c->rttUs = rtt;
        c->rttVarUs = var;
    } else if (c->srttUs != 0 && __atomic_load_n(&s_ownRoundTrip, __ATOMIC_RELAXED)) {
        c->rttUs = c->srttUs;
        c->rttVarUs = c->srttVarUs;
    }
}

/* ---- timers ---- */

void pepEgressStartAckTimer(vessaepContext_t* c)
{
    arm(c, VESSAEP_TIMER_EGRESS_ACK, VESSAEP_EGRESS, VESSAEP_ACK_TIMER_MS, &c->egressAckTimerArmed);
}

void pepIngressStartAckTimer(vessaepContext_t* c)
{
    arm(c, VESSAEP_TIMER_INGRESS_ACK, VESSAEP_INGRESS, VESSAEP_ACK_TIMER_MS, &c->ingressAckTimerArmed);
}

void pepStopAllTimers(vessaepContext_t* c)
{
    if (c->egressRtoArmed) {
        disarm(c, VESSAEP_TIMER_EGRESS_RTO, &c->egressRtoArmed);
    }
    if (c->ingressRtoArmed) {
        disarm(c, VESSAEP_TIMER_INGRESS_RTO, &c->ingressRtoArmed);
    }
    if (c->egressAckTimerArmed) {
        disarm(c, VESSAEP_TIMER_EGRESS_ACK, &c->egressAckTimerArmed);
    }
    if (c->ingressAckTimerArmed) {
        disarm(c, VESSAEP_TIMER_INGRESS_ACK, &c->ingressAckTimerArmed);
    }
    if (c->probeTimerArmed) {
        disarm(c, VESSAEP_TIMER_PROBE, &c->probeTimerArmed);
    }
    if (c->stallTimerArmed) {
        disarm(c, VESSAEP_TIMER_STALL, &c->stallTimerArmed);
    }
    if (c->tailProbeArmed) {
        disarm(c, VESSAEP_TIMER_TAIL_PROBE, &c->tailProbeArmed);
    }
}

/* ---- in-flight accounting ---- */

static void refreshEgress(vessaepContext_t* c)
{
    qbmQueueInfo_t i;
    if (qbmGetQueueInfo(c, &c->ebmQueue, &i) != 0) {
        return;
    }
    c->egressSndUna = i.inflightPackets != 0 ? i.inflightFirst : c->peerAck;
    c->egressSndNxt = i.inflightPackets != 0 ? i.inflightEnd : c->peerAck;
    c->ebmEnd = i.end;
    c->egressInFlight = i.inflightUnits;
    c->ebmBytes = i.inflightUnits + i.queuedUnits + i.outOfOrderUnits;
    c->ebmPackets = i.inflightPackets + i.queuedPackets + i.outOfOrderPackets;
}

/* Admits waiting units into flight within a window; when nothing is in flight the next unit goes
 * even if it overshoots, so a window smaller than one segment cannot stall the flow. */
static void admitWithin(vessaepContext_t* c, qbmQueue_t* queue, int32_t window, uint32_t inFlight)
{
    if (window > 0 && (uint32_t)window > inFlight) {
        qbmAdmitInflight(c, queue, (uint32_t)window - inFlight, inFlight == 0 ? 1u : 0u, NULL, NULL, NULL, NULL);
    }
}

static void noteRttAcknowledged(vessaepContext_t* c)
{
    if (c->rttTiming && sdiff(c->peerAck, c->rttTimedEnd) >= 0) {
        uint64_t elapsed = c->host.nowUs(c->host.opaque) - c->rttTimedAtUs;
        pepRttSample(c, elapsed > UINT32_MAX ? UINT32_MAX : (uint32_t)elapsed);
        c->rttTiming = 0;
    }
}

/* Two round trips and the peer's acknowledgement delay; nothing before the round trip is known,
 * nor when the time-out would come first anyway. */
static void armTailProbe(vessaepContext_t* c)
{
    if (c->rttUs == 0 || c->tailProbeSent >= VESSAEP_TAIL_PROBES || !__atomic_load_n(&s_tailProbes, __ATOMIC_RELAXED)) {
        return;
    }
    const uint64_t ms = (((uint64_t)VESSAEP_TAIL_PROBE_ROUND_TRIPS * c->rttUs + 999u) / 1000u + VESSAEP_ACK_TIMER_MS)
                        << c->tailProbeSent;
    if (ms < c->rtoMs) {
        arm(c, VESSAEP_TIMER_TAIL_PROBE, VESSAEP_EGRESS, (uint32_t)ms, &c->tailProbeArmed);
    }
}

void pepEgressTxInFlightUpdate(vessaepContext_t* c)
{
    uint32_t removed = 0;
    if (sdiff(c->peerAck, c->egressSndUna) > 0) {
        removed = qbmDequeuePackets(c, &c->ebmQueue, c->peerAck);
        c->egressInFlight = removed < c->egressInFlight ? c->egressInFlight - removed : 0;
        refreshEgress(c);
        noteRttAcknowledged(c);
        if (removed != 0) {
            c->expiriesAtCap = 0;
        }
    }
    int32_t window = sdiff(c->peerWindowEdge, c->egressSndUna);
    uint64_t congestion = (uint64_t)c->egressCwnd + (uint64_t)c->egressDupAcks * c->egressMss;
    if (window > 0 && (uint64_t)window > congestion) {
        window = congestion > INT32_MAX ? INT32_MAX : (int32_t)congestion;
    }
    admitWithin(c, &c->ebmQueue, window, c->egressInFlight);
    refreshEgress(c);
    if (c->disconnectChecked && c->ebmPackets == 0 && !c->ebmEmptied) {
        PLOG(5, "flow %p, ebm just got empty, let core continue cleanup!\n", FLOW(c));
        c->ebmEmptied = 1;
        if (c->host.continueDisconnect != NULL) {
            c->host.continueDisconnect(c->host.opaque);
        }
    }
    if (c->ebmPackets == 0 && sdiff(c->peerAck, c->ebmEnd) > 0) {
        c->egressSndUna = c->egressSndNxt = c->ebmEnd = c->peerAck;
        PLOG(5, "flow %p, EBM bound updated to s-%u due to ingress ACK.\n", FLOW(c), c->peerAck);
    }
    if (c->egressInFlight != 0) {
        if (removed != 0 || !c->egressRtoArmed) {
            pepEgressCalcRto(c);
            arm(c, VESSAEP_TIMER_EGRESS_RTO, VESSAEP_EGRESS, c->rtoMs, &c->egressRtoArmed);
        }
        if (removed != 0) {
            c->tailProbeSent = 0;
        }
        if ((removed != 0 || !c->tailProbeArmed) && c->tailProbeSent == 0) {
            armTailProbe(c);
        }
    } else {
        if (c->egressRtoArmed) {
            disarm(c, VESSAEP_TIMER_EGRESS_RTO, &c->egressRtoArmed);
        }
        if (c->tailProbeArmed) {
            disarm(c, VESSAEP_TIMER_TAIL_PROBE, &c->tailProbeArmed);
        }
        c->tailProbeSent = 0;
    }
}

static void refreshIngress(vessaepContext_t* c)
{
    qbmQueueInfo_t i;
    if (qbmGetQueueInfo(c, &c->ibmQueue, &i) != 0) {
        return;
    }
    c->ibmStart = i.inflightPackets != 0 ? i.inflightFirst : c->ingressForwardedEnd;
    c->ibmNext = i.inflightPackets != 0 ? i.inflightEnd : c->ingressForwardedEnd;
    /* What the peer may consider received: the in-order end, never data beyond a gap. */
    c->ibmEnd = i.expected;
    c->ingressInFlight = i.inflightUnits;
    c->ibmBytes = i.inflightUnits + i.queuedUnits + i.outOfOrderUnits;
    c->ibmPackets = i.inflightPackets + i.queuedPackets + i.outOfOrderPackets;
}

void pepIngressTxInFlightUpdate(vessaepContext_t* c)
{
    uint32_t removed = 0;
    if (sdiff(c->ingressForwardedEnd, c->ibmStart) > 0) {
        removed = qbmDequeuePackets(c, &c->ibmQueue, c->ingressForwardedEnd);
        c->ingressInFlight = removed < c->ingressInFlight ? c->ingressInFlight - removed : 0;
        refreshIngress(c);
    }
    admitWithin(c, &c->ibmQueue, sdiff(c->ingressWindowEdge, c->ibmStart), c->ingressInFlight);
    refreshIngress(c);
    if (c->ibmPackets == 0 && sdiff(c->ingressForwardedEnd, c->ibmEnd) > 0) {
        c->ibmStart = c->ibmNext = c->ibmEnd = c->ingressForwardedEnd;
        PLOG(5, "flow %p, IBM bound updated to s-%u due to egress ACK.\n", FLOW(c), c->ingressForwardedEnd);
    }
    if (c->ingressInFlight != 0) {
        if (removed != 0 || !c->ingressRtoArmed) {
            arm(c, VESSAEP_TIMER_INGRESS_RTO, VESSAEP_INGRESS, c->rtoMs, &c->ingressRtoArmed);
        }
    } else if (c->ingressRtoArmed) {
        disarm(c, VESSAEP_TIMER_INGRESS_RTO, &c->ingressRtoArmed);
    }
}

/* ---- loss recovery ---- */

typedef struct markRun {
    uint32_t units, first, end;
    uint64_t packets;
} markRun_t;

static markRun_t markEgress(vessaepContext_t* c, uint32_t from, uint32_t to)
{
    markRun_t r = {0, 0, 0, 0};
    qbmMarkRetransmit(c, &c->ebmQueue, from, to, &r.units, &r.first, &r.end, &r.packets);
    if (r.packets != 0) {
        /* A retransmitted segment's acknowledgement no longer tells its round trip. */
        c->rttTiming = 0;
    }
    return r;
}

/* Marks a recovery step's range and moves the retransmission point past it. */
static markRun_t markStep(vessaepContext_t* c, uint32_t from, uint32_t to)
{
    markRun_t r = markEgress(c, from, to);
    if (r.packets != 0) {
        c->egressRetxNext = r.end;
    }
    return r;
}

void pepHandleLossDetection(vessaepContext_t* c, const vessaepSegment_t* s)
{
    pepEgressCalcRto(c);
    arm(c, VESSAEP_TIMER_EGRESS_RTO, VESSAEP_EGRESS, c->rtoMs, &c->egressRtoArmed);
    c->egressRecover = c->egressSndNxt;
    if (s != NULL && sdiff(s->acknowledgement, c->egressSndUna) < 0) {
        PLOG(5, "flow %p, s-%u requested for re-tx is no longer in the EBM.\n", FLOW(c), s->acknowledgement);
    }
    uint32_t from = c->egressSndUna;
    uint32_t to = from + c->egressMss;
    if (sackBothWays(c) && sdiff(c->peerSackHigh, c->egressSndUna) > 0 && sdiff(c->peerSackHigh, c->egressSndNxt) < 0 &&
        c->egressLossState != 1) {
        to = c->peerSackHigh;
    }
    markRun_t r = markEgress(c, from, to);
    if (c->egressLossState == 1) {
        PLOG(5, "flow %p, second retx from %u to %u (%u pkts, %u B) EBM[%u B, %u pkt].\n", FLOW(c), r.first, r.end,
             (unsigned)r.packets, r.units, c->ebmBytes, c->ebmPackets);
    } else {
        if (r.packets != 0) {
            c->egressRetxNext = r.end;
        }
        PLOG(5, "flow %p, fast retx from %u to %u (%u pkts, %u B)  EBM[%u B, %u pkt].\n", FLOW(c), r.first, r.end,
             (unsigned)r.packets, r.units, c->ebmBytes, c->ebmPackets);
    }
    if (r.packets == 0) {
        PLOG(5, "flow %p, no packets marked for retransmission.\n", FLOW(c));
    }
    if (r.packets == 0 || r.first != c->egressSndUna) {
        PLOG(5, "flow %p, resetting SACK info.\n", FLOW(c));
        qbmClearAllSACKs(c, &c->ebmQueue);
    }
}

/* Gives the flow up once, with the reason: nothing more goes out on it. */
static void giveUp(vessaepContext_t* c, int reason)
{
    if (c->closeReported) {
        return;
    }
    c->closeReported = 1;
    pepStopAllTimers(c);
    if (c->host.closed != NULL) {
        c->host.closed(c->host.opaque, reason);
    }
}

/* After a time-out at the cap the peer has not acknowledged anything for minutes: give up once. */
static void noteExpiry(vessaepContext_t* c, uint32_t previousRtoMs)
{
    if (previousRtoMs < PEP_RTO_BACKOFF_MAX_MS) {
        return;
    }
    c->expiriesAtCap++;
    if (c->expiriesAtCap >= VESSAEP_RTO_EXPIRIES_AT_CAP && !c->closeReported) {
        PLOG(2, "flow %p, egress-tx %u time-outs without acknowledgement, closing the flow.\n", FLOW(c),
             c->egressRtoCount);
        /* Nothing more goes to a peer that has given no sign of life: the flow is done. */
        giveUp(c, VESSAEP_CLOSE_RETRANSMISSION_LIMIT);
    }
}

/* An acknowledgement below one the flow took before was overtaken on the way, or the earlier one
 * was not the peer's: the trailer is not authenticated, so anyone who knows the flow's secret can
 * acknowledge bytes still on their way, and the bytes it released are gone from the egress buffer.
 * Only the peer's own acknowledgement units count as behind (a data segment may carry the one it
 * was built with). A unit that reaches peerAck proves nothing: a forger acknowledging everything
 * sent sends those too. What tells a stuck peer from a late one is that its acknowledgements keep
 * coming behind without advancing: each one that passes the highest behind so far starts the
 * stall's clock again. */
static void noteAckBehind(vessaepContext_t* c, const vessaepSegment_t* s)
{
    if (sdiff(s->acknowledgement, c->peerAck) >= 0 || !c->ingressAckPacing || s->length != 0) {
        return;
    }
    const uint64_t now = c->host.nowUs(c->host.opaque) | 1u;
    c->ackBehindLastUs = now;
    if (c->ackBehindSinceUs != 0 && sdiff(s->acknowledgement, c->ackBehindValue) <= 0) {
        return;
    }
    if (c->ackBehindSinceUs == 0) {
        PLOG(4, "flow %p, the peer acknowledges %u, below the %u taken earlier.\n", FLOW(c), s->acknowledgement,
             c->peerAck);
    }
    c->ackBehindSinceUs = now;
    c->ackBehindValue = s->acknowledgement;
    c->ackBehindPeerAck = c->peerAck;
    if (!c->stallTimerArmed) {
        arm(c, VESSAEP_TIMER_STALL, VESSAEP_EGRESS, getvessaepStallBoundMs(), &c->stallTimerArmed);
    }
}

void pepEgressStallTimerCallback(vessaepContext_t* c)
{
    if (!c->active || !c->stallTimerArmed) {
        return;
    }
    c->stallTimerArmed = 0;
    if (c->ackBehindSinceUs == 0) {
        return;
    }
    const uint64_t boundUs = (uint64_t)getvessaepStallBoundMs() * 1000u;
    const uint64_t now = c->host.nowUs(c->host.opaque);
    const uint64_t behindUs = now - c->ackBehindSinceUs;
    if (behindUs < boundUs) {
        /* The peer's acknowledgements advanced since the timer was armed: time the rest. */
        arm(c, VESSAEP_TIMER_STALL, VESSAEP_EGRESS, (uint32_t)((boundUs - behindUs + 999u) / 1000u),
            &c->stallTimerArmed);
        return;
    }
    /* A late duplicate of an old acknowledgement is followed by no other, and the egress goes on:
     * the peer keeps up. */
    const int stillBehind = now - c->ackBehindLastUs < boundUs / VESSAEP_STALL_RECENT_DIVISOR;
    const int egressWaits = c->ebmBytes != 0 && c->peerAck == c->ackBehindPeerAck;
    if (!stillBehind && !egressWaits) {
        c->ackBehindSinceUs = 0;
        return;
    }
    PLOG(2,
         "flow %p, the peer stayed at %u, below the %u taken, for %u ms: acknowledged bytes never reached it, closing "
         "the flow.\n",
         FLOW(c), c->ackBehindValue, c->peerAck, (unsigned)(behindUs / 1000u));
    giveUp(c, VESSAEP_CLOSE_ACKNOWLEDGED_BYTES_LOST);
}

int pepIngressBeyondWindow(vessaepContext_t* c, const vessaepSegment_t* s)
{
    const uint32_t end = s->sequence + s->length;
    if (s->length == 0 || sdiff(end, c->ibmStart + ACK_INGRESS_BUFFER_BYTES + VESSAEP_WINDOW_OVERSHOOT_BYTES) <= 0) {
        return 0;
    }
    if (!c->closeReported) {
        PLOG(2,
             "flow %p, the peer sent up to %u, beyond any window given from %u: it acts on acknowledgements that "
             "were not ours, closing the flow.\n",
             FLOW(c), end, c->ibmStart);
        giveUp(c, VESSAEP_CLOSE_PEER_BEYOND_WINDOW);
    }
    return 1;
}

static void lossOnTimeout(vessaepContext_t* c)
{
    if (c->egressInFlight == 0) {
        disarm(c, VESSAEP_TIMER_EGRESS_RTO, &c->egressRtoArmed);
        c->egressLossState = 2;
        return;
    }
    const uint32_t previous = c->rtoMs;
    vessaepRecoveryCount(VESSAEP_RC_TIMEOUTS, 1);
    c->rtoMs = pepBackoffRtoMs(c->rtoMs);
    arm(c, VESSAEP_TIMER_EGRESS_RTO, VESSAEP_EGRESS, c->rtoMs, &c->egressRtoArmed);
    if (c->egressLossState == 0) {
        c->egressRecover = c->egressSndNxt;
    }
    uint32_t from = c->egressSndUna;
    uint32_t to;
    if (c->peerWindowEdge == c->egressSndUna) {
        to = from + c->egressMss;
    } else if (sackBothWays(c) && sackHighInFlight(c)) {
        to = c->peerSackHigh;
    } else {
        to = from + 10u * c->egressMss;
    }
    markRun_t r = markStep(c, from, to);
    if (r.packets == 0 || r.first != c->egressSndUna) {
        PLOG(5, "flow %p, egress-tx resetting SACK info.\n", FLOW(c));
        qbmClearAllSACKs(c, &c->ebmQueue);
    }
    c->egressRtoCount++;
    PLOG(5, "flow %p, egress-tx RTO retx from %u to %u (%u pkts, %u B) rearmed to %u ms.\n", FLOW(c), r.first, r.end,
         (unsigned)r.packets, r.units, c->rtoMs);
    if (r.packets == 0) {
        PLOG(5, "flow %p, egress-tx RTO, no packets marked for retx.\n", FLOW(c));
    }
    c->egressLossState = 2;
    noteExpiry(c, previous);
}

static void lossInRecovery(vessaepContext_t* c, const vessaepSegment_t* s)
{
    int advanced = s != NULL && s->ackAdvance != 0;
    if (c->egressDupAcks == 0 && sdiff(c->peerAck, c->egressRecover) >= 0) {
        c->egressLossState = 0;
    } else if (c->egressDupAcks >= 4 && c->egressLossState == 1 && sdiff(c->peerSackHigh, c->egressRecover) > 0) {
        pepHandleLossDetection(c, s);
        c->egressLossState = 2;
    } else if (!sackBothWays(c)) {
        if (advanced) {
            markRun_t r = markStep(c, c->egressSndUna, c->egressSndUna + c->egressMss);
            PLOG(5, "flow %p, partial recovery, retx from %u to %u (%u pkts, %u B).\n", FLOW(c), r.first, r.end,
                 (unsigned)r.packets, r.units);
        }
    } else if (sackHighInFlight(c)) {
        markRun_t r = {0, 0, 0, 0};
        if (sdiff(c->peerSackHigh, c->egressRetxNext) > 0) {
            r = markStep(c, c->egressRetxNext, c->peerSackHigh);
        } else if (sdiff(c->egressRetxNext, c->egressSndNxt) < 0) {
            r = markStep(c, c->egressRetxNext, c->egressRetxNext + c->egressMss);
        }
        PLOG(5, "flow %p, gap in SACK, retx from %u to %u (%u pkts, %u B).\n", FLOW(c), r.first, r.end,
             (unsigned)r.packets, r.units);
    } else if (c->egressLossState == 2 && advanced) {
        markStep(c, c->egressRetxNext, c->egressRetxNext + 10u * c->egressMss);
    }
}

/* A resent head segment is lost when the peer reports segments that first left after the resend:
 * the peer's block reaches a few segments past where the flight ended as the resend left (the
 * few allow for reordering on the way). Sent again at once, the head does not wait out a time-out
 * whose floor is many round trips on a fast path. Once per resend: the next needs segments past
 * the new flight's end. */
static void findLostResend(vessaepContext_t* c, const vessaepSegment_t* s)
{
    if (s->sackCount == 0 || s->sackCount > 4 || !sackBothWays(c) ||
        !__atomic_load_n(&s_lostResends, __ATOMIC_RELAXED)) {
        return;
    }
    qbmHeadInfo_t head;
    if (qbmGetHeadInfo(c, &c->ebmQueue, &head) != 0 || !head.present || head.transmissions < 2 || head.marked ||
        head.sacked || head.sequence != c->egressSndUna) {
        return;
    }
    const uint32_t reach = head.sentHigh + VESSAEP_RESEND_REORDER_SEGMENTS * c->egressMss;
    if (sdiff(s->sackRight, reach) < 0 || sdiff(s->sackRight, c->egressSndNxt) > 0) {
        return;
    }
    markRun_t r = markEgress(c, head.sequence, head.end);
    if (r.packets != 0) {
        vessaepRecoveryCount(VESSAEP_RC_LOST_RESENDS_FOUND, 1);
        PLOG(5, "flow %p, resent s-%u lost: the peer has up to %u, sent after it; sending it again.\n", FLOW(c),
             head.sequence, s->sackRight);
    }
}

int pepEgressTxLossAnalysis(vessaepContext_t* c, const vessaepSegment_t* s, int event)
{
    if (event == CC_EVENT_TIMEOUT) {
        lossOnTimeout(c);
    } else if (c->egressLossState == 0) {
        if (c->egressDupAcks == 3) {
            vessaepRecoveryCount(VESSAEP_RC_FAST_RETRANSMITS, 1);
            pepHandleLossDetection(c, s);
            c->egressLossState = 1;
        }
    } else {
        lossInRecovery(c, s);
    }
    if (s != NULL) {
        findLostResend(c, s);
    }
    return 0;
}

void pepIngressProcessRto(vessaepContext_t* c)
{
    if (c->ingressInFlight == 0) {
        disarm(c, VESSAEP_TIMER_INGRESS_RTO, &c->ingressRtoArmed);
        return;
    }
    arm(c, VESSAEP_TIMER_INGRESS_RTO, VESSAEP_INGRESS, c->rtoMs, &c->ingressRtoArmed);
    uint32_t to = c->ibmStart + (c->ingressWindowEdge == c->ibmStart ? 1u : 10u) * c->egressMss;
    markRun_t r = {0, 0, 0, 0};
    qbmMarkRetransmit(c, &c->ibmQueue, c->ibmStart, to, &r.units, &r.first, &r.end, &r.packets);
    if (r.packets == 0 || r.first != c->ibmStart) {
        PLOG(5, "flow %p, ingress-tx resetting SACK info.\n", FLOW(c));
        qbmClearAllSACKs(c, &c->ibmQueue);
    }
    c->ingressRtoCount++;
    PLOG(5, "flow %p, ingress-tx RTO retx from %u to %u (%u pkts, %u B) rearmed to %u ms.\n", FLOW(c), r.first, r.end,
         (unsigned)r.packets, r.units, c->rtoMs);
    if (r.packets == 0) {
        PLOG(5, "flow %p, ingress-tx RTO, no packets marked.\n", FLOW(c));
    } else {
        c->ingressRetxNext = r.end;
    }
}

/* ---- triggers ---- */

int pepEgressTrigger(vessaepContext_t* c, const vessaepSegment_t* s)
{
    if (s != NULL) {
        c->ingressForwardedEnd = serialMax(c->ingressForwardedEnd, s->acknowledgement);
        c->ingressWindowEdge = serialMax(c->ingressWindowEdge, s->acknowledgement + (s->window << c->egressScale));
    }
    pepEgressTxInFlightUpdate(c);
    pepIngressTxInFlightUpdate(c);
    vessaepIngressTxMgrTransfer(c, 0);
    vessaepAckState(c);
    vessaepEgressTxMgrTransfer(c, vessaepEgressAckDecision(c, 0, 0));
    return 0;
}

/* An acknowledgement beyond anything sent that the window cannot explain is not the peer's. */
static int suspicious(vessaepContext_t* c, const vessaepSegment_t* s)
{
    uint32_t ack = s->acknowledgement;
    uint64_t window = (uint64_t)s->window << c->ingressScale;
    if (sdiff(ack, c->egressNextSeq + 1u) > 0) {
        return 1;
    }
    return sdiff(ack, c->egressSndNxt + 1u) > 0 && c->egressInFlight != 0 &&
           (uint64_t)(uint32_t)(ack - c->egressSndUna) > window && isIngressTxAckPacingReady(c);
}

static void applySack(vessaepContext_t* c, const vessaepSegment_t* s)
{
    if (s->sackCount == 0 || s->sackCount > 4) {
        return;
    }
    qbmSackRange_t range = {s->sackLeft, s->sackRight};
    qbmSACKPackets(c, &c->ebmQueue, &range);
    if (c->egressDupAcks == 0) {
        c->peerSackHigh = s->sackRight;
    } else {
        c->peerSackHigh = serialMax(c->peerSackHigh, s->sackRight);
    }
}

/* Counts a duplicate acknowledgement; answers whether this unit made the count reach three. */
static int countDuplicate(vessaepContext_t* c, const vessaepSegment_t* s)
{
    uint32_t ack = s->acknowledgement;
    if (sdiff(ack, c->peerAck) > 0) {
        c->egressDupAcks = 0;
        return 0;
    }
    if (ack != c->peerAck || c->egressInFlight == 0 || sdiff(ack, c->egressSndNxt) >= 0 || s->length != 0) {
        return 0;
    }
    uint32_t edge = ack + (s->window << c->ingressScale);
    if (c->peerWindowEdge == ack || sdiff(edge, c->peerWindowEdge) > 0) {
        return 0;
    }
    if (sackBothWays(c) && (s->sackCount == 0 || !sackHighInFlight(c))) {
        return 0;
    }
    c->egressDupAcks++;
    return c->egressDupAcks == 3;
}

int pepIngressTrigger(vessaepContext_t* c, vessaepSegment_t* s)
{
    if (suspicious(c, s)) {
        PLOG(5, "flow %p, skipping suspicious ingress-rx pkt, s-%u len-%u a-%u.\n", FLOW(c), s->sequence, s->length,
             s->acknowledgement);
        return 0;
    }
    noteAckBehind(c, s);
    int32_t advance = sdiff(s->acknowledgement, c->peerAck);
    s->ackAdvance = advance > 0 && isIngressTxAckPacingReady(c) ? (uint32_t)advance : 0;
    applySack(c, s);
    int third = countDuplicate(c, s);
    refreshRoundTrip(c);
    /* One cut a loss episode. The duplicate count starts again at every acknowledgement that
     * advances, so while a recovery repairs a burst of drops each later hole reaches a third
     * duplicate of its own; those holes were lost from the same flight the first cut answered, and
     * cutting again for each would leave the window at beta to the power of the holes. */
    int cut = third && c->egressLossState == 0;
    if (cut) {
        vessaepRecoveryCount(VESSAEP_RC_WINDOW_CUTS_ON_DUP_ACKS, 1);
    } else if (third) {
        vessaepRecoveryCount(VESSAEP_RC_THIRD_DUP_ACKS_IN_RECOVERY, 1);
    }
    ccUpdate(&c->cc, nowMs(c), &c->egressCwnd, c->egressInFlight, c->rttUs, s->ackAdvance,
             cut ? CC_EVENT_LOSS : CC_EVENT_ACK);
    if (third || s->ackAdvance != 0) {
        vessaepRecoveryGauge(c->egressCwnd, c->cc.ccSsthresh, c->egressInFlight, c->rttUs, c->egressLossState);
    }
    c->peerAck = serialMax(c->peerAck, s->acknowledgement);
    c->peerWindowEdge = serialMax(c->peerWindowEdge, s->acknowledgement + (s->window << c->ingressScale));
    pepEgressTxInFlightUpdate(c);
    pepIngressTxInFlightUpdate(c);
    pepEgressTxLossAnalysis(c, s, CC_EVENT_ACK);
    vessaepAckState(c);
    uint32_t flags = vessaepEgressAckDecision(c, 1, s->length);
    vessaepSackBlockUpdate(c, flags, s->sequence, s->sequence + s->length);
    vessaepEgressTxMgrTransfer(c, flags);
    vessaepIngressTxMgrTransfer(c, 0);
    if (c->egressInFlight == 0 && c->ebmBytes != 0) {
        if (!c->probeTimerArmed) {
            arm(c, VESSAEP_TIMER_PROBE, VESSAEP_EGRESS, VESSAEP_PROBE_TIMER_MS, &c->probeTimerArmed);
        }
    } else if (c->probeTimerArmed) {
        disarm(c, VESSAEP_TIMER_PROBE, &c->probeTimerArmed);
    }
    return 0;
}

/* ---- timer callbacks ---- */

void pepEgressRtoTimerCallback(vessaepContext_t* c)
{
    if (!c->active || !c->egressRtoArmed) {
        return;
    }
    ccUpdate(&c->cc, nowMs(c), &c->egressCwnd, c->egressInFlight, c->rttUs, 0, CC_EVENT_LOSS);
    pepEgressTxLossAnalysis(c, NULL, CC_EVENT_TIMEOUT);
    vessaepEgressTxMgrTransfer(c, vessaepEgressAckDecision(c, 0, 0));
}

void pepIngressRtoTimerCallback(vessaepContext_t* c)
{
    if (!c->active || !c->ingressRtoArmed) {
        return;
    }
    pepIngressProcessRto(c);
    vessaepIngressTxMgrTransfer(c, 0);
}

void pepEgressAckTimerCallback(vessaepContext_t* c)
{
    if (!c->active || !c->egressAckTimerArmed) {
        return;
    }
    c->egressAckTimerArmed = 0;
    vessaepEgressTxMgrTransfer(c, vessaepEgressAckDecision(c, 0, 0));
}

void pepIngressAckTimerCallback(vessaepContext_t* c)
{
    if (!c->active || !c->ingressAckTimerArmed) {
        return;
    }
    pepIngressTxInFlightUpdate(c);
    c->ingressAckTimerArmed = 0;
    vessaepIngressTxMgrTransfer(c, 0);
    vessaepAckState(c);
    vessaepEgressTxMgrTransfer(c, vessaepEgressAckDecision(c, 0, 0));
}

void pepEgressTailProbeTimerCallback(vessaepContext_t* c)
{
    if (!c->active || !c->tailProbeArmed) {
        return;
    }
    c->tailProbeArmed = 0;
    qbmHeadInfo_t flight;
    if (c->egressInFlight == 0 || c->tailProbeSent >= VESSAEP_TAIL_PROBES ||
        qbmGetHeadInfo(c, &c->ebmQueue, &flight) != 0 || !flight.present) {
        return;
    }
    c->tailProbeSent++;
    /* With the last segment already selectively acknowledged the peer waits on holes whose resends
     * were lost, and with the window full nothing sent after them would tell so before the
     * time-out. The holes go again instead: what the time-out would send, up to the peer's highest
     * selective edge, without its cut and back-off. */
    markRun_t r = {0, 0, 0, 0};
    if (!flight.lastSacked) {
        r = markEgress(c, flight.lastSequence, flight.lastEnd);
    } else if (!flight.sacked && !flight.marked && flight.sequence == c->egressSndUna) {
        r = markEgress(c, flight.sequence, sackBothWays(c) && sackHighInFlight(c) ? c->peerSackHigh : flight.end);
    }
    if (r.packets != 0) {
        vessaepRecoveryCount(VESSAEP_RC_TAIL_PROBES, 1);
        PLOG(5, "flow %p, no acknowledgement for two round trips, probing with s-%u.\n", FLOW(c), r.first);
    }
    vessaepEgressTxMgrTransfer(c, vessaepEgressAckDecision(c, 0, 0));
    /* The probe or its answer may be lost as well: the next waits twice as long. */
    armTailProbe(c);
}

void pepEgressProbeTimerCallback(vessaepContext_t* c)
{
    if (!c->active || !c->probeTimerArmed) {
        return;
    }
    /* The timer is one-shot: clearing the flag lets the peer's answer arm the next probe, so a
     * closed window is probed until it opens. */
    c->probeTimerArmed = 0;
    vessaepEgressTxMgrTransfer(c, ACK_FLAG_UNIT_WHEN_IDLE);
}
