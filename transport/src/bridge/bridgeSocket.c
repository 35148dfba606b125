/*
 * Keeps the bridge's records of UDP descriptors, sockets and flows in process-wide linked lists,
 * and list membership decides whether a pointer or handle is still live. A lookup finds its object
 * under the list's lock and takes the object's own shared lock before letting go of the list.
 * Teardown runs the other way: the object is unlinked so that nobody new can find it, then its
 * lock is taken exclusively to wait for earlier holders. A closed socket is unlinked, marked and
 * queued for the cleanup manager, which frees it through callbacks registered at start-up. The
 * socket table's lock also guards the slot counters, so initBridgeInfoManager must succeed before
 * any of them is used.
 */
#include "transport/src/bridge/bridgeSocket.h"

#include "transport/src/apu/apu.h"
#include "transport/src/bridge/bridgeConnection.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/bridge/bridgeUdp.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/bridge/ingressRx.h"
#include "transport/src/bridge/threadErrno.h"
#include "transport/src/bridge/trafficLight.h"
#include "transport/src/dtree/dtree.h"
#include "transport/src/log/logApi.h"

#include <arpa/inet.h>
#include <errno.h>
#include <stdbool.h>
#include <string.h>
#include <unistd.h>

#define BLOG(level, ...) logApiPrintf(BRIDGE_CATEGORY, level, __VA_ARGS__)

// Created by initBridgeInfoManager and set back to NULL by freeLists. The validate and invalidate
// functions for sockets and the validateAndLock family test for NULL, so they refuse instead of
// touching a freed list.
linkedList_t* m_fileDescriptors;
linkedList_t* m_bridgeSockets;
linkedList_t* m_flows;
linkedList_t* m_connectingSockets;
linkedList_t* controlFdInfoList;
signalHandler_t* controlHandler;
signalHandler_t* dispatcherTaskCompleteHandler;
osMutex_t* trafficLightRequestMutex;

// Slots in use, guarded by the lock of m_bridgeSockets. This is not the length of that list: a
// half-open accepted socket is listed without a slot, and a closed socket without a flow keeps its
// slot after it has left the list.
static uint32_t m_bridgeSocketsCount;
/* Closed sockets that gave their slot back and are not freed yet, and those freed so far. */
static uint32_t m_retiringCount;
static uint32_t m_retiredCount;
static uintptr_t s_lastHandle;
// Read and written with relaxed atomics, since no other data depends on it. Ages are computed from
// each socket's creation time, so a new value also applies to handshakes already under way.
static uint32_t s_handshakeTimeoutMs = BRIDGE_DEFAULT_HANDSHAKE_TIMEOUT_MS;

static void readLock(osRwlock_t* lock)
{
    osif.os_rwlock_rdlock(lock);
}

static void writeLock(osRwlock_t* lock)
{
    osif.os_rwlock_wrlock(lock);
}

static void unlock(osRwlock_t* lock)
{
    osif.os_rwlock_unlock(lock);
}

// Compares addresses and never follows the object pointer, so it can be asked about a pointer
// whose record may already be freed. The caller holds the list's lock.
static bool listContains(linkedList_t* list, const void* object)
{
    int found = 0;
    for (linkedListNode_t* node = linkedListGetFirstNode(list); node != NULL && !found;
         node = linkedListGetNextNode(list, node)) {
        found = node->object == object;
    }
    return found;
}

/* ---- counting ---- */

int bridgeSocketCountInc(void)
{
    // The test and the increment share one exclusive hold, so two callers racing for the last slot
    // cannot both get it. A result of 1 reserves a slot for a socket made afterwards with
    // allocBridgeSocket; that function does not return the slot when it fails, so the caller has
    // to.
    int taken = 0;
    writeLock(m_bridgeSockets->lock);
    if (m_bridgeSocketsCount < VESSA_MAX_SOCKETS) {
        ++m_bridgeSocketsCount;
        taken = 1;
    }
    unlock(m_bridgeSockets->lock);
    return taken;
}

/* Under the table's lock: whether one more accepted socket from the peer fits. A peer that
 * completes handshakes from ever new ports and then stays silent would otherwise fill the table
 * and refuse the process its own sockets. Logs the limit that refuses it. */
static bool acceptedFits(struct in_addr peer)
{
    uint32_t accepted = 0;
    uint32_t fromPeer = 0;
    for (linkedListNode_t* node = linkedListGetFirstNode(m_bridgeSockets); node != NULL;
         node = linkedListGetNextNode(m_bridgeSockets, node)) {
        const bridgeSocket_t* socket = node->object;
        // Half-open sockets have inTable at 0 and are passed over here: only accepted sockets that
        // took a slot count towards the two limits.
        if (socket->inTable && socket->configuration.mode == VESSA_MODE_ACCEPTED) {
            ++accepted;
            // Only the address is compared, not the port, so connections from many ports of one
            // host add up to one share.
            fromPeer += socket->peerAddress.s_addr == peer.s_addr;
        }
    }
    const uint32_t share = BRIDGE_ACCEPTED_PER_ADDRESS;
    // The first limit that matches is the one logged. The reserve keeps room for the process's own
    // sockets: with 100 slots and a reserve of 10, the 91st accepted socket is refused while ten
    // slots stay open to others.
    const char* refusal = m_bridgeSocketsCount >= VESSA_MAX_SOCKETS ? "the socket table is full"
                          : accepted >= VESSA_MAX_SOCKETS - BRIDGE_OWN_SOCKET_RESERVE
                              ? "accepted sockets fill their part of the table"
                          : fromPeer >= share ? "the peer holds its share"
                                              : NULL;
    if (refusal != NULL) {
        char text[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer, text, sizeof(text));
        BLOG(3,
             "Can't accept client %s: %s (%u of %u sockets, %u accepted of at most %u, %u from the peer of at most "
             "%u)\n",
             text, refusal, (unsigned)m_bridgeSocketsCount, (unsigned)VESSA_MAX_SOCKETS, (unsigned)accepted,
             (unsigned)(VESSA_MAX_SOCKETS - BRIDGE_OWN_SOCKET_RESERVE), (unsigned)fromPeer, (unsigned)share);
    }
    return refusal == NULL;
}

// The answer can be out of date as soon as the lock is released, so it serves only as an early
// test. bridgeSocketTakeAcceptedSlot repeats the check in the same hold in which it takes the
// slot.
bool bridgeAcceptedHasRoomFor(struct in_addr peer)
{
    readLock(m_bridgeSockets->lock);
    bool fits = acceptedFits(peer);
    unlock(m_bridgeSockets->lock);
    return fits;
}

// Checks and counts under one exclusive hold, so parallel completions cannot pass a limit
// together. Setting inTable with the count is what lets the slot be given back later, so call it
// once per socket: a second call would count two slots against one flag. On false nothing has
// changed.
bool bridgeSocketTakeAcceptedSlot(bridgeSocket_t* socket)
{
    writeLock(m_bridgeSockets->lock);
    bool fits = acceptedFits(socket->peerAddress);
    if (fits) {
        ++m_bridgeSocketsCount;
        socket->inTable = 1;
    }
    unlock(m_bridgeSockets->lock);
    return fits;
}

void bridgeSocketCountDec(void)
{
    writeLock(m_bridgeSockets->lock);
    // The test keeps the unsigned counter from wrapping below zero to 4294967295, which would make
    // the table look full for good. Sockets that carry inTable or slotKept return their slot in
    // leaveTable or freeBridgeSocket and must not be counted down here as well.
    if (m_bridgeSocketsCount > 0) {
        --m_bridgeSocketsCount;
    }
    unlock(m_bridgeSockets->lock);
}

uint32_t bridgeSocketCount(void)
{
    uint32_t count;
    readLock(m_bridgeSockets->lock);
    count = m_bridgeSocketsCount;
    unlock(m_bridgeSockets->lock);
    return count;
}

uint32_t bridgeSocketsRetiring(void)
{
    uint32_t count;
    readLock(m_bridgeSockets->lock);
    count = m_retiringCount;
    unlock(m_bridgeSockets->lock);
    return count;
}

uint32_t bridgeSocketsRetired(void)
{
    uint32_t count;
    readLock(m_bridgeSockets->lock);
    count = m_retiredCount;
    unlock(m_bridgeSockets->lock);
    return count;
}

/* Under the table's exclusive lock, as the socket leaves the table: a closed socket with a flow
 * gives its slot back at once and counts as retiring until it is freed. Holding its slot through
 * the goodbye would refuse new sockets while only a few are open whenever sockets close in a
 * burst; what it still holds is bounded by the core's flow table. A socket without a flow has no
 * goodbye to wait for and keeps its slot until its descriptors are freed: nothing else would bound
 * the closed sockets the cleanup thread has not reached yet. */
static void leaveTable(bridgeSocket_t* socket)
{
    // A half-open accepted socket never took a slot, so it has none to return and does not count
    // as retiring.
    if (!socket->inTable) {
        return;
    }
    socket->inTable = 0;
    if (linkedListGetCount(socket->flows) == 0) {
        // Carries the slot over to freeBridgeSocket, which could not tell otherwise that one is
        // still held now that inTable is cleared.
        socket->slotKept = 1;
        return;
    }
    socket->retiring = 1;
    // With 5 slots used and none retiring, this leaves 4 and 1. When the socket is freed, retiring
    // falls to 0, retired rises by 1, and the slot count is not touched again.
    --m_bridgeSocketsCount;
    ++m_retiringCount;
}

/* ---- start-up and shut-down ---- */

static void freeLists(void)
{
    linkedListFree(controlFdInfoList);
    linkedListFree(m_connectingSockets);
    linkedListFree(m_flows);
    linkedListFree(m_bridgeSockets);
    linkedListFree(m_fileDescriptors);
    controlFdInfoList = m_connectingSockets = m_flows = m_bridgeSockets = m_fileDescriptors = NULL;
}

static bool allocLists(void)
{
    static const char* const messages[] = {"Erro allocating file descriptors list.\n",
                                           "Erro allocating bridge sockets list.\n", "Erro allocating flows list.\n",
                                           "Erro allocating connecting sockets list.\n",
                                           "Erro allocating control FD list.\n"};
    // The order must match the messages above, because one index picks both the list and its error
    // text. The lists after a failed one are still NULL when freeLists runs.
    linkedList_t** lists[] = {&m_fileDescriptors, &m_bridgeSockets, &m_flows, &m_connectingSockets, &controlFdInfoList};
    for (size_t i = 0; i < sizeof(lists) / sizeof(lists[0]); ++i) {
        *lists[i] = linkedListAlloc();
        if (*lists[i] == NULL) {
            BLOG(2, "%s", messages[i]);
            freeLists();
            return false;
        }
    }
    return true;
}

static void freeControlHandles(void)
{
    freeSignalHandlerFor(dispatcherTaskCompleteHandler);
    freeSignalHandlerFor(controlHandler);
    // Clearing the pointers makes this usable on a partly built set and harmless to repeat, as
    // allocControlHandles and the failure paths of initBridgeInfoManager need.
    dispatcherTaskCompleteHandler = controlHandler = NULL;
    if (trafficLightRequestMutex != NULL) {
        osif.os_mutex_cleanup(trafficLightRequestMutex);
        trafficLightRequestMutex = NULL;
    }
}

static bool allocControlHandles(void)
{
    controlHandler = allocSignalHandlerForObj(controlFdInfoList, SIGNAL_TYPE_CONTROL, NULL);
    if (controlHandler == NULL) {
        BLOG(2, "Erro allocating control handler.\n");
        return false;
    }
    dispatcherTaskCompleteHandler = allocSignalHandlerForObj(controlFdInfoList, SIGNAL_TYPE_CONTROL, NULL);
    if (dispatcherTaskCompleteHandler == NULL) {
        BLOG(2, "Error allocating signal for dispatcher task completion.\n");
        freeControlHandles();
        return false;
    }
    if (osif.os_mutex_create(&trafficLightRequestMutex) != 0) {
        // Reset because freeControlHandles cleans up whatever mutex pointer is not NULL, and here
        // none was created.
        trafficLightRequestMutex = NULL;
        BLOG(2, "Erro allocating traffic light request mutex.\n");
        freeControlHandles();
        return false;
    }
    return true;
}

// The send queue belongs to the descriptor, so all flows of one descriptor lead to the same queue.
// A missing flow or descriptor gives NULL.
static packetQueue_t* egressQueueOfFlow(void* flow)
{
    return flow != NULL && ((flowInfo_t*)flow)->fdInfo != NULL ? ((flowInfo_t*)flow)->fdInfo->egressQueue : NULL;
}

// Received data goes to the queue of the socket that owns the flow. The result is NULL while the
// flow has no owner, and also for a half-open owner, which gets its receive queue only in
// allocCompletedHandles.
static packetQueue_t* receiveQueueOfFlow(void* flow)
{
    return flow != NULL && ((flowInfo_t*)flow)->owner != NULL ? ((flowInfo_t*)flow)->owner->receiveQueue : NULL;
}

static uint32_t opsGetState(bridgeSocket_t* socket)
{
    return bridgeSocketGetState(socket);
}

static void opsLockExclusive(bridgeSocket_t* socket)
{
    writeLock(socket->lock);
}

static void opsUnlock(bridgeSocket_t* socket)
{
    unlock(socket->lock);
}

// Does nothing for a socket that has no flow left or when the core offers no disconnect entry.
static void opsDisconnectFirstFlow(bridgeSocket_t* socket, uint32_t reason)
{
    flowInfo_t* flow = getFirstFlow(socket);
    if (flow != NULL && bridgeCore()->disconnectFlow != NULL) {
        bridgeCore()->disconnectFlow(flow->flowId, reason);
    }
}

static signalHandler_t* opsDisconnectComplete(bridgeSocket_t* socket)
{
    // allocModeHandles makes this signal only for sockets that are not listeners, so a listener
    // has no end of a disconnect to wait for.
    return socket->configuration.mode == VESSA_MODE_LISTENER ? NULL : socket->disconnectComplete;
}

// The goodbye's last datagrams leave through the descriptor's send queue.
static int opsEgressDrained(bridgeSocket_t* socket)
{
    int empty = 0;
    packetQueue_t* queue = socket->fdInfo != NULL ? socket->fdInfo->egressQueue : NULL;
    // Reports drained only when the queue exists, the query succeeded and the count was zero. A
    // missing queue or a failed query gives 0, the same as data still waiting.
    return queue != NULL && pktQueueImpl.isEmpty(QUEUE_KIND_TRANSMIT, queue, &empty) == 0 && empty;
}

// The entries are matched by position, so their order must follow the members of
// cleanupMgrSocketOps_t. freeBridgeSocket expects the exclusive lock that opsLockExclusive takes
// and releases it itself, so opsUnlock must not follow it.
static const cleanupMgrSocketOps_t s_cleanupOps = {
    opsGetState,           bridgeSocketSetState, opsLockExclusive, opsDisconnectFirstFlow,
    opsDisconnectComplete, freeBridgeSocket,     opsEgressDrained, opsUnlock};

int initBridgeInfoManager(void)
{
    // Static, so the pointer given to the queue manager stays valid after this function returns.
    static const queueManagerRoutes_t routes = {egressQueueOfFlow, receiveQueueOfFlow};
    if (!allocLists()) {
        return 0;
    }
    if (!initSignalHandler()) {
        BLOG(2, "Erro initializing WSA.\n");
        freeLists();
        return 0;
    }
    if (!allocControlHandles()) {
        freeLists();
        return 0;
    }
    if (!initializeQueueManager()) {
        BLOG(2, "Erro initializing queue manager.\n");
        freeControlHandles();
        freeLists();
        return 0;
    }
    queueManagerSetRoutes(&routes);
    cleanupMgrSetSocketOps(&s_cleanupOps);
    m_bridgeSocketsCount = 0;
    if (!initTrafficLight()) {
        // From here on a failure must undo the queue manager, the control handles and the lists,
        // which the shared label does. Each later step first shuts down the managers started since
        // then, newest first.
        goto undoQueues;
    }
    if (!initIngressRxManager()) {
        shutdownTrafficLight();
        goto undoQueues;
    }
    if (!initCleanupManager()) {
        BLOG(2, "Erro initializing cleanup manager.\n");
        shutdownIngressRxManager();
        shutdownTrafficLight();
        goto undoQueues;
    }
    return 1;
undoQueues:
    // The routes are withdrawn before the queue manager shuts down and before the records they
    // walk through go away.
    queueManagerSetRoutes(NULL);
    shutdownQueueManager();
    freeControlHandles();
    freeLists();
    return 0;
}

int shutdownBridgeInfoManager(void)
{
    // The traffic light, ingress and cleanup managers are not stopped by this function. Their
    // threads must have finished with the lists before it is called.
    freeLists();
    freeControlHandles();
    queueManagerSetRoutes(NULL);
    shutdownQueueManager();
    shutdownSignalHandler();
    return 1;
}

/* ---- descriptor records ---- */

static void logBufferSizes(int fd)
{
    static const struct {
        int option;
        const char* before;
        const char* after;
    } buffers[] = {{SO_RCVBUF, "RECVBUF SIZE: <%d>\n", "RECVBUF SET TO SIZE: <%d>\n"},
                   {SO_SNDBUF, "SNDBUF SIZE: <%d>\n", "SNDBUF SET TO SIZE: <%d>\n"}};
    for (size_t i = 0; i < 2; ++i) {
        // Asks the kernel for the sizes in force, which can differ from those requested. A failed
        // query is logged and does not stop the other one.
        int size = 0;
        socklen_t length = sizeof(size);
        if (getsockopt(fd, SOL_SOCKET, buffers[i].option, &size, &length) != 0) {
            BLOG(2, "COULD NOT GET BUFFER SIZE. Error:%d\n", errno);
            continue;
        }
        BLOG(5, buffers[i].after, size);
    }
}

// Works on a record at any stage of construction: the record is zeroed first, so parts not yet
// made are NULL. A queue that cannot be destroyed or a failing close is logged and the rest is
// still released. It does not unlink the record from any list or from the traffic light.
static void freeFdInfoRecord(fdInfo_t* info)
{
    if (info->egressQueue != NULL && !destroyQueue(QUEUE_KIND_TRANSMIT, info->egressQueue)) {
        BLOG(2, "%s: Failed to destroy queue\n", "freeAndCloseFdInfo");
    }
    if (info->lock != NULL) {
        osif.os_rwlock_cleanup(info->lock);
    }
    freeSignalHandlerFor(info->descriptorSignal);
    linkedListFree(info->sockets);
    if (info->fd >= 0 && close(info->fd) != 0) {
        BLOG(2, "Error closing socket. %d\n", errno);
    }
    osif.os_free(info);
}

/* A descriptor record that could not be completed goes, and the caller learns why from errno as
 * the failing call left it: the clean-up's own calls (closing, logging) would overwrite it. */
static fdInfo_t* abandonFdInfo(fdInfo_t* info, int failure, int threadError)
{
    freeFdInfoRecord(info);
    threadErrno = threadError;
    errno = failure;
    return NULL;
}

fdInfo_t* allocFdInfoForLocalAddress(const struct sockaddr_in* local)
{
    int fd = bridgeOpenUdpDescriptor(local);
    if (fd < 0) {
        // Saved before logging, because the log call may itself change errno and the caller reads
        // the cause from it.
        int failure = errno;
        BLOG(2, "Error on socket(): %d\n", failure);
        threadErrno = THREAD_ERRNO_LOCK;
        errno = failure;
        return NULL;
    }
    fdInfo_t* info = osif.os_malloc(sizeof(*info));
    if (info == NULL) {
        BLOG(2, "Error allocating fdInfo\n");
        threadErrno = THREAD_ERRNO_NOMEM;
        // No record owns the descriptor yet, so it is closed directly here.
        close(fd);
        errno = ENOMEM;
        return NULL;
    }
    memset(info, 0, sizeof(*info));
    // From this point the record owns the descriptor. The later failure paths go through
    // abandonFdInfo, which closes it, and must not close it themselves.
    info->fd = fd;
    if (bridgeUdpLocalAddress(fd, &info->local) != 0) {
        BLOG(2, "GETSOCKNAME FAILED FOR DEFAULT ADDR\n");
    }
    logBufferSizes(fd);
    info->sockets = linkedListAlloc();
    if (info->sockets == NULL) {
        int failure = errno;
        BLOG(2, "Error allocating linked list\n");
        return abandonFdInfo(info, failure, THREAD_ERRNO_NOMEM);
    }
    info->egressQueue = createQueue(QUEUE_KIND_TRANSMIT, info, QUEUE_FLAVOUR_DESCRIPTOR);
    if (info->egressQueue == NULL) {
        int failure = errno;
        BLOG(2, "Error allocating egress TX queue\n");
        return abandonFdInfo(info, failure, THREAD_ERRNO_LOCK);
    }
    if (osif.os_rwlock_create(&info->lock) != 0) {
        // Keeps freeFdInfoRecord from cleaning up a lock that was never created.
        info->lock = NULL;
        int failure = errno;
        BLOG(2, "%s: failed to create read/write lock\n", "allocFdInfoForLocalAddress");
        return abandonFdInfo(info, failure, THREAD_ERRNO_LOCK);
    }
    info->descriptorSignal = allocSignalHandlerForObj(info, SIGNAL_TYPE_DESCRIPTOR, NULL);
    if (info->descriptorSignal == NULL) {
        int failure = errno;
        BLOG(2, "Error allocing signal handler object for fdInfo\n");
        return abandonFdInfo(info, failure, THREAD_ERRNO_LOCK);
    }
    // Listed only when its queue, lock and signal exist, because a thread that finds the record
    // through validateAndLockFdInfo takes that lock at once.
    if (!linkedListAddObject(m_fileDescriptors, info)) {
        int failure = errno;
        BLOG(2, "Error adding object to linked list\n");
        return abandonFdInfo(info, failure, THREAD_ERRNO_LOCK);
    }
    if (!addFdInfoToTrafficLight(info)) {
        int failure = errno;
        BLOG(2, "Failed to add fd to Traffic light\n");
        // Unlinked first, so that no other thread can newly find the record while it is being
        // taken apart.
        linkedListRemoveObject(m_fileDescriptors, info);
        removeFdInfoFromTrafficLight(info);
        return abandonFdInfo(info, failure, THREAD_ERRNO_LOCK);
    }
    return info;
}

int freeAndCloseFdInfo(fdInfo_t* info)
{
    if (info == NULL) {
        return 1;
    }
    // The traffic light has to let go before the descriptor is closed: the system may give the
    // same number to the next descriptor opened, and a thread still watching it would then watch
    // the wrong one. The caller has already unlinked the record and waited for its lock holders,
    // as releaseFdInfoOf does.
    if (!removeFdInfoFromTrafficLight(info)) {
        BLOG(2, "Failed to remove fdInfo from trafficlight.\n");
    }
    freeFdInfoRecord(info);
    return 1;
}

/* ---- socket records ---- */

static void freeSocketRecord(bridgeSocket_t* socket)
{
    // Releases only what the record itself holds. The descriptor, both socket lists and the slot
    // counters are the caller's business, and the socket's lock must not be held, since it is
    // destroyed here.
    linkedListFree(socket->flows);
    linkedListFree(socket->pending);
    freeSignalHandlerFor(socket->acceptHandle);
    freeSignalHandlerFor(socket->disconnectComplete);
    freeSignalHandlerFor(socket->connectHandle);
    if (socket->receiveQueue != NULL) {
        destroyQueue(QUEUE_KIND_RECEIVE, socket->receiveQueue);
    }
    if (socket->receiveMutex != NULL) {
        osif.os_mutex_cleanup(socket->receiveMutex);
    }
    if (socket->lock != NULL) {
        osif.os_rwlock_cleanup(socket->lock);
    }
    osif.os_free(socket);
}

static bool allocModeHandles(bridgeSocket_t* socket)
{
    // A listener gets a list of pending sockets and a signal to accept on; every other mode gets
    // the connect and disconnect signals. If one of a pair fails, the other stays in the record
    // for freeSocketRecord to release.
    if (socket->configuration.mode == VESSA_MODE_LISTENER) {
        BLOG(6, "%s: Setting up a listener socket\n", "allocBridgeSocket");
        socket->pending = linkedListAlloc();
        socket->acceptHandle =
            socket->pending != NULL ? allocSignalHandlerForObj(socket->pending, SIGNAL_TYPE_CONTROL, NULL) : NULL;
        return socket->acceptHandle != NULL;
    }
    // Only missing signals are made, so allocCompletedHandles can run on a socket that already has
    // one of them without leaking it.
    if (socket->disconnectComplete == NULL) {
        socket->disconnectComplete = allocSignalHandlerForObj(socket, SIGNAL_TYPE_CONTROL, NULL);
    }
    if (socket->connectHandle == NULL) {
        socket->connectHandle = allocSignalHandlerForObj(socket, SIGNAL_TYPE_CONTROL, NULL);
    }
    return socket->disconnectComplete != NULL && socket->connectHandle != NULL;
}

static bool allocFlowSignals(flowInfo_t* flow);

int allocCompletedHandles(bridgeSocket_t* socket)
{
    // Turns a half-open accepted socket into a full one by adding what allocBridgeSocket and
    // newFlowRecord left out. Parts that exist are kept, so it can be repeated. On 0 the parts
    // already made stay in the records and are freed with them.
    if ((socket->connectHandle == NULL || socket->disconnectComplete == NULL) && !allocModeHandles(socket)) {
        BLOG(2, "%s: no signals for the accepted socket: %d\n", "allocCompletedHandles", errno);
        return 0;
    }
    if (socket->receiveQueue == NULL) {
        socket->receiveQueue = createQueue(QUEUE_KIND_RECEIVE, NULL, QUEUE_FLAVOUR_SOCKET);
        if (socket->receiveQueue == NULL) {
            BLOG(2, "%s: no receive queue for the accepted socket: %d\n", "allocCompletedHandles", errno);
            return 0;
        }
    }
    int ok = 1;
    // freeSocketFlows clears node objects under the write lock, so this hold keeps a flow from
    // vanishing between the test and its use.
    readLock(socket->flows->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(socket->flows); node != NULL && ok;
         node = linkedListGetNextNode(socket->flows, node)) {
        // A node whose flow is being freed has lost its object already and needs no signals.
        ok = node->object == NULL || allocFlowSignals(node->object);
    }
    unlock(socket->flows->lock);
    return ok;
}

bridgeSocket_t* allocBridgeSocket(fdInfo_t* info, const vessaSocketConfiguration* configuration)
{
    // For every mode but accepted the caller has already reserved a slot with
    // bridgeSocketCountInc. On failure the result is NULL with threadErrno set, and both that slot
    // and the descriptor record are still the caller's to deal with.
    bridgeSocket_t* socket = osif.os_malloc(sizeof(*socket));
    if (socket == NULL) {
        threadErrno = THREAD_ERRNO_NOMEM;
        return NULL;
    }
    memset(socket, 0, sizeof(*socket));
    socket->configuration = *configuration;
    socket->flows = linkedListAlloc();
    // A peer that has only said hello costs no descriptor here until its handshake completes.
    int halfOpen = configuration->mode == VESSA_MODE_ACCEPTED;
    if (socket->flows == NULL || (!halfOpen && !allocModeHandles(socket))) {
        threadErrno = THREAD_ERRNO_NOMEM;
        freeSocketRecord(socket);
        return NULL;
    }
    socket->receiveQueue = halfOpen ? NULL : createQueue(QUEUE_KIND_RECEIVE, NULL, QUEUE_FLAVOUR_SOCKET);
    if (!halfOpen && socket->receiveQueue == NULL) {
        BLOG(2, "%s: failed to create queue\n", "allocBridgeSocket");
        threadErrno = THREAD_ERRNO_LOCK;
        freeSocketRecord(socket);
        return NULL;
    }
    if (osif.os_rwlock_create(&socket->lock) != 0 || osif.os_mutex_create(&socket->receiveMutex) != 0) {
        BLOG(2, "%s: failed to create read/write lock\n", "allocBridgeSocket");
        threadErrno = THREAD_ERRNO_LOCK;
        freeSocketRecord(socket);
        return NULL;
    }
    socket->createdUs = osWallClockMicroseconds();
    // Counter value 1 gives handle 3, and 2 gives 5: always odd, so never NULL, which the handle
    // lookups refuse. The handle is a number to look up and no address, so the handle of a closed
    // socket finds nothing even when a new socket reuses the same memory.
    socket->handle = (__atomic_add_fetch(&s_lastHandle, 1, __ATOMIC_RELAXED) << 1) | 1u;
    socket->fdInfo = info;
    if (!linkedListAddObject(info->sockets, socket)) {
        threadErrno = THREAD_ERRNO_NOMEM;
        freeSocketRecord(socket);
        return NULL;
    }
    // Known before the socket enters the table, where other threads read it under the table's
    // lock (a socket the caller had counted; an accepted one takes its slot at completion).
    socket->inTable = !halfOpen;
    if (!linkedListAddObject(m_bridgeSockets, socket)) {
        socket->inTable = 0;
        // Undoes the earlier insertion before the record is freed, otherwise the descriptor's list
        // would keep a dangling pointer and never become empty.
        linkedListRemoveObject(info->sockets, socket);
        threadErrno = THREAD_ERRNO_NOMEM;
        freeSocketRecord(socket);
        return NULL;
    }
    bridgeSocketSetState(socket, BRIDGE_SOCKET_IDLE);
    BLOG(6, "%s: Successfully created bridgeSocket_t\n", "allocBridgeSocket");
    return socket;
}

/* ---- flow records ---- */

static uint64_t pipelineFeaturesFor(uint32_t mediaType)
{
    switch (mediaType) {
    case VESSA_MEDIA_AUDIO:
        BLOG(5, "%s: Audio media type selected\n", "allocFlow");
        return 0x18;
    case VESSA_MEDIA_VIDEO:
        BLOG(5, "%s: Video media type selected\n", "allocFlow");
        return 0x14;
    case VESSA_MEDIA_DATA:
        // Data and unknown types share the code after the switch, so an unknown type is not an
        // error: it is logged and treated as data.
        break;
    default:
        BLOG(3, "%s: Unknown media type selected (%d) - defaulting to data\n", "allocFlow", (int)mediaType);
        break;
    }
    BLOG(5, "%s: Data media type selected\n", "allocFlow");
    return 0x16;
}

static void freeFlowRecord(flowInfo_t* flow)
{
    // The caller has already taken the flow from the core, the flow list and the ingress thread,
    // or never added it there. Half-open flows have no permission signals, so those members may be
    // NULL.
    if (flow->ingressQueue != NULL) {
        destroyQueue(QUEUE_KIND_RECEIVE, flow->ingressQueue);
    }
    freeSignalHandlerFor(flow->egressPermission);
    freeSignalHandlerFor(flow->ingressPermission);
    if (flow->lock != NULL) {
        osif.os_rwlock_cleanup(flow->lock);
    }
    osif.os_free(flow);
}

static bool allocFlowSignals(flowInfo_t* flow)
{
    if (flow->egressPermission == NULL) {
        flow->egressPermission = allocSignalHandlerForObj(flow, SIGNAL_TYPE_BINARY, NULL);
        if (flow->egressPermission != NULL) {
            // Raised once at creation, so a new flow starts with permission to send. A later call
            // that finds the signal present does not raise it again and so cannot undo a state
            // reached since.
            signalFor(flow->egressPermission, SIGNAL_VALUE_EVENT);
        }
    }
    if (flow->ingressPermission == NULL) {
        flow->ingressPermission = allocSignalHandlerForObj(flow, SIGNAL_TYPE_LEVEL, NULL);
        if (flow->ingressPermission != NULL) {
            signalFor(flow->ingressPermission, SIGNAL_VALUE_EVENT);
        }
    }
    // If only one of the two could be made, it stays in the flow and freeFlowRecord releases it.
    return flow->egressPermission != NULL && flow->ingressPermission != NULL;
}

static flowInfo_t* newFlowRecord(fdInfo_t* info, const struct sockaddr_in* remote, int halfOpen)
{
    flowInfo_t* flow = osif.os_malloc(sizeof(*flow));
    if (flow == NULL) {
        threadErrno = THREAD_ERRNO_NOMEM;
        return NULL;
    }
    memset(flow, 0, sizeof(*flow));
    flow->remote = *remote;
    flow->mtu = apuGetMtu(QUEUE_PAYLOAD_LAYER);
    flow->flowId = BRIDGE_NO_FLOW;
    if (info == NULL) {
        BLOG(2, "Unable to find fdInfo for FD\n");
        osif.os_free(flow);
        return NULL;
    }
    if (osif.os_rwlock_create(&flow->lock) != 0) {
        flow->lock = NULL;
        BLOG(2, "%s: failed to create read/write lock\n", "allocFlow");
        freeFlowRecord(flow);
        return NULL;
    }
    if (!halfOpen && !allocFlowSignals(flow)) {
        BLOG(2, "%s: failed to allocSignalHandlerForObj\n", "allocFlow");
        freeFlowRecord(flow);
        return NULL;
    }
    flow->fdInfo = info;
    return flow;
}

static flowInfo_t* allocFlowWith(fdInfo_t* info, const struct sockaddr_in* remote, bridgeSocket_t* configurationOf,
                                 int halfOpen)
{
    // The context refers to this array, which stays in scope until the context is destroyed on
    // each path below.
    uint64_t features[3] = {pipelineFeaturesFor(configurationOf->configuration.mediaType), 0, 0};
    dtreeContext_t context;
    if (dtreeConstructor(&context, DTREE_FLOW_CONFIG, DTREE_SET) != 0) {
        return NULL;
    }
    if (dtreeAddSetExternalData(&context, &dtreeFcfgCore[1], features, sizeof(features)) != 0) {
        dtreeDestructor(&context);
        return NULL;
    }
    flowInfo_t* flow = newFlowRecord(info, remote, halfOpen);
    if (flow == NULL) {
        dtreeDestructor(&context);
        return NULL;
    }
    // The core is given the record together with the event handler, so the record must exist
    // first. A core without this entry is treated like a creation that failed.
    flow->flowId =
        bridgeCore()->createFlow != NULL ? bridgeCore()->createFlow(&context, flow, handleCoreEvent) : BRIDGE_NO_FLOW;
    dtreeDestructor(&context);
    if (flow->flowId == BRIDGE_NO_FLOW) {
        freeFlowRecord(flow);
        return NULL;
    }
    flow->ingressQueue = createQueue(QUEUE_KIND_RECEIVE, flow, QUEUE_FLAVOUR_FLOW);
    if (flow->ingressQueue == NULL || !linkedListAddObject(m_flows, flow)) {
        BLOG(2, "%s: failed to create queue\n", "allocFlow");
        // The core was given a pointer to the record, so its flow is deleted before the record is
        // freed. The ingress queue, if it was made, goes with the record.
        bridgeCore()->deleteFlow(flow->flowId);
        freeFlowRecord(flow);
        return NULL;
    }
    // The ingress thread comes last, when the flow has its id and its queue. If it refuses, the
    // earlier steps are undone in reverse order.
    if (!addFlowToBridgeIngressRx(flow)) {
        BLOG(2, "%s: the ingress thread does not serve new flows\n", "allocFlow");
        linkedListRemoveObject(m_flows, flow);
        bridgeCore()->deleteFlow(flow->flowId);
        freeFlowRecord(flow);
        return NULL;
    }
    // No owner is set here and the flow is not yet in a socket's list; both are left to the
    // caller.
    return flow;
}

flowInfo_t* allocFlow(fdInfo_t* info, const struct sockaddr_in* remote, bridgeSocket_t* configurationOf)
{
    return allocFlowWith(info, remote, configurationOf, 0);
}

flowInfo_t* allocHalfOpenFlow(fdInfo_t* info, const struct sockaddr_in* remote, bridgeSocket_t* configurationOf)
{
    // Differs from allocFlow only in leaving out the two permission signals, which
    // allocCompletedHandles adds once the handshake has completed.
    return allocFlowWith(info, remote, configurationOf, 1);
}

int freeFlowInfo(linkedListNode_t* node)
{
    flowInfo_t* flow = node != NULL ? node->object : NULL;
    if (flow == NULL) {
        return 0;
    }
    // The core goes first and the ingress thread second, since both were given the record; only
    // then can it be freed. The flow must already be out of the flow list. It is passed as a node
    // so that its object can be cleared, and an empty node gives 0.
    if (bridgeCore()->deleteFlow != NULL) {
        bridgeCore()->deleteFlow(flow->flowId);
    }
    removeFlowFromBridgeIngressRx(flow);
    freeFlowRecord(flow);
    node->object = NULL;
    return 1;
}

/* Every flow leaves the flow table first, so no thread can find it any more; taking each lock
 * once then waits for the threads that found it before. */
static void freeSocketFlows(bridgeSocket_t* socket)
{
    readLock(socket->flows->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(socket->flows); node != NULL;
         node = linkedListGetNextNode(socket->flows, node)) {
        if (node->object != NULL) {
            invalidateFlowInfo(node->object);
        }
    }
    for (linkedListNode_t* node = linkedListGetFirstNode(socket->flows); node != NULL;
         node = linkedListGetNextNode(socket->flows, node)) {
        flowInfo_t* flow = node->object;
        if (flow != NULL) {
            writeLock(flow->lock);
            unlock(flow->lock);
        }
    }
    unlock(socket->flows->lock);
    // A node's object changes under the list's write lock, since "Traffic Light" reads it under the
    // read lock; the flow itself is freed outside it, where the core and the ingress thread take
    // locks of their own.
    for (;;) {
        // Each pass detaches at most one flow and skips nodes already cleared. With two flows, the
        // first two passes free one each and the third finds none and ends the loop.
        flowInfo_t* flow = NULL;
        writeLock(socket->flows->lock);
        for (linkedListNode_t* node = linkedListGetFirstNode(socket->flows); node != NULL && flow == NULL;
             node = linkedListGetNextNode(socket->flows, node)) {
            flow = node->object;
            node->object = NULL;
        }
        unlock(socket->flows->lock);
        if (flow == NULL) {
            break;
        }
        // A temporary node, because freeFlowInfo takes its flow from one and the real node was
        // cleared under the lock.
        linkedListNode_t detached = {flow, NULL, NULL};
        freeFlowInfo(&detached);
    }
}

static void freePendingSockets(bridgeSocket_t* listener)
{
    bridgeSocket_t* pending;
    while ((pending = linkedListRemoveFirstObject(listener->pending)) != NULL) {
        // Only the thread that takes a socket out of the table may free it. If another one was
        // faster, the socket is left to that thread.
        if (invalidateBridgeSocket(pending) == 0) {
            // Waits for threads that found the socket earlier. freeBridgeSocket expects this lock
            // to be held and releases it.
            writeLock(pending->lock);
            freeBridgeSocket(pending);
        }
    }
}

/* The descriptor goes with its last socket. Its lock is not held while the "Traffic Light"
 * thread lets go of it, because routing takes that lock. */
static void releaseFdInfoOf(bridgeSocket_t* socket)
{
    fdInfo_t* info = socket->fdInfo;
    writeLock(info->lock);
    linkedListRemoveObject(info->sockets, socket);
    // Counted in the same hold as the removal. When two sockets leave together, one sees a count
    // of 1 and stops, and the other sees 0 and goes on to close the descriptor.
    int last = linkedListGetCount(info->sockets) == 0;
    unlock(info->lock);
    if (last && invalidateFdInfo(info) == 0) {
        // The record is unlinked by now, so nobody new can reach this lock. Taking it once waits
        // for the threads that locked the record before, after which it can be freed.
        writeLock(info->lock);
        unlock(info->lock);
        freeAndCloseFdInfo(info);
    }
}

void freeBridgeSocket(bridgeSocket_t* socket)
{
    // The caller has taken the socket out of the table and holds its lock exclusively. The lock is
    // released and destroyed in here, so the socket must not be touched after the call.
    bridgeSocketSetState(socket, BRIDGE_SOCKET_DEFUNCT);
    // The flows go before the descriptor, because they refer to its record and its send queue, and
    // releaseFdInfoOf may free both.
    freeSocketFlows(socket);
    if (socket->readItem != NULL) {
        freeQueueItem(&socket->readItem);
    }
    releaseFdInfoOf(socket);
    // A handshake that completes queues its socket on the listener it finds on the descriptor, so
    // the pending sockets are freed once the listener has left it: none is queued after.
    if (socket->configuration.mode == VESSA_MODE_LISTENER) {
        freePendingSockets(socket);
    }
    // Copied now because the flags disappear with the record. After leaveTable a socket has either
    // slotKept or retiring set, not both; a socket that never took a slot has neither and changes
    // no counter.
    int inTable = socket->inTable || socket->slotKept;
    int retiring = socket->retiring;
    unlock(socket->lock);
    freeSocketRecord(socket);
    if (inTable || retiring) {
        // The counters move only after the record and its descriptors are gone, so a kept slot
        // really bounds the resources of closed sockets.
        writeLock(m_bridgeSockets->lock);
        if (inTable && m_bridgeSocketsCount > 0) {
            --m_bridgeSocketsCount;
        }
        if (retiring && m_retiringCount > 0) {
            --m_retiringCount;
            ++m_retiredCount;
        }
        unlock(m_bridgeSockets->lock);
    }
}

/* ---- table membership ---- */

static int invalidate(linkedList_t* list, void* object)
{
    // Only the caller whose removal succeeded gets 0, which also makes it the one responsible for
    // freeing the object.
    return linkedListRemoveObject(list, object) ? 0 : -1;
}

int invalidateBridgeSocket(bridgeSocket_t* socket)
{
    if (socket == NULL || m_bridgeSockets == NULL) {
        return -1;
    }
    // Removal and leaveTable share one hold, so membership and slot counters never disagree for
    // another thread. The pointer is only compared until it is found, so an outdated one just
    // gives -1, and of two threads closing the same socket one gets 0.
    writeLock(m_bridgeSockets->lock);
    linkedListNode_t* node = linkedListGetFirstNode(m_bridgeSockets);
    while (node != NULL && node->object != socket) {
        node = linkedListGetNextNode(m_bridgeSockets, node);
    }
    if (node != NULL) {
        linkedListRemoveNode(m_bridgeSockets, node);
        leaveTable(socket);
    }
    unlock(m_bridgeSockets->lock);
    return node != NULL ? 0 : -1;
}

int invalidateFlowInfo(flowInfo_t* flow)
{
    return invalidate(m_flows, flow);
}

int invalidateFdInfo(fdInfo_t* info)
{
    return invalidate(m_fileDescriptors, info);
}

static linkedListNode_t* findHandleNode(vessaSocket_t handle)
{
    for (linkedListNode_t* node = linkedListGetFirstNode(m_bridgeSockets); node != NULL;
         node = linkedListGetNextNode(m_bridgeSockets, node)) {
        // The value given by the application is only compared with the handles of listed sockets
        // and never used as an address.
        if ((uintptr_t)handle == ((bridgeSocket_t*)node->object)->handle) {
            return node;
        }
    }
    return NULL;
}

static bridgeSocket_t* findHandle(vessaSocket_t handle)
{
    linkedListNode_t* node = findHandleNode(handle);
    return node != NULL ? node->object : NULL;
}

bridgeSocket_t* invalidateBridgeSocketHandle(vessaSocket_t handle)
{
    if (handle == NULL || m_bridgeSockets == NULL) {
        return NULL;
    }
    // Finding and unlinking in one hold means that one caller at most receives the socket for a
    // given handle. It comes back without its lock, and that caller has to close it.
    writeLock(m_bridgeSockets->lock);
    linkedListNode_t* node = findHandleNode(handle);
    bridgeSocket_t* socket = node != NULL ? node->object : NULL;
    if (node != NULL) {
        linkedListRemoveNode(m_bridgeSockets, node);
        leaveTable(socket);
    }
    unlock(m_bridgeSockets->lock);
    return socket;
}

bridgeSocket_t* validateAndLockBridgeSocketHandle(vessaSocket_t handle)
{
    if (handle == NULL || m_bridgeSockets == NULL) {
        return NULL;
    }
    readLock(m_bridgeSockets->lock);
    bridgeSocket_t* socket = findHandle(handle);
    if (socket != NULL) {
        // Taken while the table is still locked: between the two locks the socket could otherwise
        // be unlinked and freed. The caller gets a shared hold and ends it with
        // unlockBridgeSocket.
        readLock(socket->lock);
    }
    unlock(m_bridgeSockets->lock);
    return socket;
}

static int validateAndLock(linkedList_t* list, void* object, osRwlock_t* (*lockOf)(void*))
{
    if (object == NULL || list == NULL) {
        return -1;
    }
    readLock(list->lock);
    int found = listContains(list, object);
    if (found) {
        // lockOf reads the object, so it is called only after the list has shown that the object
        // exists. The list stays locked until the object's lock is held, which closes the gap in
        // which it could be freed. On -1 nothing is held.
        readLock(lockOf(object));
    }
    unlock(list->lock);
    return found ? 0 : -1;
}

static osRwlock_t* socketLock(void* object)
{
    return ((bridgeSocket_t*)object)->lock;
}

static osRwlock_t* flowLock(void* object)
{
    return ((flowInfo_t*)object)->lock;
}

static osRwlock_t* fdInfoLock(void* object)
{
    return ((fdInfo_t*)object)->lock;
}

int validateAndLockBridgeSocket(bridgeSocket_t* socket)
{
    return validateAndLock(m_bridgeSockets, socket, socketLock);
}

int validateAndLockFlowInfo(flowInfo_t* flow)
{
    return validateAndLock(m_flows, flow, flowLock);
}

int validateAndLockFdInfo(fdInfo_t* info)
{
    return validateAndLock(m_fileDescriptors, info, fdInfoLock);
}

void unlockBridgeSocket(bridgeSocket_t* socket)
{
    unlock(socket->lock);
}

void unlockFlowInfo(flowInfo_t* flow)
{
    unlock(flow->lock);
}

void unlockFdInfo(fdInfo_t* info)
{
    unlock(info->lock);
}

/* ---- lookups ---- */

fdInfo_t* getFdInfoForSocket(int fd)
{
    // The record is returned without a lock, so it can leave the list at any time afterwards. A
    // caller that has no other hold on it should pass it through validateAndLockFdInfo before use;
    // the flow lookups below work the same way.
    fdInfo_t* found = NULL;
    readLock(m_fileDescriptors->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(m_fileDescriptors); node != NULL && found == NULL;
         node = linkedListGetNextNode(m_fileDescriptors, node)) {
        fdInfo_t* info = node->object;
        found = info->fd == fd ? info : NULL;
    }
    unlock(m_fileDescriptors->lock);
    return found;
}

flowInfo_t* getFlowInfoForFlowId(uint32_t flowId)
{
    flowInfo_t* found = NULL;
    readLock(m_flows->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(m_flows); node != NULL && found == NULL;
         node = linkedListGetNextNode(m_flows, node)) {
        flowInfo_t* flow = node->object;
        found = flow->flowId == flowId ? flow : NULL;
    }
    unlock(m_flows->lock);
    return found;
}

flowInfo_t* getFlowInfoForFdAndRemoteAddress(const fdInfo_t* info, const struct sockaddr_in* address)
{
    flowInfo_t* found = NULL;
    readLock(m_flows->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(m_flows); node != NULL && found == NULL;
         node = linkedListGetNextNode(m_flows, node)) {
        flowInfo_t* flow = node->object;
        // The descriptor is part of the match because one peer address can talk to several local
        // descriptors. Port and address are compared in network byte order on both sides, so no
        // conversion is needed.
        if (flow->fdInfo == info && flow->remote.sin_port == address->sin_port &&
            flow->remote.sin_addr.s_addr == address->sin_addr.s_addr) {
            found = flow;
        }
    }
    unlock(m_flows->lock);
    return found;
}

flowInfo_t* getFirstFlow(bridgeSocket_t* socket)
{
    readLock(socket->flows->lock);
    linkedListNode_t* node = linkedListGetFirstNode(socket->flows);
    // Looks at the first node only. During teardown its object may already be cleared, and the
    // result is then NULL even if later nodes still hold flows.
    flowInfo_t* flow = node != NULL ? node->object : NULL;
    unlock(socket->flows->lock);
    return flow;
}

bridgeSocket_t* getListenerOfFdInfo(fdInfo_t* info)
{
    // The list's lock covers only the search. To use the listener afterwards the caller must hold
    // the descriptor's lock, which a listener being freed takes exclusively before it leaves.
    bridgeSocket_t* listener = NULL;
    readLock(info->sockets->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(info->sockets); node != NULL && listener == NULL;
         node = linkedListGetNextNode(info->sockets, node)) {
        bridgeSocket_t* socket = node->object;
        listener = socket->configuration.mode == VESSA_MODE_LISTENER ? socket : NULL;
    }
    unlock(info->sockets->lock);
    return listener;
}

linkedList_t* getBridgeSockets(void)
{
    return m_bridgeSockets;
}

uint32_t bridgeSocketGetState(const bridgeSocket_t* socket)
{
    // Pairs with the release store in bridgeSocketSetState: a thread that sees a new state also
    // sees what was written before it, without taking the socket's lock.
    return __atomic_load_n(&socket->state, __ATOMIC_ACQUIRE);
}

void bridgeSocketSetState(bridgeSocket_t* socket, uint32_t state)
{
    __atomic_store_n(&socket->state, state, __ATOMIC_RELEASE);
}

int isConnected(const bridgeSocket_t* socket)
{
    return bridgeSocketGetState(socket) == BRIDGE_SOCKET_CONNECTED;
}

int bridgeSocketEndError(const bridgeSocket_t* socket)
{
    return __atomic_load_n(&socket->endError, __ATOMIC_ACQUIRE);
}

void bridgeSocketSetEndError(bridgeSocket_t* socket, int error)
{
    int none = 0;
    // The first cause wins: a reset after a time-out does not rewrite why the flow ended.
    __atomic_compare_exchange_n(&socket->endError, &none, error, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

uint32_t getBridgeSocketType(const bridgeSocket_t* socket)
{
    return socket->configuration.mode;
}

vessaSocket_t bridgeSocketHandle(const bridgeSocket_t* socket)
{
    return socket != NULL ? (vessaSocket_t)socket->handle : NULL;
}

int getLocalAddressForBridgeSocket(bridgeSocket_t* socket, struct sockaddr_in* address)
{
    if (socket == NULL || address == NULL) {
        return -1;
    }
    // A descriptor bound to the wildcard address cannot name the address a peer really reached, so
    // a connected flow's own local address is preferred. Port 0 means the flow has none recorded,
    // and the descriptor's address is used.
    flowInfo_t* flow = isConnected(socket) ? getFirstFlow(socket) : NULL;
    *address = flow != NULL && flow->local.sin_port != 0 ? flow->local : socket->fdInfo->local;
    return 0;
}

int getConnectedAddressForBridgeSocket(bridgeSocket_t* socket, struct sockaddr_in* address)
{
    if (socket == NULL || address == NULL) {
        return -1;
    }
    // Read once, so both comparisons below judge the same state. While disconnecting, the peer is
    // still reported as long as the flow exists; in other states the result is -1.
    uint32_t state = bridgeSocketGetState(socket);
    flowInfo_t* flow =
        state == BRIDGE_SOCKET_CONNECTED || state == BRIDGE_SOCKET_DISCONNECTING ? getFirstFlow(socket) : NULL;
    if (flow == NULL) {
        return -1;
    }
    *address = flow->remote;
    return 0;
}

/* ---- closing ---- */

// Wakes everything that waits on the socket and stops its sends; the caller has taken it out of
// the socket table.
static void markClosed(bridgeSocket_t* socket)
{
    // Set before any signal is raised, so a thread woken by an abort already finds the socket
    // closed.
    __atomic_store_n(&socket->closed, 1, __ATOMIC_RELEASE);
    if (socket->configuration.mode == VESSA_MODE_LISTENER) {
        signalFor(socket->acceptHandle, SIGNAL_VALUE_ABORT);
        // A listener has no peer to say goodbye to and is finished at once. Other sockets keep
        // their state here.
        bridgeSocketSetState(socket, BRIDGE_SOCKET_DEFUNCT);
    } else {
        signalFor(socket->connectHandle, SIGNAL_VALUE_ABORT);
    }
    // An accepted socket whose handshake has not completed has no receive queue yet, so nobody can
    // be waiting on one.
    if (socket->receiveQueue != NULL) {
        signalFor(socket->receiveQueue->signal, SIGNAL_VALUE_ABORT);
    }
    readLock(socket->flows->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(socket->flows); node != NULL;
         node = linkedListGetNextNode(socket->flows, node)) {
        flowInfo_t* flow = node->object;
        // A node whose flow is being freed has lost its object already.
        if (flow == NULL) {
            continue;
        }
        // Flag first, then signal: a sender woken by the abort must find the flow marked, or it
        // could take the wake-up for permission to send.
        __atomic_store_n(&flow->disconnected, 1, __ATOMIC_RELEASE);
        signalFor(flow->egressPermission, SIGNAL_VALUE_ABORT);
    }
    unlock(socket->flows->lock);
}

int closeBridgeSocket(bridgeSocket_t* socket)
{
    // The caller has just unlinked the socket, and since only one thread can do so, it is queued
    // for cleanup once. After it is queued, the cleanup thread may free it at any moment, so it
    // must not be used again.
    markClosed(socket);
    addDefunctBridgeSocketToCleanupMgr(socket);
    return 1;
}

int invalidateAndCloseAllBridgeSockets(void)
{
    for (;;) {
        // Starts from the head each time, because closing changes the list. The lock is dropped as
        // invalidateBridgeSocket takes it exclusively; if another thread removes the socket in
        // between, that call fails and the loop goes on with the new head. On return the sockets
        // are unlinked but perhaps not freed yet.
        readLock(m_bridgeSockets->lock);
        linkedListNode_t* node = linkedListGetFirstNode(m_bridgeSockets);
        bridgeSocket_t* socket = node != NULL ? node->object : NULL;
        unlock(m_bridgeSockets->lock);
        if (socket == NULL) {
            return 0;
        }
        if (invalidateBridgeSocket(socket) == 0) {
            closeBridgeSocket(socket);
        }
    }
}

/* ---- half-open accepted sockets ---- */

static bool isHalfOpenOf(const bridgeSocket_t* socket, const fdInfo_t* info)
{
    // All four conditions matter: a socket already handed to the application or past its handshake
    // must not be counted or offered for dropping.
    return socket->configuration.mode == VESSA_MODE_ACCEPTED && socket->fdInfo == info &&
           !__atomic_load_n(&socket->handedOut, __ATOMIC_ACQUIRE) &&
           bridgeSocketGetState(socket) == BRIDGE_SOCKET_HANDSHAKING;
}

uint32_t countHalfOpen(fdInfo_t* info, bridgeSocket_t** oldest)
{
    uint32_t count = 0;
    bridgeSocket_t* first = NULL;
    readLock(m_bridgeSockets->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(m_bridgeSockets); node != NULL;
         node = linkedListGetNextNode(m_bridgeSockets, node)) {
        bridgeSocket_t* socket = node->object;
        if (isHalfOpenOf(socket, info)) {
            ++count;
            // With creation times 300, 100 and 200 the second socket is chosen; on a tie the
            // earlier one in the list stays. The pointer is returned without a lock, which
            // dropHalfOpen allows for by first checking that the socket is still listed.
            first = first == NULL || socket->createdUs < first->createdUs ? socket : first;
        }
    }
    unlock(m_bridgeSockets->lock);
    if (oldest != NULL) {
        *oldest = first;
    }
    return count;
}

static void dropFromPendingList(bridgeSocket_t* socket);

bool dropHalfOpen(bridgeSocket_t* socket)
{
    // False means that another thread took the socket out first and now owns its teardown, so
    // nothing more is done with it.
    if (invalidateBridgeSocket(socket) != 0) {
        return false;
    }
    // Done before cleanup gets the socket, so that the listener's list is not left pointing to a
    // freed record.
    dropFromPendingList(socket);
    bridgeSocketSetState(socket, BRIDGE_SOCKET_DEFUNCT);
    addDefunctBridgeSocketToCleanupMgr(socket);
    return true;
}

/* ---- reclaiming handshakes that never end ---- */

void bridgeSetHandshakeTimeout(uint32_t milliseconds)
{
    __atomic_store_n(&s_handshakeTimeoutMs, milliseconds, __ATOMIC_RELAXED);
}

uint32_t bridgeHandshakeTimeout(void)
{
    return __atomic_load_n(&s_handshakeTimeoutMs, __ATOMIC_RELAXED);
}

static int isStaleHandshake(const bridgeSocket_t* socket, uint64_t nowUs)
{
    uint32_t state = bridgeSocketGetState(socket);
    // A socket that became defunct before it was handed out also qualifies: no application holds a
    // handle to close it, so nobody else would remove it.
    if (socket->configuration.mode != VESSA_MODE_ACCEPTED || __atomic_load_n(&socket->handedOut, __ATOMIC_ACQUIRE) ||
        (state != BRIDGE_SOCKET_HANDSHAKING && state != BRIDGE_SOCKET_DEFUNCT)) {
        return 0;
    }
    // With a time-out of 5000 ms, a socket created at 1000000 is stale from 6000000 on. The cast
    // makes the multiplication 64 bits wide; in 32 bits it would overflow above 4294967 ms. A
    // time-out of 0 makes every socket that gets this far stale.
    return nowUs - socket->createdUs >= (uint64_t)bridgeHandshakeTimeout() * 1000u;
}

static void dropFromPendingList(bridgeSocket_t* socket)
{
    // The caller holds the descriptor's lock, at least shared, so that the listener found here
    // cannot leave the descriptor and be freed while its list is in use. Without a listener there
    // is nothing to remove from.
    bridgeSocket_t* listener = getListenerOfFdInfo(socket->fdInfo);
    if (listener != NULL && listener->pending != NULL) {
        linkedListRemoveObject(listener->pending, socket);
    }
}

int reclaimStaleHandshakes(uint64_t nowUs)
{
    int reclaimed = 0;
    for (;;) {
        // Takes one socket per pass and searches again from the head, since the shared lock must
        // be released before the socket can be unlinked.
        bridgeSocket_t* stale = NULL;
        readLock(m_bridgeSockets->lock);
        for (linkedListNode_t* node = linkedListGetFirstNode(m_bridgeSockets); node != NULL && stale == NULL;
             node = linkedListGetNextNode(m_bridgeSockets, node)) {
            stale = isStaleHandshake(node->object, nowUs) ? node->object : NULL;
        }
        unlock(m_bridgeSockets->lock);
        // Ends when nothing stale is left, or when another thread removed the chosen socket first.
        // Any stale sockets left in that case wait for the next call.
        if (stale == NULL || invalidateBridgeSocket(stale) != 0) {
            return reclaimed;
        }
        BLOG(3, "Reclaiming accepted socket %p: its handshake did not complete within %u ms\n", (void*)stale,
             (unsigned)bridgeHandshakeTimeout());
        // The listener is found and used under the descriptor's lock, which a closing listener
        // takes exclusively to leave it.
        readLock(stale->fdInfo->lock);
        dropFromPendingList(stale);
        unlock(stale->fdInfo->lock);
        bridgeSocketSetState(stale, BRIDGE_SOCKET_DEFUNCT);
        // The last use of the socket in this pass, because the cleanup thread may free it from
        // here on.
        addDefunctBridgeSocketToCleanupMgr(stale);
        ++reclaimed;
    }
}
