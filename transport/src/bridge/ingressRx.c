#include "transport/src/bridge/ingressRx.h"

#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/log/logApi.h"

#include <errno.h>
#include <string.h>

#define ILOG(level, ...) logApiPrintf(BRIDGE_CATEGORY, level, __VA_ARGS__)

enum { INGRESS_BATCH = 100 };
/* The wait wakes at least this often so that stale handshakes are reclaimed on a quiet link. */
enum { INGRESS_RECLAIM_PERIOD_MS = 1000 };

static osThread_t* bridgeIngressRxThread;
static waitSet_t* bridgeKqueueInstance;
static linkedList_t* ingressRxManagerActiveFlowList;
static signalHandler_t* ingressRxControlSignalHandler;
static signalHandler_t* ingressRxManagerTaskCompleteHandler;
static osMutex_t* ingressRxManagerRequestMutex;
static uint8_t isIngressRxManagerShutdown;
static uint8_t s_threadEnded = 1;
static waitSet_t* (*s_createWaitSet)(void) = waitSetCreate;

void ingressRxSetWaitSetFactory(waitSet_t* (*factory)(void))
{
    s_createWaitSet = factory != NULL ? factory : waitSetCreate;
}

int ingressRxIsRunning(void)
{
    return !__atomic_load_n(&s_threadEnded, __ATOMIC_ACQUIRE);
}

static void updateKqueueFromActiveFlowList(void)
{
    waitSetClose(bridgeKqueueInstance);
    bridgeKqueueInstance = s_createWaitSet();
    if (bridgeKqueueInstance == NULL) {
        ILOG(2, "%s: Error getting kqueue was %d (%s)\n", "updateKqueueFromActiveFlowList", errno, strerror(errno));
        return;
    }
    osif.os_rwlock_rdlock(ingressRxManagerActiveFlowList->lock);
    int failed = waitSetAddReadable(bridgeKqueueInstance, getHandlerWaitDescriptor(ingressRxControlSignalHandler),
                                    ingressRxControlSignalHandler) != 0;
    for (linkedListNode_t* node = linkedListGetFirstNode(ingressRxManagerActiveFlowList); node != NULL;
         node = linkedListGetNextNode(ingressRxManagerActiveFlowList, node)) {
        flowInfo_t* flow = node->object;
        signalHandler_t* signal = flow->ingressQueue->signal;
        failed |= waitSetAddReadable(bridgeKqueueInstance, getHandlerWaitDescriptor(signal), signal) != 0;
    }
    if (failed) {
        ILOG(2, "%s: Errno after kevent is %d, %s\n", "updateKqueueFromActiveFlowList", errno, strerror(errno));
    }
    osif.os_rwlock_unlock(ingressRxManagerActiveFlowList->lock);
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
    const bridgeCoreOps_t* core = bridgeCore();
    uint32_t rc = core->canProcessIngress != NULL ? core->canProcessIngress(flow->flowId, 0, NULL) : 1;
    if (rc == BRIDGE_CORE_BLOCKED) {
        ILOG(2, "%s: Unable to process ingress packet for flow %d.\n", "processIngressRx", (int)flow->flowId);
        freeQueueItem(&item);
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

static void endThread(void)
{
    __atomic_store_n(&s_threadEnded, 1, __ATOMIC_RELEASE);
    signalFor(ingressRxManagerTaskCompleteHandler, SIGNAL_VALUE_ABORT);
}

// Handles one batch; false when the rest must be abandoned after a rebuild.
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
            updateKqueueFromActiveFlowList();
            // Without a wait set the thread ends, and its way out answers the requester with an error.
            if (bridgeKqueueInstance != NULL) {
                signalFor(ingressRxManagerTaskCompleteHandler, SIGNAL_VALUE_EVENT);
            }
        }
        return 0;
    }
    if (getHandlerType(handler) == SIGNAL_TYPE_PULSE) {
        clearSignal(handler);
        packetQueue_t* queue = getHandlerObject(handler);
        flowInfo_t* flow = queue->owner;
        if (validateAndLockFlowInfo(flow) == 0) {
            processIngressRx(flow);
            retireIfHandshakeFellBack(flow);
            unlockFlowInfo(flow);
        }
    }
    return 1;
}

static void* processIngressRxLoop(void* argument)
{
    (void)argument;
    waitEvent_t events[INGRESS_BATCH];
    uint64_t lastReclaimUs = osWallClockMicroseconds();
    logThreadStart("Bridge Ingress Rx");
    bridgeKqueueInstance = s_createWaitSet();
    if (bridgeKqueueInstance == NULL) {
        ILOG(3, "%s: Error getting kqueue was %d (%s)\n", "processIngressRxLoop", errno, strerror(errno));
        endThread();
        logThreadEnd("Bridge Ingress Rx");
        return NULL;
    }
    if (waitSetAddReadable(bridgeKqueueInstance, getHandlerWaitDescriptor(ingressRxControlSignalHandler),
                           ingressRxControlSignalHandler) != 0) {
        ILOG(2, "%s: Errno after kevent is %d, %s\n", "processIngressRxLoop", errno, strerror(errno));
    }
    while (!__atomic_load_n(&isIngressRxManagerShutdown, __ATOMIC_ACQUIRE)) {
        int count = -1;
        if (bridgeKqueueInstance != NULL) {
            count = waitSetWait(bridgeKqueueInstance, events, INGRESS_BATCH, INGRESS_RECLAIM_PERIOD_MS);
        } else {
            errno = EBADF;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ILOG(2, "%s: Errno after kevent is %d, %s\n", "processIngressRxLoop", errno, strerror(errno));
            break;
        }
        for (int i = 0; i < count && handleEvent(&events[i], i); ++i) {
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
    if (ingressRxControlSignalHandler == NULL || ingressRxManagerTaskCompleteHandler == NULL ||
        ingressRxManagerActiveFlowList == NULL || osif.os_mutex_create(&ingressRxManagerRequestMutex) != 0) {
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

static int requestRebuild(void)
{
    int served = 0;
    osif.os_mutex_lock(ingressRxManagerRequestMutex);
    if (ingressRxIsRunning() && signalFor(ingressRxControlSignalHandler, SIGNAL_VALUE_EVENT) == 1) {
        int value = -1;
        served = waitForSingleReadHandle(ingressRxManagerTaskCompleteHandler, NULL, &value) == 1 &&
                 value == SIGNAL_VALUE_EVENT;
    }
    osif.os_mutex_unlock(ingressRxManagerRequestMutex);
    return served;
}

int addFlowToBridgeIngressRx(flowInfo_t* flow)
{
    if (!ingressRxIsRunning() || !linkedListAddObject(ingressRxManagerActiveFlowList, flow)) {
        return 0;
    }
    if (!requestRebuild()) {
        linkedListRemoveObject(ingressRxManagerActiveFlowList, flow);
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
