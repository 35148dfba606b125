#include "transport/src/bridge/bridgeConnection.h"

#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"

#include <errno.h>
#include <string.h>

#define CLOG(level, ...) logApiPrintf(BRIDGE_CATEGORY, level, __VA_ARGS__)

static void attachFlow(bridgeSocket_t* socket, flowInfo_t* flow)
{
    flow->owner = socket;
    linkedListAddObject(socket->flows, flow);
}

/* The pause between looks at the retired count while a connect waits for a flow. */
enum { CONNECT_RETIREMENT_POLL_US = 1000 };

static uint64_t monotonicUs(void)
{
    uint32_t seconds = 0;
    uint32_t nanoseconds = 0;
    osif.os_get_time_tick(&seconds, &nanoseconds);
    return (uint64_t)seconds * 1000000u + nanoseconds / 1000u;
}

/* Whether the core has a free place for a flow; without the question, any retirement may have
 * made one. */
static int coreHasRoomForFlow(void)
{
    return bridgeCore()->hasRoomForFlow == NULL || bridgeCore()->hasRoomForFlow();
}

/* The socket's flow. Closed sockets keep their flows until their goodbye is over, so in a burst of
 * closes the core's flow table can be full of them while few sockets are open: the connect, which
 * blocks anyway, then waits for them to be freed rather than fail. The wait ends when a flow is
 * made, when no closed socket is left to free, when this socket is closed, or after the longest a
 * retirement takes, which holds however often sockets retire meanwhile. It tries again only once a
 * retirement has left the core a place, since a refused try logs in the core: the wait logs once. */
static flowInfo_t* allocFlowAfterRetirements(bridgeSocket_t* socket, const struct sockaddr_in* remote)
{
    uint32_t retired = bridgeSocketsRetired();
    flowInfo_t* flow = allocFlow(socket->fdInfo, remote, socket);
    if (flow != NULL || bridgeSocketsRetiring() == 0) {
        return flow;
    }
    const uint64_t bound = cleanupMgrRetirementBoundUs();
    const uint64_t deadline = monotonicUs() + bound;
    CLOG(4,
         "allocFlowAfterRetirements: no flow is free while %u closed sockets retire; waiting up to %u ms for theirs\n",
         (unsigned)bridgeSocketsRetiring(), (unsigned)(bound / 1000u));
    for (;;) {
        if (bridgeSocketsRetiring() == 0 || __atomic_load_n(&socket->closed, __ATOMIC_ACQUIRE) ||
            monotonicUs() >= deadline) {
            CLOG(4, "allocFlowAfterRetirements: no flow was freed for the socket within the wait\n");
            return NULL;
        }
        const uint32_t now = bridgeSocketsRetired();
        if (now != retired && coreHasRoomForFlow()) {
            retired = now;
            if ((flow = allocFlow(socket->fdInfo, remote, socket)) != NULL) {
                return flow;
            }
            continue;
        }
        osif.os_usleep(CONNECT_RETIREMENT_POLL_US);
    }
}

/* Whether the socket's handshake completed. A peer that accepts and closes at once may have said
 * goodbye before the connecting thread wakes, and the socket is then disconnecting: the connect
 * still succeeded, and the goodbye is the reads' to report, after any bytes sent ahead of it. The
 * same holds for an accepted socket whose peer connected, sent and closed before it was accepted. */
static int handshakeCompleted(const bridgeSocket_t* socket)
{
    const uint32_t state = bridgeSocketGetState(socket);
    return state == BRIDGE_SOCKET_CONNECTED || state == BRIDGE_SOCKET_DISCONNECTING;
}

int connectToServer(bridgeSocket_t* socket, const struct sockaddr_in* remote)
{
    linkedListAddObject(m_connectingSockets, socket);
    flowInfo_t* flow = allocFlowAfterRetirements(socket, remote);
    if (flow == NULL) {
        linkedListRemoveObject(m_connectingSockets, socket);
        errno = ECONNREFUSED;
        return -1;
    }
    bridgeSocketSetState(socket, BRIDGE_SOCKET_HANDSHAKING);
    attachFlow(socket, flow);
    bridgeCore()->connectFlow(flow->flowId, BRIDGE_HANDSHAKE_RETRIES);
    int value = SIGNAL_VALUE_ABORT;
    int woke = waitForSingleReadHandle(socket->connectHandle, NULL, &value);
    if (!linkedListRemoveObject(m_connectingSockets, socket)) {
        CLOG(2, "Error removing connecting socket from global list.\n");
    }
    if (woke == 1 && value != SIGNAL_VALUE_ABORT && handshakeCompleted(socket)) {
        return 0;
    }
    errno = EHOSTUNREACH;
    return -1;
}

bridgeSocket_t* getConnectingSocketForFlow(flowInfo_t* flow)
{
    bridgeSocket_t* found = NULL;
    osif.os_rwlock_rdlock(m_connectingSockets->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(m_connectingSockets); node != NULL && found == NULL;
         node = linkedListGetNextNode(m_connectingSockets, node)) {
        found = node->object == flow->owner ? node->object : NULL;
    }
    osif.os_rwlock_unlock(m_connectingSockets->lock);
    return found;
}

static void finishConnect(flowInfo_t* flow, uint32_t state)
{
    bridgeSocket_t* socket = getConnectingSocketForFlow(flow);
    if (socket == NULL) {
        CLOG(2, "Error finding connecting bridge socket.\n");
        return;
    }
    bridgeSocketSetState(socket, state);
    signalFor(socket->connectHandle, SIGNAL_VALUE_EVENT);
}

void onConnectComplete(flowInfo_t* flow)
{
    finishConnect(flow, BRIDGE_SOCKET_CONNECTED);
}

void onConnectFailed(flowInfo_t* flow)
{
    finishConnect(flow, BRIDGE_SOCKET_DEFUNCT);
}

static bridgeSocket_t* firstListenerOf(fdInfo_t* info, vessaSocketConfiguration* configuration)
{
    bridgeSocket_t* listener = getListenerOfFdInfo(info);
    if (listener != NULL) {
        *configuration = listener->configuration;
    }
    return listener;
}

/* Half-open peers have a budget of their own per listener, its listen backlog, apart from the
 * socket table: a flood of hellos displaces only other half-open peers, oldest first, never an
 * established connection or a socket the process makes. */
static void makeRoomForHalfOpen(fdInfo_t* info, uint32_t budget)
{
    bridgeSocket_t* oldest = NULL;
    for (int tries = 0; tries < 4 && countHalfOpen(info, &oldest) >= budget && oldest != NULL; ++tries) {
        if (dropHalfOpen(oldest)) {
            CLOG(5, "Half-open budget of %u reached: dropping the oldest handshake %p\n", (unsigned)budget,
                 (void*)oldest);
        }
    }
}

flowInfo_t* handleNewIncomingClientConnection(fdInfo_t* info, const struct sockaddr_in* remote)
{
    if (info == NULL) {
        return NULL;
    }
    vessaSocketConfiguration configuration;
    bridgeSocket_t* listener = firstListenerOf(info, &configuration);
    if (listener == NULL) {
        CLOG(5, "Unable to resolve listeningSocketConfiguration for new client connection. \n");
        return NULL;
    }
    // No slot would be left for it once its handshake completed: refused before anything is made,
    // and the peer hears nothing.
    if (!bridgeAcceptedHasRoomFor(remote->sin_addr)) {
        return NULL;
    }
    makeRoomForHalfOpen(info, configuration.listenBacklog);
    if (countHalfOpen(info, NULL) >= configuration.listenBacklog) {
        CLOG(3, "Can't accept client: %u handshakes already under way\n", (unsigned)configuration.listenBacklog);
        return NULL;
    }
    flowInfo_t* flow = allocHalfOpenFlow(info, remote, listener);
    if (flow == NULL) {
        CLOG(2, "Unable to resolve flow for the new client connection. \n");
        return NULL;
    }
    configuration.mode = VESSA_MODE_ACCEPTED;
    bridgeSocket_t* accepted = allocBridgeSocket(flow->fdInfo, &configuration);
    if (accepted == NULL) {
        CLOG(2, "Unable to allocate bridge socket for new client connection. \n");
        invalidateFlowInfo(flow);
        linkedListNode_t node = {flow, NULL, NULL};
        freeFlowInfo(&node);
        return NULL;
    }
    accepted->peerAddress = remote->sin_addr;
    // The socket is handshaking before the flow becomes reachable through it.
    bridgeSocketSetState(accepted, BRIDGE_SOCKET_HANDSHAKING);
    attachFlow(accepted, flow);
    return flow;
}

// A completed handshake takes a slot of the socket table (within the peer's share, outside the
// process's reserve) and the descriptors a connected socket needs; without them the connection
// fails as if the handshake had.
static int completeAccepted(bridgeSocket_t* accepted)
{
    if (!bridgeSocketTakeAcceptedSlot(accepted)) {
        return 0;
    }
    return allocCompletedHandles(accepted);
}

/* The listener is used under the descriptor's shared lock: a listener that closes meanwhile leaves
 * the descriptor under its exclusive lock, and only then are its pending list and the listener
 * freed. */
void onAcceptComplete(flowInfo_t* flow, int success)
{
    bridgeSocket_t* accepted = flow->owner;
    osif.os_rwlock_rdlock(flow->fdInfo->lock);
    bridgeSocket_t* listener = getListenerOfFdInfo(flow->fdInfo);
    if (listener == NULL || accepted == NULL) {
        osif.os_rwlock_unlock(flow->fdInfo->lock);
        CLOG(2, "Error finding listeningSocket for this flowId.\n");
        return;
    }
    if (success && !completeAccepted(accepted)) {
        success = 0;
    }
    bridgeSocketSetState(accepted, success ? BRIDGE_SOCKET_CONNECTED : BRIDGE_SOCKET_DEFUNCT);
    linkedListAddObject(listener->pending, accepted);
    signalFor(listener->acceptHandle, SIGNAL_VALUE_EVENT);
    osif.os_rwlock_unlock(flow->fdInfo->lock);
}

/* The next queued socket, locked shared, or null when none is queued; *skipped is set when the
 * one taken off the list had already left the table. A socket queued for accept may be reclaimed
 * at the same time (its handshake fell back, or it timed out): the reclaimer takes it out of the
 * table first and off this list after, and frees it only then. Taking it off the list and checking
 * it is still in the table under the list's lock therefore either finds it kept (and the
 * reclaimer's removal from the list finds nothing) or leaves it to the reclaimer untouched. */
bridgeSocket_t* getNextAcceptableSocket(bridgeSocket_t* listener, int* skipped)
{
    *skipped = 0;
    osif.os_rwlock_wrlock(listener->pending->lock);
    linkedListNode_t* node = linkedListGetFirstNode(listener->pending);
    bridgeSocket_t* socket = node != NULL ? node->object : NULL;
    if (socket != NULL) {
        linkedListRemoveNode(listener->pending, node);
        if (validateAndLockBridgeSocket(socket) != 0) {
            socket = NULL;
            *skipped = 1;
        }
    }
    osif.os_rwlock_unlock(listener->pending->lock);
    return socket;
}

static void disposeOfFailedAccept(bridgeSocket_t* socket)
{
    if (invalidateBridgeSocket(socket) == 0) {
        osif.os_rwlock_wrlock(socket->lock);
        freeBridgeSocket(socket);
    }
}

bridgeSocket_t* acceptNewClientConnection(bridgeSocket_t* listener, int flags)
{
    struct timeval zero = {0, 0};
    const struct timeval* limit = (flags & VESSA_MSG_DONTWAIT) != 0 ? &zero : NULL;
    int value = SIGNAL_VALUE_EVENT;
    while (waitForSingleReadHandle(listener->acceptHandle, limit, &value) == 1) {
        if (value == SIGNAL_VALUE_ABORT || __atomic_load_n(&listener->closed, __ATOMIC_ACQUIRE)) {
            // The next waiter on a closing listener must wake too.
            signalFor(listener->acceptHandle, SIGNAL_VALUE_ABORT);
            return NULL;
        }
        int skipped = 0;
        bridgeSocket_t* socket = getNextAcceptableSocket(listener, &skipped);
        if (socket == NULL) {
            if (skipped) {
                // More may be queued behind the one the reclaimer had: look again at once.
                signalFor(listener->acceptHandle, SIGNAL_VALUE_EVENT);
            }
            continue;
        }
        int connected = handshakeCompleted(socket);
        if (connected) {
            // Handed out before the lock goes: the stale-handshake reclaimer leaves it alone.
            __atomic_store_n(&socket->handedOut, 1, __ATOMIC_RELEASE);
        }
        unlockBridgeSocket(socket);
        if (connected) {
            return socket;
        }
        disposeOfFailedAccept(socket);
    }
    CLOG(6, "Unblocked because of error.\n");
    return NULL;
}

flowInfo_t* getFlowInfoForNewMultiflowEndpoint(bridgeSocket_t* socket, const struct sockaddr_in* remote)
{
    flowInfo_t* flow = allocFlow(socket->fdInfo, remote, socket);
    if (flow != NULL) {
        attachFlow(socket, flow);
    }
    return flow;
}

static void logUnexpectedMode(void)
{
    CLOG(2, "Connection completion callback for bridge socket that isn't connection-oriented!\n");
}

static void onHandshakeEnd(flowInfo_t* flow, int success)
{
    switch (flow->owner->configuration.mode) {
    case VESSA_MODE_CLIENT:
        if (success) {
            onConnectComplete(flow);
        } else {
            onConnectFailed(flow);
        }
        break;
    case VESSA_MODE_ACCEPTED:
        onAcceptComplete(flow, success);
        break;
    default:
        logUnexpectedMode();
        break;
    }
}

static void setPermission(flowInfo_t* flow, const void* eventData, int raise)
{
    uint64_t direction = 0;
    if (eventData == NULL) {
        return;
    }
    memcpy(&direction, eventData, sizeof(direction));
    signalHandler_t* handle = direction == 0 ? flow->egressPermission : direction == 1 ? flow->ingressPermission : NULL;
    if (handle == NULL) {
        return;
    }
    if (raise) {
        signalFor(handle, SIGNAL_VALUE_EVENT);
    } else {
        clearSignal(handle);
    }
}

// The reason word of a disconnect or terminated event as the error the application sees.
static int endErrorOf(const void* eventData)
{
    uint64_t why = 0;
    if (eventData != NULL) {
        memcpy(&why, eventData, sizeof(why));
    }
    return why == BRIDGE_END_TIMED_OUT ? ETIMEDOUT : why == BRIDGE_END_RESET ? ECONNRESET : 0;
}

void handleCoreEvent(uint32_t flowId, void* userData, uint32_t event, void* eventData)
{
    (void)flowId;
    flowInfo_t* flow = userData;
    if (flow == NULL || flow->owner == NULL) {
        CLOG(2, "%s: Core event for unknown flow!\n", "handleCoreEvent");
        return;
    }
    switch (event) {
    case BRIDGE_EVENT_CONNECTED:
        if (eventData != NULL) {
            memcpy(&flow->mtu, (const uint8_t*)eventData + 8, sizeof(flow->mtu));
        }
        onHandshakeEnd(flow, 1);
        break;
    case BRIDGE_EVENT_HANDSHAKE_FAILED:
        onHandshakeEnd(flow, 0);
        break;
    case BRIDGE_EVENT_DISCONNECTING:
        if (endErrorOf(eventData) != 0) {
            bridgeSocketSetEndError(flow->owner, endErrorOf(eventData));
        }
        onDisconnectBridgeSocket(flow->owner);
        break;
    case BRIDGE_EVENT_TERMINATED:
        if (bridgeSocketGetState(flow->owner) == BRIDGE_SOCKET_HANDSHAKING) {
            onHandshakeEnd(flow, 0);
            break;
        }
        // A connection that ends without a goodbye first still wakes its readers and writers.
        if (bridgeSocketGetState(flow->owner) == BRIDGE_SOCKET_CONNECTED) {
            if (endErrorOf(eventData) != 0) {
                bridgeSocketSetEndError(flow->owner, endErrorOf(eventData));
            }
            onDisconnectBridgeSocket(flow->owner);
        }
        onDisconnectBridgeSocketComplete(flow->owner);
        break;
    case BRIDGE_EVENT_BLOCKED:
        setPermission(flow, eventData, 0);
        break;
    case BRIDGE_EVENT_UNBLOCKED:
        setPermission(flow, eventData, 1);
        break;
    default:
        break;
    }
}

void onDisconnectBridgeSocket(bridgeSocket_t* socket)
{
    CLOG(5, "%s\n", "onDisconnectBridgeSocket");
    if (bridgeSocketGetState(socket) == BRIDGE_SOCKET_CONNECTED) {
        bridgeSocketSetState(socket, BRIDGE_SOCKET_DISCONNECTING);
    }
    if (socket->receiveQueue != NULL) {
        signalFor(socket->receiveQueue->signal, SIGNAL_VALUE_ABORT);
    }
    if (socket->configuration.mode == VESSA_MODE_LISTENER) {
        return;
    }
    osif.os_rwlock_rdlock(socket->flows->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(socket->flows); node != NULL;
         node = linkedListGetNextNode(socket->flows, node)) {
        flowInfo_t* flow = node->object;
        // A node whose flow is being freed has lost its object already.
        if (flow == NULL) {
            continue;
        }
        __atomic_store_n(&flow->disconnected, 1, __ATOMIC_RELEASE);
        signalFor(flow->egressPermission, SIGNAL_VALUE_ABORT);
    }
    osif.os_rwlock_unlock(socket->flows->lock);
}

void onDisconnectBridgeSocketComplete(bridgeSocket_t* socket)
{
    CLOG(5, "%s\n", "onDisconnectBridgeSocketComplete");
    if (socket->disconnectComplete != NULL) {
        signalFor(socket->disconnectComplete, SIGNAL_VALUE_EVENT);
    }
}
