#include "transport/src/bridge/bridgePacketQueue.h"

#include "transport/src/os/osif.h"

#include <stdatomic.h>
#include <stddef.h>
#include <string.h>

typedef struct pktQueueItem {
    void* packet;
    struct pktQueueItem* next;
} pktQueueItem_t;

/* Nodes a queue keeps for reuse at most; a queue that once held more gives the rest back. */
enum { PKTQ_SPARE_LIMIT = 4096 };

typedef struct pktQueue {
    void* key;
    /* A plain lock: every operation on one queue changes it, so shared holders never occur. */
    osRwlock_t* lock;
    uint8_t group1;
    uint64_t count;
    pktQueueItem_t* head;
    pktQueueItem_t* tail;
    /* Nodes of taken items, handed out again by the next enqueues: after warm-up a queue moves
     * items without calling the allocator. Guarded by the queue's lock. */
    pktQueueItem_t* spare;
    uint32_t spareCount;
    struct pktQueue* next;
} pktQueue_t;

/*
 * A group's queues are read on every operation and changed only when a queue is made or
 * destroyed, so readers announce themselves in one of several counters, each on a line of its
 * own and picked per thread, instead of all writing one lock word: threads working on their own
 * queues do not contend. A writer (under `lock`, which serialises writers) raises `writing` and
 * waits until every counter is zero; a reader that sees `writing` steps back until it falls. A
 * thread already reading the group reads on without that check, so callbacks may nest.
 */
enum { PKTQ_READER_STRIPES = 16, PKTQ_LINE = 64 };

typedef struct readerStripe {
    _Alignas(PKTQ_LINE) atomic_uint readers;
} readerStripe_t;

typedef struct queueGroup {
    pktQueue_t* head;
    pktQueue_t* tail;
    osRwlock_t* lock;
    atomic_int writing;
    readerStripe_t stripes[PKTQ_READER_STRIPES];
} queueGroup_t;

static queueGroup_t queueGroup[PKTQ_GROUPS];
pktQueueCallbacks_t callbackFns;

static atomic_uint s_nextStripe;
static _Thread_local unsigned t_stripe __attribute__((tls_model("initial-exec")));
static _Thread_local unsigned t_readDepth[PKTQ_GROUPS] __attribute__((tls_model("initial-exec")));

static readerStripe_t* threadStripe(queueGroup_t* g)
{
    if (t_stripe == 0) {
        t_stripe = atomic_fetch_add_explicit(&s_nextStripe, 1, memory_order_relaxed) % PKTQ_READER_STRIPES + 1;
    }
    return &g->stripes[t_stripe - 1];
}

static void readGroup(uint32_t group)
{
    queueGroup_t* g = &queueGroup[group];
    readerStripe_t* stripe = threadStripe(g);
    if (t_readDepth[group]++ != 0) {
        atomic_fetch_add_explicit(&stripe->readers, 1, memory_order_relaxed);
        return;
    }
    for (;;) {
        atomic_fetch_add_explicit(&stripe->readers, 1, memory_order_seq_cst);
        if (atomic_load_explicit(&g->writing, memory_order_seq_cst) == 0) {
            return;
        }
        atomic_fetch_sub_explicit(&stripe->readers, 1, memory_order_release);
        while (atomic_load_explicit(&g->writing, memory_order_acquire) != 0) {
            osif.os_usleep(1);
        }
    }
}

static void unreadGroup(uint32_t group)
{
    t_readDepth[group]--;
    atomic_fetch_sub_explicit(&threadStripe(&queueGroup[group])->readers, 1, memory_order_release);
}

static int writeGroup(uint32_t group)
{
    queueGroup_t* g = &queueGroup[group];
    if (osif.os_rwlock_wrlock(g->lock) != 0) {
        return 1;
    }
    atomic_store_explicit(&g->writing, 1, memory_order_seq_cst);
    for (unsigned i = 0; i < PKTQ_READER_STRIPES; ++i) {
        while (atomic_load_explicit(&g->stripes[i].readers, memory_order_seq_cst) != 0) {
            osif.os_usleep(1);
        }
    }
    return 0;
}

static void unwriteGroup(uint32_t group)
{
    atomic_store_explicit(&queueGroup[group].writing, 0, memory_order_release);
    osif.os_rwlock_unlock(queueGroup[group].lock);
}

static pktQueue_t* findQueue(uint32_t group, void* key)
{
    for (pktQueue_t* q = queueGroup[group].head; q != NULL; q = q->next) {
        if (q->key == key) {
            return q;
        }
    }
    return NULL;
}

static int validateParams(uint32_t group, void* key)
{
    if (group >= PKTQ_GROUPS || queueGroup[group].lock == NULL) {
        return 7;
    }
    readGroup(group);
    pktQueue_t* q = findQueue(group, key);
    unreadGroup(group);
    return q != NULL ? 0 : 7;
}

/* Validates, then takes the group lock shared and finds the queue; on 0 the caller owns the group
 * lock and must release it. */
static int enterQueue(uint32_t group, void* key, pktQueue_t** queue)
{
    // The built-in check is the lookup below; it is not made twice.
    int builtInCheck = pktQueueImpl.validateParams == validateParams;
    if (pktQueueImpl.validateParams != NULL && !builtInCheck) {
        int rc = pktQueueImpl.validateParams(group, key);
        if (rc != 0) {
            return rc;
        }
    }
    if (group >= PKTQ_GROUPS || queueGroup[group].lock == NULL) {
        return 7;
    }
    readGroup(group);
    *queue = findQueue(group, key);
    if (*queue == NULL) {
        unreadGroup(group);
        return builtInCheck ? 7 : 1;
    }
    return 0;
}

static void leaveGroup(uint32_t group)
{
    unreadGroup(group);
}

static void callBack(pktQueueCallback_t callback, uint32_t group, void* key)
{
    if (callback != NULL) {
        callback(group, key);
    }
}

static int initialize(void)
{
    for (uint32_t g = 0; g < PKTQ_GROUPS; ++g) {
        queueGroup[g].head = NULL;
        queueGroup[g].tail = NULL;
        if (osif.os_rwlock_create(&queueGroup[g].lock) != 0) {
            queueGroup[g].lock = NULL;
            return 2;
        }
    }
    return 0;
}

static void freeNodes(pktQueueItem_t* item)
{
    while (item != NULL) {
        pktQueueItem_t* next = item->next;
        osif.os_free(item);
        item = next;
    }
}

static void freeQueue(pktQueue_t* q)
{
    freeNodes(q->head);
    freeNodes(q->spare);
    osif.os_rwlock_cleanup(q->lock);
    osif.os_free(q);
}

static int shutdown_(void)
{
    for (uint32_t g = 0; g < PKTQ_GROUPS; ++g) {
        pktQueue_t* q = queueGroup[g].head;
        while (q != NULL) {
            pktQueue_t* next = q->next;
            freeQueue(q);
            q = next;
        }
        queueGroup[g].head = NULL;
        queueGroup[g].tail = NULL;
        if (queueGroup[g].lock != NULL) {
            osif.os_rwlock_cleanup(queueGroup[g].lock);
            queueGroup[g].lock = NULL;
        }
    }
    return 0;
}

static int queueCreate(uint32_t group, void* key)
{
    if (group >= PKTQ_GROUPS || queueGroup[group].lock == NULL) {
        return 7;
    }
    pktQueue_t* q = osif.os_malloc(sizeof(*q));
    if (q == NULL) {
        return 2;
    }
    memset(q, 0, sizeof(*q));
    if (osRwlockCreateFlagged(&q->lock, 0) != 0) {
        osif.os_free(q);
        return 2;
    }
    q->key = key;
    q->group1 = group == 1;
    if (writeGroup(group) != 0) {
        freeQueue(q);
        return 1;
    }
    if (queueGroup[group].tail != NULL) {
        queueGroup[group].tail->next = q;
    } else {
        queueGroup[group].head = q;
    }
    queueGroup[group].tail = q;
    unwriteGroup(group);
    return 0;
}

static int queueDestroy(uint32_t group, void* key)
{
    if (pktQueueImpl.validateParams != NULL) {
        int rc = pktQueueImpl.validateParams(group, key);
        if (rc != 0) {
            return rc;
        }
    }
    if (group >= PKTQ_GROUPS || queueGroup[group].lock == NULL) {
        return 7;
    }
    if (writeGroup(group) != 0) {
        return 1;
    }
    pktQueue_t* previous = NULL;
    pktQueue_t* q = queueGroup[group].head;
    while (q != NULL && q->key != key) {
        previous = q;
        q = q->next;
    }
    if (q == NULL) {
        unwriteGroup(group);
        return 1;
    }
    if (previous != NULL) {
        previous->next = q->next;
    } else {
        queueGroup[group].head = q->next;
    }
    if (queueGroup[group].tail == q) {
        queueGroup[group].tail = previous;
    }
    unwriteGroup(group);
    freeQueue(q);
    return 0;
}

// Under the queue's lock: a node from the queue's spares, else null (the caller allocates).
static pktQueueItem_t* takeSpare(pktQueue_t* q)
{
    pktQueueItem_t* node = q->spare;
    if (node != NULL) {
        q->spare = node->next;
        q->spareCount--;
    }
    return node;
}

// Under the queue's lock: keeps the node for reuse; true when kept, false when the caller frees it.
static int keepSpare(pktQueue_t* q, pktQueueItem_t* node)
{
    if (q->spareCount >= PKTQ_SPARE_LIMIT) {
        return 0;
    }
    node->next = q->spare;
    q->spare = node;
    q->spareCount++;
    return 1;
}

static int enqueue(uint32_t group, void* key, void* packet, uint32_t flags)
{
    pktQueue_t* q = NULL;
    int rc = enterQueue(group, key, &q);
    if (rc != 0) {
        return rc;
    }
    osif.os_rwlock_wrlock(q->lock);
    pktQueueItem_t* item = takeSpare(q);
    if (item == NULL) {
        // Allocated outside the lock, which the consumer may be waiting for.
        osif.os_rwlock_unlock(q->lock);
        item = osif.os_malloc(sizeof(*item));
        if (item == NULL) {
            leaveGroup(group);
            return 2;
        }
        osif.os_rwlock_wrlock(q->lock);
    }
    item->packet = packet;
    item->next = NULL;
    int wasEmpty = q->count == 0;
    if (q->tail != NULL) {
        q->tail->next = item;
    } else {
        q->head = item;
    }
    q->tail = item;
    // Changed only under the queue's lock: a plain release store publishes it to lock-free readers.
    __atomic_store_n(&q->count, q->count + 1, __ATOMIC_RELEASE);
    if (flags == PKTQ_FLAG_EDGE && wasEmpty) {
        callBack(callbackFns.signalDataReady, group, key);
    }
    osif.os_rwlock_unlock(q->lock);
    if ((flags & PKTQ_FLAG_EDGE) == 0) {
        callBack(callbackFns.signalDataReady, group, key);
    }
    leaveGroup(group);
    return 0;
}

static pktQueueItem_t* unlinkHead(pktQueue_t* q)
{
    pktQueueItem_t* item = q->head;
    q->head = item->next;
    if (q->head == NULL) {
        q->tail = NULL;
    }
    if (q->count > 0) {
        __atomic_store_n(&q->count, q->count - 1, __ATOMIC_RELEASE);
    }
    return item;
}

static int dequeue(uint32_t group, void* key, void** packet, uint32_t flags, uint64_t* count)
{
    if ((flags & PKTQ_FLAG_NOWAIT) == 0) {
        callBack(callbackFns.waitOnData, group, key);
    }
    pktQueue_t* q = NULL;
    int rc = enterQueue(group, key, &q);
    if (rc != 0) {
        return rc;
    }
    osif.os_rwlock_wrlock(q->lock);
    if (count != NULL) {
        *count = q->count;
    }
    pktQueueItem_t* taken = NULL;
    if (q->head == NULL) {
        if (packet != NULL) {
            *packet = NULL;
        }
    } else {
        if (packet != NULL) {
            *packet = q->head->packet;
        }
        if ((flags & PKTQ_FLAG_PEEK) == 0) {
            taken = unlinkHead(q);
            if (count != NULL) {
                *count = q->count;
            }
            if ((flags & PKTQ_FLAG_EDGE) && !(flags & PKTQ_FLAG_NO_DEQUEUED_CALLBACK) && q->count == 0) {
                callBack(callbackFns.signalPacketDequeued, group, key);
            }
            if (keepSpare(q, taken)) {
                taken = NULL;
            }
        }
    }
    osif.os_rwlock_unlock(q->lock);
    leaveGroup(group);
    osif.os_free(taken);
    if ((flags & (PKTQ_FLAG_PEEK | PKTQ_FLAG_NO_DEQUEUED_CALLBACK | PKTQ_FLAG_EDGE)) == 0) {
        callBack(callbackFns.signalPacketDequeued, group, key);
    }
    return 0;
}

static int release(uint32_t group, void* key, void* ignored, uint32_t flags)
{
    (void)ignored;
    pktQueue_t* q = NULL;
    int rc = enterQueue(group, key, &q);
    if (rc != 0) {
        return rc;
    }
    osif.os_rwlock_wrlock(q->lock);
    pktQueueItem_t* taken = NULL;
    if (q->head != NULL) {
        taken = unlinkHead(q);
        if ((flags & PKTQ_FLAG_EDGE) && q->count == 0) {
            callBack(callbackFns.signalPacketDequeued, group, key);
        }
    }
    int kept = taken != NULL && keepSpare(q, taken);
    osif.os_rwlock_unlock(q->lock);
    leaveGroup(group);
    if (taken == NULL) {
        return 1;
    }
    if (!kept) {
        osif.os_free(taken);
    }
    if ((flags & PKTQ_FLAG_EDGE) == 0) {
        callBack(callbackFns.signalPacketDequeued, group, key);
    }
    return 0;
}

static int isEmpty(uint32_t group, void* key, int* empty)
{
    pktQueue_t* q = NULL;
    int rc = enterQueue(group, key, &q);
    if (rc != 0) {
        return rc;
    }
    // The count is published with release order after the item is linked, so a reader that sees
    // it non-zero finds the item when it takes the lock to dequeue.
    if (empty != NULL) {
        *empty = __atomic_load_n(&q->count, __ATOMIC_ACQUIRE) == 0;
    }
    leaveGroup(group);
    return 0;
}

/* Takes up to max items from the head in order under one hold of the queue's lock; no callbacks
 * (the caller manages the queue's signal). */
static int dequeueBatch(uint32_t group, void* key, void** packets, uint32_t max, uint32_t* taken, uint64_t* remaining)
{
    *taken = 0;
    pktQueue_t* q = NULL;
    int rc = enterQueue(group, key, &q);
    if (rc != 0) {
        return rc;
    }
    pktQueueItem_t* surplus = NULL;
    osif.os_rwlock_wrlock(q->lock);
    while (*taken < max && q->head != NULL) {
        pktQueueItem_t* node = unlinkHead(q);
        packets[(*taken)++] = node->packet;
        if (!keepSpare(q, node)) {
            node->next = surplus;
            surplus = node;
        }
    }
    if (remaining != NULL) {
        *remaining = q->count;
    }
    osif.os_rwlock_unlock(q->lock);
    leaveGroup(group);
    freeNodes(surplus);
    return 0;
}

static int size(uint32_t group, void* key, uint64_t* count)
{
    pktQueue_t* q = NULL;
    int rc = enterQueue(group, key, &q);
    if (rc != 0) {
        return rc;
    }
    // The size feeds back pressure only, so a count read without the queue lock is good enough;
    // the atomic read keeps it from tearing.
    uint64_t value = __atomic_load_n(&q->count, __ATOMIC_RELAXED);
    if (count != NULL) {
        *count = value;
    }
    leaveGroup(group);
    return 0;
}

pktQueueImpl_t pktQueueImpl = {
    initialize, NULL,    shutdown_, queueCreate,    queueDestroy, enqueue,      dequeue,
    release,    isEmpty, size,      validateParams, &callbackFns, dequeueBatch,
};
