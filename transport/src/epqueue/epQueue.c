#include "transport/src/epqueue/epQueue.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/ipq/ipq.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"

#include <stdbool.h>
#include <stddef.h>
#include <string.h>

static int32_t serialDiff(uint32_t a, uint32_t b)
{
    return (int32_t)(a - b);
}

static uint32_t entryEnd(const qbmEntry_t* e)
{
    return e->sequence + e->length;
}

/* Logs the argument error of an operation and answers whether the queue may be used. */
static bool usable(const void* context, const qbmQueue_t* queue, const char* operation)
{
    if (context == NULL) {
        logApiPrintf(QBM_CATEGORY, 2, "dctxt NULL (%s)\n", operation);
        return false;
    }
    if (queue == NULL) {
        logApiPrintf(QBM_CATEGORY, 2, "qbmPtr NULL (%s, %p)\n", operation, context);
        return false;
    }
    if (!queue->initialised) {
        logApiPrintf(QBM_CATEGORY, 2, "Uninitialized queue (%s, %p, %p)\n", operation, context, (const void*)queue);
        return false;
    }
    return true;
}

uint32_t qbmUnitLength(apu_t* unit)
{
    const vessaep_info_t* info = (const vessaep_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_VESSAEP_INFO);
    if (info == NULL) {
        return 0;
    }
    return (uint32_t)info->dataLength + ((info->flags & 0x8000u) != 0) + ((info->flags & 0x4000u) != 0);
}

/* ---- list and regions ---- */

static void linkBefore(qbmQueue_t* q, qbmEntry_t* e, qbmEntry_t* before)
{
    e->next = before;
    e->previous = before != NULL ? before->previous : q->tail;
    if (e->previous != NULL) {
        e->previous->next = e;
    } else {
        q->head = e;
    }
    if (before != NULL) {
        before->previous = e;
    } else {
        q->tail = e;
    }
}

static void unlink(qbmQueue_t* q, qbmEntry_t* e)
{
    if (q->sackCursor == e) {
        q->sackCursor = NULL;
    }
    if (e->previous != NULL) {
        e->previous->next = e->next;
    } else {
        q->head = e->next;
    }
    if (e->next != NULL) {
        e->next->previous = e->previous;
    } else {
        q->tail = e->previous;
    }
}

// One entry per packet in both buffers, so entries come from the pools (a per-thread cache) while
// they run, from the heap otherwise.
static qbmEntry_t* newEntry(void)
{
    qbmEntry_t* e = noapiMempoolGet(MEMPOOL_BY_SIZE, sizeof(*e), 0);
    int pooled = e != NULL;
    if (!pooled && (e = boostrapped_osif.core_malloc(sizeof(*e))) == NULL) {
        return NULL;
    }
    memset(e, 0, sizeof(*e));
    e->pooled = (uint8_t)pooled;
    return e;
}

static void releaseEntry(qbmEntry_t* e)
{
    if (e->pooled) {
        noapiMempoolPut(e);
    } else {
        boostrapped_osif.core_free(e);
    }
}

static void freeEntry(qbmEntry_t* e)
{
    if (e->unit != NULL) {
        apuFree(e->unit);
    }
    releaseEntry(e);
}

/* The in-flight region ends where the queued one (or, without it, the out-of-order one) starts. */
static const qbmEntry_t* inflightLimit(const qbmQueue_t* q)
{
    return q->transmit != NULL ? q->transmit : q->reorder;
}

static bool isInflight(const qbmQueue_t* q, const qbmEntry_t* e)
{
    return e != NULL && e != inflightLimit(q);
}

int qbmCreateQueue(const void* context, qbmQueue_t* queue)
{
    if (context == NULL) {
        logApiPrintf(QBM_CATEGORY, 2, "dctxt NULL (%s)\n", "qbmCreateQueue");
        return 1;
    }
    if (queue == NULL) {
        logApiPrintf(QBM_CATEGORY, 2, "qbmPtr NULL (%s, %p)\n", "qbmCreateQueue", context);
        return 1;
    }
    memset(queue, 0, sizeof(*queue));
    queue->history = 1;
    queue->capacity = QBM_DEFAULT_CAPACITY;
    queue->initialised = 1;
    return 0;
}

void qbmDeleteQueue(const void* context, qbmQueue_t* queue)
{
    if (!usable(context, queue, "qbmDeleteQueue")) {
        return;
    }
    qbmEntry_t* e = queue->head;
    while (e != NULL) {
        qbmEntry_t* next = e->next;
        freeEntry(e);
        e = next;
    }
    memset(queue, 0, sizeof(*queue));
}

int qbmSetCapacity(const void* context, qbmQueue_t* queue, uint32_t units)
{
    if (!usable(context, queue, "qbmSetCapacity")) {
        return 1;
    }
    queue->capacity = units;
    return 0;
}

int qbmSetPacketLimit(const void* context, qbmQueue_t* queue, uint32_t packets)
{
    if (!usable(context, queue, "qbmSetPacketLimit")) {
        return 1;
    }
    queue->packetLimit = packets;
    return 0;
}

int qbmGetQueueInfo(const void* context, const qbmQueue_t* queue, qbmQueueInfo_t* info)
{
    if (!usable(context, queue, "qbmGetQueueInfo")) {
        return 1;
    }
    if (info == NULL) {
        logApiPrintf(QBM_CATEGORY, 2, "infoPtr NULL (%s, %p)\n", "qbmGetQueueInfo", context);
        return 1;
    }
    memset(info, 0, sizeof(*info));
    info->inflightUnits = queue->inflightUnits;
    info->inflightPackets = queue->inflightPackets;
    if (queue->inflightPackets != 0) {
        const qbmEntry_t* limit = inflightLimit(queue);
        info->inflightFirst = queue->head->sequence;
        info->inflightEnd = entryEnd(limit != NULL ? limit->previous : queue->tail);
    }
    info->queuedUnits = queue->queuedUnits;
    info->queuedPackets = queue->queuedPackets;
    if (queue->transmit != NULL) {
        info->queuedFirst = queue->transmit->sequence;
        info->queuedEnd = entryEnd(queue->reorder != NULL ? queue->reorder->previous : queue->tail);
    }
    info->expected = queue->expected;
    info->outOfOrderUnits = queue->outOfOrderUnits;
    info->outOfOrderPackets = queue->outOfOrderPackets;
    if (queue->reorder != NULL) {
        info->outOfOrderFirst = queue->reorder->sequence;
    }
    if (queue->tail != NULL) {
        info->end = entryEnd(queue->tail);
    }
    return 0;
}

/* ---- enqueue ---- */

static uint32_t heldUnits(const qbmQueue_t* q)
{
    return q->inflightUnits + q->queuedUnits + q->outOfOrderUnits;
}

static void removeOutOfOrder(qbmQueue_t* q, qbmEntry_t* e)
{
    if (q->reorder == e) {
        q->reorder = e->next;
    }
    unlink(q, e);
    q->outOfOrderUnits -= e->length;
    q->outOfOrderPackets--;
    freeEntry(e);
}

/* Places a packet that lies beyond a gap; gives 0, QBM_RESULT_REPLACED or QBM_RESULT_DUPLICATE. */
static uint32_t enqueueOutOfOrder(qbmQueue_t* q, qbmEntry_t* e)
{
    uint32_t result = 0;
    uint32_t end = entryEnd(e);
    if (q->reorder == NULL) {
        linkBefore(q, e, NULL);
        q->reorder = e;
    } else if (serialDiff(e->sequence, q->tail->sequence) > 0 && serialDiff(end, entryEnd(q->tail)) > 0) {
        linkBefore(q, e, NULL);
    } else {
        qbmEntry_t* p = q->reorder;
        while (p != NULL) {
            int32_t d = serialDiff(entryEnd(p), end);
            if (d > 0) {
                break;
            }
            if (d == 0) {
                if (serialDiff(p->sequence, e->sequence) <= 0) {
                    return QBM_RESULT_DUPLICATE;
                }
                /* A retransmission that starts earlier supersedes the packet it covers. */
                qbmEntry_t* next = p->next;
                int wasStart = q->reorder == p;
                removeOutOfOrder(q, p);
                result = QBM_RESULT_REPLACED;
                p = next;
                if (wasStart) {
                    q->reorder = NULL;
                }
                break;
            }
            p = p->next;
        }
        linkBefore(q, e, p);
        if (q->reorder == NULL || q->reorder == p) {
            q->reorder = e;
        }
    }
    q->outOfOrderUnits += e->length;
    q->outOfOrderPackets++;
    return result;
}

/* Places an in-order packet and pulls the out-of-order packets it makes contiguous into the queued
 * region; gives 0 or QBM_RESULT_REPLACED. */
static uint32_t enqueueInOrder(qbmQueue_t* q, qbmEntry_t* e)
{
    uint32_t result = 0;
    linkBefore(q, e, q->reorder);
    if (q->transmit == NULL) {
        q->transmit = e;
    }
    q->queuedUnits += e->length;
    q->queuedPackets++;
    uint32_t end = entryEnd(e);
    qbmEntry_t* p = q->reorder;
    while (p != NULL) {
        qbmEntry_t* next = p->next;
        if (serialDiff(entryEnd(p), end) > 0) {
            if (serialDiff(p->sequence, end) > 0) {
                break;
            }
            q->outOfOrderUnits -= p->length;
            q->outOfOrderPackets--;
            q->queuedUnits += p->length;
            q->queuedPackets++;
            end = entryEnd(p);
            q->reorder = next;
        } else {
            removeOutOfOrder(q, p);
            result = QBM_RESULT_REPLACED;
        }
        p = next;
    }
    q->reorder = p;
    q->expected = end;
    q->history = 1;
    return result;
}

/* Refuses what would pass the capacity: the units held, and how far beyond the gap a packet ends. */
static bool withinCapacity(const void* context, const qbmQueue_t* q, const qbmEntry_t* e, int inOrder)
{
    uint64_t held = (uint64_t)heldUnits(q) + e->length;
    if (held > q->capacity) {
        logApiPrintf(QBM_CATEGORY, 3, "%p, packet s-%u len-%u refused: %llu units exceed the capacity %u\n", context,
                     e->sequence, e->length, (unsigned long long)held, q->capacity);
        return false;
    }
    if (!inOrder && q->history && (uint32_t)(entryEnd(e) - q->expected) > q->capacity) {
        logApiPrintf(QBM_CATEGORY, 3, "%p, packet s-%u len-%u refused: ends beyond expected %u plus the capacity %u\n",
                     context, e->sequence, e->length, q->expected, q->capacity);
        return false;
    }
    return true;
}

static uint32_t heldPackets(const qbmQueue_t* q)
{
    return q->inflightPackets + q->queuedPackets + q->outOfOrderPackets;
}

/* At the packet limit, out-of-order packets beyond the new one make room for it, last first; true
 * when there is room. */
static bool withinPacketLimit(const void* context, qbmQueue_t* q, const qbmEntry_t* e)
{
    if (q->packetLimit == 0) {
        return true;
    }
    while (heldPackets(q) >= q->packetLimit && q->reorder != NULL && serialDiff(q->tail->sequence, e->sequence) > 0) {
        logApiPrintf(QBM_CATEGORY, 5, "%p, packet s-%u len-%u dropped for s-%u: the queue holds %u packets\n", context,
                     q->tail->sequence, q->tail->length, e->sequence, q->packetLimit);
        removeOutOfOrder(q, q->tail);
        q->packetsDropped++;
    }
    if (heldPackets(q) >= q->packetLimit) {
        logApiPrintf(QBM_CATEGORY, 3, "%p, packet s-%u len-%u refused: the queue holds its limit of %u packets\n",
                     context, e->sequence, e->length, q->packetLimit);
        return false;
    }
    return true;
}

uint32_t qbmEnqueuePacket(const void* context, qbmQueue_t* queue, apu_t* unit, uint32_t* expected)
{
    if (!usable(context, queue, "qbmEnqueuePacket")) {
        return 1;
    }
    const vessaep_info_t* info =
        unit != NULL ? (const vessaep_info_t*)(uintptr_t)apuGetAttribute(unit, IPQ_ATTR_VESSAEP_INFO) : NULL;
    if (info == NULL) {
        logApiPrintf(QBM_CATEGORY, 2, "packetPtr NULL (%s, %p)\n", "qbmEnqueuePacket", context);
        return 1;
    }
    uint32_t length = qbmUnitLength(unit);
    if (length == 0 || length > UINT16_MAX) {
        /* A packet of no sequence space would never be dequeued and escapes the capacity. */
        logApiPrintf(QBM_CATEGORY, 2, "%p, packet s-%u of %u sequence units refused: must be 1..65535\n", context,
                     info->sequence, length);
        return 1;
    }
    qbmEntry_t* e = newEntry();
    if (e == NULL) {
        return 2;
    }
    e->sequence = info->sequence;
    e->length = (uint16_t)length;
    int32_t before = serialDiff(queue->expected, e->sequence);
    int inOrder = !queue->history || (before >= 0 && serialDiff(entryEnd(e), queue->expected) > 0);
    uint32_t result;
    if (inOrder || before < 0) {
        if (!withinCapacity(context, queue, e, inOrder) || !withinPacketLimit(context, queue, e)) {
            releaseEntry(e);
            result = QBM_RESULT_REFUSED;
        } else {
            e->unit = unit;
            result = inOrder ? enqueueInOrder(queue, e) : enqueueOutOfOrder(queue, e);
            if (result == QBM_RESULT_DUPLICATE) {
                e->unit = NULL;
                releaseEntry(e);
            }
        }
    } else {
        releaseEntry(e);
        result = QBM_RESULT_DUPLICATE;
    }
    if (expected != NULL) {
        *expected = queue->expected;
    }
    return result;
}

void qbmResetEnqueuingHistory(const void* context, qbmQueue_t* queue)
{
    if (usable(context, queue, "qbmResetEnqueuingHistory")) {
        queue->history = 0;
    }
}

int qbmFindDuplicatePacket(const void* context, const qbmQueue_t* queue, uint32_t sequence, uint32_t length)
{
    if (!usable(context, queue, "qbmFindDuplicatePacket")) {
        return 0;
    }
    for (const qbmEntry_t* p = queue->head; p != NULL; p = p->next) {
        if (serialDiff(p->sequence, sequence) <= 0 && serialDiff(entryEnd(p), sequence) > 0) {
            uint32_t covered = entryEnd(p) - sequence;
            if (covered >= length) {
                return 1;
            }
            length -= covered;
            sequence = entryEnd(p);
        }
    }
    return 0;
}

/* ---- acknowledgement ---- */

uint32_t qbmDequeuePackets(const void* context, qbmQueue_t* queue, uint32_t acknowledged)
{
    if (!usable(context, queue, "qbmDequeuePackets")) {
        return 0;
    }
    uint32_t removed = 0;
    qbmEntry_t* e = queue->head;
    while (e != NULL && serialDiff(e->sequence, acknowledged) < 0 && serialDiff(entryEnd(e), acknowledged) <= 0) {
        qbmEntry_t* next = e->next;
        if (queue->retransmit == e) {
            queue->retransmit = isInflight(queue, next) ? next : NULL;
        }
        if (queue->inflightPackets != 0) {
            queue->inflightUnits -= e->length;
            queue->inflightPackets--;
        } else if (queue->transmit == e) {
            queue->queuedUnits -= e->length;
            queue->queuedPackets--;
            queue->transmit = next != queue->reorder ? next : NULL;
        } else {
            /* The acknowledgement passed a gap: what was missing is no longer expected. */
            queue->outOfOrderUnits -= e->length;
            queue->outOfOrderPackets--;
            queue->reorder = next;
            queue->expected = entryEnd(e);
        }
        removed += e->length;
        unlink(queue, e);
        freeEntry(e);
        e = next;
    }
    return removed;
}

uint32_t qbmSACKPackets(const void* context, qbmQueue_t* queue, const qbmSackRange_t* range)
{
    if (!usable(context, queue, "qbmSACKPackets")) {
        return 0;
    }
    if (range == NULL) {
        logApiPrintf(QBM_CATEGORY, 2, "sackInfoPtr NULL (%p)\n", context);
        return 0;
    }
    uint32_t units = 0;
    qbmEntry_t* e = queue->head;
    qbmEntry_t* cursor = queue->sackCursor;
    int fromCursor =
        cursor != NULL && queue->sackCursorStart == range->start && serialDiff(entryEnd(cursor), range->end) <= 0;
    if (fromCursor) {
        // Everything from the range's start up to the cursor was marked by the earlier ranges.
        e = cursor->next;
    }
    qbmEntry_t* last = NULL;
    for (; isInflight(queue, e); e = e->next) {
        if (serialDiff(e->sequence, range->end) >= 0) {
            break;
        }
        if (serialDiff(e->sequence, range->start) >= 0 && serialDiff(entryEnd(e), range->end) <= 0) {
            if (!(e->flags & QBM_FLAG_SACKED)) {
                units += e->length;
            }
            e->flags |= QBM_FLAG_SACKED;
            last = e;
        }
    }
    if (last != NULL) {
        queue->sackCursor = last;
        queue->sackCursorStart = range->start;
    } else if (!fromCursor) {
        queue->sackCursor = NULL;
    }
    return units;
}

void qbmClearAllSACKs(const void* context, qbmQueue_t* queue)
{
    if (!usable(context, queue, "qbmClearAllSACKs")) {
        return;
    }
    for (qbmEntry_t* e = queue->head; e != NULL; e = e->next) {
        e->flags &= (uint8_t)~QBM_FLAG_SACKED;
    }
    queue->sackCursor = NULL;
}

/* ---- transmission ---- */

static void setOut32(uint32_t* out, uint32_t value)
{
    if (out != NULL) {
        *out = value;
    }
}

int qbmAdmitInflight(const void* context, qbmQueue_t* queue, uint32_t budget, uint32_t fill, uint32_t* units,
                     uint32_t* first, uint32_t* end, uint64_t* packets)
{
    if (!usable(context, queue, "qbmAdmitInflight")) {
        return 1;
    }
    if (fill > 1) {
        logApiPrintf(QBM_CATEGORY, 2, "Invalid fill (%u) (%p)\n", fill, context);
        return 1;
    }
    uint32_t sum = 0, firstSeq = 0, lastEnd = 0;
    uint64_t count = 0;
    qbmEntry_t* e = queue->transmit;
    while (e != NULL && e != queue->reorder && sum < budget) {
        if (fill == 0 && (uint64_t)sum + e->length > budget) {
            break;
        }
        e->flags |= QBM_FLAG_MARKED;
        queue->queuedUnits -= e->length;
        queue->queuedPackets--;
        queue->inflightUnits += e->length;
        queue->inflightPackets++;
        if (queue->retransmit == NULL) {
            queue->retransmit = e;
        }
        if (count == 0) {
            firstSeq = e->sequence;
        }
        lastEnd = entryEnd(e);
        sum += e->length;
        count++;
        e = e->next;
    }
    queue->transmit = e != queue->reorder ? e : NULL;
    setOut32(units, sum);
    setOut32(first, firstSeq);
    setOut32(end, sum != 0 ? lastEnd : 0);
    if (packets != NULL) {
        *packets = count;
    }
    return 0;
}

/* Finds the next marked in-flight packet from the retransmit cursor and moves the cursor past it. */
static qbmEntry_t* fetchEntry(qbmQueue_t* queue)
{
    qbmEntry_t* e = queue->retransmit;
    while (isInflight(queue, e) && !(e->flags & QBM_FLAG_MARKED)) {
        e = e->next;
    }
    if (!isInflight(queue, e)) {
        return NULL;
    }
    e->flags &= (uint8_t)~QBM_FLAG_MARKED;
    if (e->transmissions < 255) {
        e->transmissions++;
    }
    const qbmEntry_t* limit = inflightLimit(queue);
    e->sentHigh = entryEnd(limit != NULL ? limit->previous : queue->tail);
    queue->retransmit = isInflight(queue, e->next) ? e->next : NULL;
    return e;
}

int qbmGetHeadInfo(const void* context, const qbmQueue_t* queue, qbmHeadInfo_t* head)
{
    if (head == NULL || !usable(context, queue, "qbmGetHeadInfo")) {
        return 1;
    }
    memset(head, 0, sizeof(*head));
    const qbmEntry_t* e = queue->head;
    if (!isInflight(queue, e)) {
        return 0;
    }
    head->present = 1;
    head->transmissions = e->transmissions;
    head->marked = (e->flags & QBM_FLAG_MARKED) != 0;
    head->sacked = (e->flags & QBM_FLAG_SACKED) != 0;
    head->sequence = e->sequence;
    head->end = entryEnd(e);
    head->sentHigh = e->sentHigh;
    const qbmEntry_t* limit = inflightLimit(queue);
    const qbmEntry_t* last = limit != NULL ? limit->previous : queue->tail;
    head->lastSequence = last->sequence;
    head->lastEnd = entryEnd(last);
    head->lastSacked = (last->flags & QBM_FLAG_SACKED) != 0;
    return 0;
}

int qbmFetchTransmitPacket(const void* context, qbmQueue_t* queue, apu_t** unit, uint8_t* transmissions)
{
    if (unit == NULL) {
        logApiPrintf(QBM_CATEGORY, 2, "packetPtrPtr NULL (%p)\n", context);
        return 1;
    }
    *unit = NULL;
    if (!usable(context, queue, "qbmFetchTransmitPacket")) {
        return 1;
    }
    qbmEntry_t* e = fetchEntry(queue);
    if (e == NULL) {
        return 0;
    }
    if (!apuHold(e->unit)) {
        /* Without our own reference the packet cannot leave while the queue keeps it. */
        e->flags |= QBM_FLAG_MARKED;
        queue->retransmit = e;
        return 2;
    }
    *unit = e->unit;
    if (transmissions != NULL) {
        *transmissions = e->transmissions;
    }
    return 0;
}

int qbmFetchTransmitPacketAndDequeue(const void* context, qbmQueue_t* queue, apu_t** unit)
{
    int rc = qbmFetchTransmitPacket(context, queue, unit, NULL);
    if (rc == 0 && *unit != NULL) {
        const vessaep_info_t* info = (const vessaep_info_t*)(uintptr_t)apuGetAttribute(*unit, IPQ_ATTR_VESSAEP_INFO);
        qbmDequeuePackets(context, queue, info->sequence + qbmUnitLength(*unit));
    }
    return rc;
}

void qbmClearInflight(const void* context, qbmQueue_t* queue)
{
    if (!usable(context, queue, "qbmClearInflight")) {
        return;
    }
    if (queue->head == NULL) {
        logApiPrintf(QBM_CATEGORY, 5, "Called ClearInflight on empty queue.\n");
        return;
    }
    if (queue->inflightPackets != 0) {
        queue->transmit = queue->head;
    }
    queue->retransmit = NULL;
    // The cursor would lie beyond the flight's new end.
    queue->sackCursor = NULL;
    queue->queuedUnits += queue->inflightUnits;
    queue->queuedPackets += queue->inflightPackets;
    queue->inflightUnits = queue->inflightPackets = 0;
}

int qbmMarkRetransmit(const void* context, qbmQueue_t* queue, uint32_t from, uint32_t to, uint32_t* units,
                      uint32_t* first, uint32_t* end, uint64_t* packets)
{
    if (!usable(context, queue, "qbmMarkRetransmit")) {
        return 1;
    }
    uint32_t sum = 0, firstSeq = 0, lastEnd = 0;
    uint64_t count = 0;
    int cursorSet = 0;
    for (qbmEntry_t* e = queue->head; isInflight(queue, e) && serialDiff(e->sequence, to) < 0; e = e->next) {
        if (e->flags & QBM_FLAG_SACKED) {
            continue;
        }
        int inRange = serialDiff(e->sequence, from) >= 0 && serialDiff(entryEnd(e), to) <= 0;
        int newlyMarked = inRange && !(e->flags & QBM_FLAG_MARKED);
        if (inRange) {
            e->flags |= QBM_FLAG_MARKED;
        }
        if (!cursorSet && (e->flags & QBM_FLAG_MARKED)) {
            queue->retransmit = e;
            cursorSet = 1;
        }
        if (newlyMarked) {
            if (count == 0) {
                firstSeq = e->sequence;
            }
            lastEnd = entryEnd(e);
            sum += e->length;
            count++;
        }
    }
    setOut32(units, sum);
    setOut32(first, firstSeq);
    setOut32(end, lastEnd);
    if (packets != NULL) {
        *packets = count;
    }
    return 0;
}
