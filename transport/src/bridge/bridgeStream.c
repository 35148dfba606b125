#include "transport/src/bridge/bridgeStream.h"

#include "transport/src/bridge/bridgeConnection.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/log/logApi.h"
#include "transport/src/npu/bufferNpu.h"

#include <errno.h>

#define SLOG(level, ...) logApiPrintf(BRIDGE_CATEGORY, level, __VA_ARGS__)

/* ---- sending ---- */

static flowInfo_t* chooseFlow(bridgeSocket_t* socket, const struct sockaddr_in* to)
{
    if (isConnected(socket)) {
        return to != NULL ? getFlowInfoForFdAndRemoteAddress(socket->fdInfo, to) : getFirstFlow(socket);
    }
    if (socket->configuration.mode != VESSA_MODE_MULTIFLOW) {
        return NULL;
    }
    flowInfo_t* flow = getFlowInfoForFdAndRemoteAddress(socket->fdInfo, to);
    return flow != NULL ? flow : getFlowInfoForNewMultiflowEndpoint(socket, to);
}

static ssize_t processOneMessage(flowInfo_t* flow, const void* buffer, size_t length)
{
    npuDataDescriptor_t native = {length, 0, buffer};
    apu_t* unit = apuFromNative(&native);
    if (unit == NULL) {
        // The context the gate locked must still be released.
        bridgeCore()->processEgressApu(flow->flowId, 1, NULL);
        SLOG(2, "%s: CORE ERROR %u\n", "bridgeEgressRx", 3u);
        return -1;
    }
    uint32_t rc = bridgeCore()->processEgressApu(flow->flowId, 1, unit);
    if (rc != 0) {
        SLOG(2, "%s: CORE ERROR %u\n", "bridgeEgressRx", (unsigned)rc);
        return -1;
    }
    return (ssize_t)length;
}

// The error of a send or receive on a connection that has ended: why it ended, else the
// fallback (EPIPE for a send after an orderly goodbye, EBADF for a socket being closed).
static ssize_t failEnded(const bridgeSocket_t* socket, int fallback)
{
    int error = bridgeSocketEndError(socket);
    errno = error != 0 ? error : fallback;
    return -1;
}

// Every failure sets errno after its log line, which may have touched it.
static ssize_t failWith(int error)
{
    errno = error;
    return -1;
}

ssize_t bridgeEgressRx(bridgeSocket_t* socket, const void* buffer, size_t length, int flags,
                       const struct sockaddr_in* to)
{
    if (socket->configuration.mode == VESSA_MODE_LISTENER) {
        SLOG(2, "Could not find flowId for bridgesocket.\n");
        return failWith(ENOTCONN);
    }
    if (to == NULL && !isConnected(socket)) {
        SLOG(2, "No remote address for non-connected bridgeSocket.\n");
        uint32_t state = bridgeSocketGetState(socket);
        return state == BRIDGE_SOCKET_DISCONNECTING || state == BRIDGE_SOCKET_DEFUNCT ? failEnded(socket, EPIPE)
                                                                                      : failWith(ENOTCONN);
    }
    flowInfo_t* flow = chooseFlow(socket, to);
    if (flow == NULL) {
        SLOG(2, "Could not find flowId for bridgesocket.\n");
        return failWith(ENOTCONN);
    }
    if (length == 0) {
        return 0;
    }
    for (;;) {
        if (__atomic_load_n(&flow->disconnected, __ATOMIC_ACQUIRE)) {
            return failEnded(socket, EPIPE);
        }
        uint32_t rc = bridgeCore()->canProcessEgress(flow->flowId, 0, NULL);
        if (rc == 0) {
            ssize_t sent = processOneMessage(flow, buffer, length);
            if (sent < 0) {
                return __atomic_load_n(&flow->disconnected, __ATOMIC_ACQUIRE) ? failEnded(socket, EPIPE)
                                                                              : failWith(EIO);
            }
            return sent;
        }
        if (rc != BRIDGE_CORE_BLOCKED) {
            SLOG(2, "%s: CORE ERROR %u\n", "bridgeEgressRx", (unsigned)rc);
            return __atomic_load_n(&flow->disconnected, __ATOMIC_ACQUIRE) ? failEnded(socket, EPIPE) : failWith(EPIPE);
        }
        if ((flags & VESSA_MSG_DONTWAIT) != 0) {
            errno = EAGAIN;
            return -1;
        }
        waitForSingleReadHandle(flow->egressPermission, NULL, NULL);
    }
}

/* ---- receiving ---- */

static int queueIsEmpty(bridgeSocket_t* socket, int* empty)
{
    if (pktQueueImpl.isEmpty(QUEUE_KIND_RECEIVE, socket->receiveQueue, empty) != 0) {
        SLOG(2, "%s: isEmpty error\n", "bridgeIngressTx");
        return -1;
    }
    return 0;
}

static int closing(const bridgeSocket_t* socket)
{
    return __atomic_load_n(&socket->closed, __ATOMIC_ACQUIRE) || bridgeSocketGetState(socket) == BRIDGE_SOCKET_DEFUNCT;
}

/* Whether the socket's flow still holds bytes of the stream that the receive queue's back-pressure
 * kept back: the goodbye follows the last byte the peer sent, not the last one queued here. */
static int restOfStreamHeld(const bridgeSocket_t* socket)
{
    if (bridgeCore()->ingressHeld == NULL) {
        return 0;
    }
    flowInfo_t* flow = getFirstFlow((bridgeSocket_t*)socket);
    return flow != NULL && bridgeCore()->ingressHeld(flow->flowId) != 0;
}

/* 1 when data is queued, 0 at the peer's orderly goodbye once the stream is read to its end, -1
 * otherwise with errno set (EAGAIN for a non-blocking call, ETIMEDOUT or ECONNRESET once a
 * connection that ended so is read to its end). */
static int waitForData(bridgeSocket_t* socket, int flags)
{
    for (;;) {
        int empty = 1;
        if (queueIsEmpty(socket, &empty) != 0) {
            return (int)failWith(EIO);
        }
        if (!empty) {
            return 1;
        }
        int held = 0;
        if (bridgeSocketGetState(socket) == BRIDGE_SOCKET_DISCONNECTING) {
            held = restOfStreamHeld(socket);
            // The flow hands up under its lock, which the question took: what it had handed up
            // before is queued now.
            if (queueIsEmpty(socket, &empty) != 0) {
                return (int)failWith(EIO);
            }
            if (!empty) {
                return 1;
            }
            // A connection that ended without a goodbye says so only once every byte received
            // before is read, those the flow still holds included.
            if (!held) {
                return bridgeSocketEndError(socket) != 0 ? (int)failEnded(socket, 0) : 0;
            }
        }
        if (closing(socket)) {
            return (int)failEnded(socket, EBADF);
        }
        if ((flags & VESSA_MSG_DONTWAIT) != 0) {
            flowInfo_t* flow = getFirstFlow(socket);
            SLOG(5, "%s: Setting EWOULDBLOCK for flow %d\n", "bridgeIngressTx", flow != NULL ? (int)flow->flowId : -1);
            errno = EAGAIN;
            return -1;
        }
        if (held) {
            // The goodbye left the signal raised; lowered, the flow's next hand-up raises it again
            // (and so does a close), and a unit queued meanwhile is found before the wait.
            clearSignal(socket->receiveQueue->signal);
            if (queueIsEmpty(socket, &empty) != 0) {
                return (int)failWith(EIO);
            }
            if (!empty) {
                return 1;
            }
        }
        if (waitForSingleReadHandle(socket->receiveQueue->signal, NULL, NULL) != 1) {
            SLOG(2, "%s %d: Signal Detection Failed\n", "bridgeIngressTx", 108);
            return (int)failWith(EIO);
        }
    }
}

static void noteSource(const queueItem_t* item, struct sockaddr_in* from)
{
    if (from != NULL && item->flow != NULL) {
        *from = ((const flowInfo_t*)item->flow)->remote;
    }
}

// Copies from the unit in progress; true when the item is used up and freed.
static int copyFromCurrent(bridgeSocket_t* socket, uint8_t* destination, size_t space, size_t* copied)
{
    queueItem_t* item = socket->readItem;
    decodeQueueItem(item, NULL, destination, space, copied, socket->readOffset);
    uint64_t protocol = 0;
    uint64_t length = 0;
    apu_t* unit = item->current != NULL ? item->current : item->apu;
    apuGetPayload(unit, QUEUE_PAYLOAD_LAYER, &protocol, &length);
    if (socket->readOffset + *copied < length) {
        socket->readOffset += *copied;
        SLOG(6, "%s: updating bridge socket's stream offset to %d.\n", "bridgeIngressTx", (int)socket->readOffset);
        return 0;
    }
    socket->readOffset = 0;
    item->current = unit->chainNext;
    if (item->current != NULL) {
        return 0;
    }
    freeQueueItem(&socket->readItem);
    return 1;
}

static ssize_t copyLoop(bridgeSocket_t* socket, uint8_t* buffer, size_t length, struct sockaddr_in* from)
{
    size_t total = 0;
    uint64_t remaining = 0;
    while (total < length) {
        if (socket->readItem == NULL) {
            void* taken = NULL;
            if (pktQueueImpl.dequeue(QUEUE_KIND_RECEIVE, socket->receiveQueue, &taken,
                                     PKTQ_FLAG_NOWAIT | PKTQ_FLAG_EDGE, &remaining) != 0) {
                SLOG(2, "%s: Peek error\n", "bridgeIngressTx");
                return total > 0 ? (ssize_t)total : failWith(EIO);
            }
            if (taken == NULL) {
                break;
            }
            socket->readItem = taken;
            socket->readItem->current = NULL;
            socket->readOffset = 0;
            noteSource(socket->readItem, from);
        }
        size_t copied = 0;
        int usedUp = copyFromCurrent(socket, buffer + total, length - total, &copied);
        total += copied;
        if (usedUp && remaining == 0) {
            break;
        }
        if (!usedUp && copied == 0) {
            break;
        }
    }
    SLOG(6, "%s: Read %d bytes.\n", "bridgeIngressTx", (int)total);
    return (ssize_t)total;
}

ssize_t bridgeIngressTx(bridgeSocket_t* socket, void* buffer, size_t length, int flags, struct sockaddr_in* from)
{
    if (socket->configuration.mode == VESSA_MODE_LISTENER) {
        return failWith(ENOTCONN);
    }
    if (closing(socket)) {
        return failEnded(socket, EBADF);
    }
    if (length == 0) {
        return 0;
    }
    // One reader at a time: the item in progress and its offset belong to the socket.
    osif.os_mutex_lock(socket->receiveMutex);
    ssize_t result;
    if (socket->readItem != NULL) {
        result = copyLoop(socket, buffer, length, from);
    } else {
        int ready = waitForData(socket, flags);
        result = ready == 1 ? copyLoop(socket, buffer, length, from) : ready;
    }
    osif.os_mutex_unlock(socket->receiveMutex);
    return result;
}
