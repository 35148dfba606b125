#include "transport/src/bridge/cleanupManager.h"

#include "transport/src/bridge/linkedList.h"
#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"

#include <stddef.h>

#define CLEANUP_CATEGORY 0

static cleanupMgrSocketOps_t s_ops;
static uint8_t s_opsSet;
static uint32_t s_disconnectTimeoutMs = CLEANUP_MGR_DEFAULT_DISCONNECT_TIMEOUT_MS;

static linkedList_t* defunctBridgeSocketList;
static osSem_t* cleanupMgrSem;
static osThread_t* cleanupMgrThread;
static int cleanupMgrState = CLEANUP_MGR_STOPPED;

static int loadState(void)
{
    return __atomic_load_n(&cleanupMgrState, __ATOMIC_ACQUIRE);
}

static void storeState(int state)
{
    __atomic_store_n(&cleanupMgrState, state, __ATOMIC_RELEASE);
}

void cleanupMgrSetSocketOps(const cleanupMgrSocketOps_t* ops)
{
    if (ops == NULL) {
        s_opsSet = 0;
        return;
    }
    s_ops = *ops;
    s_opsSet = 1;
}

void cleanupMgrSetDisconnectTimeout(uint32_t milliseconds)
{
    s_disconnectTimeoutMs = milliseconds;
}

int cleanupMgrGetState(void)
{
    return loadState();
}

// The core's disconnect timers normally report the end; the bound keeps a peer that never answers
// (or a lost terminated event) from holding the thread, and with it the library's shut-down.
static void waitForDisconnect(bridgeSocket_t* socket)
{
    signalHandler_t* done = s_ops.disconnectCompleteHandle(socket);
    if (done == NULL) {
        return;
    }
    struct timeval limit;
    limit.tv_sec = s_disconnectTimeoutMs / 1000;
    limit.tv_usec = (suseconds_t)(s_disconnectTimeoutMs % 1000) * 1000;
    if (waitForSingleReadHandle(done, &limit, NULL) != 1) {
        logApiPrintf(CLEANUP_CATEGORY, 3,
                     "cleanupManager: socket %p did not finish disconnecting within %u ms; freeing it\n", (void*)socket,
                     (unsigned)s_disconnectTimeoutMs);
    }
}

static void retireSocket(bridgeSocket_t* socket)
{
    uint32_t state = s_ops.getState(socket);
    if (state >= BRIDGE_SOCKET_HANDSHAKING && state <= BRIDGE_SOCKET_DISCONNECTING) {
        if (state == BRIDGE_SOCKET_CONNECTED) {
            s_ops.disconnectFirstFlow(socket, CLEANUP_MGR_DISCONNECT_REASON);
        }
        if (state == BRIDGE_SOCKET_CONNECTED || state == BRIDGE_SOCKET_DISCONNECTING) {
            waitForDisconnect(socket);
        }
        // The peer gets a moment to receive the goodbye before the socket's descriptor goes.
        osif.os_usleep(CLEANUP_MGR_GRACE_PERIOD_US);
    }
    s_ops.setState(socket, BRIDGE_SOCKET_DEFUNCT);
    s_ops.freeSocket(socket);
}

static void drain(void)
{
    bridgeSocket_t* socket;
    while ((socket = linkedListRemoveFirstObject(defunctBridgeSocketList)) != NULL) {
        retireSocket(socket);
    }
}

static void* cleanupManager(void* argument)
{
    (void)argument;
    logThreadStart("Cleanup Manager");
    while (loadState() == CLEANUP_MGR_RUNNING) {
        osif.os_sem_wait(cleanupMgrSem);
        drain();
    }
    // A hand-over that raced with the stop request is still retired.
    drain();
    storeState(CLEANUP_MGR_STOPPED);
    logThreadEnd("Cleanup Manager");
    return NULL;
}

int initCleanupManager(void)
{
    if (!s_opsSet) {
        logApiPrintf(CLEANUP_CATEGORY, 2, "initCleanupManager: no socket operations set\n");
        return 0;
    }
    defunctBridgeSocketList = linkedListAlloc();
    if (defunctBridgeSocketList == NULL) {
        return 0;
    }
    if (osif.os_sem_create(&cleanupMgrSem, 0) != 0) {
        cleanupMgrSem = NULL;
        linkedListFree(defunctBridgeSocketList);
        defunctBridgeSocketList = NULL;
        return 0;
    }
    storeState(CLEANUP_MGR_RUNNING);
    if (osif.os_thread_create(&cleanupMgrThread, cleanupManager, NULL) != 0) {
        logApiPrintf(CLEANUP_CATEGORY, 2, "initCleanupManager: the cleanup thread did not start\n");
        osif.os_thread_cleanup(cleanupMgrThread);
        cleanupMgrThread = NULL;
    }
    return 1;
}

void addDefunctBridgeSocketToCleanupMgr(bridgeSocket_t* socket)
{
    if (socket == NULL || !s_opsSet) {
        return;
    }
    s_ops.lockExclusive(socket);
    if (cleanupMgrThread == NULL || loadState() != CLEANUP_MGR_RUNNING ||
        !linkedListAddObject(defunctBridgeSocketList, socket)) {
        // Nobody would ever free it otherwise.
        retireSocket(socket);
        return;
    }
    osif.os_sem_post(cleanupMgrSem);
}

int shutdownCleanupManager(void)
{
    if (defunctBridgeSocketList == NULL) {
        return 1;
    }
    if (cleanupMgrThread != NULL) {
        storeState(CLEANUP_MGR_STOP_REQUESTED);
        osif.os_sem_post(cleanupMgrSem);
        osif.os_thread_join(cleanupMgrThread, NULL);
        osif.os_thread_cleanup(cleanupMgrThread);
        cleanupMgrThread = NULL;
    }
    drain();
    storeState(CLEANUP_MGR_STOPPED);
    osif.os_sem_cleanup(cleanupMgrSem);
    cleanupMgrSem = NULL;
    linkedListFree(defunctBridgeSocketList);
    defunctBridgeSocketList = NULL;
    return 1;
}
