#include "transport/src/log/logApi.h"
#include "transport/src/stats/statsApi.h"
#include "transport/src/vessaep/recoveryCounters.h"
#include "transport/src/vessaep/vessaepContext.h"

#include <stdatomic.h>
#include <stddef.h>
#include <string.h>

#define FLOW(c) ((c)->host.opaque)
#define ELOG(level, ...) logApiPrintf(VESSAEP_CATEGORY, level, __VA_ARGS__)
#define PAYLOAD_LAYER 6
#define BLOCK_HEADROOM 20480u
#define BLOCK_WAITING 30720u
#define RELEASE_HEADROOM 51200u

static const char* const s_timerNames[VESSAEP_TIMER_COUNT] = {
    "rtt_thresh_timer", "ingress_rto_timer",  "egress_rto_timer",   "ingress_ack_timer",
    "egress_ack_timer", "egress_probe_timer", "egress_stall_timer", "egress_tail_probe_timer"};

/* Settings may change on any thread while flows read them. */
static _Atomic uint8_t s_ccTuneMode = 1;
static _Atomic uint32_t s_mtu = VESSAEP_MTU_MAX;
static _Atomic int32_t s_sessions = 0;

static int32_t sdiff(uint32_t a, uint32_t b)
{
    return (int32_t)(a - b);
}

/* ---- settings ---- */

uint8_t getvessaepCcTuneMode(const vessaepContext_t* c)
{
    return c != NULL ? c->ccTuneMode : atomic_load(&s_ccTuneMode);
}

void setvessaepCcTuneMode(uint32_t mode)
{
    atomic_store(&s_ccTuneMode, (uint8_t)mode);
    ELOG(5, "%s: CCTUNE mode set to %d.\n", "setvessaepCcTuneMode", (int)(uint8_t)mode);
}

uint32_t getvessaepMtu(const vessaepContext_t* c)
{
    return c != NULL ? c->egressMss : atomic_load(&s_mtu);
}

void setvessaepMtu(uint32_t mtu)
{
    uint32_t actual = mtu > VESSAEP_MTU_MAX ? VESSAEP_MTU_MAX : mtu < VESSAEP_MTU_MIN ? VESSAEP_MTU_MIN : mtu;
    atomic_store(&s_mtu, actual);
    ELOG(5, "%s: MTU set to request: %d / actual: %d.\n", "setvessaepMtu", (int)mtu, (int)actual);
}

uint32_t getvessaepEgressBufferLimitBytes(void)
{
    return VESSAEP_BUFFER_LIMIT_BYTES;
}

uint32_t getvessaepAckPacingNumOfSlack(void)
{
    return VESSAEP_ACK_SLACK_SEGMENTS;
}

int getvessaepEgressPeriodicAckEnable(void)
{
    return 1;
}

int getvessaepIngressPeriodicAckEnable(void)
{
    return 1;
}

uint32_t getvessaepEgressPeriodicAckTime(void)
{
    return VESSAEP_ACK_TIMER_MS;
}

uint32_t getvessaepIngressPeriodicAckTime(void)
{
    return VESSAEP_ACK_TIMER_MS;
}

uint32_t getvessaepEgressProbeTime(void)
{
    return VESSAEP_PROBE_TIMER_MS;
}

uint32_t getvessaepStallBoundMs(void)
{
    return VESSAEP_STALL_BOUND_MS;
}

int32_t getnumOfvessaepSessions(void)
{
    return atomic_load(&s_sessions);
}

static void sessionsUp(void)
{
    ELOG(5, "numOfvessaepSessions increased to %d.\n", (int)(atomic_fetch_add(&s_sessions, 1) + 1));
}

static void sessionsDown(void)
{
    int32_t now = atomic_load(&s_sessions);
    while (now > 0 && !atomic_compare_exchange_weak(&s_sessions, &now, now - 1)) {
    }
    ELOG(5, "numOfvessaepSessions reduced to %d.\n", (int)(now > 0 ? now - 1 : 0));
}

/* ---- unit attributes ---- */

vessaep_info_t* vessaepUnitInfo(apu_t* unit, int create)
{
    uint64_t v = apuGetAttribute(unit, IPQ_ATTR_VESSAEP_INFO);
    if (v == 0 && create) {
        v = apuCreateAttribute(unit, IPQ_ATTR_VESSAEP_INFO);
    }
    return (vessaep_info_t*)(uintptr_t)v;
}

vessaep_header_t* vessaepUnitHeader(apu_t* unit, int create)
{
    uint64_t v = apuGetAttribute(unit, IPQ_ATTR_VESSAEP_HEADER);
    if (v == 0 && create) {
        v = apuCreateAttribute(unit, IPQ_ATTR_VESSAEP_HEADER);
    }
    return (vessaep_header_t*)(uintptr_t)v;
}

uint32_t vessaepPayloadLength(apu_t* unit)
{
    uint64_t length = 0;
    if (apuGetPayload(unit, PAYLOAD_LAYER, NULL, &length) == NULL) {
        return 0;
    }
    const ipq_header_info_t* trailer = (const ipq_header_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_HEADER_INFO);
    if (trailer != NULL && trailer->closed) {
        length = trailer->subHeaderBytes < length ? length - trailer->subHeaderBytes : 0;
    }
    return length > UINT32_MAX ? UINT32_MAX : (uint32_t)length;
}

void vessaepReadSegment(apu_t* unit, vessaepSegment_t* s)
{
    memset(s, 0, sizeof(*s));
    const vessaep_info_t* info = vessaepUnitInfo(unit, 0);
    const vessaep_header_t* header = vessaepUnitHeader(unit, 0);
    if (info != NULL) {
        s->sequence = info->sequence;
        s->length = info->dataLength;
        s->sackCount = info->sackPresent;
        s->sackLeft = info->sackStart;
        s->sackRight = info->sackEnd;
    }
    if (header != NULL) {
        s->acknowledgement = header->value4;
        s->window = header->value8;
    }
}

int vessaepTxSyncApuAttributes(apu_t* unit, const vessaepSegment_t* s)
{
    vessaep_info_t* info = vessaepUnitInfo(unit, 1);
    vessaep_header_t* header = vessaepUnitHeader(unit, 1);
    if (info == NULL || header == NULL) {
        return 0;
    }
    info->sequence = s->sequence;
    info->dataLength = (uint16_t)s->length;
    info->sackPresent = s->sackCount != 0;
    info->sackStart = s->sackLeft;
    info->sackEnd = s->sackRight;
    header->sequence = s->sequence;
    header->value4 = s->acknowledgement;
    header->value8 = (uint16_t)s->window;
    header->sackPresent = s->sackCount != 0;
    header->sackStart = s->sackCount != 0 ? s->sackLeft : 0;
    header->sackEnd = s->sackCount != 0 ? s->sackRight : 0;
    return 1;
}

static void count(vessaepContext_t* c, int direction, uint32_t kind, uint32_t bytes)
{
    if (c->host.count != NULL) {
        c->host.count(c->host.opaque, direction, kind, bytes);
    }
}

/* ---- lifecycle ---- */

static void destroyTimers(vessaepContext_t* c)
{
    for (int i = 0; i < VESSAEP_TIMER_COUNT; ++i) {
        if (c->timers[i] != NULL && c->host.destroyTimer != NULL) {
            c->host.destroyTimer(c->host.opaque, c->timers[i]);
        }
        c->timers[i] = NULL;
    }
    if (c->timerGroup && c->host.destroyTimerGroup != NULL) {
        c->host.destroyTimerGroup(c->host.opaque);
    }
    c->timerGroup = 0;
}

static int initializeTimers(vessaepContext_t* c)
{
    if (c->host.createTimerGroup == NULL || !c->host.createTimerGroup(c->host.opaque)) {
        ELOG(2, "flow %p, %s failed to create vessaep timer group!\n", FLOW(c), "vessaepInitializeTimers");
        return 0;
    }
    c->timerGroup = 1;
    for (int i = 0; i < VESSAEP_TIMER_COUNT; ++i) {
        c->timers[i] = c->host.createTimer(c->host.opaque, s_timerNames[i], i == VESSAEP_TIMER_PROBE);
        if (c->timers[i] == NULL) {
            ELOG(2, "flow %p, %s failed to create vessaep %s!\n", FLOW(c), "vessaepInitializeTimers", s_timerNames[i]);
            return 0;
        }
        ELOG(5, "flow %p, created %s %p\n", FLOW(c), s_timerNames[i], c->timers[i]);
    }
    return 1;
}

int vessaepInitializeContext(vessaepContext_t* c, const vessaepHost_t* host)
{
    ELOG(5, "flow %p, --> %s for feature %s.\n", host->opaque, "vessaepInitializeContext", "vessaep");
    memset(c, 0, sizeof(*c));
    c->host = *host;
    c->ccTuneMode = atomic_load(&s_ccTuneMode);
    c->egressMss = c->ingressMss = atomic_load(&s_mtu);
    c->egressMssKnown = c->ingressMssKnown = 1;
    c->sackToPeer = c->sackFromPeer = 1;
    c->egressScalePresent = c->ingressScalePresent = 1;
    c->egressScale = c->ingressScale = ACK_WINDOW_SCALE;
    sessionsUp();
    if (qbmCreateQueue(c, &c->ebmQueue) != 0 || qbmCreateQueue(c, &c->ibmQueue) != 0) {
        ELOG(2, "flow %p, ebmQueue creation failure rc=%u\n", FLOW(c), 1u);
        qbmDeleteQueue(c, &c->ebmQueue);
        sessionsDown();
        ELOG(2, "flow %p, vessaepDefaultContextInit failure\n", FLOW(c));
        return 1;
    }
    /* A peer may not make the ingress buffer hold more than the window it was given, with room for
     * the segments already on their way when the window was advertised. */
    qbmSetCapacity(c, &c->ibmQueue, VESSAEP_BUFFER_LIMIT_BYTES + 64u * VESSAEP_MTU_MAX);
    qbmSetPacketLimit(c, &c->ibmQueue, VESSAEP_INGRESS_PACKET_LIMIT);
    pepInit(c);
    c->active = 1;
    c->peerWindowEdge = c->ingressWindowEdge = 65535;
    ELOG(5, "flow %p, *** Pep Init *** VESSAEP %s, latency threshold %u ms.\n", FLOW(c), "enabled", 0u);
    if (!initializeTimers(c)) {
        destroyTimers(c);
        vessaepResetContext(c);
        ELOG(2, "flow %p, vessaepInitializeTimers failure\n", host->opaque);
        return 1;
    }
    return 0;
}

void vessaepResetContext(vessaepContext_t* c)
{
    if (c->active) {
        c->active = 0;
        pepStopAllTimers(c);
        qbmDeleteQueue(c, &c->ebmQueue);
        qbmDeleteQueue(c, &c->ibmQueue);
        sessionsDown();
    }
    memset(c, 0, sizeof(*c));
}

int vessaepUnInitializeContext(vessaepContext_t* c)
{
    ELOG(5, "flow %p, --> %s for feature %s.\n", FLOW(c), "vessaepUnInitializeContext", "vessaep");
    pepStopAllTimers(c);
    destroyTimers(c);
    vessaepResetContext(c);
    return 0;
}

int hasvessaepReceivedIngressData(vessaepContext_t* c)
{
    if (sdiff(c->ingressForwardedEnd, c->ingressReportedEnd) > 0) {
        c->ingressReportedEnd = c->ingressForwardedEnd;
        return 1;
    }
    return 0;
}

uint64_t vessaepIngressHeldInOrder(const vessaepContext_t* c)
{
    qbmQueueInfo_t i;
    if (!c->active || qbmGetQueueInfo(c, &c->ibmQueue, &i) != 0) {
        return 0;
    }
    return (uint64_t)i.inflightUnits + i.queuedUnits;
}

/* ---- egress ---- */

static void applyBackPressure(vessaepContext_t* c)
{
    if (!c->egressBlocked && (c->ebmBytes + BLOCK_HEADROOM > VESSAEP_BUFFER_LIMIT_BYTES ||
                              c->ebmBytes - c->egressInFlight > BLOCK_WAITING)) {
        c->host.setNoAdvance(c->host.opaque, VESSAEP_EGRESS, 1);
        c->egressBlocked = 1;
    }
}

static void releaseBackPressure(vessaepContext_t* c)
{
    if (c->egressBlocked && c->ebmBytes + RELEASE_HEADROOM <= VESSAEP_BUFFER_LIMIT_BYTES - 1u &&
        c->ebmBytes - c->egressInFlight <= BLOCK_WAITING - 1u) {
        c->host.setNoAdvance(c->host.opaque, VESSAEP_EGRESS, 0);
        c->egressBlocked = 0;
    }
}

/* Buffers one segment; 0 buffered, 1 dropped as already buffered, -1 failed (the unit is freed). */
static int bufferSegment(vessaepContext_t* c, apu_t* unit, const vessaepSegment_t* s)
{
    uint32_t rc = qbmEnqueuePacket(c, &c->ebmQueue, unit, NULL);
    if (rc == 0 || rc == QBM_RESULT_REPLACED) {
        return 0;
    }
    if (rc == QBM_RESULT_DUPLICATE) {
        ELOG(5, "flow %p, drop e-ReTxPkt pkt-[%u-%u] EBM-[%u-%u-%u]\n", FLOW(c), s->sequence, s->sequence + s->length,
             c->egressSndUna, c->egressSndNxt, c->ebmEnd);
        if (s->length != 0) {
            count(c, VESSAEP_EGRESS, STATS_EVENT_CONSUMED, 0);
        }
        apuFree(unit);
        return 1;
    }
    ELOG(2, "flow %p, ebmEnqueuePacket failed rc=%u\n", FLOW(c), rc);
    apuFree(unit);
    return -1;
}

/* A copy of the template carrying bytes [offset, offset + length) of the source. */
static apu_t* makePiece(apu_t* templateUnit, const uint8_t* data, uint32_t offset, uint32_t length,
                        const vessaepSegment_t* source)
{
    apu_t* piece = apuCopy(templateUnit);
    if (piece == NULL) {
        return NULL;
    }
    uint64_t have = 0;
    uint8_t* at = apuGetPayload(piece, PAYLOAD_LAYER, NULL, &have);
    if (at == NULL || apuInsertPayload(piece, PAYLOAD_LAYER, have, length) != 1 ||
        (at = apuGetPayload(piece, PAYLOAD_LAYER, NULL, &have)) == NULL) {
        apuFree(piece);
        return NULL;
    }
    memcpy(at + have - length, data + offset, length);
    vessaepSegment_t s = *source;
    s.sequence = source->sequence + offset;
    s.length = length;
    s.sackCount = 0;
    vessaepTxSyncApuAttributes(piece, &s);
    return piece;
}

/* Cuts a unit longer than a segment into buffered pieces; 0, or -1 when a piece failed. */
static int bufferPieces(vessaepContext_t* c, apu_t* unit, const vessaepSegment_t* s)
{
    apu_t* templateUnit = c->host.createUnit(c->host.opaque);
    if (templateUnit == NULL) {
        ELOG(2, "openIpqHeader: failed to open the IPQ base header!\n");
        return -1;
    }
    uint64_t available = 0;
    const uint8_t* data = apuGetPayload(unit, PAYLOAD_LAYER, NULL, &available);
    int result = 0;
    for (uint32_t offset = 0; offset < s->length && result == 0; offset += c->egressMss) {
        uint32_t length = s->length - offset < c->egressMss ? s->length - offset : c->egressMss;
        apu_t* piece = data != NULL ? makePiece(templateUnit, data, offset, length, s) : NULL;
        if (piece == NULL) {
            ELOG(2, "flow %p, ebmEnqueuePacket failed rc=%u\n", FLOW(c), 2u);
            result = -1;
            break;
        }
        vessaepSegment_t ps;
        vessaepReadSegment(piece, &ps);
        result = bufferSegment(c, piece, &ps) < 0 ? -1 : 0;
    }
    apuFree(templateUnit);
    return result;
}

int vessaepEgressRxTrigger(vessaepContext_t* c, apu_t* unit)
{
    vessaep_info_t* info = vessaepUnitInfo(unit, 1);
    vessaep_header_t* header = vessaepUnitHeader(unit, 1);
    if (info == NULL || header == NULL) {
        ELOG(2, "flow %p, %s vessaep_info is NULL for APU %p\n", FLOW(c), "vessaepEgressRxTrigger", (void*)unit);
        apuFree(unit);
        return 1;
    }
    vessaepSegment_t s = {0};
    s.window = VESSAEP_WINDOW_UNSCALED;
    s.length = vessaepPayloadLength(unit);
    s.sequence = c->egressNextSeq;
    s.acknowledgement = c->ingressForwardedEnd;
    c->egressNextSeq += s.length;
    vessaepTxSyncApuAttributes(unit, &s);
    applyBackPressure(c);
    if (s.length == 0) {
        if (c->egressAckPacing) {
            pepEgressTrigger(c, &s);
            apuFree(unit);
        } else {
            c->host.passOn(c->host.opaque, VESSAEP_EGRESS, unit);
            pepEgressTrigger(c, &s);
        }
        return 0;
    }
    if (c->ebmPackets != 0 && sdiff(s.sequence + s.length, c->ebmEnd) <= 0) {
        ELOG(5, "flow %p, dropping egress ReTxPkt pkt-[%u-%u] EBM-[%u-%u]\n", FLOW(c), s.sequence,
             s.sequence + s.length, c->egressSndUna, c->ebmEnd);
        pepEgressTrigger(c, &s);
        count(c, VESSAEP_EGRESS, STATS_EVENT_CONSUMED, 0);
        apuFree(unit);
        return 0;
    }
    int buffered;
    int segmented = s.length > c->egressMss;
    if (segmented) {
        buffered = bufferPieces(c, unit, &s);
    } else {
        buffered = bufferSegment(c, unit, &s);
        unit = NULL;
    }
    if (buffered < 0) {
        if (unit != NULL) {
            apuFree(unit);
        }
        return 1;
    }
    int rc = pepEgressTrigger(c, &s);
    if (unit != NULL) {
        count(c, VESSAEP_EGRESS, STATS_EVENT_CONSUMED, 0);
        apuFree(unit);
    }
    if (rc != 0) {
        ELOG(2, "flow %p, pepEgressTrigger failed rc=%u\n", FLOW(c), (unsigned)rc);
        return 1;
    }
    return 0;
}

int vessaepEgressTxMgrTransfer(vessaepContext_t* c, uint32_t ackFlags)
{
    if (!c->host.canAdvance(c->host.opaque, VESSAEP_EGRESS)) {
        ELOG(5, "flow %p, --> EGRESS pipeline is blocked after feature %s\n", FLOW(c), "vessaep");
        pepEgressStartAckTimer(c);
        return 0;
    }
    apu_t* unit = NULL;
    uint8_t transmissions = 0;
    int rc = qbmFetchTransmitPacket(c, &c->ebmQueue, &unit, &transmissions);
    int acknowledged = 0;
    if ((ackFlags & ACK_FLAG_UNIT_NOW) || ((ackFlags & ACK_FLAG_UNIT_WHEN_IDLE) && unit == NULL)) {
        acknowledged = ackPacingTransmitEgressTx(c, 0, ackFlags) == 0;
    }
    while (rc == 0 && unit != NULL) {
        if (ackFlags & ACK_FLAG_IN_SEGMENT) {
            ackPacingModifyExistingApu(c, unit, c->egressAckNum, c->egressAckWindow);
            c->egressAckSent = c->egressAckNum;
            c->egressWindowSent = c->egressAckWindow;
            acknowledged = 1;
        }
        vessaepSegment_t s;
        vessaepReadSegment(unit, &s);
        vessaepTxSyncApuAttributes(unit, &s);
        if (transmissions == 1 && !c->rttTiming) {
            c->rttTiming = 1;
            c->rttTimedEnd = s.sequence + s.length;
            c->rttTimedAtUs = c->host.nowUs(c->host.opaque);
        }
        apu_t* copy = apuCopy(unit);
        if (copy != NULL) {
            c->host.passOn(c->host.opaque, VESSAEP_EGRESS, copy);
        }
        if (transmissions >= 2) {
            count(c, VESSAEP_EGRESS, STATS_EVENT_RETRANSMIT, 0);
        }
        apuFree(unit);
        unit = NULL;
        rc = qbmFetchTransmitPacket(c, &c->ebmQueue, &unit, &transmissions);
    }
    if (rc != 0) {
        ELOG(2, "flow %p, ebmFetchTransmit() rc=%u\n", FLOW(c), (unsigned)rc);
    }
    if (acknowledged) {
        pepEgressStartAckTimer(c);
    }
    return rc;
}

/* ---- ingress ---- */

/* Data the application already has is cut from the front of a unit that overlaps it. */
static int trimDelivered(vessaepContext_t* c, apu_t* unit, vessaepSegment_t* s)
{
    int32_t overlap = sdiff(c->ingressForwardedEnd, s->sequence);
    if (overlap <= 0) {
        return 1;
    }
    if ((uint32_t)overlap >= s->length || apuRemovePayload(unit, PAYLOAD_LAYER, 0, (uint32_t)overlap) != 1) {
        return 0;
    }
    s->sequence += (uint32_t)overlap;
    s->length -= (uint32_t)overlap;
    return 1;
}

int vessaepIngressTxMgrTransfer(vessaepContext_t* c, uint32_t ackFlags)
{
    (void)ackFlags;
    if (!c->host.canAdvance(c->host.opaque, VESSAEP_INGRESS)) {
        ELOG(5, "flow %p, --> INGRESS pipeline is blocked after feature %s\n", FLOW(c), "vessaep");
        pepIngressStartAckTimer(c);
        return 0;
    }
    apu_t* unit = NULL;
    int rc = qbmFetchTransmitPacketAndDequeue(c, &c->ibmQueue, &unit);
    while (rc == 0 && unit != NULL) {
        vessaepSegment_t s;
        vessaepReadSegment(unit, &s);
        uint32_t end = s.sequence + s.length;
        uint32_t length = s.length;
        if (trimDelivered(c, unit, &s)) {
            count(c, VESSAEP_INGRESS, STATS_EVENT_TO_APPLICATION, s.length);
            c->host.passOn(c->host.opaque, VESSAEP_INGRESS, unit);
        } else {
            apuFree(unit);
        }
        if (sdiff(end, c->ingressForwardedEnd) > 0) {
            c->ingressForwardedEnd = end;
        }
        c->ingressWindowEdge = end + 1000u * c->egressMss;
        c->ibmStart = c->ingressForwardedEnd;
        c->ingressInFlight = length < c->ingressInFlight ? c->ingressInFlight - length : 0;
        c->ibmBytes = length < c->ibmBytes ? c->ibmBytes - length : 0;
        c->ibmPackets = c->ibmPackets != 0 ? c->ibmPackets - 1 : 0;
        if (!c->host.canAdvance(c->host.opaque, VESSAEP_INGRESS)) {
            ELOG(5, "flow %p, --> INGRESS pipeline is blocked after feature %s\n", FLOW(c), "vessaep");
            pepIngressStartAckTimer(c);
            return 0;
        }
        unit = NULL;
        rc = qbmFetchTransmitPacketAndDequeue(c, &c->ibmQueue, &unit);
    }
    if (rc != 0) {
        ELOG(2, "flow %p, ibmFetchTransmit() rc=%u\n", FLOW(c), (unsigned)rc);
    }
    return rc;
}

/* Answers a peer that sends again what was acknowledged: the second time at or below the last
 * such sequence, an acknowledgement for it goes back at once. */
static void answerDuplicate(vessaepContext_t* c, const vessaepSegment_t* s)
{
    if (sdiff(s->sequence, c->egressAckSent) >= 0) {
        return;
    }
    if (sdiff(s->sequence, c->dupIngressSeq) > 0) {
        c->dupIngressSeq = s->sequence;
        return;
    }
    c->dupAckNum = s->sequence + s->length;
    ackPacingTransmitEgressTx(c, 1, 0);
}

/* Parses the unit's endpoint sub-header into its information; 0 when it has none. */
static int populate(vessaepContext_t* c, apu_t* unit, vessaepSegment_t* s)
{
    uint64_t value = 0;
    vessaep_header_t* header = vessaepUnitHeader(unit, 0);
    if (header == NULL) {
        if (!apuDeserializeAttribute(c->host.wireFlow, unit, IPQ_ATTR_VESSAEP_HEADER, 0, &value)) {
            ELOG(2, "flow %p, failed to apuDeserializeAttribute for apu %p\n", FLOW(c), (void*)unit);
        }
        header = vessaepUnitHeader(unit, 0);
    }
    vessaep_info_t* info = vessaepUnitInfo(unit, 1);
    if (header == NULL || info == NULL) {
        if (header == NULL) {
            ELOG(2, "flow %p, vessaep_header is NULL!\n", FLOW(c));
        }
        ELOG(2, "flow %p, %s vessaepIngressRxPopulate_Apu_Info failure %p\n", FLOW(c), "vessaepIngressRxTrigger",
             (void*)unit);
        return 0;
    }
    uint32_t length = vessaepPayloadLength(unit);
    if (length > UINT16_MAX) {
        ELOG(2, "flow %p, ingress unit %p of %u bytes exceeds the segment limit %u\n", FLOW(c), (void*)unit, length,
             (unsigned)UINT16_MAX);
        return 0;
    }
    memset(s, 0, sizeof(*s));
    s->length = length;
    s->sequence = header->sequence;
    s->acknowledgement = header->value4;
    s->window = header->value8;
    s->sackCount = header->sackPresent != 0;
    s->sackLeft = header->sackStart;
    s->sackRight = header->sackEnd;
    info->dataLength = (uint16_t)length;
    info->sequence = s->sequence;
    info->flags = 0;
    info->sackPresent = s->sackCount;
    info->sackStart = s->sackLeft;
    info->sackEnd = s->sackRight;
    return 1;
}

int vessaepIngressRxTrigger(vessaepContext_t* c, apu_t* unit)
{
    vessaepSegment_t s;
    if (!populate(c, unit, &s)) {
        apuFree(unit);
        return 1;
    }
    if (pepIngressBeyondWindow(c, &s)) {
        apuFree(unit);
        return 1;
    }
    int release = 1;
    if (s.length != 0) {
        if (sdiff(s.sequence + s.length, c->ibmEnd) <= 0) {
            ELOG(5, "flow %p, dropping ingress ReTxPkt pkt-[%u-%u] IBM-[%u-%u]\n", FLOW(c), s.sequence,
                 s.sequence + s.length, c->ibmStart, c->ibmEnd);
            answerDuplicate(c, &s);
        } else {
            uint32_t rc = qbmEnqueuePacket(c, &c->ibmQueue, unit, NULL);
            if (rc == 0 || rc == QBM_RESULT_REPLACED) {
                release = 0;
            } else if (rc == QBM_RESULT_DUPLICATE || rc == QBM_RESULT_REFUSED) {
                ELOG(5, "flow %p, drop i-ReTxPkt pkt-[%u-%u] IBM-[%u-%u-%u]\n", FLOW(c), s.sequence,
                     s.sequence + s.length, c->ibmStart, c->ibmNext, c->ibmEnd);
            } else {
                ELOG(2, "flow %p, ibmEnqueuePacket failed rc=%u\n", FLOW(c), rc);
                apuFree(unit);
                return 1;
            }
        }
    }
    int rc = pepIngressTrigger(c, &s);
    if (release) {
        if (s.length != 0) {
            count(c, VESSAEP_INGRESS, STATS_EVENT_CONSUMED, 0);
        }
        apuFree(unit);
    }
    if (rc != 0) {
        ELOG(2, "flow %p, pepIngressTrigger failed rc=%u\n", FLOW(c), (unsigned)rc);
        return 1;
    }
    releaseBackPressure(c);
    return 0;
}

void vessaepHandleTimerCallbacks(vessaepContext_t* c, void* timer)
{
    if (timer != NULL && timer == c->timers[VESSAEP_TIMER_INGRESS_RTO]) {
        pepIngressRtoTimerCallback(c);
    } else if (timer != NULL && timer == c->timers[VESSAEP_TIMER_EGRESS_RTO]) {
        pepEgressRtoTimerCallback(c);
    } else if (timer != NULL && timer == c->timers[VESSAEP_TIMER_INGRESS_ACK]) {
        pepIngressAckTimerCallback(c);
    } else if (timer != NULL && timer == c->timers[VESSAEP_TIMER_EGRESS_ACK]) {
        pepEgressAckTimerCallback(c);
    } else if (timer != NULL && timer == c->timers[VESSAEP_TIMER_PROBE]) {
        pepEgressProbeTimerCallback(c);
    } else if (timer != NULL && timer == c->timers[VESSAEP_TIMER_STALL]) {
        pepEgressStallTimerCallback(c);
    } else if (timer != NULL && timer == c->timers[VESSAEP_TIMER_TAIL_PROBE]) {
        pepEgressTailProbeTimerCallback(c);
    } else {
        ELOG(2, "flow %p, pipeline_timer %p is unsupported!\n", FLOW(c), timer);
    }
}
