/*
 * The cleanup manager: retires closed sockets. A connected socket's first flow is disconnected
 * (reason 1), the disconnect is waited for (bounded, see cleanupMgrSetDisconnectTimeout), the peer
 * gets a grace period of up to 100 ms (ended early once the socket's last datagrams are sent) and
 * the socket is freed; a socket that never connected is freed at once.
 *
 * A close retires its socket on the closing thread when the goodbye completes within a short
 * linger, so its slot and descriptors are free when the close returns; otherwise, and for every
 * socket handed over, the "Cleanup Manager" thread finishes the work. That thread retires all its
 * sockets side by side, so one peer that never answers delays no other socket.
 *
 * The socket layer describes its sockets through cleanupMgrSocketOps_t, set before
 * initCleanupManager. Any thread may hand a socket over; the hand-over takes the socket's lock
 * exclusively on the caller's thread, and that lock travels with the socket to the cleanup thread,
 * which releases it by freeing the socket. Shut-down retires every socket handed over before it,
 * then joins the thread; it always finishes.
 */
#ifndef VESSA_CLEANUP_MANAGER_H
#define VESSA_CLEANUP_MANAGER_H

#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/signalHandler.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Socket states as the cleanup manager reads them. */
enum {
    BRIDGE_SOCKET_IDLE = 0,
    BRIDGE_SOCKET_HANDSHAKING = 1,
    BRIDGE_SOCKET_CONNECTED = 2,
    BRIDGE_SOCKET_DISCONNECTING = 3,
    BRIDGE_SOCKET_DEFUNCT = 4
};

/* Manager states. */
enum { CLEANUP_MGR_RUNNING = 0, CLEANUP_MGR_STOP_REQUESTED = 1, CLEANUP_MGR_STOPPED = 2 };

#define CLEANUP_MGR_DISCONNECT_REASON 1
#define CLEANUP_MGR_GRACE_PERIOD_US 100000
#define CLEANUP_MGR_DEFAULT_DISCONNECT_TIMEOUT_MS 5000

typedef struct cleanupMgrSocketOps {
    uint32_t (*getState)(bridgeSocket_t* socket);
    void (*setState)(bridgeSocket_t* socket, uint32_t state);
    /* Takes the socket's lock exclusively, waiting for the calls still inside the socket. */
    void (*lockExclusive)(bridgeSocket_t* socket);
    /* Asks the core to disconnect the socket's first flow. */
    void (*disconnectFirstFlow)(bridgeSocket_t* socket, uint32_t reason);
    /* The handle the core raises when the socket's flow has terminated. */
    signalHandler_t* (*disconnectCompleteHandle)(bridgeSocket_t* socket);
    /* Frees the socket, releasing the lock its retiring thread holds. */
    void (*freeSocket)(bridgeSocket_t* socket);
    /* Optional: true once nothing the socket queued is left to send, which ends its grace early. */
    int (*egressDrained)(bridgeSocket_t* socket);
    /* Releases the lock taken with lockExclusive. A lock is released on the thread that took it,
     * so a socket handed to the manager's thread is let go by the closer and taken again there. */
    void (*unlock)(bridgeSocket_t* socket);
} cleanupMgrSocketOps_t;

/* The operations are copied. */
void cleanupMgrSetSocketOps(const cleanupMgrSocketOps_t* ops);
/* How long the thread waits for one disconnect to complete before it frees the socket anyway. */
void cleanupMgrSetDisconnectTimeout(uint32_t milliseconds);
/* The longest a socket handed over takes to be freed once the thread has it: the disconnect
 * time-out and the grace period. */
uint64_t cleanupMgrRetirementBoundUs(void);

/* Creates the list and the semaphore and starts the thread; false when no socket operations were
 * set or a resource is missing. */
int initCleanupManager(void);
/* Hands a socket over for retirement; null is ignored. Without a running manager the socket is
 * retired on the caller's thread. */
void addDefunctBridgeSocketToCleanupMgr(bridgeSocket_t* socket);
/* Retires a closed socket on the caller's thread when its disconnect completes within lingerMs:
 * true, and the socket is freed. Otherwise the socket is handed over (false). Takes the socket's
 * lock exclusively, as a hand-over does. */
int retireBridgeSocketLingering(bridgeSocket_t* socket, uint32_t lingerMs);
/* Stops the thread after it has retired every socket handed over; true. */
int shutdownCleanupManager(void);
/* The manager's state (CLEANUP_MGR_*). */
int cleanupMgrGetState(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_CLEANUP_MANAGER_H */
