/*
 * The reliable endpoint (`vessaep`): per flow, a reliable ordered byte stream over the flow's
 * datagrams. Egress payload bytes are numbered, cut to the segment size and kept in the egress
 * buffer until the peer acknowledges them; segments leave within the congestion window and the
 * peer's window and are sent again when the peer reports them missing or a time-out expires.
 * Ingress segments are kept in the ingress buffer, duplicates dropped, and data handed on in order.
 * Every unit the endpoint sends carries its 19-byte sub-header (type 65, attribute `vessaep_header`).
 *
 * The endpoint reaches its flow only through a vessaepHost_t: the pipeline feature supplies one
 * over the flow's pipeline and timers, the tests one over memory and a controlled clock. All entry
 * points run under the flow's lock (unit hooks on the sending and receiving threads, timer
 * callbacks on the timer thread); nothing here locks. Sequence numbers are 32-bit serial numbers.
 *
 * A unit's acknowledgement and window travel in its `vessaep_header` attribute; its sequence,
 * length, control flags and SACK block in its `vessaep_info` attribute.
 */
#ifndef VESSA_VESSAEP_CONTEXT_H
#define VESSA_VESSAEP_CONTEXT_H

#include "transport/src/apu/apu.h"
#include "transport/src/epqueue/epQueue.h"
#include "transport/src/ipq/ipq.h"
#include "transport/src/vessaep/ackPacing.h"
#include "transport/src/vessaep/congestion.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VESSAEP_EGRESS 0
#define VESSAEP_INGRESS 1

#define VESSAEP_BUFFER_LIMIT_BYTES 1048576u
/* Packets the ingress buffer holds at most: each holds a whole packet buffer however few bytes it
 * carries, so the window in bytes alone does not bound memory. The window in full-size segments
 * fits about half of it (1 MiB in 1400-byte segments is some 750). */
#define VESSAEP_INGRESS_PACKET_LIMIT 2048u
#define VESSAEP_ACK_SLACK_SEGMENTS 30u
#define VESSAEP_ACK_TIMER_MS 10u
#define VESSAEP_PROBE_TIMER_MS 100u
#define VESSAEP_WINDOW_UNSCALED 0xFFFFu
#define VESSAEP_ACK_UNIT_FLAG 0x0800u
#define VESSAEP_OPTION_SACK 0x08u
#define VESSAEP_HEADER_OVERHEAD 21u
#define VESSAEP_MTU_MIN 576u
#define VESSAEP_MTU_MAX 1500u
#define VESSAEP_MTU_OVERHEAD 100u
/* Retransmission time-outs that expire in a row with the time-out at its 60 s cap before the flow
 * is reported closed: the peer has acknowledged nothing for several minutes. */
#define VESSAEP_RTO_EXPIRIES_AT_CAP 2u
/* How long the peer's acknowledgements may stay below one the flow took before, without advancing,
 * until the flow is given up: the bytes that earlier acknowledgement released are gone from the
 * egress buffer, so a peer that never got them can never catch up. An acknowledgement overtaken on
 * the way is a one-off; a peer stuck behind a hole repeats the same one as long as anything reaches
 * it. */
#define VESSAEP_STALL_BOUND_MS 10000u
/* A stall holds while the peer's acknowledgements still stay behind (the latest within this share
 * of the bound, a quarter, before it runs out), or while the egress waits on it with bytes
 * outstanding. */
#define VESSAEP_STALL_RECENT_DIVISOR 4u
/* How far past the receiving end's buffer a segment may reach before the flow is given up: the
 * sender never may send beyond the edge this end advertised (at most its buffer past what it handed
 * on) but for one segment when nothing is in flight; anything further acts on an acknowledgement or
 * window this end never gave. */
#define VESSAEP_WINDOW_OVERSHOOT_BYTES 131072u
/* Segments sent after a resend that must reach the peer before the resend counts as lost: as many
 * as the duplicate acknowledgements that tell a loss from reordering. */
#define VESSAEP_RESEND_REORDER_SEGMENTS 3u
/* The tail probe: when the flight has drawn no acknowledgement for two round trips and the peer's
 * acknowledgement delay, the last segment in flight is sent again, so that a lost acknowledgement
 * or the loss of the flight's last segments draws an answer within round trips, not after the
 * time-out (whose floor is a second). */
#define VESSAEP_TAIL_PROBE_ROUND_TRIPS 2u
/* Probes until the acknowledgement advances, each waiting twice as long as the one before (and
 * none once the time-out would come first): a probe and its answer can be lost too, which at a
 * few per cent of loss happens every few dozen probes. */
#define VESSAEP_TAIL_PROBES 3u

enum {
    VESSAEP_TIMER_RTT_THRESH = 0,
    VESSAEP_TIMER_INGRESS_RTO,
    VESSAEP_TIMER_EGRESS_RTO,
    VESSAEP_TIMER_INGRESS_ACK,
    VESSAEP_TIMER_EGRESS_ACK,
    VESSAEP_TIMER_PROBE,
    VESSAEP_TIMER_STALL,
    VESSAEP_TIMER_TAIL_PROBE,
    VESSAEP_TIMER_COUNT
};

/* Why the endpoint gives a flow up. */
enum {
    VESSAEP_CLOSE_RETRANSMISSION_LIMIT = 1,
    /* The peer's acknowledgements stayed behind bytes an earlier acknowledgement released. */
    VESSAEP_CLOSE_ACKNOWLEDGED_BYTES_LOST = 2,
    /* The peer sent beyond any window this end advertised: it took acknowledgements not this end's. */
    VESSAEP_CLOSE_PEER_BEYOND_WINDOW = 3
};

/* What the endpoint needs of its flow. Every call runs under the flow's lock. */
typedef struct vessaepHost {
    void* opaque;
    /* The context handed to attribute (de)serialization: the flow as the wire code sees it. */
    void* wireFlow;
    uint64_t (*nowUs)(void* opaque);
    /* Hands a unit on, the reference with it: VESSAEP_EGRESS toward the peer, VESSAEP_INGRESS
     * toward the application. */
    void (*passOn)(void* opaque, int direction, apu_t* unit);
    int (*canAdvance)(void* opaque, int direction);
    /* Holds back (1) or releases (0) the traffic in front of the endpoint in a direction. */
    void (*setNoAdvance)(void* opaque, int direction, int value);
    /* A new unit of the flow with an empty payload layer and its base header open; null on failure. */
    apu_t* (*createUnit)(void* opaque);
    int (*createTimerGroup)(void* opaque);
    void (*destroyTimerGroup)(void* opaque);
    void* (*createTimer)(void* opaque, const char* name, int periodic);
    void (*destroyTimer)(void* opaque, void* timer);
    /* One-shot: the timer's event comes back through vessaepHandleTimerCallbacks. */
    void (*armTimer)(void* opaque, void* timer, int direction, uint32_t ms);
    void (*disarmTimer)(void* opaque, void* timer);
    /* Lets the flow's disconnect go on once the egress buffer has drained. */
    void (*continueDisconnect)(void* opaque);
    /* Counts a unit in the flow's statistics (STATS_EVENT_* kinds). */
    void (*count)(void* opaque, int direction, uint32_t kind, uint32_t bytes);
    /* The flow's measured round trip; 0 when it has none. */
    int (*roundTrip)(void* opaque, uint32_t* rttUs, uint32_t* rttVarUs);
    /* The endpoint gave up on the flow (VESSAEP_CLOSE_*); called once. */
    void (*closed)(void* opaque, int reason);
} vessaepHost_t;

/* The working view of one unit: its attributes read into one record. */
typedef struct vessaepSegment {
    uint32_t sequence;
    uint32_t length;
    uint32_t acknowledgement;
    uint32_t window;
    uint8_t sackCount;
    uint32_t sackLeft;
    uint32_t sackRight;
    uint32_t ackAdvance;
} vessaepSegment_t;

typedef struct vessaepContext {
    uint8_t egressBlocked;
    uint32_t egressNextSeq;
    uint16_t active;
    uint32_t egressCwnd;
    uint32_t egressLossState;
    uint32_t egressDupAcks;
    uint32_t rttUs, rttVarUs;
    uint32_t rtoMs;
    uint32_t egressInFlight;
    uint32_t ebmBytes, ebmPackets;
    uint32_t egressSndNxt;
    uint32_t ebmEnd;
    uint32_t egressSndUna;
    uint32_t egressRecover;
    uint32_t egressRetxNext;
    uint32_t ingressForwardedEnd;
    uint32_t ingressWindowEdge;
    uint32_t ingressInFlight;
    uint32_t ibmBytes, ibmPackets;
    uint32_t ibmNext;
    uint32_t ibmEnd;
    uint32_t ibmStart;
    uint32_t ingressRetxNext;
    uint32_t peerAck;
    uint32_t peerSackHigh;
    uint32_t peerWindowEdge;
    uint8_t egressRtoArmed;
    uint32_t egressRtoCount;
    uint8_t ingressRtoArmed;
    uint32_t ingressRtoCount;
    uint8_t egressAckTimerArmed, ingressAckTimerArmed, probeTimerArmed;
    ccBlock_t cc;
    uint8_t ingressAckPacing;
    uint8_t egressAckPacing;
    uint32_t egressAckNum, egressAckNumPrevious;
    uint16_t egressAckWindow;
    int32_t peerSackLeft;
    uint32_t peerSackRight;
    uint8_t peerSackValid;
    uint32_t egressAckSent;
    uint16_t egressWindowSent;
    qbmQueue_t ebmQueue;
    qbmQueue_t ibmQueue;
    uint8_t egressMssKnown;
    uint32_t egressMss;
    uint8_t ingressMssKnown;
    uint32_t ingressMss;
    uint8_t sackToPeer, sackFromPeer;
    uint8_t egressScalePresent, egressScale;
    uint8_t ingressScalePresent, ingressScale;
    vessaepHost_t host;
    uint8_t timerGroup;
    void* timers[VESSAEP_TIMER_COUNT];
    uint8_t disconnectChecked, ebmEmptied;
    uint32_t lastEbmBytes, progressMin;
    uint32_t dupIngressSeq, dupAckNum;
    uint8_t ccTuneMode;
    /* The highest forwarded end the ingress-data check has reported, for this flow alone. */
    uint32_t ingressReportedEnd;
    /* The endpoint's own round-trip samples, used while the flow's statistics have none: one
     * segment at a time, timed from its first transmission to its acknowledgement. */
    uint8_t rttTiming;
    uint32_t rttTimedEnd;
    uint64_t rttTimedAtUs;
    uint32_t srttUs, srttVarUs;
    /* Time-outs in a row with the time-out at its cap, and whether the close was reported. */
    uint32_t expiriesAtCap;
    uint8_t closeReported;
    /* A stall: since when (never 0) the peer's own acknowledgements have stayed below peerAck
     * without passing ackBehindValue, the highest of them; 0 while none is behind. The latest
     * such acknowledgement came at ackBehindLastUs. */
    uint64_t ackBehindSinceUs;
    uint64_t ackBehindLastUs;
    uint32_t ackBehindValue;
    /* peerAck when the stall's clock last started: a stall whose egress moved no further since, with
     * bytes outstanding, waits for acknowledgements that will not come. */
    uint32_t ackBehindPeerAck;
    uint8_t stallTimerArmed;
    /* The tail probe's timer, and the probes sent since the acknowledgement last advanced: a few,
     * so a silent peer is left to the time-out. */
    uint8_t tailProbeArmed, tailProbeSent;
} vessaepContext_t;

/* ---- process-wide settings ---- */
uint8_t getvessaepCcTuneMode(const vessaepContext_t* context);
void setvessaepCcTuneMode(uint32_t mode);
uint32_t getvessaepMtu(const vessaepContext_t* context);
void setvessaepMtu(uint32_t mtu);
uint32_t getvessaepEgressBufferLimitBytes(void);
uint32_t getvessaepAckPacingNumOfSlack(void);
int getvessaepEgressPeriodicAckEnable(void);
int getvessaepIngressPeriodicAckEnable(void);
uint32_t getvessaepEgressPeriodicAckTime(void);
uint32_t getvessaepIngressPeriodicAckTime(void);
uint32_t getvessaepEgressProbeTime(void);
uint32_t getvessaepStallBoundMs(void);
int32_t getnumOfvessaepSessions(void);

/* ---- lifecycle (0 success, 1 failure) ---- */
/* The loss recovery's three additions to the retransmission time-out, process-wide and on by
 * default: the tail probe, the endpoint's own round-trip estimate from its timed segments where
 * the flow's statistics offer none yet, and the lost-resend check (a resent head that later
 * segments' acknowledgements show lost goes again at once). Off, the time-out alone recovers a
 * lost tail or a lost resend, and its round trip comes from the flow's statistics only. For the
 * loss benchmarks; any thread, read at each use. */
void vessaepSetRecoveryAdditions(int tailProbes, int ownRoundTrip, int lostResends);

int vessaepInitializeContext(vessaepContext_t* context, const vessaepHost_t* host);
int vessaepUnInitializeContext(vessaepContext_t* context);
void vessaepResetContext(vessaepContext_t* context);

/* ---- units (0 success, 1 failure); the unit is handed on, kept or freed, never both ---- */
int vessaepEgressRxTrigger(vessaepContext_t* context, apu_t* unit);
int vessaepIngressRxTrigger(vessaepContext_t* context, apu_t* unit);
int vessaepEgressTxMgrTransfer(vessaepContext_t* context, uint32_t ackFlags);
int vessaepIngressTxMgrTransfer(vessaepContext_t* context, uint32_t ackFlags);
/* Dispatches a timer's event by its identity; unknown timers are logged. */
void vessaepHandleTimerCallbacks(vessaepContext_t* context, void* timer);
/* Answers 1 once for each advance of the data handed on, per flow. */
int hasvessaepReceivedIngressData(vessaepContext_t* context);
/* The bytes of the ingress buffer that follow what was handed on without a gap: the application's
 * next bytes, held while the receive side applies back-pressure. */
uint64_t vessaepIngressHeldInOrder(const vessaepContext_t* context);

/* Copies a unit's information into its header attribute (created when absent). */
int vessaepTxSyncApuAttributes(apu_t* unit, const vessaepSegment_t* segment);

/* ---- loss detection and timers ---- */
int pepInit(vessaepContext_t* context);
int pepEgressTrigger(vessaepContext_t* context, const vessaepSegment_t* segment);
int pepIngressTrigger(vessaepContext_t* context, vessaepSegment_t* segment);
void pepEgressTxInFlightUpdate(vessaepContext_t* context);
void pepIngressTxInFlightUpdate(vessaepContext_t* context);
int pepEgressTxLossAnalysis(vessaepContext_t* context, const vessaepSegment_t* segment, int event);
void pepHandleLossDetection(vessaepContext_t* context, const vessaepSegment_t* segment);
void pepIngressProcessRto(vessaepContext_t* context);
void pepEgressCalcRto(vessaepContext_t* context);
void pepEgressRtoTimerCallback(vessaepContext_t* context);
void pepIngressRtoTimerCallback(vessaepContext_t* context);
void pepEgressAckTimerCallback(vessaepContext_t* context);
void pepIngressAckTimerCallback(vessaepContext_t* context);
void pepEgressProbeTimerCallback(vessaepContext_t* context);
void pepEgressStallTimerCallback(vessaepContext_t* context);
void pepEgressTailProbeTimerCallback(vessaepContext_t* context);
/* Gives the flow up when an arriving data segment ends beyond any window this end advertised;
 * answers 1 then (the segment is not taken). */
int pepIngressBeyondWindow(vessaepContext_t* context, const vessaepSegment_t* segment);
void pepEgressStartAckTimer(vessaepContext_t* context);
void pepIngressStartAckTimer(vessaepContext_t* context);
void pepStopAllTimers(vessaepContext_t* context);
/* Folds one round-trip sample into the endpoint's own estimate. */
void pepRttSample(vessaepContext_t* context, uint32_t sampleUs);

/* ---- acknowledgements ---- */
int isEgressTxAckPacingReady(vessaepContext_t* context);
int isIngressTxAckPacingReady(vessaepContext_t* context);
/* Recomputes the acknowledgement and window to give the peer from the ingress buffer. */
void vessaepAckState(vessaepContext_t* context);
/* The ackFlags for the egress transmit manager; onIngress adds the immediate unit for payload that
 * did not move the acknowledgement. */
uint32_t vessaepEgressAckDecision(vessaepContext_t* context, int onIngress, uint32_t payloadLength);
/* Updates the SACK block advertised to the peer for an arriving unit [seq, end). */
void vessaepSackBlockUpdate(vessaepContext_t* context, uint32_t flags, uint32_t seq, uint32_t end);
/* 0 sent, 2 not built. */
int ackPacingTransmitEgressTx(vessaepContext_t* context, int duplicate, uint32_t flags);
int ackPacingModifyExistingApu(vessaepContext_t* context, apu_t* unit, uint32_t ack, uint32_t window);
/* 1; *progress gets the drain progress of the egress buffer in percent. */
int disconnectEbmProgressCheck(vessaepContext_t* context, uint8_t* progress);

/* ---- unit attributes ---- */
vessaep_info_t* vessaepUnitInfo(apu_t* unit, int create);
vessaep_header_t* vessaepUnitHeader(apu_t* unit, int create);
/* Data bytes of the unit's payload, without the sub-headers still in it. */
uint32_t vessaepPayloadLength(apu_t* unit);
void vessaepReadSegment(apu_t* unit, vessaepSegment_t* segment);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_VESSAEP_CONTEXT_H */
