/*
 * Bridge sockets: the records that join the public socket calls to the core's flows, and their
 * process-wide tables. One fdInfo per UDP descriptor (a listener and its accepted sockets share
 * one), one bridgeSocket_t per socket, one flowInfo per core flow.
 *
 * Public handles are not record addresses: each socket gets a handle value of its own that is never
 * given out again, and every public call finds the record through the socket table. A closed or
 * foreign handle therefore fails cleanly, even after its memory has gone to a new socket.
 *
 * Locks: a table's list lock before a record's lock; socket before its flow list before a flow;
 * a descriptor record before a flow. validateAndLock* take a record's lock shared and leave it held;
 * records are freed only after they left their table and their lock was taken exclusively once.
 * Any thread may call these. Failures set threadErrno (2 system or list step, 5 memory) and log.
 */
#ifndef VESSA_BRIDGE_SOCKET_H
#define VESSA_BRIDGE_SOCKET_H

#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/bridge/linkedList.h"
#include "transport/src/bridge/queueManager.h"
#include "transport/src/bridge/signalHandler.h"
#include "transport/src/os/osif.h"

#include <netinet/in.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BRIDGE_CATEGORY 0
#define BRIDGE_HANDSHAKE_RETRIES 10
/* Accepted sockets whose handshake has not ended after this long are reclaimed. */
#define BRIDGE_DEFAULT_HANDSHAKE_TIMEOUT_MS 10000
/* Slots of the socket table accepted sockets never take: the process's own sockets find room
 * however many peers connect. */
#define BRIDGE_OWN_SOCKET_RESERVE 40
/* Accepted sockets in the table that one peer address may hold at once. */
#define BRIDGE_ACCEPTED_PER_ADDRESS 32

typedef struct fdInfo {
    int fd; /* first: the descriptor signal reads it */
    packetQueue_t* egressQueue;
    linkedList_t* sockets;
    struct sockaddr_in local;
    signalHandler_t* descriptorSignal;
    osRwlock_t* lock;
    /* "Traffic Light"'s own: whether it watches the descriptor, and its last rebuild that found
     * the record in the descriptor list. */
    uint32_t trafficLightPass;
    uint8_t trafficLightWatched; /* read atomically by the record's maker */
} fdInfo_t;

struct bridgeSocket {
    vessaSocketConfiguration configuration;
    uint32_t state; /* BRIDGE_SOCKET_*; read and written atomically */
    fdInfo_t* fdInfo;
    linkedList_t* flows;
    packetQueue_t* receiveQueue;
    queueItem_t* readItem;
    size_t readOffset;
    /* listener */
    signalHandler_t* acceptHandle;
    linkedList_t* pending;
    /* other modes */
    signalHandler_t* disconnectComplete;
    signalHandler_t* connectHandle;
    osRwlock_t* lock;
    /* One receiver at a time: the stream position is not safe for two. */
    osMutex_t* receiveMutex;
    uintptr_t handle;
    uint64_t createdUs;
    uint8_t closed;
    uint8_t handedOut; /* accepted socket returned by vessaAccept */
    uint8_t inTable;   /* holds one of the VESSA_MAX_SOCKETS slots (half-open accepted ones do not) */
    uint8_t retiring;  /* gave its slot back when it left the table; counted until it is freed */
    uint8_t slotKept;  /* left the table without a flow: keeps its slot until it is freed */
    /* accepted: the peer's address, which its share of the table is counted by */
    struct in_addr peerAddress;
    /* Why the connection ended when it did not end in an orderly goodbye (ETIMEDOUT, ECONNRESET),
     * else 0; set before the receivers are woken, read atomically. */
    int endError;
};

typedef struct flowInfo {
    struct sockaddr_in local;
    struct sockaddr_in remote;
    uint64_t mtu;
    fdInfo_t* fdInfo;
    uint32_t flowId;
    signalHandler_t* egressPermission;
    signalHandler_t* ingressPermission;
    bridgeSocket_t* owner;
    osRwlock_t* lock;
    packetQueue_t* ingressQueue;
    uint8_t disconnected;
    /* "Bridge Ingress Rx"'s own: its last rebuild that found the flow in its list, and whether it
     * watches the flow's queue (read atomically by the flow's maker). */
    uint8_t ingressWatched;
    uint32_t ingressPass;
} flowInfo_t;

extern linkedList_t* m_fileDescriptors;
extern linkedList_t* m_bridgeSockets;
extern linkedList_t* m_flows;
extern linkedList_t* m_connectingSockets;
extern linkedList_t* controlFdInfoList;
extern signalHandler_t* controlHandler;
extern signalHandler_t* dispatcherTaskCompleteHandler;
extern osMutex_t* trafficLightRequestMutex;

int initBridgeInfoManager(void);
int shutdownBridgeInfoManager(void);

int bridgeSocketCountInc(void);
void bridgeSocketCountDec(void);
/* Slots of the table taken: the sockets in it, created or accepted. A socket gives its slot back
 * when it leaves the table (closed, or dropped in its handshake), not when it is freed. */
uint32_t bridgeSocketCount(void);
/* Sockets that left the table holding a slot and are not freed yet (saying goodbye). Each that
 * connected keeps its flow until it is freed, so the core's flow table bounds them. */
uint32_t bridgeSocketsRetiring(void);
/* How many such sockets have been freed so far; it grows by one at each. */
uint32_t bridgeSocketsRetired(void);
/* Whether a new peer at this address could take a slot once its handshake completes: the table
 * has room outside the process's reserve and the address holds fewer accepted sockets than its
 * share. Logs the limit that refuses it. */
bool bridgeAcceptedHasRoomFor(struct in_addr peer);
/* Takes a slot for the accepted socket (its peerAddress set) under the same limits; true when it
 * holds one. */
bool bridgeSocketTakeAcceptedSlot(bridgeSocket_t* socket);

fdInfo_t* allocFdInfoForLocalAddress(const struct sockaddr_in* local);
int freeAndCloseFdInfo(fdInfo_t* info);
bridgeSocket_t* allocBridgeSocket(fdInfo_t* info, const vessaSocketConfiguration* configuration);
/* The flow's descriptor record is given, not looked up by its number: "Traffic Light" makes
 * half-open flows while it holds that record, and the descriptor list may only be taken before a
 * record, never after one (a writer waiting for the list would otherwise wait for that thread). */
flowInfo_t* allocFlow(fdInfo_t* info, const struct sockaddr_in* remote, bridgeSocket_t* configurationOf);
/* A flow for a peer that has only said hello: without its send and receive permission signals,
 * which allocCompletedHandles adds once the handshake completes. */
flowInfo_t* allocHalfOpenFlow(fdInfo_t* info, const struct sockaddr_in* remote, bridgeSocket_t* configurationOf);
/* Half-open accepted sockets and their flows are made without the descriptors only a connected
 * socket needs (receive queue, connect and disconnect signals, flow permissions); this adds them.
 * True when the socket has them all. */
int allocCompletedHandles(bridgeSocket_t* socket);
/* The accepted sockets of the listener's descriptor still in their handshake; the oldest of them
 * when oldest is given. */
uint32_t countHalfOpen(fdInfo_t* info, bridgeSocket_t** oldest);
/* Retires a half-open accepted socket (true) unless another thread retires it already. */
bool dropHalfOpen(bridgeSocket_t* socket);
int freeFlowInfo(linkedListNode_t* node);
/* The caller holds the socket's lock exclusively and the socket has left the socket table. */
void freeBridgeSocket(bridgeSocket_t* socket);

int invalidateBridgeSocket(bridgeSocket_t* socket);
int invalidateFlowInfo(flowInfo_t* flow);
int invalidateFdInfo(fdInfo_t* info);
/* Removes the socket with this public handle from the table; the record, or null. */
bridgeSocket_t* invalidateBridgeSocketHandle(vessaSocket_t handle);
/* The record of a public handle, its lock held shared; null when the handle is not valid. */
bridgeSocket_t* validateAndLockBridgeSocketHandle(vessaSocket_t handle);
int validateAndLockBridgeSocket(bridgeSocket_t* socket);
int validateAndLockFlowInfo(flowInfo_t* flow);
int validateAndLockFdInfo(fdInfo_t* info);
void unlockBridgeSocket(bridgeSocket_t* socket);
void unlockFlowInfo(flowInfo_t* flow);
void unlockFdInfo(fdInfo_t* info);

fdInfo_t* getFdInfoForSocket(int fd);
flowInfo_t* getFlowInfoForFlowId(uint32_t flowId);
flowInfo_t* getFlowInfoForFdAndRemoteAddress(const fdInfo_t* info, const struct sockaddr_in* address);
/* The socket's first flow, or null (under the flow list's shared lock). */
flowInfo_t* getFirstFlow(bridgeSocket_t* socket);
/* The first listener among the descriptor's sockets, or null. */
bridgeSocket_t* getListenerOfFdInfo(fdInfo_t* info);
linkedList_t* getBridgeSockets(void);

uint32_t bridgeSocketGetState(const bridgeSocket_t* socket);
void bridgeSocketSetState(bridgeSocket_t* socket, uint32_t state);
int isConnected(const bridgeSocket_t* socket);
/* The error that ended the socket's connection, 0 for an orderly end or a connection still open. */
int bridgeSocketEndError(const bridgeSocket_t* socket);
void bridgeSocketSetEndError(bridgeSocket_t* socket, int error);
uint32_t getBridgeSocketType(const bridgeSocket_t* socket);
vessaSocket_t bridgeSocketHandle(const bridgeSocket_t* socket);

int getLocalAddressForBridgeSocket(bridgeSocket_t* socket, struct sockaddr_in* address);
int getConnectedAddressForBridgeSocket(bridgeSocket_t* socket, struct sockaddr_in* address);

/* Closes a socket taken out of the socket table and hands it to the cleanup manager. */
int closeBridgeSocket(bridgeSocket_t* socket);
int invalidateAndCloseAllBridgeSockets(void);

/* How long an accepted socket may stay in its handshake before it is reclaimed. */
void bridgeSetHandshakeTimeout(uint32_t milliseconds);
uint32_t bridgeHandshakeTimeout(void);
/* Reclaims accepted sockets not yet returned by vessaAccept whose handshake is older than the
 * time-out, or has failed that long ago; the count reclaimed. Runs on "Bridge Ingress Rx". */
int reclaimStaleHandshakes(uint64_t nowUs);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BRIDGE_SOCKET_H */
