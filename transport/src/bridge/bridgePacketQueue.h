/*
 * The bridge packet queue behind `pktQueueImpl`: keyed first-in-first-out queues in two groups (0
 * and 1), each queue named by the address of the bridge's own queue object, with the bridge's
 * callbacks for data ready, packet dequeued and wait-for-data. The queue never looks inside the
 * packets it holds; items still queued when a queue is destroyed are the caller's to drain first.
 *
 * Any thread may call any operation. The group lock is held shared for per-queue work and
 * exclusively while queues are added or removed; each queue's own lock serialises its items.
 * Results: 0 success, 1 lock refused or no such queue (and release of an empty queue), 2 no memory,
 * 7 invalid parameters (group above 1, or a key that is not a queue of the group).
 */
#ifndef VESSA_BRIDGE_PACKET_QUEUE_H
#define VESSA_BRIDGE_PACKET_QUEUE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of enqueue, dequeue and release. */
#define PKTQ_FLAG_NOWAIT 0x1
#define PKTQ_FLAG_PEEK 0x2
#define PKTQ_FLAG_NO_DEQUEUED_CALLBACK 0x4
#define PKTQ_FLAG_EDGE 0x8

#define PKTQ_GROUPS 2

typedef void (*pktQueueCallback_t)(uint32_t group, void* key);

/* Filled by the bridge; an absent entry is skipped. */
typedef struct pktQueueCallbacks {
    pktQueueCallback_t signalDataReady;
    pktQueueCallback_t signalPacketDequeued;
    pktQueueCallback_t waitOnData;
} pktQueueCallbacks_t;

typedef struct pktQueueImpl {
    int (*initialize)(void);
    void* reserved;
    int (*shutdown_)(void);
    int (*queueCreate)(uint32_t group, void* key);
    int (*queueDestroy)(uint32_t group, void* key);
    int (*enqueue)(uint32_t group, void* key, void* packet, uint32_t flags);
    int (*dequeue)(uint32_t group, void* key, void** packet, uint32_t flags, uint64_t* count);
    int (*release)(uint32_t group, void* key, void* ignored, uint32_t flags);
    int (*isEmpty)(uint32_t group, void* key, int* empty);
    int (*size)(uint32_t group, void* key, uint64_t* count);
    int (*validateParams)(uint32_t group, void* key);
    pktQueueCallbacks_t* callbacks;
    /* Up to max items from the head, in order, under one hold of the queue's lock; the count
     * taken and what is left. No callbacks run: the caller manages the queue's signal. */
    int (*dequeueBatch)(uint32_t group, void* key, void** packets, uint32_t max, uint32_t* taken, uint64_t* remaining);
} pktQueueImpl_t;

extern pktQueueImpl_t pktQueueImpl;
extern pktQueueCallbacks_t callbackFns;

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BRIDGE_PACKET_QUEUE_H */
