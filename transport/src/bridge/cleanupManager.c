#include "transport/src/bridge/cleanupManager.h"

#include "transport/src/bridge/linkedList.h"
#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"
#include "transport/src/os/waitSet.h"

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
    __atomic_store_n(&s_disconnectTimeoutMs, milliseconds, __ATOMIC_RELAXED);
}

uint64_t cleanupMgrRetirementBoundUs(void)
{
    return (uint64_t)__atomic_load_n(&s_disconnectTimeoutMs, __ATOMIC_RELAXED) * 1000u + CLEANUP_MGR_GRACE_PERIOD_US;
}

int cleanupMgrGetState(void)
{
    return loadState();
}

static uint64_t nowUs(void)
{
    uint32_t seconds = 0;
    uint32_t nanoseconds = 0;
    osif.os_get_time_tick(&seconds, &nanoseconds);
    return (uint64_t)seconds * 1000000u + nanoseconds / 1000u;
}

/* How a socket's retirement goes on: waiting for its disconnect, then for its grace. */
enum { RETIRE_DISCONNECTING = 0, RETIRE_GRACE = 1 };
/* The step of the retiring thread's wait while sockets are retiring. */
enum { RETIRE_STEP_US = 2000 };

typedef struct retiring {
    bridgeSocket_t* socket;
    uint64_t deadlineUs;
    int phase;
    struct retiring* next;
} retiring_t;

/* The sockets the thread is retiring; its own. */
static retiring_t* s_retiring;

static int disconnectDone(bridgeSocket_t* socket)
{
    signalHandler_t* done = s_ops.disconnectCompleteHandle(socket);
    return done == NULL || waitForReadable(getHandlerWaitDescriptor(done), 0, NULL) == 1;
}

static int drained(bridgeSocket_t* socket)
{
    return s_ops.egressDrained != NULL && s_ops.egressDrained(socket);
}

/* Queues a socket the caller holds for the manager's thread. The caller's hold ends here (a lock
 * is let go on the thread that took it); the manager's thread takes the lock again before it goes
 * on, and the socket, already closed, cannot be freed by anyone else meanwhile. False when the
 * socket could not be queued: the caller still holds it. */
static int handOverToThread(bridgeSocket_t* socket)
{
    if (cleanupMgrThread == NULL || loadState() != CLEANUP_MGR_RUNNING) {
        return 0;
    }
    s_ops.unlock(socket);
    if (!linkedListAddObject(defunctBridgeSocketList, socket)) {
        s_ops.lockExclusive(socket);
        return 0;
    }
    osif.os_sem_post(cleanupMgrSem);
    return 1;
}

static void freeRetired(bridgeSocket_t* socket)
{
    s_ops.setState(socket, BRIDGE_SOCKET_DEFUNCT);
    s_ops.freeSocket(socket);
}

static void logGivenUp(bridgeSocket_t* socket)
{
    logApiPrintf(CLEANUP_CATEGORY, 3,
                 "cleanupManager: socket %p did not finish disconnecting within %u ms; freeing it\n", (void*)socket,
                 (unsigned)s_disconnectTimeoutMs);
}

/* Starts a socket's retirement: disconnects it when connected. The phase it is in, or -1 when it
 * needs neither a disconnect wait nor a grace. */
static int beginRetirement(bridgeSocket_t* socket)
{
    uint32_t state = s_ops.getState(socket);
    if (state < BRIDGE_SOCKET_HANDSHAKING || state > BRIDGE_SOCKET_DISCONNECTING) {
        return -1;
    }
    if (state == BRIDGE_SOCKET_CONNECTED) {
        s_ops.disconnectFirstFlow(socket, CLEANUP_MGR_DISCONNECT_REASON);
        // Asked once: a socket whose linger ran out and is handed over is not disconnected again.
        s_ops.setState(socket, BRIDGE_SOCKET_DISCONNECTING);
    }
    return state == BRIDGE_SOCKET_CONNECTED || state == BRIDGE_SOCKET_DISCONNECTING ? RETIRE_DISCONNECTING
                                                                                    : RETIRE_GRACE;
}

// One step of one socket; true when it was freed.
static int advance(retiring_t* r, uint64_t now)
{
    if (r->phase == RETIRE_DISCONNECTING) {
        int done = disconnectDone(r->socket);
        if (!done && now < r->deadlineUs) {
            return 0;
        }
        if (!done) {
            logGivenUp(r->socket);
        }
        // The peer gets a moment to receive the goodbye before the socket's descriptor goes.
        r->phase = RETIRE_GRACE;
        r->deadlineUs = now + CLEANUP_MGR_GRACE_PERIOD_US;
    }
    if (now < r->deadlineUs && !drained(r->socket)) {
        return 0;
    }
    freeRetired(r->socket);
    return 1;
}

// The synchronous form, for a socket no thread could take.
static void retireSocket(bridgeSocket_t* socket)
{
    int phase = beginRetirement(socket);
    if (phase >= 0) {
        retiring_t r = {socket, nowUs() + (uint64_t)s_disconnectTimeoutMs * 1000u, phase, NULL};
        while (!advance(&r, nowUs())) {
            osif.os_usleep(RETIRE_STEP_US);
        }
        return;
    }
    freeRetired(socket);
}

// Takes every socket handed over into the set being retired.
static void admit(void)
{
    bridgeSocket_t* socket;
    while ((socket = linkedListRemoveFirstObject(defunctBridgeSocketList)) != NULL) {
        s_ops.lockExclusive(socket);
        int phase = beginRetirement(socket);
        retiring_t* r = phase >= 0 ? osif.os_malloc(sizeof(*r)) : NULL;
        if (r == NULL) {
            if (phase >= 0) {
                retireSocket(socket);
            } else {
                freeRetired(socket);
            }
            continue;
        }
        uint64_t now = nowUs();
        r->socket = socket;
        r->phase = phase;
        r->deadlineUs = now + (phase == RETIRE_DISCONNECTING ? (uint64_t)s_disconnectTimeoutMs * 1000u
                                                             : (uint64_t)CLEANUP_MGR_GRACE_PERIOD_US);
        r->next = s_retiring;
        s_retiring = r;
    }
}

static void advanceAll(void)
{
    uint64_t now = nowUs();
    for (retiring_t** link = &s_retiring; *link != NULL;) {
        retiring_t* r = *link;
        if (advance(r, now)) {
            *link = r->next;
            osif.os_free(r);
        } else {
            link = &r->next;
        }
    }
}

static void* cleanupManager(void* argument)
{
    (void)argument;
    logThreadStart("Cleanup Manager");
    while (loadState() == CLEANUP_MGR_RUNNING) {
        if (s_retiring == NULL) {
            osif.os_sem_wait(cleanupMgrSem);
        } else {
            // The semaphore's deadline is on the monotonic clock, as nowUs.
            uint64_t until = nowUs() + RETIRE_STEP_US;
            osif.os_sem_timedwait(cleanupMgrSem, (uint32_t)(until / 1000000u), (uint32_t)(until % 1000000u) * 1000u);
        }
        admit();
        advanceAll();
    }
    // A hand-over that raced with the stop request is still retired, as is every socket under way.
    admit();
    while (s_retiring != NULL) {
        advanceAll();
        if (s_retiring != NULL) {
            osif.os_usleep(RETIRE_STEP_US);
        }
    }
    storeState(CLEANUP_MGR_STOPPED);
    logThreadEnd("Cleanup Manager");
    return NULL;
}

static void drain(void)
{
    bridgeSocket_t* socket;
    while ((socket = linkedListRemoveFirstObject(defunctBridgeSocketList)) != NULL) {
        s_ops.lockExclusive(socket);
        retireSocket(socket);
    }
}

int retireBridgeSocketLingering(bridgeSocket_t* socket, uint32_t lingerMs)
{
    if (socket == NULL || !s_opsSet) {
        return 0;
    }
    s_ops.lockExclusive(socket);
    int phase = beginRetirement(socket);
    if (phase < 0) {
        freeRetired(socket);
        return 1;
    }
    retiring_t r = {socket, nowUs() + (uint64_t)lingerMs * 1000u, phase, NULL};
    for (;;) {
        uint64_t now = nowUs();
        if (r.phase == RETIRE_DISCONNECTING && !disconnectDone(socket) && now >= r.deadlineUs) {
            break;
        }
        if (advance(&r, now)) {
            return 1;
        }
        osif.os_usleep(RETIRE_STEP_US / 2);
    }
    // The rest of the wait goes on in the background; the disconnect has been asked for already.
    if (!handOverToThread(socket)) {
        retireSocket(socket);
        return 1;
    }
    return 0;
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
    if (!handOverToThread(socket)) {
        // Nobody would ever free it otherwise.
        retireSocket(socket);
    }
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
