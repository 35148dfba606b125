/*
 * The reliable endpoint's sequence-ordered packet queue (prefix `qbm`). Each endpoint flow owns
 * two: the egress buffer (segments sent and not yet acknowledged) and the ingress buffer (segments
 * received, kept in order until handed on). A queue's packets lie in three regions, in list order:
 * in flight (admitted to the network or for handing on), queued (in order, waiting for admission)
 * and out of order (beyond a gap). Positions are sequence units: a packet's data length plus one
 * unit for each of the flag bits 0x8000 and 0x4000 of its `vessaep_info`, whose sequence number
 * places it. Sequence numbers are 32-bit serial numbers (the sign of the difference orders them).
 *
 * A queue holds at most its capacity in sequence units (QBM_DEFAULT_CAPACITY until changed) and a
 * packet beyond a gap may not end more than the capacity past the expected sequence: an insertion
 * past either bound is refused (QBM_RESULT_REFUSED), so a peer that never fills a gap cannot make
 * the queue grow without end. Sequence units are not memory: every packet holds a whole buffer
 * however short it is, so a queue may also be given a packet limit (qbmSetPacketLimit). At the
 * limit a packet is refused, unless out-of-order packets lie beyond it: the last of those is
 * dropped for it (the peer sends it again), so the packets that fill a gap always find room.
 *
 * No lock: the flow's lock covers every call. The context is the caller's feature context and only
 * appears in log lines (category 16). Enqueueing hands the caller's reference of the unit to the
 * queue; dequeuing, replacing or deleting frees it; fetching hands out one more reference.
 */
#ifndef VESSA_EP_QUEUE_H
#define VESSA_EP_QUEUE_H

#include "transport/src/apu/apu.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QBM_CATEGORY 16

/* Results of qbmEnqueuePacket besides 0 (accepted), 1 (argument error) and 2 (out of memory). */
#define QBM_RESULT_DUPLICATE 0x8000000u /* not queued; the caller keeps the unit */
#define QBM_RESULT_REPLACED 0x4000000u  /* queued; at least one queued packet was replaced or absorbed */
#define QBM_RESULT_REFUSED 0x2000000u   /* not queued, the queue's capacity would be passed; caller keeps it */

#define QBM_FLAG_MARKED 0x01u
#define QBM_FLAG_SACKED 0x02u

#define QBM_DEFAULT_CAPACITY (4u * 1024u * 1024u)

typedef struct qbmEntry {
    apu_t* unit;
    uint16_t length;
    uint32_t sequence;
    uint8_t flags;
    uint8_t transmissions;
    uint8_t pooled; /* from the transport's pools, else from the heap */
    /* The end of the flight when the packet last left: anything the peer reports beyond it left
     * after that transmission. */
    uint32_t sentHigh;
    struct qbmEntry* previous;
    struct qbmEntry* next;
} qbmEntry_t;

typedef struct qbmQueue {
    uint8_t initialised;
    qbmEntry_t* head;
    qbmEntry_t* tail;
    qbmEntry_t* transmit;   /* first packet not yet in flight */
    qbmEntry_t* reorder;    /* first packet beyond a gap */
    qbmEntry_t* retransmit; /* where fetching resumes */
    uint32_t inflightUnits, inflightPackets;
    uint32_t queuedUnits, queuedPackets;
    uint32_t outOfOrderUnits, outOfOrderPackets;
    uint8_t history;
    uint32_t expected;       /* while history is set: the first sequence not yet received in order */
    uint32_t capacity;       /* sequence units the queue may hold */
    uint32_t packetLimit;    /* packets the queue may hold, 0 without a limit */
    uint32_t packetsDropped; /* out-of-order packets dropped for a packet nearer the gap */
    /* The last packet the latest selective acknowledgement covered, and that range's start: a
     * peer's block mostly grows at its right edge, so the next range from the same start goes on
     * from here instead of walking the flight from its head. Null when unknown. */
    qbmEntry_t* sackCursor;
    uint32_t sackCursorStart;
} qbmQueue_t;

typedef struct qbmQueueInfo {
    uint32_t inflightUnits;
    uint32_t inflightPackets;
    uint32_t inflightFirst;
    uint32_t inflightEnd;
    uint32_t queuedUnits;
    uint32_t queuedPackets;
    uint32_t queuedFirst;
    uint32_t queuedEnd;
    uint32_t expected;
    uint32_t outOfOrderUnits;
    uint32_t outOfOrderPackets;
    uint32_t outOfOrderFirst;
    uint32_t end; /* end of the last packet of the queue */
} qbmQueueInfo_t;

/* The first in-flight packet as its last transmission left it, and where the last one lies. */
typedef struct qbmHeadInfo {
    uint8_t present;
    uint8_t transmissions;
    uint8_t marked; /* waits to be sent again */
    uint8_t sacked;
    uint32_t sequence;
    uint32_t end;
    uint32_t sentHigh;
    uint32_t lastSequence; /* where the last packet in flight starts */
    uint32_t lastEnd;
    uint8_t lastSacked;
} qbmHeadInfo_t;

typedef struct qbmSackRange {
    uint32_t start;
    uint32_t end;
} qbmSackRange_t;

/* Status results: 0 success, 1 argument error (logged). */
int qbmCreateQueue(const void* context, qbmQueue_t* queue);
void qbmDeleteQueue(const void* context, qbmQueue_t* queue);
int qbmSetCapacity(const void* context, qbmQueue_t* queue, uint32_t units);
/* Packets the queue may hold at once (0: no limit). */
int qbmSetPacketLimit(const void* context, qbmQueue_t* queue, uint32_t packets);
int qbmGetQueueInfo(const void* context, const qbmQueue_t* queue, qbmQueueInfo_t* info);

/* Fills *head from the first in-flight packet (present 0 when none is in flight). */
int qbmGetHeadInfo(const void* context, const qbmQueue_t* queue, qbmHeadInfo_t* head);

/* 0, QBM_RESULT_* flags, 1 or 2; *expected (when given) gets the expected sequence. */
uint32_t qbmEnqueuePacket(const void* context, qbmQueue_t* queue, apu_t* unit, uint32_t* expected);
void qbmResetEnqueuingHistory(const void* context, qbmQueue_t* queue);
/* True when [sequence, sequence + length) is covered by packets of the queue. */
int qbmFindDuplicatePacket(const void* context, const qbmQueue_t* queue, uint32_t sequence, uint32_t length);

/* Removes the packets from the head that end at or before the sequence; gives the units removed. */
uint32_t qbmDequeuePackets(const void* context, qbmQueue_t* queue, uint32_t acknowledged);
/* Marks in-flight packets inside the range as selectively acknowledged; gives the units newly marked. */
uint32_t qbmSACKPackets(const void* context, qbmQueue_t* queue, const qbmSackRange_t* range);
void qbmClearAllSACKs(const void* context, qbmQueue_t* queue);

/* Moves queued packets into flight within the budget (fill 1: the last one may overshoot it). */
int qbmAdmitInflight(const void* context, qbmQueue_t* queue, uint32_t budget, uint32_t fill, uint32_t* units,
                     uint32_t* first, uint32_t* end, uint64_t* packets);
/* The next marked in-flight packet (one more reference to it), or *unit null when none waits. */
int qbmFetchTransmitPacket(const void* context, qbmQueue_t* queue, apu_t** unit, uint8_t* transmissions);
/* The same, and the packet leaves the queue: the caller holds the only reference. */
int qbmFetchTransmitPacketAndDequeue(const void* context, qbmQueue_t* queue, apu_t** unit);
void qbmClearInflight(const void* context, qbmQueue_t* queue);
/* Marks the unacknowledged in-flight packets inside [from, to) for transmission. */
int qbmMarkRetransmit(const void* context, qbmQueue_t* queue, uint32_t from, uint32_t to, uint32_t* units,
                      uint32_t* first, uint32_t* end, uint64_t* packets);

/* The sequence units a unit occupies by its `vessaep_info` (0 without one). */
uint32_t qbmUnitLength(apu_t* unit);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_EP_QUEUE_H */
