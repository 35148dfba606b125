#include "transport/src/bridge/trafficLight.h"

#include "transport/src/bridge/bridgeConnection.h"
#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/bridge/bridgeUdp.h"
#include "transport/src/log/logApi.h"
#include "transport/src/npu/bufferNpu.h"

#include <errno.h>
#include <string.h>

#define TLOG(level, ...) logApiPrintf(BRIDGE_CATEGORY, level, __VA_ARGS__)

enum { TRAFFIC_LIGHT_BATCH = 100 };
/* A failing wait or set-up is retried after this pause, doubled each time up to the last. */
enum { BACKOFF_FIRST_MS = 10, BACKOFF_LAST_MS = 1000 };
/* Datagrams a flow's ingress queue holds at most; more are dropped until the ingress thread has
 * caught up (each holds a packet buffer). */
enum { BRIDGE_FLOW_INGRESS_LIMIT = 1024 };

static waitSet_t* trafficLightKqueueInstance;
static linkedList_t* localFdInfoMap;
static uint8_t isNotShutDown;
static uint8_t s_threadEnded = 1;
static osThread_t* sendRecvThread;
static waitSet_t* (*s_createWaitSet)(void) = waitSetCreate;
/* This thread's sleep: the send queues wake it only while it sleeps. */
static signalWatcher_t s_watcher;

void trafficLightSetWaitSetFactory(waitSet_t* (*factory)(void))
{
    s_createWaitSet = factory != NULL ? factory : waitSetCreate;
}

int trafficLightIsRunning(void)
{
    return !__atomic_load_n(&s_threadEnded, __ATOMIC_ACQUIRE);
}

/* Made at the thread's start; the thread is the only reader of the descriptors. Null when there
 * was no memory for it, and then each wake reads one datagram. */
static bridgeUdpReceiveBatch_t* s_receiveBatch;

static int watch(fdInfo_t* info)
{
    // Only the batched receive splits what the kernel coalesced; the one-datagram read must not
    // get it.
    if (bridgeUdpSetCoalescing(info->fd, s_receiveBatch != NULL) != 0) {
        TLOG(5, "%s: descriptor %d receives without coalescing: %d, %s\n", "updateSocketAndQueueMapping", info->fd,
             errno, strerror(errno));
    }
    if (waitSetAddReadable(trafficLightKqueueInstance, info->fd, info->descriptorSignal) != 0) {
        TLOG(2, "%s: watching descriptor %d failed: %d, %s\n", "updateSocketAndQueueMapping", info->fd, errno,
             strerror(errno));
        return 0;
    }
    // Edge-triggered: the send queue's signal then costs no system call while this thread is busy
    // (its clear in queueTakeBatch touches memory only).
    int signal = getHandlerEdgeDescriptorFor(info->egressQueue->signal, &s_watcher);
    if (waitSetAddEdgeReadable(trafficLightKqueueInstance, signal, info->egressQueue->signal) != 0) {
        TLOG(2, "%s: watching the send queue of descriptor %d failed: %d, %s\n", "updateSocketAndQueueMapping",
             info->fd, errno, strerror(errno));
        waitSetRemove(trafficLightKqueueInstance, info->fd);
        return 0;
    }
    return 1;
}

static void unwatch(fdInfo_t* info)
{
    // Both descriptors are still open: their owner closes them only after this answer.
    waitSetRemove(trafficLightKqueueInstance, info->fd);
    waitSetRemove(trafficLightKqueueInstance, getHandlerEdgeDescriptorFor(info->egressQueue->signal, &s_watcher));
}

/* Brings the one wait set in line with the descriptor list: records that left it stop being
 * watched, new ones start. Updating the set in place takes no descriptor, so a process short of
 * descriptors keeps its open connections. False when a new record could not be watched. */
static int updateSocketAndQueueMapping(void)
{
    int ok = 1;
    // Each pass marks the records of the descriptor list, so telling the records that left it from
    // those that stay, and the new ones from the watched ones, costs one walk of each list: a
    // rebuild runs for every socket made or freed, and with hundreds of descriptors a pairwise
    // comparison of the lists held up every other request behind it.
    static uint32_t pass;
    pass = pass + 1 != 0 ? pass + 1 : 1;
    osif.os_rwlock_rdlock(controlFdInfoList->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(controlFdInfoList); node != NULL;
         node = linkedListGetNextNode(controlFdInfoList, node)) {
        ((fdInfo_t*)node->object)->trafficLightPass = pass;
    }
    // A record that left the list is still whole: its requester frees it only after the answer.
    osif.os_rwlock_wrlock(localFdInfoMap->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(localFdInfoMap); node != NULL;) {
        linkedListNode_t* next = linkedListGetNextNode(localFdInfoMap, node);
        fdInfo_t* info = node->object;
        if (info->trafficLightPass != pass) {
            unwatch(info);
            __atomic_store_n(&info->trafficLightWatched, 0, __ATOMIC_RELEASE);
            linkedListRemoveNode(localFdInfoMap, node);
        }
        node = next;
    }
    osif.os_rwlock_unlock(localFdInfoMap->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(controlFdInfoList); node != NULL;
         node = linkedListGetNextNode(controlFdInfoList, node)) {
        fdInfo_t* info = node->object;
        if (__atomic_load_n(&info->trafficLightWatched, __ATOMIC_ACQUIRE)) {
            continue;
        }
        if (!watch(info)) {
            ok = 0;
        } else if (!linkedListAddObject(localFdInfoMap, info)) {
            unwatch(info);
            ok = 0;
        } else {
            __atomic_store_n(&info->trafficLightWatched, 1, __ATOMIC_RELEASE);
        }
    }
    osif.os_rwlock_unlock(controlFdInfoList->lock);
    return ok;
}

/* ---- receiving ---- */

static ssize_t queueOnFlow(fdInfo_t* info, flowInfo_t* flow, const void* data, ssize_t length)
{
    uint64_t waiting = 0;
    if (pktQueueImpl.size(QUEUE_KIND_RECEIVE, flow->ingressQueue, &waiting) == 0 &&
        waiting >= BRIDGE_FLOW_INGRESS_LIMIT) {
        // A peer faster than the ingress thread loses the excess datagrams (the reliable ones come
        // again), rather than growing the queue without end.
        TLOG(5, "%s: flow %d already has %u datagrams waiting; dropped one of %d bytes\n", "receiveIngressRx",
             (int)flow->flowId, (unsigned)BRIDGE_FLOW_INGRESS_LIMIT, (int)length);
        unlockFlowInfo(flow);
        unlockFdInfo(info);
        return 0;
    }
    npuDataDescriptor_t native = {(uint64_t)length, 0, data};
    apu_t* unit = apuFromNative(&native);
    queueItem_t* item = unit != NULL ? encodeQueueItemFromApu(flow, unit) : NULL;
    ssize_t result = length;
    uint32_t flags = queueRaisesOnFirstItem(flow->ingressQueue) ? PKTQ_FLAG_EDGE : 0;
    if (item == NULL || pktQueueImpl.enqueue(QUEUE_KIND_RECEIVE, flow->ingressQueue, item, flags) != 0) {
        TLOG(2, "%s: failed to enqueue, flowid :%d \n", "receiveIngressRx", (int)flow->flowId);
        if (item != NULL) {
            freeQueueItem(&item);
        } else if (unit != NULL) {
            apuFree(unit);
        }
        result = -1;
    }
    unlockFlowInfo(flow);
    unlockFdInfo(info);
    return result;
}

static void setFlowLocalAddress(flowInfo_t* flow, const fdInfo_t* info, uint32_t destination)
{
    flow->local = info->local;
    if (destination != 0) {
        flow->local.sin_addr.s_addr = destination;
    }
}

static int mayOpenConnection(bridgeSocket_t* first)
{
    return first->configuration.mode == VESSA_MODE_LISTENER && first->configuration.listenBacklog > 0 &&
           bridgeSocketGetState(first) != BRIDGE_SOCKET_DEFUNCT && !__atomic_load_n(&first->closed, __ATOMIC_ACQUIRE);
}

// Listener descriptors: known peers go to their flow, a new peer opens an accepted socket.
static flowInfo_t* routeOnListener(fdInfo_t* info, bridgeSocket_t* first, const struct sockaddr_in* source,
                                   uint32_t destination)
{
    flowInfo_t* flow = getFlowInfoForFdAndRemoteAddress(info, source);
    if (flow != NULL && validateAndLockFlowInfo(flow) == 0) {
        return flow;
    }
    if (!mayOpenConnection(first)) {
        return NULL;
    }
    flow = handleNewIncomingClientConnection(info, source);
    if (flow == NULL || validateAndLockFlowInfo(flow) != 0) {
        return NULL;
    }
    setFlowLocalAddress(flow, info, destination);
    return flow;
}

static flowInfo_t* routeOnClient(fdInfo_t* info, bridgeSocket_t* first, const struct sockaddr_in* source,
                                 uint32_t destination, int* discard)
{
    flowInfo_t* flow = getFirstFlow(first);
    if (flow == NULL) {
        *discard = 1;
        return NULL;
    }
    if (validateAndLockFlowInfo(flow) != 0) {
        return NULL;
    }
    if (flow->local.sin_port == 0) {
        setFlowLocalAddress(flow, info, destination);
    }
    // Only the connected peer may feed a client flow.
    if (source->sin_addr.s_addr != flow->remote.sin_addr.s_addr || source->sin_port != flow->remote.sin_port) {
        TLOG(2, "flowInfo doesn't match %08X/%u %08X/%u\n", (unsigned)source->sin_addr.s_addr,
             (unsigned)source->sin_port, (unsigned)flow->remote.sin_addr.s_addr, (unsigned)flow->remote.sin_port);
        unlockFlowInfo(flow);
        return NULL;
    }
    return flow;
}

static flowInfo_t* routeOnMultiflow(fdInfo_t* info, bridgeSocket_t* first, const struct sockaddr_in* source)
{
    flowInfo_t* flow = getFlowInfoForFdAndRemoteAddress(info, source);
    if (flow != NULL && validateAndLockFlowInfo(flow) == 0) {
        return flow;
    }
    flow = getFlowInfoForNewMultiflowEndpoint(first, source);
    return flow != NULL && validateAndLockFlowInfo(flow) == 0 ? flow : NULL;
}

ssize_t bridgeSendBufToIngressRx(fdInfo_t* info, const void* data, ssize_t length, const struct sockaddr_in* source,
                                 uint32_t destination)
{
    if (validateAndLockFdInfo(info) != 0) {
        TLOG(6, "Couldn't find fdinfo for fD! May have been deleted.\n");
        return -1;
    }
    osif.os_rwlock_rdlock(info->sockets->lock);
    linkedListNode_t* node = linkedListGetFirstNode(info->sockets);
    bridgeSocket_t* first = node != NULL ? node->object : NULL;
    osif.os_rwlock_unlock(info->sockets->lock);
    if (first == NULL) {
        TLOG(6, "Couldn't find a bridgeSocket for fD.\n");
        unlockFdInfo(info);
        return -1;
    }
    flowInfo_t* flow = NULL;
    int discard = 0;
    switch (first->configuration.mode) {
    case VESSA_MODE_LISTENER:
    case VESSA_MODE_ACCEPTED:
        flow = routeOnListener(info, first, source, destination);
        break;
    case VESSA_MODE_CLIENT:
        flow = routeOnClient(info, first, source, destination, &discard);
        break;
    case VESSA_MODE_MULTIFLOW:
        flow = routeOnMultiflow(info, first, source);
        break;
    default:
        TLOG(2, "Not a valid bridgeSocket Type.\n");
        break;
    }
    if (flow == NULL) {
        unlockFdInfo(info);
        return discard ? 0 : -1;
    }
    return queueOnFlow(info, flow, data, length);
}

static ssize_t bridgeRecvFromFd(fdInfo_t* info)
{
    if (s_receiveBatch != NULL) {
        // Every datagram pending, up to a batch, in one system call.
        int count = bridgeUdpReceiveMany(info->fd, s_receiveBatch);
        ssize_t result = 0;
        for (int i = 0; i < count; ++i) {
            bridgeUdpDatagram_t datagram = bridgeUdpReceivedAt(s_receiveBatch, i);
            if (datagram.length < 1) {
                continue;
            }
            TLOG(6, "%s: Received %d from socket %d.\n", "bridgeRecvFromFd", (int)datagram.length, info->fd);
            ssize_t routed = bridgeSendBufToIngressRx(info, datagram.data, (ssize_t)datagram.length, &datagram.source,
                                                      datagram.destination);
            if (routed < 0) {
                result = routed;
            }
        }
        return result;
    }
    uint8_t buffer[BRIDGE_UDP_MAX_DATAGRAM];
    struct sockaddr_in source;
    uint32_t destination = 0;
    ssize_t length = bridgeUdpReceive(info->fd, buffer, sizeof(buffer), &source, &destination);
    if (length < 1) {
        return 0;
    }
    TLOG(6, "%s: Received %d from socket %d.\n", "bridgeRecvFromFd", (int)length, info->fd);
    return bridgeSendBufToIngressRx(info, buffer, length, &source, destination);
}

/* ---- sending ---- */

static uint32_t sourceAddressOf(const flowInfo_t* flow)
{
    return flow->local.sin_port != 0 ? flow->local.sin_addr.s_addr : flow->fdInfo->local.sin_addr.s_addr;
}

ssize_t bridgeSend(packetQueue_t* egressQueue)
{
    void* taken = NULL;
    if (pktQueueImpl.dequeue(QUEUE_KIND_TRANSMIT, egressQueue, &taken, PKTQ_FLAG_NOWAIT, NULL) != 0) {
        TLOG(2, "%s: Dequeue error\n", "bridgeSend");
        return 0;
    }
    queueItem_t* item = taken;
    if (item == NULL) {
        TLOG(5, "%s: No packet in queue\n", "bridgeSend");
        return 0;
    }
    flowInfo_t* flow = item->flow;
    if (validateAndLockFlowInfo(flow) != 0) {
        freeQueueItem(&item);
        return 0;
    }
    ssize_t sent = 0;
    for (apu_t* unit = item->apu; unit != NULL; unit = unit->chainNext) {
        uint64_t protocol = 0;
        uint64_t length = 0;
        const uint8_t* payload = apuGetPayload(unit, QUEUE_PAYLOAD_LAYER, &protocol, &length);
        if (payload == NULL) {
            TLOG(2, "%s: Unable to get APU!\n", "bridgeSend");
            sent = 0;
            break;
        }
        sent = bridgeUdpSend(flow->fdInfo->fd, payload, (size_t)length, &flow->remote, sourceAddressOf(flow));
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                TLOG(0, "Send from flow %d caused EWOULDBLOCK\n", (int)flow->flowId);
            } else {
                TLOG(5, "Send returned %d. Error is: %d\n", (int)sent, errno);
            }
            sent = 0;
            break;
        }
    }
    unlockFlowInfo(flow);
    freeQueueItem(&item);
    return sent;
}

/* A batch of datagrams on their way to one descriptor. */
typedef struct sendBatch {
    int fd;
    int count;
    bridgeUdpOutgoing_t datagrams[BRIDGE_UDP_BATCH];
} sendBatch_t;

/* Sends what the batch holds. A datagram the system refuses is dropped (logged) and the ones
 * after it still go; a full send buffer drops the rest of the batch, as a send that would block
 * does for a single packet. */
static void flushSendBatch(sendBatch_t* batch)
{
    int next = 0;
    while (next < batch->count) {
        int sent = bridgeUdpSendMany(batch->fd, &batch->datagrams[next], batch->count - next);
        if (sent > 0) {
            next += sent;
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            TLOG(0, "Send on descriptor %d caused EWOULDBLOCK; %d datagrams dropped\n", batch->fd, batch->count - next);
            break;
        }
        TLOG(5, "Send returned %d. Error is: %d\n", sent, errno);
        ++next;
    }
    batch->count = 0;
}

static void addToSendBatch(sendBatch_t* batch, int fd, const void* payload, size_t length,
                           const struct sockaddr_in* peer, uint32_t source)
{
    if (batch->count == BRIDGE_UDP_BATCH || (batch->count > 0 && batch->fd != fd)) {
        flushSendBatch(batch);
    }
    batch->fd = fd;
    bridgeUdpOutgoing_t* datagram = &batch->datagrams[batch->count++];
    datagram->payload = payload;
    datagram->length = length;
    datagram->peer = *peer;
    datagram->source = source;
}

/* Sends every packet the descriptor's queue holds, up to a batch, with as few system calls as the
 * batch allows; the units stay alive until the batch has gone. The count of packets taken. */
static uint32_t bridgeSendBatch(packetQueue_t* egressQueue)
{
    queueItem_t* items[BRIDGE_UDP_BATCH];
    uint32_t count = queueTakeBatch(QUEUE_KIND_TRANSMIT, egressQueue, items, BRIDGE_UDP_BATCH);
    sendBatch_t batch;
    batch.count = 0;
    batch.fd = -1;
    for (uint32_t i = 0; i < count; ++i) {
        flowInfo_t* flow = items[i]->flow;
        if (validateAndLockFlowInfo(flow) != 0) {
            continue;
        }
        // The flow's addresses are copied under its lock; the payloads belong to the taken units.
        for (apu_t* unit = items[i]->apu; unit != NULL; unit = unit->chainNext) {
            uint64_t protocol = 0;
            uint64_t length = 0;
            const uint8_t* payload = apuGetPayload(unit, QUEUE_PAYLOAD_LAYER, &protocol, &length);
            if (payload == NULL) {
                TLOG(2, "%s: Unable to get APU!\n", "bridgeSend");
                break;
            }
            addToSendBatch(&batch, flow->fdInfo->fd, payload, (size_t)length, &flow->remote, sourceAddressOf(flow));
        }
        unlockFlowInfo(flow);
    }
    flushSendBatch(&batch);
    for (uint32_t i = 0; i < count; ++i) {
        freeQueueItem(&items[i]);
    }
    return count;
}

/* ---- the loop ---- */

/* Told by the handle's address, never by reading the handle: once the request is answered the
 * requester frees the records it removed, and the wake's later events may name their handles. */
static int isControlEvent(const waitEvent_t* event)
{
    return (event->flags & WAIT_EVENT_ERROR) == 0 && event->userData == controlHandler;
}

static void handleEvent(const waitEvent_t* event, int index)
{
    if (event->flags & WAIT_EVENT_ERROR) {
        TLOG(2, "%s:%d: Errno in kevent index %d is %d, %s\n", "startWaitLoop", 132, index, event->error,
             strerror(event->error));
        return;
    }
    signalHandler_t* handler = event->userData;
    switch (getHandlerType(handler)) {
    case SIGNAL_TYPE_CONTROL:
        clearSignal(handler);
        // A record that could not be watched is refused, so its socket fails instead of staying deaf.
        signalFor(dispatcherTaskCompleteHandler,
                  updateSocketAndQueueMapping() ? SIGNAL_VALUE_EVENT : SIGNAL_VALUE_ABORT);
        break;
    case SIGNAL_TYPE_PULSE:
        bridgeSend(getHandlerObject(handler));
        clearSignal(handler);
        break;
    case SIGNAL_TYPE_BINARY:
        bridgeSendBatch(getHandlerObject(handler));
        break;
    case SIGNAL_TYPE_DESCRIPTOR:
        if (bridgeRecvFromFd(getHandlerObject(handler)) < 0) {
            TLOG(2, "%s: Error reading from fd: %d\n", "startWaitLoop", errno);
        }
        break;
    default:
        TLOG(2, "%s: Unsupported handler type.\n", "startWaitLoop");
        break;
    }
}

/* The send queues raised while this thread ran, which their raises did not announce. The list is
 * this thread's own, so each record still exists. */
static void sendUnannouncedQueues(void)
{
    for (linkedListNode_t* node = linkedListGetFirstNode(localFdInfoMap); node != NULL;
         node = linkedListGetNextNode(localFdInfoMap, node)) {
        packetQueue_t* queue = ((fdInfo_t*)node->object)->egressQueue;
        if (signalIsRaised(queue->signal)) {
            bridgeSendBatch(queue);
        }
    }
}

static void endThread(void)
{
    // Requesters check this after every wake, so no one waits for an answer that never comes.
    __atomic_store_n(&s_threadEnded, 1, __ATOMIC_RELEASE);
    signalFor(dispatcherTaskCompleteHandler, SIGNAL_VALUE_ABORT);
}

static int running(void)
{
    return __atomic_load_n(&isNotShutDown, __ATOMIC_ACQUIRE);
}

/* The thread's wait set, made again and again until it exists (descriptors may be short for a
 * while). Requests that come meanwhile are refused: their sockets fail and can be tried again. */
static waitSet_t* createWaitSetPatiently(void)
{
    uint32_t backoffMs = BACKOFF_FIRST_MS;
    while (running()) {
        waitSet_t* set = s_createWaitSet();
        if (set != NULL) {
            if (waitSetAddReadable(set, getHandlerWaitDescriptor(controlHandler), controlHandler) == 0) {
                return set;
            }
            TLOG(2, "%s: watching the control signal failed: %d, %s\n", "startWaitLoop", errno, strerror(errno));
            waitSetClose(set);
        } else {
            TLOG(2, "%s: Error getting kqueue was %d (%s); retrying in %u ms\n", "startWaitLoop", errno,
                 strerror(errno), (unsigned)backoffMs);
        }
        struct timeval pause = {backoffMs / 1000, (suseconds_t)(backoffMs % 1000) * 1000};
        int value = -1;
        if (waitForSingleReadHandle(controlHandler, &pause, &value) == 1 && running()) {
            signalFor(dispatcherTaskCompleteHandler, SIGNAL_VALUE_ABORT);
        }
        backoffMs = backoffMs * 2 > BACKOFF_LAST_MS ? BACKOFF_LAST_MS : backoffMs * 2;
    }
    return NULL;
}

static void* startWaitLoop(void* argument)
{
    (void)argument;
    waitEvent_t events[TRAFFIC_LIGHT_BATCH];
    logThreadStart("Traffic Light");
    s_receiveBatch = bridgeUdpReceiveBatchCreate();
    localFdInfoMap = linkedListAlloc();
    trafficLightKqueueInstance = localFdInfoMap != NULL ? createWaitSetPatiently() : NULL;
    uint32_t backoffMs = BACKOFF_FIRST_MS;
    while (trafficLightKqueueInstance != NULL && running()) {
        // Send queues raised while this thread ran did not wake it: it looks at them itself after a
        // wait that does not block.
        int maySleep = signalWatcherMaySleep(&s_watcher);
        int count = waitSetWait(trafficLightKqueueInstance, events, TRAFFIC_LIGHT_BATCH, maySleep ? -1 : 0);
        signalWatcherAwake(&s_watcher);
        if (!maySleep) {
            sendUnannouncedQueues();
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The thread stays: every connection depends on it. A failing wait is retried later.
            TLOG(2, "%s:%d: Errno after kevent is %d, %s; retrying in %u ms\n", "startWaitLoop", 112, errno,
                 strerror(errno), (unsigned)backoffMs);
            osif.os_usleep((uint64_t)backoffMs * 1000u);
            backoffMs = backoffMs * 2 > BACKOFF_LAST_MS ? BACKOFF_LAST_MS : backoffMs * 2;
            continue;
        }
        backoffMs = BACKOFF_FIRST_MS;
        // The send queues are watched edge-triggered, so no reported queue may be skipped. The
        // control request comes last: the records it removes are freed once it is answered.
        for (int i = 0; i < count; ++i) {
            if (!isControlEvent(&events[i])) {
                handleEvent(&events[i], i);
            }
        }
        for (int i = 0; i < count; ++i) {
            if (isControlEvent(&events[i])) {
                handleEvent(&events[i], i);
            }
        }
    }
    // A later thread watches every record of the descriptor list afresh.
    fdInfo_t* watched;
    while ((watched = linkedListRemoveFirstObject(localFdInfoMap)) != NULL) {
        __atomic_store_n(&watched->trafficLightWatched, 0, __ATOMIC_RELEASE);
    }
    linkedListFree(localFdInfoMap);
    localFdInfoMap = NULL;
    bridgeUdpReceiveBatchFree(s_receiveBatch);
    s_receiveBatch = NULL;
    waitSetClose(trafficLightKqueueInstance);
    trafficLightKqueueInstance = NULL;
    endThread();
    logThreadEnd("Traffic Light");
    return NULL;
}

int initTrafficLight(void)
{
    __atomic_store_n(&isNotShutDown, 1, __ATOMIC_RELEASE);
    __atomic_store_n(&s_threadEnded, 0, __ATOMIC_RELEASE);
    if (osif.os_thread_create(&sendRecvThread, startWaitLoop, NULL) != 0) {
        osif.os_thread_cleanup(sendRecvThread);
        sendRecvThread = NULL;
        __atomic_store_n(&s_threadEnded, 1, __ATOMIC_RELEASE);
        return 0;
    }
    return 1;
}

void shutdownTrafficLight(void)
{
    if (sendRecvThread == NULL) {
        return;
    }
    __atomic_store_n(&isNotShutDown, 0, __ATOMIC_RELEASE);
    signalFor(controlHandler, SIGNAL_VALUE_EVENT);
    osif.os_thread_join(sendRecvThread, NULL);
    osif.os_thread_cleanup(sendRecvThread);
    sendRecvThread = NULL;
    // An answer the thread gave on its way out is not left for a later start.
    while (clearSignal(dispatcherTaskCompleteHandler) >= 0) {
    }
    while (clearSignal(controlHandler) >= 0) {
    }
}

/* Requests are numbered as they are made; a rebuild serves every request numbered before it
 * began. Both counts are read and written under the request mutex, s_requested atomically. */
static uint64_t s_requested;
static uint64_t s_served;

// One rebuild at a time; the requester holds no list lock while it waits, as the rebuild takes
// the descriptor list shared. A rebuild reads the whole descriptor list, so one that starts after
// a request was made serves it too: requesters that queued behind a rebuild are answered by the
// next one together instead of one rebuild each. Sockets made and sockets freed in a burst would
// otherwise wait in one line for the thread, one full rebuild apiece.
static int requestRebuild(void)
{
    const uint64_t mine = __atomic_add_fetch(&s_requested, 1, __ATOMIC_ACQ_REL);
    int served = 1;
    osif.os_mutex_lock(trafficLightRequestMutex);
    if (s_served < mine) {
        const uint64_t covered = __atomic_load_n(&s_requested, __ATOMIC_ACQUIRE);
        served = 0;
        if (trafficLightIsRunning() && signalFor(controlHandler, SIGNAL_VALUE_EVENT) == 1) {
            int value = -1;
            // Any answer serves: a refused record is told by its own mark, and a thread that
            // has ended or has no wait set watches nothing.
            served = waitForSingleReadHandle(dispatcherTaskCompleteHandler, NULL, &value) == 1;
        }
        if (served) {
            s_served = covered;
        }
    }
    osif.os_mutex_unlock(trafficLightRequestMutex);
    return served;
}

int addFdInfoToTrafficLight(fdInfo_t* info)
{
    if (!trafficLightIsRunning() || !linkedListAddObject(controlFdInfoList, info)) {
        return 0;
    }
    // The rebuild that served the request may have been refused another record; this one counts
    // only when the thread watches it.
    return requestRebuild() && __atomic_load_n(&info->trafficLightWatched, __ATOMIC_ACQUIRE);
}

int removeFdInfoFromTrafficLight(fdInfo_t* info)
{
    if (!linkedListRemoveObject(controlFdInfoList, info)) {
        return 0;
    }
    TLOG(6, "Waiting for traffic light to clean up sockets.\n");
    // A thread that has ended watches nothing, so the record is free either way.
    requestRebuild();
    osif.os_rwlock_wrlock(controlFdInfoList->lock);
    osif.os_rwlock_unlock(controlFdInfoList->lock);
    return 1;
}
