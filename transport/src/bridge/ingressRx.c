#include "transport/src/bridge/ingressRx.h"

#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/log/logApi.h"

#include <errno.h>
#include <string.h>

#define ILOG(level, ...) logApiPrintf(BRIDGE_CATEGORY, level, __VA_ARGS__)

enum { INGRESS_BATCH = 100 };
/* Datagrams of one flow handed to the core per wake; the rest wait for the next turn, after the
 * other flows of the wait. */
enum { INGRESS_ITEMS_PER_TURN = 64 };
/* The wait wakes at least this often so that stale handshakes are reclaimed on a quiet link. */
enum { INGRESS_RECLAIM_PERIOD_MS = 1000 };
/* A failing wait or set-up is retried after this pause, doubled each time up to the last. */
enum { BACKOFF_FIRST_MS = 10, BACKOFF_LAST_MS = 1000 };

static osThread_t* bridgeIngressRxThread;
static waitSet_t* bridgeKqueueInstance;
static linkedList_t* ingressRxManagerActiveFlowList;
/* The flows the wait set watches; this thread's own. */
static linkedList_t* watchedFlows;
static signalHandler_t* ingressRxControlSignalHandler;
static signalHandler_t* ingressRxManagerTaskCompleteHandler;
static osMutex_t* ingressRxManagerRequestMutex;
static uint8_t isIngressRxManagerShutdown;
static uint8_t s_threadEnded = 1;
static waitSet_t* (*s_createWaitSet)(void) = waitSetCreate;
/* This thread's sleep: the flows' queues wake it only while it sleeps. */
static signalWatcher_t s_watcher;

void ingressRxSetWaitSetFactory(waitSet_t* (*factory)(void))
{
    s_createWaitSet = factory != NULL ? factory : waitSetCreate;
}

int ingressRxIsRunning(void)
{
    return !__atomic_load_n(&s_threadEnded, __ATOMIC_ACQUIRE);
}

/* Brings the one wait set in line with the flow list: flows that left stop being watched (their
 * queue still exists: the requester waits for this answer before freeing it), new ones start.
 * Updating in place takes no descriptor, so a process short of descriptors keeps its flows. False
 * when a new flow could not be watched. */
static int updateKqueueFromActiveFlowList(void)
{
    int ok = 1;
    // Each pass marks the flows of the list, so a rebuild costs one walk of each list, not a
    // comparison of every pair: it runs for every flow made or freed.
    static uint32_t pass;
    pass = pass + 1 != 0 ? pass + 1 : 1;
    osif.os_rwlock_rdlock(ingressRxManagerActiveFlowList->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(ingressRxManagerActiveFlowList); node != NULL;
         node = linkedListGetNextNode(ingressRxManagerActiveFlowList, node)) {
        ((flowInfo_t*)node->object)->ingressPass = pass;
    }
    osif.os_rwlock_wrlock(watchedFlows->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(watchedFlows); node != NULL;) {
        linkedListNode_t* next = linkedListGetNextNode(watchedFlows, node);
        flowInfo_t* gone = node->object;
        if (gone->ingressPass != pass) {
            waitSetRemove(bridgeKqueueInstance, getHandlerEdgeDescriptorFor(gone->ingressQueue->signal, &s_watcher));
            __atomic_store_n(&gone->ingressWatched, 0, __ATOMIC_RELEASE);
            linkedListRemoveNode(watchedFlows, node);
        }
        node = next;
    }
    osif.os_rwlock_unlock(watchedFlows->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(ingressRxManagerActiveFlowList); node != NULL;
         node = linkedListGetNextNode(ingressRxManagerActiveFlowList, node)) {
        flowInfo_t* flow = node->object;
        if (__atomic_load_n(&flow->ingressWatched, __ATOMIC_ACQUIRE)) {
            continue;
        }
        signalHandler_t* signal = flow->ingressQueue->signal;
        // Edge-triggered: the flow's queue signal then costs no system call while this thread is busy.
        if (waitSetAddEdgeReadable(bridgeKqueueInstance, getHandlerEdgeDescriptorFor(signal, &s_watcher), signal) !=
            0) {
            ILOG(2, "%s: Errno after kevent is %d, %s\n", "updateKqueueFromActiveFlowList", errno, strerror(errno));
            ok = 0;
        } else if (!linkedListAddObject(watchedFlows, flow)) {
            waitSetRemove(bridgeKqueueInstance, getHandlerEdgeDescriptorFor(signal, &s_watcher));
            ok = 0;
        } else {
            __atomic_store_n(&flow->ingressWatched, 1, __ATOMIC_RELEASE);
        }
    }
    osif.os_rwlock_unlock(ingressRxManagerActiveFlowList->lock);
    return ok;
}

// An accepted socket whose handshake fell back leaves the table here, before anyone accepts it.
static void retireIfHandshakeFellBack(flowInfo_t* flow)
{
    bridgeSocket_t* owner = flow->owner;
    if (owner == NULL || bridgeSocketGetState(owner) != BRIDGE_SOCKET_HANDSHAKING ||
        bridgeCore()->flowIsUnestablished == NULL || !bridgeCore()->flowIsUnestablished(flow->flowId)) {
        return;
    }
    if (invalidateBridgeSocket(owner) == 0) {
        bridgeSocketSetState(owner, BRIDGE_SOCKET_DEFUNCT);
        // The flow's lock is let go first: retiring waits for every user of the socket's flows.
        unlockFlowInfo(flow);
        addDefunctBridgeSocketToCleanupMgr(owner);
        osif.os_rwlock_rdlock(flow->lock);
    }
}

static void dropBlockedItem(flowInfo_t* flow, queueItem_t* item)
{
    ILOG(2, "%s: Unable to process ingress packet for flow %d.\n", "processIngressRx", (int)flow->flowId);
    freeQueueItem(&item);
}

// Hands one taken item to the core; the core's result.
static uint32_t processIngressItem(flowInfo_t* flow, queueItem_t* item)
{
    const bridgeCoreOps_t* core = bridgeCore();
    uint32_t rc = core->canProcessIngress != NULL ? core->canProcessIngress(flow->flowId, 0, NULL) : 1;
    if (rc == BRIDGE_CORE_BLOCKED) {
        dropBlockedItem(flow, item);
        return rc;
    }
    if (rc != 0) {
        ILOG(2, "%s: CORE ERROR %u\n", "processIngressRx", (unsigned)rc);
        freeQueueItem(&item);
        return rc;
    }
    rc = core->processIngressApu(flow->flowId, 1, item->apu);
    item->apu = NULL;
    freeQueueItem(&item);
    return rc;
}

/* Takes what the flow's ingress queue holds, up to one batch, and hands it to the core in order:
 * one wake serves a burst of datagrams, and the core takes the flow once for all of them. */
static void processIngressRxBatch(flowInfo_t* flow)
{
    queueItem_t* items[INGRESS_ITEMS_PER_TURN];
    uint32_t count = queueTakeBatch(QUEUE_KIND_RECEIVE, flow->ingressQueue, items, INGRESS_ITEMS_PER_TURN);
    const bridgeCoreOps_t* core = bridgeCore();
    if (count > 0 && core->processIngressBatch != NULL) {
        apu_t* units[INGRESS_ITEMS_PER_TURN];
        uint32_t results[INGRESS_ITEMS_PER_TURN];
        for (uint32_t i = 0; i < count; ++i) {
            units[i] = items[i]->apu;
        }
        if (core->processIngressBatch(flow->flowId, units, count, results) == 0) {
            for (uint32_t i = 0; i < count; ++i) {
                if (results[i] == BRIDGE_CORE_BLOCKED) {
                    dropBlockedItem(flow, items[i]);
                } else {
                    items[i]->apu = NULL;
                    freeQueueItem(&items[i]);
                }
            }
            return;
        }
    }
    // One at a time, as a core without the batch call takes them (an unknown flow is logged so).
    for (uint32_t i = 0; i < count; ++i) {
        processIngressItem(flow, items[i]);
    }
}

uint32_t processIngressRx(flowInfo_t* flow)
{
    void* taken = NULL;
    if (pktQueueImpl.dequeue(QUEUE_KIND_RECEIVE, flow->ingressQueue, &taken, PKTQ_FLAG_NOWAIT, NULL) != 0) {
        ILOG(2, "%s: Dequeue error!\n", "processIngressRx");
        return 1;
    }
    queueItem_t* item = taken;
    if (item == NULL) {
        ILOG(2, "%s: Dequeue error: no packet.\n", "processIngressRx");
        return 1;
    }
    return processIngressItem(flow, item);
}

static void endThread(void)
{
    __atomic_store_n(&s_threadEnded, 1, __ATOMIC_RELEASE);
    signalFor(ingressRxManagerTaskCompleteHandler, SIGNAL_VALUE_ABORT);
}

/* Known by its pointer alone: a queue's handler may be freed by the time this is asked. */
static int isControlEvent(const waitEvent_t* event)
{
    return (event->flags & WAIT_EVENT_ERROR) == 0 && event->userData == ingressRxControlSignalHandler;
}

// Takes a batch from the queue whose signal this is and hands it to the core.
static void serveQueue(signalHandler_t* handler)
{
    uint32_t type = getHandlerType(handler);
    if (type != SIGNAL_TYPE_PULSE && type != SIGNAL_TYPE_BINARY) {
        return;
    }
    packetQueue_t* queue = getHandlerObject(handler);
    flowInfo_t* flow = queue->owner;
    if (type == SIGNAL_TYPE_PULSE) {
        clearSignal(handler);
    }
    if (validateAndLockFlowInfo(flow) == 0) {
        if (type == SIGNAL_TYPE_PULSE) {
            processIngressRx(flow);
        } else {
            // The reader and the sender of the flow are woken once for the whole batch, while the
            // flow's lock still keeps their handles alive.
            signalDeferWakes();
            processIngressRxBatch(flow);
            signalFlushWakes();
        }
        retireIfHandshakeFellBack(flow);
        unlockFlowInfo(flow);
    }
}

// Handles one batch, or the control request (answered once the wait set is rebuilt); false for the
// latter.
static int handleEvent(const waitEvent_t* event, int index)
{
    if (event->flags & WAIT_EVENT_ERROR) {
        ILOG(2, "%s:%d: Errno in kevent index %d is %d, %s\n", "processIngressRxLoop", 200, index, event->error,
             strerror(event->error));
        return 1;
    }
    signalHandler_t* handler = event->userData;
    if (getHandlerType(handler) == SIGNAL_TYPE_CONTROL) {
        clearSignal(handler);
        if (!__atomic_load_n(&isIngressRxManagerShutdown, __ATOMIC_ACQUIRE)) {
            // A flow that could not be watched is refused, so its socket fails instead of staying deaf.
            signalFor(ingressRxManagerTaskCompleteHandler,
                      updateKqueueFromActiveFlowList() ? SIGNAL_VALUE_EVENT : SIGNAL_VALUE_ABORT);
        }
        return 0;
    }
    serveQueue(handler);
    return 1;
}

/* The flows whose queues were raised while this thread ran, which their raises did not announce.
 * The list is this thread's own, so each queue still exists. */
static void serveUnannouncedQueues(void)
{
    for (linkedListNode_t* node = linkedListGetFirstNode(watchedFlows); node != NULL;
         node = linkedListGetNextNode(watchedFlows, node)) {
        signalHandler_t* handler = ((flowInfo_t*)node->object)->ingressQueue->signal;
        if (signalIsRaised(handler)) {
            serveQueue(handler);
        }
    }
}

static int running(void)
{
    return !__atomic_load_n(&isIngressRxManagerShutdown, __ATOMIC_ACQUIRE);
}

static uint32_t nextBackoff(uint32_t backoffMs)
{
    return backoffMs * 2 > BACKOFF_LAST_MS ? BACKOFF_LAST_MS : backoffMs * 2;
}

/* The thread's wait set, made again and again until it exists (descriptors may be short for a
 * while). Requests that come meanwhile are refused: their flows fail and can be tried again. */
static waitSet_t* createWaitSetPatiently(void)
{
    uint32_t backoffMs = BACKOFF_FIRST_MS;
    while (running()) {
        waitSet_t* set = s_createWaitSet();
        if (set != NULL) {
            if (waitSetAddReadable(set, getHandlerWaitDescriptor(ingressRxControlSignalHandler),
                                   ingressRxControlSignalHandler) == 0) {
                return set;
            }
            ILOG(2, "%s: watching the control signal failed: %d, %s\n", "processIngressRxLoop", errno, strerror(errno));
            waitSetClose(set);
        } else {
            ILOG(2, "%s: Error getting kqueue was %d (%s); retrying in %u ms\n", "processIngressRxLoop", errno,
                 strerror(errno), (unsigned)backoffMs);
        }
        struct timeval pause = {backoffMs / 1000, (suseconds_t)(backoffMs % 1000) * 1000};
        int value = -1;
        if (waitForSingleReadHandle(ingressRxControlSignalHandler, &pause, &value) == 1 && running()) {
            signalFor(ingressRxManagerTaskCompleteHandler, SIGNAL_VALUE_ABORT);
        }
        backoffMs = nextBackoff(backoffMs);
        reclaimStaleHandshakes(osWallClockMicroseconds());
    }
    return NULL;
}

static void* processIngressRxLoop(void* argument)
{
    (void)argument;
    waitEvent_t events[INGRESS_BATCH];
    uint64_t lastReclaimUs = osWallClockMicroseconds();
    logThreadStart("Bridge Ingress Rx");
    bridgeKqueueInstance = createWaitSetPatiently();
    uint32_t backoffMs = BACKOFF_FIRST_MS;
    while (bridgeKqueueInstance != NULL && running()) {
        // Queues raised while this thread ran did not wake it: it looks at them itself after a wait
        // that does not block.
        int maySleep = signalWatcherMaySleep(&s_watcher);
        int count = waitSetWait(bridgeKqueueInstance, events, INGRESS_BATCH, maySleep ? INGRESS_RECLAIM_PERIOD_MS : 0);
        signalWatcherAwake(&s_watcher);
        if (!maySleep) {
            serveUnannouncedQueues();
        }
        if (count < 0 && errno != EINTR) {
            // The thread stays: every flow depends on it. A failing wait is retried later.
            ILOG(2, "%s: Errno after kevent is %d, %s; retrying in %u ms\n", "processIngressRxLoop", errno,
                 strerror(errno), (unsigned)backoffMs);
            osif.os_usleep((uint64_t)backoffMs * 1000u);
            backoffMs = nextBackoff(backoffMs);
        } else if (count > 0) {
            backoffMs = BACKOFF_FIRST_MS;
        }
        // The queues are watched edge-triggered, so no reported queue may be skipped. Queues come
        // first: a flow the control request removes is freed only after that request is answered,
        // and the answer is the last thing this wake does with the events, since the requester
        // may free any queue the wait reported once it has it.
        int control = -1;
        for (int i = 0; i < count; ++i) {
            if (isControlEvent(&events[i])) {
                control = i;
            } else {
                handleEvent(&events[i], i);
            }
        }
        if (control >= 0) {
            handleEvent(&events[control], control);
        }
        uint64_t nowUs = osWallClockMicroseconds();
        if (nowUs - lastReclaimUs >= INGRESS_RECLAIM_PERIOD_MS * 1000ull) {
            lastReclaimUs = nowUs;
            reclaimStaleHandshakes(nowUs);
        }
    }
    waitSetClose(bridgeKqueueInstance);
    bridgeKqueueInstance = NULL;
    endThread();
    logThreadEnd("Bridge Ingress Rx");
    return NULL;
}

static void freeManagerResources(void)
{
    freeSignalHandlerFor(ingressRxControlSignalHandler);
    freeSignalHandlerFor(ingressRxManagerTaskCompleteHandler);
    ingressRxControlSignalHandler = ingressRxManagerTaskCompleteHandler = NULL;
    linkedListFree(ingressRxManagerActiveFlowList);
    ingressRxManagerActiveFlowList = NULL;
    // A later thread watches every flow of the list afresh.
    flowInfo_t* watched;
    while ((watched = linkedListRemoveFirstObject(watchedFlows)) != NULL) {
        __atomic_store_n(&watched->ingressWatched, 0, __ATOMIC_RELEASE);
    }
    linkedListFree(watchedFlows);
    watchedFlows = NULL;
    if (ingressRxManagerRequestMutex != NULL) {
        osif.os_mutex_cleanup(ingressRxManagerRequestMutex);
        ingressRxManagerRequestMutex = NULL;
    }
}

int initIngressRxManager(void)
{
    ingressRxControlSignalHandler = allocSignalHandlerForObj(NULL, SIGNAL_TYPE_CONTROL, NULL);
    ingressRxManagerTaskCompleteHandler = allocSignalHandlerForObj(NULL, SIGNAL_TYPE_CONTROL, NULL);
    ingressRxManagerActiveFlowList = linkedListAlloc();
    watchedFlows = linkedListAlloc();
    if (ingressRxControlSignalHandler == NULL || ingressRxManagerTaskCompleteHandler == NULL ||
        ingressRxManagerActiveFlowList == NULL || watchedFlows == NULL ||
        osif.os_mutex_create(&ingressRxManagerRequestMutex) != 0) {
        ingressRxManagerRequestMutex = NULL;
        freeManagerResources();
        return 0;
    }
    __atomic_store_n(&isIngressRxManagerShutdown, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&s_threadEnded, 0, __ATOMIC_RELEASE);
    if (osif.os_thread_create(&bridgeIngressRxThread, processIngressRxLoop, NULL) != 0) {
        osif.os_thread_cleanup(bridgeIngressRxThread);
        bridgeIngressRxThread = NULL;
        __atomic_store_n(&s_threadEnded, 1, __ATOMIC_RELEASE);
    }
    return 1;
}

void shutdownIngressRxManager(void)
{
    if (ingressRxManagerActiveFlowList == NULL) {
        return;
    }
    __atomic_store_n(&isIngressRxManagerShutdown, 1, __ATOMIC_RELEASE);
    osif.os_mutex_lock(ingressRxManagerRequestMutex);
    signalFor(ingressRxControlSignalHandler, SIGNAL_VALUE_EVENT);
    if (bridgeIngressRxThread != NULL) {
        osif.os_thread_join(bridgeIngressRxThread, NULL);
        osif.os_thread_cleanup(bridgeIngressRxThread);
        bridgeIngressRxThread = NULL;
    }
    osif.os_mutex_unlock(ingressRxManagerRequestMutex);
    freeManagerResources();
}

/* Requests are numbered as they are made; a rebuild serves every request numbered before it
 * began. s_served is read and written under the request mutex, s_requested atomically. */
static uint64_t s_requested;
static uint64_t s_served;

// One rebuild at a time. A rebuild reads the whole flow list, so one that starts after a request
// was made serves it too: the requesters that queued behind a rebuild are answered by the next one
// together, not by a rebuild each, so flows made and freed in a burst do not wait in one line.
// True when a rebuild ran since the request.
static int requestRebuild(void)
{
    const uint64_t mine = __atomic_add_fetch(&s_requested, 1, __ATOMIC_ACQ_REL);
    int served = 1;
    osif.os_mutex_lock(ingressRxManagerRequestMutex);
    if (s_served < mine) {
        const uint64_t covered = __atomic_load_n(&s_requested, __ATOMIC_ACQUIRE);
        served = 0;
        if (ingressRxIsRunning() && signalFor(ingressRxControlSignalHandler, SIGNAL_VALUE_EVENT) == 1) {
            int value = -1;
            // Any answer serves: a refused record is told by its own mark, and a thread that
            // has ended or has no wait set watches nothing.
            served = waitForSingleReadHandle(ingressRxManagerTaskCompleteHandler, NULL, &value) == 1;
        }
        if (served) {
            s_served = covered;
        }
    }
    osif.os_mutex_unlock(ingressRxManagerRequestMutex);
    return served;
}

int addFlowToBridgeIngressRx(flowInfo_t* flow)
{
    if (!ingressRxIsRunning() || !linkedListAddObject(ingressRxManagerActiveFlowList, flow)) {
        return 0;
    }
    // The rebuild that served the request may have been refused another flow; this one counts
    // only when the thread watches it.
    if (!requestRebuild() || !__atomic_load_n(&flow->ingressWatched, __ATOMIC_ACQUIRE)) {
        // Asked again, so that a later rebuild that took the flow meanwhile lets it go before the
        // caller frees it.
        removeFlowFromBridgeIngressRx(flow);
        return 0;
    }
    return 1;
}

int removeFlowFromBridgeIngressRx(flowInfo_t* flow)
{
    if (!linkedListRemoveObject(ingressRxManagerActiveFlowList, flow)) {
        return 0;
    }
    // A thread that has ended watches nothing, so the flow is free either way.
    requestRebuild();
    return 1;
}
