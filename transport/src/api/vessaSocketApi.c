/* The public socket calls: library start and stop, sockets, connect and accept, send and receive,
 * addresses, close, options and statistics. Every socket call finds its record through the socket
 * table and holds the record's lock shared until it returns. */
#include "transport/include/vessaSocket.h"

#include "transport/src/api/vessaExport.h"
#include "transport/src/api/vessaOptions.h"
#include "transport/src/bridge/bridgeConnection.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgeSocket.h"
#include "transport/src/bridge/bridgeStream.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/bridge/ingressRx.h"
#include "transport/src/bridge/threadErrno.h"
#include "transport/src/bridge/trafficLight.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <errno.h>
#include <string.h>

#define ALOG(level, ...) logApiPrintf(BRIDGE_CATEGORY, level, __VA_ARGS__)

// The state moves only forward, from never started to running to shut down. No path leads back
// from the last one, which is why the library cannot be started a second time.
enum { VESSA_NEVER_STARTED = 0, VESSA_RUNNING = 1, VESSA_SHUT_DOWN = 2 };

static int isVessaInitialized = VESSA_NEVER_STARTED;

// The acquire load pairs with the release store at the end of initializeLibrary: a thread that
// sees VESSA_RUNNING also sees what the start set up before it.
static int running(void)
{
    return __atomic_load_n(&isVessaInitialized, __ATOMIC_ACQUIRE) == VESSA_RUNNING;
}

// A handle that is not (or no longer) in the socket table: closed twice, used after close, or
// never ours.
static bridgeSocket_t* lockHandle(vessaSocket_t handle)
{
    // On success the record comes back locked, and the caller must release it with
    // unlockBridgeSocket on each path out.
    bridgeSocket_t* socket = validateAndLockBridgeSocketHandle(handle);
    if (socket == NULL) {
        errno = EBADF;
    }
    return socket;
}

// Brings up the platform functions, the core and the socket layer, in that order. A failed start
// leaves the state at VESSA_NEVER_STARTED, so a later call gets past the first check again.
static int initializeLibrary(void)
{
    if (__atomic_load_n(&isVessaInitialized, __ATOMIC_ACQUIRE) != VESSA_NEVER_STARTED) {
        return -1;
    }
    // Static because the core is handed its address: the table must outlive this call.
    static core_osif_t platform;
    threadErrno = 0;
    vessa_install_osfuncs(&platform, NULL);
    if (bridgeCore()->initialize == NULL || bridgeCore()->initialize(&platform) != 0) {
        ALOG(1, "%s: Initialization failed\n", "vessaInitialize");
        threadErrno = THREAD_ERRNO_INIT;
        return -1;
    }
    if (!initBridgeInfoManager()) {
        ALOG(1, "%s: Bridge init failed\n", "vessaInitialize");
        threadErrno = THREAD_ERRNO_LOCK;
        // The core is already up at this point, so it is taken down again before the failure is
        // reported.
        bridgeCore()->shutdown();
        return -1;
    }
    ALOG(5, "%s: OK\n", "vessaInitialize");
    // Published last: until this store the other public calls still see a library that is not
    // running and turn back.
    __atomic_store_n(&isVessaInitialized, VESSA_RUNNING, __ATOMIC_RELEASE);
    return 0;
}

// Takes the library down in a fixed order, with the platform functions removed last because the
// steps before them may still use them.
static int shutDownLibrary(void)
{
    if (!running()) {
        return -1;
    }
    // The state changes before the first socket is closed, so calls that begin from here on fail
    // at their running() check instead of reaching sockets that are being retired.
    __atomic_store_n(&isVessaInitialized, VESSA_SHUT_DOWN, __ATOMIC_RELEASE);
    ALOG(5, "%s beginning\n", "vessaShutdown");
    invalidateAndCloseAllBridgeSockets();
    shutdownCleanupManager();
    // The threads stop before the core's providers go: they still call into the flows.
    shutdownTrafficLight();
    shutdownIngressRxManager();
    bridgeCore()->shutdown();
    shutdownBridgeInfoManager();
    vessa_uninstall_osfuncs();
    return 0;
}

// Checks the pointer and size, then carries the int as unsigned bits. A caller's -1 travels as
// 4294967295, and getOption's cast turns it back into -1.
static int optionValue(const int* value, int length, uint32_t* out)
{
    if (value == NULL || length != (int)sizeof(int)) {
        return -1;
    }
    *out = (uint32_t)*value;
    return 0;
}

static int setOption(int option, const int* value, int length)
{
    uint32_t v = 0;
    if (!running() || optionValue(value, length, &v) != 0) {
        return -1;
    }
    return bridgesetsockopt(option, v);
}

// Writes *value and *length together, and only after a successful read.
static int getOption(int option, int* value, int* length)
{
    if (!running() || value == NULL || length == NULL) {
        return -1;
    }
    uint32_t v = 0;
    int rc = bridgegetsockopt(option, &v);
    // 1 means an option that cannot be read. The public call reports success for it and leaves
    // both outputs untouched.
    if (rc == 1) {
        return 0;
    }
    if (rc != 0) {
        return -1;
    }
    *value = (int)v;
    *length = (int)sizeof(int);
    return 0;
}

// Builds a socket in three steps: a place in the table's count, the descriptor record, then the
// socket itself. A later step that fails undoes the earlier ones, so a failed call does not use up
// one of the VESSA_MAX_SOCKETS places.
static vessaSocket_t makeSocket(const struct sockaddr_in* local, const vessaSocketConfiguration* configuration)
{
    if (!running()) {
        return NULL;
    }
    if (configuration == NULL) {
        errno = EINVAL;
        return NULL;
    }
    // The place is claimed before a descriptor is opened, so a full table is refused without
    // making one.
    if (!bridgeSocketCountInc()) {
        ALOG(3, "%s: the socket table is full (%u sockets)\n", "vessaSocket", (unsigned)VESSA_MAX_SOCKETS);
        errno = EMFILE;
        threadErrno = VESSA_ERR_BRIDGE;
        return NULL;
    }
    fdInfo_t* info = allocFdInfoForLocalAddress(local);
    if (info == NULL) {
        // Saved at once, because the log line and the count's release below may change errno
        // before the caller can read the reason.
        int failure = errno;
        ALOG(2, "Error creating fdInfo for new socket!\n");
        bridgeSocketCountDec();
        errno = failure;
        return NULL;
    }
    ALOG(5, "Creating bridgeSocket_t for new socket!\n");
    // A private copy, since the mode may have to be changed and the caller's structure is const.
    vessaSocketConfiguration copy = *configuration;
    if (copy.mode == VESSA_MODE_ACCEPTED) {
        // Only the library makes accepted sockets; a caller asking for one gets a client.
        copy.mode = VESSA_MODE_CLIENT;
    }
    bridgeSocket_t* socket = allocBridgeSocket(info, &copy);
    if (socket == NULL) {
        ALOG(2, "Error creating bridgeSocket_t for new socket!\n");
        // The descriptor record is freed here only when invalidateFdInfo returns 0.
        if (invalidateFdInfo(info) == 0) {
            freeAndCloseFdInfo(info);
        }
        bridgeSocketCountDec();
        return NULL;
    }
    return bridgeSocketHandle(socket);
}

// The socket stays locked (shared) for the whole handshake, which may block. Code that needs this
// lock exclusively waits that long.
static int connectSocket(vessaSocket_t handle, const struct sockaddr_in* remote)
{
    if (!running()) {
        return -1;
    }
    if (remote == NULL) {
        errno = EINVAL;
        return -1;
    }
    bridgeSocket_t* socket = lockHandle(handle);
    if (socket == NULL) {
        return -1;
    }
    int rc;
    // Besides listeners, this also turns away multiflow sockets, which make their flows when they
    // send. A client that tried before is no longer idle and gets the same EISCONN.
    if (socket->configuration.mode != VESSA_MODE_CLIENT || bridgeSocketGetState(socket) != BRIDGE_SOCKET_IDLE) {
        // One flow per client socket: a second connect, or a connect on a listener, is refused.
        errno = EISCONN;
        rc = -1;
    } else {
        rc = connectToServer(socket, remote);
    }
    unlockBridgeSocket(socket);
    return rc;
}

// A bad handle gives NULL without EBADF, which is why the table is asked directly here and not
// through lockHandle.
static vessaSocket_t acceptSocket(vessaSocket_t handle, struct sockaddr_in* peer, int flags)
{
    if (!running()) {
        return NULL;
    }
    bridgeSocket_t* listener = validateAndLockBridgeSocketHandle(handle);
    if (listener == NULL) {
        return NULL;
    }
    // On a socket that is not a listener nothing is waited for: the result is NULL at once. The
    // listener stays locked while acceptNewClientConnection waits.
    bridgeSocket_t* accepted =
        listener->configuration.mode == VESSA_MODE_LISTENER ? acceptNewClientConnection(listener, flags) : NULL;
    // *peer is written only when there is a connection, so after a NULL result it holds what the
    // caller put there.
    if (accepted != NULL && peer != NULL) {
        getConnectedAddressForBridgeSocket(accepted, peer);
    }
    unlockBridgeSocket(listener);
    return bridgeSocketHandle(accepted);
}

static ssize_t sendOn(vessaSocket_t handle, const void* buffer, size_t length, int flags, const struct sockaddr_in* to)
{
    if (!running()) {
        return -1;
    }
    // These checks come before the handle lookup, so a null handle gives EINVAL and not EBADF, and
    // a null buffer is refused even for length 0. A length of 1048576 passes; 1048577 does not.
    if (handle == NULL || buffer == NULL || length > VESSA_MAX_SEND_LENGTH) {
        ALOG(2, "%s:%d invalid args. buffer:vessa_socket:len %p:%p:%d !\n", "vessaSend", 317, buffer, (void*)handle,
             (int)length);
        errno = EINVAL;
        return -1;
    }
    bridgeSocket_t* socket = lockHandle(handle);
    if (socket == NULL) {
        ALOG(2, "%s:%d can not validate vessasocket %p ! \n", "vessaSend", 325, (void*)handle);
        // The log line may have touched errno on its way to the file.
        errno = EBADF;
        return -1;
    }
    // Only the two public flag bits go on to the stream layer. Flags of 0xC0, for example, are
    // masked with 0x82 and arrive as 0x80, which is VESSA_MSG_DONTWAIT alone.
    ssize_t sent = bridgeEgressRx(socket, buffer, length, flags & (VESSA_MSG_DONTWAIT | VESSA_MSG_PEEK), to);
    unlockBridgeSocket(socket);
    return sent;
}

static ssize_t receiveOn(vessaSocket_t handle, void* buffer, size_t length, int flags, struct sockaddr_in* from)
{
    if (!running()) {
        return -1;
    }
    // Unlike in sendOn, a null buffer is accepted here as long as the length is 0.
    if (buffer == NULL && length > 0) {
        errno = EINVAL;
        return -1;
    }
    bridgeSocket_t* socket = lockHandle(handle);
    if (socket == NULL) {
        return -1;
    }
    // The record stays locked while the receive blocks, so it cannot be released under the waiting
    // thread by a holder of the exclusive lock.
    ssize_t got = bridgeIngressTx(socket, buffer, length, flags & (VESSA_MSG_DONTWAIT | VESSA_MSG_PEEK), from);
    unlockBridgeSocket(socket);
    return got;
}

static int localName(vessaSocket_t handle, struct sockaddr_in* address)
{
    // A null address is refused before the handle is looked at, so that failure gives -1 with no
    // EBADF even when the handle is bad too.
    if (!running() || address == NULL) {
        return -1;
    }
    bridgeSocket_t* socket = lockHandle(handle);
    if (socket == NULL) {
        return -1;
    }
    int rc = getLocalAddressForBridgeSocket(socket, address);
    unlockBridgeSocket(socket);
    return rc;
}

static int peerName(vessaSocket_t handle, struct sockaddr_in* address)
{
    if (!running() || address == NULL) {
        return -1;
    }
    bridgeSocket_t* socket = lockHandle(handle);
    if (socket == NULL) {
        return -1;
    }
    // The result is passed on as it is: a live socket without a connected peer fails here without
    // an errno being set in this function.
    int rc = getConnectedAddressForBridgeSocket(socket, address);
    unlockBridgeSocket(socket);
    return rc;
}

// Invalidating the handle is what decides between two closes of the same socket: the one that
// comes second finds no record and gets EBADF.
static int closeSocket(vessaSocket_t handle)
{
    if (!running()) {
        return -1;
    }
    bridgeSocket_t* socket = invalidateBridgeSocketHandle(handle);
    if (socket == NULL) {
        errno = EBADF;
        return -1;
    }
    // The flow is read only for the log line, and before closeBridgeSocket: after that call the
    // socket belongs to the cleanup side and must not be touched here.
    flowInfo_t* flow = getFirstFlow(socket);
    if (socket->configuration.mode == VESSA_MODE_LISTENER) {
        ALOG(5, "Closing bridgeSocket_t %s\n", "Listener");
    } else if (flow != NULL) {
        ALOG(5, "Closing bridgeSocket_t Client with flow %d\n", (int)flow->flowId);
    } else {
        ALOG(5, "Closing bridgeSocket_t %s\n", "");
    }
    // The goodbye is the cleanup thread's: a peer that is stopped or gone never holds the caller,
    // and the endpoint still sends what it holds before the goodbye leaves.
    closeBridgeSocket(socket);
    return 0;
}

// Takes a null handle as a request for the process-wide figures, so only a handle that is not null
// can be reported as invalid.
static int socketStatistics(vessaSocket_t handle, vessaStats* record, vessaStats_level_e level)
{
    if (!running() || record == NULL) {
        return -1;
    }
    if (handle == NULL) {
        return getBridgeSocketStats(NULL, record, (int)level);
    }
    bridgeSocket_t* socket = validateAndLockBridgeSocketHandle(handle);
    if (socket == NULL) {
        ALOG(2, "invalid vessa_socket!\n");
        return -1;
    }
    // getBridgeSocketStats needs the socket's lock held, since it reads the flow's id; the lock is
    // released only after the record is filled.
    int rc = getBridgeSocketStats(socket, record, (int)level);
    unlockBridgeSocket(socket);
    return rc;
}

static int clearStatistics(void)
{
    if (!running()) {
        return -1;
    }
    return bridgeClearStats();
}

/* ---- the exported calls ----
 *
 * Each gives errno back as the caller had it when it succeeds, and when it fails without an error
 * number of its own: the system calls and log writes the library makes on the way must not show
 * through as the call's error. */

VESSA_EXPORT int vessaInitialize(void)
{
    // Restored on both outcomes, because this call reports its reason through the library error
    // number and not through errno.
    const int saved = errno;
    const int rc = initializeLibrary();
    errno = saved;
    return rc;
}

VESSA_EXPORT int vessaShutdown(void)
{
    const int saved = errno;
    const int rc = shutDownLibrary();
    errno = saved;
    return rc;
}

VESSA_EXPORT int vessasetsockopt(int option, const int* value, int length)
{
    const int saved = errno;
    const int rc = setOption(option, value, length);
    errno = saved;
    return rc;
}

VESSA_EXPORT int vessaSetConfig(int option, const int* value, int length)
{
    // Forwards to the exported twin, which already keeps errno, so nothing is saved a second time
    // here.
    return vessasetsockopt(option, value, length);
}

VESSA_EXPORT int vessagetsockopt(int option, int* value, int* length)
{
    const int saved = errno;
    const int rc = getOption(option, value, length);
    errno = saved;
    return rc;
}

VESSA_EXPORT int vessaGetConfig(int option, int* value, int* length)
{
    return vessagetsockopt(option, value, length);
}

VESSA_EXPORT vessaSocket_t vessaSocket(const struct sockaddr_in* local, const vessaSocketConfiguration* configuration)
{
    const int saved = errno;
    vessaSocket_t socket = makeSocket(local, configuration);
    // Restored only on success. After a failure errno must stay as makeSocket left it, for example
    // EMFILE for a full table.
    if (socket != NULL) {
        errno = saved;
    }
    return socket;
}

VESSA_EXPORT int vessaConnect(vessaSocket_t handle, const struct sockaddr_in* remote)
{
    const int saved = errno;
    const int rc = connectSocket(handle, remote);
    // A failure keeps its errno, such as EISCONN or EINVAL from connectSocket; restoring it here
    // would hide the reason from the caller.
    if (rc == 0) {
        errno = saved;
    }
    return rc;
}

VESSA_EXPORT vessaSocket_t vessaAccept(vessaSocket_t handle, struct sockaddr_in* peer, int flags)
{
    const int saved = errno;
    vessaSocket_t accepted = acceptSocket(handle, peer, flags);
    // Restored even when NULL is returned: an accept gives no reason, so whatever was set while
    // waiting must not look like one.
    errno = saved;
    return accepted;
}

VESSA_EXPORT ssize_t vessaSend(vessaSocket_t handle, const void* buffer, size_t length, int flags,
                               const struct sockaddr_in* to)
{
    const int saved = errno;
    const ssize_t sent = sendOn(handle, buffer, length, flags, to);
    // Zero is a success too (a message of length 0), so the test is for not negative and not for
    // greater than zero.
    if (sent >= 0) {
        errno = saved;
    }
    return sent;
}

VESSA_EXPORT ssize_t vessaRecv(vessaSocket_t handle, void* buffer, size_t length, int flags, struct sockaddr_in* from)
{
    const int saved = errno;
    const ssize_t got = receiveOn(handle, buffer, length, flags, from);
    // Includes 0, the peer's orderly goodbye: a caller that sees 0 finds its old errno and cannot
    // mistake the end of the stream for an error.
    if (got >= 0) {
        errno = saved;
    }
    return got;
}

VESSA_EXPORT int vessaSockName(vessaSocket_t handle, struct sockaddr_in* address)
{
    const int saved = errno;
    const int rc = localName(handle, address);
    if (rc == 0) {
        errno = saved;
    }
    return rc;
}

VESSA_EXPORT int vessaPeerName(vessaSocket_t handle, struct sockaddr_in* address)
{
    const int saved = errno;
    const int rc = peerName(handle, address);
    if (rc == 0) {
        errno = saved;
    }
    return rc;
}

VESSA_EXPORT int vessaClose(vessaSocket_t handle)
{
    const int saved = errno;
    const int rc = closeSocket(handle);
    if (rc == 0) {
        errno = saved;
    }
    return rc;
}

VESSA_EXPORT int vessasockstats(vessaSocket_t handle, vessaStats* record, vessaStats_level_e level)
{
    const int saved = errno;
    const int rc = socketStatistics(handle, record, level);
    // The figures have no error number of their own, so errno is put back after failures as well.
    errno = saved;
    return rc;
}

VESSA_EXPORT int vessaGetStats(vessaStats* record, vessaStats_level_e level)
{
    // The null handle selects the global branch, so both calls share the same checks and the same
    // filling of the record.
    return vessasockstats(NULL, record, level);
}

VESSA_EXPORT int vessasockstatsclear(void)
{
    const int saved = errno;
    const int rc = clearStatistics();
    errno = saved;
    return rc;
}

VESSA_EXPORT int vessaClearStats(void)
{
    return vessasockstatsclear();
}

VESSA_EXPORT void vessaLogLevel(void) {}
