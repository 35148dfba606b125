/*
 * The packet queue manager: bridge records over the bridge packet queue (pktQueueImpl). Each queue
 * carries a signal handle that wakes the thread waiting for it and an owner that tells that thread
 * where the queue belongs. Three queues exist per use:
 *   - a descriptor's egress transmit queue: kind 1, flavour 0;
 *   - a flow's ingress queue: kind 0, flavour 1;
 *     both with a two-state signal raised when the queue turns non-empty; their one consumer
 *     thread takes them in batches (queueTakeBatch), so a burst costs one wake, not one a packet;
 *   - a socket's receive queue: kind 0, flavour 2, level signal raised when the queue becomes
 *     non-empty and cleared when a take empties it.
 * It also provides API 11 (`packet_queue_api`), through which the core hands finished packets to
 * the bridge: egress packets to the flow's descriptor queue, ingress units to the socket's receive
 * queue, with back-pressure once that queue holds 300 items.
 *
 * Any thread may enqueue and dequeue (the bridge packet queue locks itself). A queue is destroyed
 * once no thread watches it. The bridge layer tells the manager where a flow's queues are with
 * queueManagerSetRoutes. Logging in category 13.
 */
#ifndef VESSA_QUEUE_MANAGER_H
#define VESSA_QUEUE_MANAGER_H

#include "transport/src/apu/apu.h"
#include "transport/src/bridge/signalHandler.h"
#include "transport/src/os/osif.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUEUE_MANAGER_CATEGORY 13
#define QUEUE_PAYLOAD_LAYER 6
#define QUEUE_BACK_PRESSURE_ITEMS 300

enum { QUEUE_KIND_RECEIVE = 0, QUEUE_KIND_TRANSMIT = 1 };

enum { QUEUE_FLAVOUR_DESCRIPTOR = 0, QUEUE_FLAVOUR_FLOW = 1, QUEUE_FLAVOUR_SOCKET = 2 };

enum { QUEUE_DIRECTION_EGRESS = 0, QUEUE_DIRECTION_INGRESS = 1 };

typedef struct packetQueue {
    signalHandler_t* signal;
    void* owner;
    osMutex_t* mutex;
    uint64_t reserved;
} packetQueue_t;

/* One packet in a queue: its flow, the first unit of its chain, and the unit a reader is at. */
typedef struct queueItem {
    void* flow;
    apu_t* apu;
    apu_t* current;
    uint32_t pooled; /* from the transport's pools, else from the heap */
} queueItem_t;

typedef struct queueManagerRoutes {
    /* The egress transmit queue of the flow's descriptor, or null. */
    packetQueue_t* (*egressQueueOfFlow)(void* flow);
    /* The receive queue of the socket that owns the flow, or null. */
    packetQueue_t* (*receiveQueueOfFlow)(void* flow);
} queueManagerRoutes_t;

typedef struct packet_queue_api {
    int (*bridge_is_full)(uint32_t direction, int32_t flowId, void* flow);
    int (*bridge_enqueue)(uint32_t direction, int32_t flowId, void* flow, apu_t* apu);
} packet_queue_api_t;

/* The routes are copied; null clears them. */
void queueManagerSetRoutes(const queueManagerRoutes_t* routes);

int initializeQueueManager(void);
int shutdownQueueManager(void);

/* A new queue of the kind, or null (logged); the signal follows the kind and flavour as above
 * (other combinations get a pulse signal raised on every enqueue). */
packetQueue_t* createQueue(uint32_t kind, void* owner, uint32_t flavour);
/* Frees any items still queued (with their units), then the queue; always true. */
int destroyQueue(uint32_t kind, packetQueue_t* queue);

/* True when an enqueue raises the queue's signal only when the queue was empty (the level and
 * two-state signals); the other queues are raised on every enqueue. */
int queueRaisesOnFirstItem(const packetQueue_t* queue);
/* The consumer's take of a two-state queue: lowers the signal, takes up to max items in order and
 * raises the signal again when items are left. The count taken. */
uint32_t queueTakeBatch(uint32_t kind, packetQueue_t* queue, queueItem_t** items, uint32_t max);

/* Items own their units. encodeQueueItem copies the bytes into a new unit; null on failure. */
queueItem_t* encodeQueueItem(void* flow, const void* data, size_t length);
queueItem_t* encodeQueueItemFromApu(void* flow, apu_t* apu);
/* Copies up to space bytes of the current unit's payload from offset; 0. */
int decodeQueueItem(queueItem_t* item, void** flow, void* destination, size_t space, size_t* copied, size_t offset);
/* Frees the item's units and the item and clears the pointer; 0. */
int freeQueueItem(queueItem_t** item);

/* The callbacks the bridge packet queue calls. */
void signalDataReady(uint32_t kind, void* queue);
void signalPacketDequeued(uint32_t kind, void* queue);
void waitOnData(uint32_t kind, void* queue);

int init_packet_queue_api_provider(packet_queue_api_t* record);
int uninit_packet_queue_api_provider(packet_queue_api_t* record);
int bridge_is_full(uint32_t direction, int32_t flowId, void* flow);
int bridge_enqueue(uint32_t direction, int32_t flowId, void* flow, apu_t* apu);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_QUEUE_MANAGER_H */
