#include "transport/src/log/logApi.h"
#include "transport/src/vessaep/vessaepContext.h"

#include <stddef.h>

#define FLOW(c) ((c)->host.opaque)
#define ELOG(level, ...) logApiPrintf(VESSAEP_CATEGORY, level, __VA_ARGS__)

static int32_t sdiff(uint32_t a, uint32_t b)
{
    return (int32_t)(a - b);
}

int isEgressTxAckPacingReady(vessaepContext_t* c)
{
    if (!c->active) {
        return 0;
    }
    if (c->egressAckPacing) {
        return 1;
    }
    if (sdiff(c->ingressForwardedEnd, c->ibmStart) >= 0) {
        c->egressAckSent = c->ingressForwardedEnd;
        c->egressWindowSent = 0;
        c->egressAckPacing = 1;
        ELOG(5, "flow %p, enabling e_AckPacing with a-%u.\n", FLOW(c), c->egressAckSent);
        return 1;
    }
    return 0;
}

int isIngressTxAckPacingReady(vessaepContext_t* c)
{
    if (!c->active) {
        return 0;
    }
    if (c->ingressAckPacing) {
        return 1;
    }
    if (sdiff(c->peerAck, c->egressSndUna) >= 0) {
        c->ingressAckPacing = 1;
        ELOG(5, "flow %p, enabling i_AckPacing with a-%u slack=%u.\n", FLOW(c), c->peerAck, VESSAEP_ACK_SLACK_SEGMENTS);
        return 1;
    }
    return 0;
}

void vessaepAckState(vessaepContext_t* c)
{
    c->egressAckNumPrevious = c->egressAckNum;
    c->egressAckNum = c->ibmEnd;
    c->egressAckWindow = (uint16_t)ackWindowFor(c->ibmStart, c->egressAckNum);
}

uint32_t vessaepEgressAckDecision(vessaepContext_t* c, int onIngress, uint32_t payloadLength)
{
    ackState_t state;
    state.ready = isEgressTxAckPacingReady(c);
    state.ackNum = c->egressAckNum;
    state.ackSent = c->egressAckSent;
    state.window = c->egressAckWindow;
    state.windowSent = c->egressWindowSent;
    state.ackTimerArmed = c->egressAckTimerArmed;
    state.mss = (uint16_t)c->egressMss;
    return ackEgressDecision(&state, onIngress, c->egressAckNum != c->egressAckNumPrevious, payloadLength != 0);
}

void vessaepSackBlockUpdate(vessaepContext_t* c, uint32_t flags, uint32_t seq, uint32_t end)
{
    sackBlock_t block = {c->peerSackValid, (uint32_t)c->peerSackLeft, c->peerSackRight};
    sackBlockUpdate(&block, c->egressAckNum, flags, seq, end);
    c->peerSackValid = (uint8_t)block.valid;
    c->peerSackLeft = (int32_t)block.left;
    c->peerSackRight = block.right;
}

int ackPacingModifyExistingApu(vessaepContext_t* c, apu_t* unit, uint32_t ack, uint32_t window)
{
    (void)c;
    vessaep_header_t* header = vessaepUnitHeader(unit, 1);
    vessaep_info_t* info = vessaepUnitInfo(unit, 1);
    if (header == NULL || info == NULL) {
        return 0;
    }
    header->value4 = ack;
    header->value8 = (uint16_t)window;
    info->sackPresent = 0;
    return 0;
}

int ackPacingTransmitEgressTx(vessaepContext_t* c, int duplicate, uint32_t flags)
{
    apu_t* unit = c->host.createUnit(c->host.opaque);
    if (unit == NULL) {
        ELOG(2, "flow %p, %s ACKPACING: can't allocate memory to build a packet\n", FLOW(c),
             "ackPacingTransmitEgressTx");
        return 2;
    }
    vessaep_info_t* info = vessaepUnitInfo(unit, 1);
    vessaep_header_t* header = vessaepUnitHeader(unit, 1);
    if (info == NULL || header == NULL) {
        ELOG(2, info == NULL ? "flow %p, %s vessaep_info is NULL\n" : "flow %p, %s vessaep_header is NULL\n", FLOW(c),
             "ackPacingTransmitEgressTx");
        apuFree(unit);
        return 2;
    }
    vessaepSegment_t s = {0};
    s.acknowledgement = duplicate ? c->dupAckNum : c->egressAckNum;
    s.window = duplicate ? c->egressWindowSent : c->egressAckWindow;
    s.sequence = c->egressSndNxt;
    info->flags = VESSAEP_ACK_UNIT_FLAG;
    if ((flags & ACK_FLAG_UNIT_NOW) && c->sackToPeer && c->sackFromPeer && c->peerSackValid &&
        (uint32_t)c->peerSackLeft != c->peerSackRight && c->peerSackRight != c->egressAckNum) {
        s.sackCount = 1;
        s.sackLeft = (uint32_t)c->peerSackLeft;
        s.sackRight = c->peerSackRight;
    }
    if (!duplicate) {
        c->egressAckSent = c->egressAckNum;
        c->egressWindowSent = c->egressAckWindow;
    }
    vessaepTxSyncApuAttributes(unit, &s);
    c->host.passOn(c->host.opaque, VESSAEP_EGRESS, unit);
    return 0;
}

int disconnectEbmProgressCheck(vessaepContext_t* c, uint8_t* progress)
{
    uint32_t value;
    if (!c->disconnectChecked) {
        c->disconnectChecked = 1;
        value = c->progressMin = 100;
    } else {
        uint32_t ratio = c->lastEbmBytes != 0 ? c->ebmBytes / c->lastEbmBytes * 100u : 0u;
        value = ratio > 255u ? 255u : ratio;
        if (value < c->progressMin) {
            c->progressMin = value;
        }
        value = c->progressMin;
    }
    ELOG(5, "flow %p, disconnect_event ebm progress - %u ebm bytes - %u\n", FLOW(c), value, c->ebmBytes);
    c->lastEbmBytes = c->ebmBytes;
    if (progress != NULL) {
        *progress = (uint8_t)value;
    }
    return 1;
}
