/*
 * The public C interface of libvessaSocket: process-wide initialisation, socket handles that carry
 * byte messages over IPv4 UDP with a handshake, acknowledgement and loss recovery, global options,
 * and a packed statistics record.
 *
 * Results. Calls returning int give 0 on success and -1 on failure; vessaSocket and vessaAccept
 * give a handle or NULL; vessaSend and vessaRecv give a byte count or -1. Every call but
 * vessaInitialize, vessaErrnoLocation and vessaLogLevel fails at once with -1 (or NULL) while the
 * library is not running (before vessaInitialize, after vessaShutdown), and sets no error number.
 *
 * Error numbers. The socket calls say why they failed in errno (the thread's own, as the C
 * library keeps it), as listed above each call. A call that succeeds, and a failure for which no
 * errno is listed, leave errno as it was before the call. A few failures
 * also set the library error number (vessaErrnoLocation: VESSA_ERR_*), which is kept per thread,
 * so one thread's failure is never reported to another; only vessaInitialize clears it.
 *
 * Threads. Every call may come from any thread, several at once, also on one socket, except
 * vessaInitialize and vessaShutdown, which the caller serialises with each other; no other call
 * may be in progress or start while vessaShutdown runs. The library calls no code of the caller:
 * no callbacks run on its own threads ("Timer", "Traffic Light", "Bridge Ingress Rx", "Cleanup
 * Manager"). Calls that block (vessaConnect, vessaAccept, vessaSend, vessaRecv, vessaClose) block
 * only the calling thread; a vessaClose of the socket from another thread wakes them.
 */
#ifndef VESSA_SOCKET_H
#define VESSA_SOCKET_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct sockaddr;
struct sockaddr_in;

/* Opaque socket handle; valid from vessaSocket or vessaAccept until vessaClose. */
typedef struct bridgeSocket bridgeSocket_t;
typedef bridgeSocket_t* vessaSocket_t;

/* Socket modes. */
enum { VESSA_MODE_LISTENER = 0, VESSA_MODE_ACCEPTED = 1, VESSA_MODE_CLIENT = 2, VESSA_MODE_MULTIFLOW = 3 };

/* Media types; any other value is treated as data. */
enum { VESSA_MEDIA_DATA = 0, VESSA_MEDIA_AUDIO = 1, VESSA_MEDIA_VIDEO = 2 };

/* Flags of vessaSend, vessaRecv and vessaAccept. VESSA_MSG_DONTWAIT: fail with EAGAIN (vessaAccept:
 * return NULL) instead of blocking. VESSA_MSG_PEEK is accepted and has no effect: a receive always
 * consumes what it returns. */
#define VESSA_MSG_DONTWAIT 0x80
#define VESSA_MSG_PEEK 0x02

/* Largest message one vessaSend takes. */
#define VESSA_MAX_SEND_LENGTH 1048576

/* Largest number of sockets open at once (accepted sockets included); vessaSocket beyond it fails
 * with errno EMFILE. A closed socket no longer counts, also while the library still says its
 * goodbye. Accepted sockets leave part of the table to the process's own sockets and take at most
 * a share of it per peer address. */
#define VESSA_MAX_SOCKETS 200

/* Global options of vessasetsockopt / vessagetsockopt. */
enum {
    VESSA_OPT_CCTUNE = 0,
    VESSA_OPT_OPERATING_MODE = 1,
    VESSA_OPT_TLR = 2,
    VESSA_OPT_MTU = 3,
    VESSA_OPT_NETMON_PERIODIC = 100,
    VESSA_OPT_NETMON_LOG_STATS_PERIOD = 101,
    VESSA_OPT_LOGLEVEL = 102
};

/* Library error numbers (vessaErrnoLocation). */
enum { VESSA_ERR_CORE_INIT = 1, VESSA_ERR_BRIDGE = 2, VESSA_ERR_NOMEM = 5 };

/* Socket configuration, 16 bytes, host byte order, copied into the socket. mode: a VESSA_MODE_*
 * (VESSA_MODE_ACCEPTED is taken as VESSA_MODE_CLIENT: only the library makes accepted sockets).
 * listenBacklog: a listener's budget of half-open peers (a hello seen, the handshake not complete;
 * 0 accepts none); accepted sockets inherit the listener's configuration. mediaType: a
 * VESSA_MEDIA_*, which chooses the set of features its flows are built with. */
typedef struct vessaSocketConfiguration {
    uint32_t mode;
    uint32_t listenBacklog;
    uint8_t flags[3];
    uint8_t padding;
    uint32_t mediaType;
} vessaSocketConfiguration;

/* Which part of the statistics record a call fills. */
typedef enum vessaStats_level_e {
    VESSA_STATS_BASIC = 0,    /* bytes 0-37 */
    VESSA_STATS_ADVANCED = 1, /* bytes 38-79 */
    VESSA_STATS_ALL = 2
} vessaStats_level_e;

/* The statistics record: 80 bytes, packed, host byte order. Bytes of a part that is not
 * requested are left as the caller had them. */
#pragma pack(push, 1)
typedef struct vessaStats {
    /* basic part */
    uint16_t networkLoss;
    uint16_t correctedLoss;
    uint32_t roundTripTime;
    uint32_t egressTxPackets;
    uint64_t egressTxBytes;
    uint32_t ingressRxPackets;
    uint64_t ingressRxBytes;
    uint16_t throughputPacketsPerSecond;
    uint32_t throughputBytesPerSecond;
    /* advanced part */
    uint32_t egressRxPackets;
    uint64_t egressRxBytes;
    uint32_t ingressTxPackets;
    uint64_t ingressTxBytes;
    uint32_t roundTripTimeJitter;
    uint16_t burstLoss;
    uint32_t retransmittedPackets;
    uint32_t redundantPackets;
    uint32_t recoveredPackets;
} vessaStats;
#pragma pack(pop)

#define VESSA_STATS_BASIC_BYTES 38
#define VESSA_STATS_ADVANCED_OFFSET 38

#ifdef __cplusplus
#define VESSA_STATIC_ASSERT static_assert
#else
#define VESSA_STATIC_ASSERT _Static_assert
#endif
VESSA_STATIC_ASSERT(sizeof(vessaSocketConfiguration) == 16, "vessaSocketConfiguration is 16 bytes");
VESSA_STATIC_ASSERT(offsetof(vessaSocketConfiguration, mediaType) == 12, "mediaType at 12");
VESSA_STATIC_ASSERT(sizeof(vessaStats) == 80, "vessaStats is 80 bytes");
VESSA_STATIC_ASSERT(offsetof(vessaStats, roundTripTime) == 4, "roundTripTime at 4");
VESSA_STATIC_ASSERT(offsetof(vessaStats, egressTxBytes) == 12, "egressTxBytes at 12");
VESSA_STATIC_ASSERT(offsetof(vessaStats, ingressRxBytes) == 24, "ingressRxBytes at 24");
VESSA_STATIC_ASSERT(offsetof(vessaStats, throughputBytesPerSecond) == 34, "throughputBytesPerSecond at 34");
VESSA_STATIC_ASSERT(offsetof(vessaStats, egressRxPackets) == 38, "advanced part at 38");
VESSA_STATIC_ASSERT(offsetof(vessaStats, ingressTxBytes) == 54, "ingressTxBytes at 54");
VESSA_STATIC_ASSERT(offsetof(vessaStats, burstLoss) == 66, "burstLoss at 66");
VESSA_STATIC_ASSERT(offsetof(vessaStats, recoveredPackets) == 76, "recoveredPackets at 76");

/* Starts the library: the core, its modules and the library's four threads. Once per process: 0
 * the first time; -1 when it was started before (also after vessaShutdown: the library does not
 * start again). On failure the library error number is VESSA_ERR_CORE_INIT (the core did not
 * start) or VESSA_ERR_BRIDGE (the socket layer did not); it is set to 0 first. No errno. */
int vessaInitialize(void);
/* Stops the library: closes every socket (the cleanup thread retires them side by side, each
 * within the disconnect time-out), then stops its threads and the core. 0 when it was running,
 * -1 otherwise. No error number. See Threads above. */
int vessaShutdown(void);

/* Sets a global option (VESSA_OPT_*; length must be sizeof(int)) for the sockets made later and
 * on the first flow of every socket that exists. VESSA_OPT_LOGLEVEL sets the level of the
 * library's log categories. Returns 0 when the value is taken, also for an option it does not
 * know (which changes nothing); -1 when value is null, length is wrong, or the core or a flow
 * refuses the value (the flows before the refusing one keep it). No error number. */
int vessasetsockopt(int option, const int* value, int length);
/* The same as vessasetsockopt. */
int vessaSetConfig(int option, const int* value, int length);
/* Reads a global option into *value and sets *length to sizeof(int); 0 on success. Only
 * VESSA_OPT_CCTUNE, VESSA_OPT_OPERATING_MODE, VESSA_OPT_TLR and VESSA_OPT_MTU are read: for any
 * other option it returns 0 and leaves *value and *length as they were. -1 when value or length
 * is null or the core cannot give the value. No error number. */
int vessagetsockopt(int option, int* value, int* length);
/* The same as vessagetsockopt. */
int vessaGetConfig(int option, int* value, int* length);

/* Makes a socket on a UDP descriptor bound to local (any address and port when null); see
 * vessaSocketConfiguration. Returns the handle, or NULL with errno: EINVAL (configuration is
 * null), EMFILE (VESSA_MAX_SOCKETS sockets exist; library error VESSA_ERR_BRIDGE), or the errno of
 * the failed socket, setsockopt or bind call (EADDRINUSE for a port in use, EMFILE when the process
 * is out of descriptors; library error VESSA_ERR_BRIDGE), unless the log line of that failure,
 * when the library logs to a file, changed it. Other failures (no memory, no signal or queue)
 * set library error VESSA_ERR_NOMEM or VESSA_ERR_BRIDGE and no errno. */
vessaSocket_t vessaSocket(const struct sockaddr_in* local, const vessaSocketConfiguration* configuration);
/* Connects a client socket to remote: sends the hello and blocks until the handshake completes or
 * fails (a bounded number of retries). Closed sockets keep their connection's flow until their
 * goodbye is over; while they fill the library's flow table the connect waits for them to be freed
 * (at most the disconnect time-out). 0 once connected; -1 with errno EINVAL (remote is null),
 * EBADF (not a live handle), EISCONN (not a client socket, or one that connected or tried before:
 * one flow per client socket), ECONNREFUSED (no flow could be made), EHOSTUNREACH (the handshake
 * failed or timed out, or the socket was closed meanwhile). */
int vessaConnect(vessaSocket_t socket, const struct sockaddr_in* remote);
/* The next connection of a listener whose handshake has completed, as a new socket; blocks until
 * there is one unless flags has VESSA_MSG_DONTWAIT. A connection whose peer has closed already is
 * handed out as well: its reads give what the peer sent, then 0. Its peer's address goes to *peer
 * when peer is not null. Returns NULL, with no errno given, when handle is not a live listener, with
 * VESSA_MSG_DONTWAIT when none is ready, or when the listener is closed meanwhile. */
vessaSocket_t vessaAccept(vessaSocket_t listener, struct sockaddr_in* peer, int flags);
/* Sends one message of length bytes, whole or not at all: on a connected socket to its flow (or,
 * with to, to the flow of that address); on a VESSA_MODE_MULTIFLOW socket to to, making a flow for
 * a new address. Blocks while the flow's send window is full unless flags has VESSA_MSG_DONTWAIT.
 * Returns length (0 for length 0), or -1 with errno: EINVAL (null handle or buffer, or length
 * above VESSA_MAX_SEND_LENGTH), EBADF (not a live handle), ENOTCONN (a listener, not connected,
 * or no flow to to), EAGAIN (VESSA_MSG_DONTWAIT and the window is full), EPIPE (the connection has
 * ended: an orderly goodbye, a failed connect, a close meanwhile, or the flow refused the message),
 * ETIMEDOUT or ECONNRESET (the connection ended so), EIO (the message could not be queued). */
ssize_t vessaSend(vessaSocket_t socket, const void* buffer, size_t length, int flags, const struct sockaddr_in* to);
/* Receives up to length bytes of the socket's byte stream (message borders are not kept); blocks
 * until some are there unless flags has VESSA_MSG_DONTWAIT. The sending peer's address goes to
 * *from when from is not null. Receives on one socket take turns: a second waits for the first,
 * also while the first waits for data. Returns the bytes copied; 0 for length 0 and at the peer's
 * orderly goodbye once everything before it has been read; -1 with errno EINVAL
 * (buffer null with length above 0), EBADF (not a live handle, or closed meanwhile), ENOTCONN (a
 * listener), EAGAIN (VESSA_MSG_DONTWAIT and nothing there), ETIMEDOUT or ECONNRESET (the
 * connection ended so, ECONNRESET also when the peer closed with bytes it could not deliver; given
 * once everything received before has been read), EIO (the receive queue failed). */
ssize_t vessaRecv(vessaSocket_t socket, void* buffer, size_t length, int flags, struct sockaddr_in* from);
/* The socket's local address (its flow's when connected, else the descriptor's). 0; -1 when
 * address is null (no errno) or with errno EBADF (not a live handle). */
int vessaSockName(vessaSocket_t socket, struct sockaddr_in* address);
/* The connected peer's address. 0; -1 when address is null or the socket is not connected (no
 * errno), or with errno EBADF (not a live handle). */
int vessaPeerName(vessaSocket_t socket, struct sockaddr_in* address);
/* Closes the socket: the handle is invalid at once, calls blocked on it in other threads wake and
 * fail, and a connected socket says goodbye. Returns at once, and the socket's place in the table
 * is free at once: the cleanup thread sends what the socket still holds, says goodbye and frees its
 * descriptors and flow within the disconnect time-out. 0; -1 with errno EBADF when the handle is
 * not live (closed before). */
int vessaClose(vessaSocket_t socket);

/* The statistics of one socket's first flow, or the process-wide figures when socket is null,
 * into the requested part of *record (the rest is left as it was). 0; -1, with no error number and
 * nothing written, when record is null, level is not a vessaStats_level_e, the handle is not live,
 * the socket has no flow or the figures cannot be read. */
int vessasockstats(vessaSocket_t socket, vessaStats* record, vessaStats_level_e level);
/* The process-wide statistics of the transport (the network monitor's global counters):
 * vessasockstats with a null socket. */
int vessaGetStats(vessaStats* record, vessaStats_level_e level);
/* Resets the process-wide statistics counters. 0; -1 when the core refuses. No error number. */
int vessasockstatsclear(void);
/* The same as vessasockstatsclear. */
int vessaClearStats(void);

/* The calling thread's library error number (0 or a VESSA_ERR_*); never null, any thread. */
int* vessaErrnoLocation(void);
/* Does nothing; kept for callers that link it. The log level is VESSA_OPT_LOGLEVEL. */
void vessaLogLevel(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_SOCKET_H */
