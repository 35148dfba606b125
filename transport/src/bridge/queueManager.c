#include "transport/src/bridge/queueManager.h"

#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"

#include <string.h>

#define QLOG(level, ...) logApiPrintf(QUEUE_MANAGER_CATEGORY, level, __VA_ARGS__)

static queueManagerRoutes_t s_routes;

void queueManagerSetRoutes(const queueManagerRoutes_t* routes)
{
    if (routes == NULL) {
        memset(&s_routes, 0, sizeof(s_routes));
        return;
    }
    s_routes = *routes;
}

void signalDataReady(uint32_t kind, void* queue)
{
    (void)kind;
    signalFor(((packetQueue_t*)queue)->signal, SIGNAL_VALUE_EVENT);
}

void signalPacketDequeued(uint32_t kind, void* queue)
{
    (void)kind;
    packetQueue_t* q = queue;
    if (getHandlerType(q->signal) == SIGNAL_TYPE_LEVEL) {
        QLOG(6, "Clearing signal data ready for queue %p.\n", queue);
        clearSignal(q->signal);
    }
}

int queueRaisesOnFirstItem(const packetQueue_t* queue)
{
    uint32_t type = getHandlerType(queue->signal);
    return type == SIGNAL_TYPE_LEVEL || type == SIGNAL_TYPE_BINARY;
}

uint32_t queueTakeBatch(uint32_t kind, packetQueue_t* queue, queueItem_t** items, uint32_t max)
{
    // Lowered before the take: an item queued after it raises the flag again, so none is missed.
    clearSignal(queue->signal);
    uint32_t taken = 0;
    uint64_t remaining = 0;
    if (pktQueueImpl.dequeueBatch(kind, queue, (void**)items, max, &taken, &remaining) != 0) {
        return 0;
    }
    if (remaining > 0) {
        // The rest waits for the next turn, after the other queues of the wait.
        signalFor(queue->signal, SIGNAL_VALUE_EVENT);
    }
    return taken;
}

void waitOnData(uint32_t kind, void* queue)
{
    (void)kind;
    waitForSingleReadHandle(((packetQueue_t*)queue)->signal, NULL, NULL);
}

int initializeQueueManager(void)
{
    callbackFns.signalDataReady = signalDataReady;
    callbackFns.signalPacketDequeued = signalPacketDequeued;
    callbackFns.waitOnData = waitOnData;
    if (pktQueueImpl.initialize != NULL && pktQueueImpl.initialize() != 0) {
        return 0;
    }
    return 1;
}

int shutdownQueueManager(void)
{
    if (pktQueueImpl.shutdown_ != NULL && pktQueueImpl.shutdown_() != 0) {
        return 0;
    }
    return 1;
}

packetQueue_t* createQueue(uint32_t kind, void* owner, uint32_t flavour)
{
    packetQueue_t* queue = osif.os_malloc(sizeof(*queue));
    if (queue == NULL) {
        return NULL;
    }
    if (osif.os_mutex_create(&queue->mutex) != 0) {
        osif.os_free(queue);
        return NULL;
    }
    queue->reserved = 0;
    // A descriptor's send queue and a flow's ingress queue each have one consumer thread that
    // drains them in batches, so their signal is a two-state flag raised when the queue turns
    // non-empty: one raise stands for every item queued since the last drain.
    uint32_t type = SIGNAL_TYPE_PULSE;
    if (kind == QUEUE_KIND_RECEIVE && flavour == QUEUE_FLAVOUR_SOCKET) {
        type = SIGNAL_TYPE_LEVEL;
    } else if ((kind == QUEUE_KIND_TRANSMIT && flavour == QUEUE_FLAVOUR_DESCRIPTOR) ||
               (kind == QUEUE_KIND_RECEIVE && flavour == QUEUE_FLAVOUR_FLOW)) {
        type = SIGNAL_TYPE_BINARY;
    }
    queue->signal = allocSignalHandlerForObj(queue, type, NULL);
    if (queue->signal == NULL) {
        QLOG(2, "%s: Failed to allocSignalHandlerFromObj: type %d\n", "createQueue", (int)kind);
        osif.os_mutex_cleanup(queue->mutex);
        osif.os_free(queue);
        return NULL;
    }
    if (pktQueueImpl.queueCreate(kind, queue) != 0) {
        QLOG(2, "%s: Failed to create ITX queue\n", "createQueue");
        freeSignalHandlerFor(queue->signal);
        osif.os_mutex_cleanup(queue->mutex);
        osif.os_free(queue);
        return NULL;
    }
    queue->owner = owner;
    return queue;
}

int destroyQueue(uint32_t kind, packetQueue_t* queue)
{
    if (queue == NULL) {
        return 1;
    }
    int empty = 0;
    while (pktQueueImpl.isEmpty(kind, queue, &empty) == 0 && !empty) {
        void* item = NULL;
        if (pktQueueImpl.dequeue(kind, queue, &item, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_NO_DEQUEUED_CALLBACK, NULL) != 0) {
            break;
        }
        queueItem_t* taken = item;
        freeQueueItem(&taken);
    }
    if (pktQueueImpl.queueDestroy(kind, queue) != 0) {
        QLOG(2, "%s: Failed to destroy queue\n", "destroyQueue");
    }
    if (freeSignalHandlerFor(queue->signal) != 0) {
        QLOG(2, "%s: Failed to destroy handler\n", "destroyQueue");
    }
    osif.os_mutex_cleanup(queue->mutex);
    osif.os_free(queue);
    return 1;
}

queueItem_t* encodeQueueItemFromApu(void* flow, apu_t* apu)
{
    // One item wraps every datagram in both directions, so it comes from the pools (a per-thread
    // cache) while they run.
    queueItem_t* item = noapiMempoolGet(MEMPOOL_BY_SIZE, sizeof(*item), 0);
    uint32_t pooled = item != NULL;
    if (!pooled && (item = boostrapped_osif.core_malloc(sizeof(*item))) == NULL) {
        return NULL;
    }
    item->pooled = pooled;
    item->flow = flow;
    item->apu = apu;
    item->current = NULL;
    return item;
}

static void releaseItem(queueItem_t* item)
{
    if (item->pooled) {
        noapiMempoolPut(item);
    } else {
        boostrapped_osif.core_free(item);
    }
}

queueItem_t* encodeQueueItem(void* flow, const void* data, size_t length)
{
    apu_t* apu = apuAlloc(QUEUE_PAYLOAD_LAYER);
    if (apu == NULL) {
        return NULL;
    }
    if (length > 0) {
        uint8_t* payload = NULL;
        uint64_t protocol = 0;
        uint64_t available = 0;
        if (data == NULL || !apuInsertPayload(apu, QUEUE_PAYLOAD_LAYER, 0, length) ||
            (payload = apuGetPayload(apu, QUEUE_PAYLOAD_LAYER, &protocol, &available)) == NULL || available < length) {
            apuFree(apu);
            return NULL;
        }
        memcpy(payload, data, length);
    }
    queueItem_t* item = encodeQueueItemFromApu(flow, apu);
    if (item == NULL) {
        apuFree(apu);
    }
    return item;
}

int decodeQueueItem(queueItem_t* item, void** flow, void* destination, size_t space, size_t* copied, size_t offset)
{
    if (copied != NULL) {
        *copied = 0;
    }
    if (item == NULL) {
        return 0;
    }
    if (flow != NULL) {
        *flow = item->flow;
    }
    apu_t* apu = item->current != NULL ? item->current : item->apu;
    uint64_t protocol = 0;
    uint64_t length = 0;
    const uint8_t* payload = apu != NULL ? apuGetPayload(apu, QUEUE_PAYLOAD_LAYER, &protocol, &length) : NULL;
    // An offset at or past the end copies nothing rather than reading beyond the payload.
    if (payload == NULL || offset >= length || destination == NULL) {
        return 0;
    }
    size_t count = (size_t)(length - offset) < space ? (size_t)(length - offset) : space;
    memcpy(destination, payload + offset, count);
    if (copied != NULL) {
        *copied = count;
    }
    return 0;
}

int freeQueueItem(queueItem_t** item)
{
    if (item == NULL || *item == NULL) {
        return 0;
    }
    apu_t* apu = (*item)->apu;
    while (apu != NULL) {
        apu_t* next = apu->chainNext;
        apuFree(apu);
        apu = next;
    }
    releaseItem(*item);
    *item = NULL;
    return 0;
}

int bridge_is_full(uint32_t direction, int32_t flowId, void* flow)
{
    // Only the receive side applies back-pressure; the egress answer is always no, so it is not
    // asked of a queue at all.
    if (direction != QUEUE_DIRECTION_INGRESS) {
        return 0;
    }
    packetQueue_t* queue = s_routes.receiveQueueOfFlow != NULL ? s_routes.receiveQueueOfFlow(flow) : NULL;
    uint64_t count = 0;
    if (queue == NULL || pktQueueImpl.size(QUEUE_KIND_RECEIVE, queue, &count) != 0) {
        QLOG(2, "%s: failed to get queue size, flowid :%d \n", "bridge_is_full", (int)flowId);
        return 0;
    }
    if (count >= QUEUE_BACK_PRESSURE_ITEMS) {
        QLOG(6, "%s: Applying back pressure in Ingress Direction \n", "bridge_is_full");
        return 1;
    }
    return 0;
}

int bridge_enqueue(uint32_t direction, int32_t flowId, void* flow, apu_t* apu)
{
    packetQueue_t* queue = NULL;
    uint32_t kind = QUEUE_KIND_TRANSMIT;
    uint32_t flags = 0;
    if (direction == QUEUE_DIRECTION_EGRESS) {
        queue = s_routes.egressQueueOfFlow != NULL ? s_routes.egressQueueOfFlow(flow) : NULL;
    } else if (direction == QUEUE_DIRECTION_INGRESS) {
        queue = s_routes.receiveQueueOfFlow != NULL ? s_routes.receiveQueueOfFlow(flow) : NULL;
        kind = QUEUE_KIND_RECEIVE;
    } else {
        QLOG(2, "%s: Unknown queue type.\n", "bridge_enqueue");
    }
    if (queue != NULL && queueRaisesOnFirstItem(queue)) {
        flags = PKTQ_FLAG_EDGE;
    }
    if (queue != NULL) {
        // The sender and the reader take the bytes alone. The unit's records go back to the pools
        // on this thread, whose next units take them again while they are in its cache, instead of
        // being freed cold on the other side; a unit someone else still holds keeps them for it.
        for (apu_t* unit = apu; unit != NULL; unit = unit->chainNext) {
            if (apuIsWritable(unit)) {
                apuFreeAttributes(unit);
            }
        }
    }
    queueItem_t* item = queue != NULL ? encodeQueueItemFromApu(flow, apu) : NULL;
    if (item == NULL || pktQueueImpl.enqueue(kind, queue, item, flags) != 0) {
        if (item != NULL) {
            // The unit stays with the caller; only the wrapper goes.
            releaseItem(item);
        }
        QLOG(2, "%s: failed to enqueue, flowid :%d \n", "bridge_enqueue", (int)flowId);
        return -1;
    }
    return 0;
}

int init_packet_queue_api_provider(packet_queue_api_t* record)
{
    record->bridge_is_full = bridge_is_full;
    record->bridge_enqueue = bridge_enqueue;
    cachedApiProviders[CACHED_API_PACKET_QUEUE] = record;
    QLOG(5, "external_packet_queue_api_provider %p initialized\n", (void*)record);
    return 0;
}

int uninit_packet_queue_api_provider(packet_queue_api_t* record)
{
    if (cachedApiProviders[CACHED_API_PACKET_QUEUE] == record) {
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = NULL;
    }
    QLOG(5, "packet_queue_api_provider %p uninitialized\n", (void*)record);
    return 0;
}
