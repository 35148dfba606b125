/*
 * The public C interface of libvessaSocket: process-wide initialisation, socket handles that carry
 * byte messages over IPv4 UDP with a handshake, acknowledgement and loss recovery, global options,
 * and a packed statistics record. Every call may come from any thread, except vessaInitialize and
 * vessaShutdown, which the caller serialises.
 *
 * Results: 0 or a handle on success; -1 or a null handle on failure. The library error number
 * (vessaErrnoLocation) is kept per thread, so one thread's failure is never reported to another.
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
enum {
    VESSA_MODE_LISTENER = 0,
    VESSA_MODE_ACCEPTED = 1,
    VESSA_MODE_CLIENT = 2,
    VESSA_MODE_MULTIFLOW = 3
};

/* Media types; any other value is treated as data. */
enum {
    VESSA_MEDIA_DATA = 0,
    VESSA_MEDIA_AUDIO = 1,
    VESSA_MEDIA_VIDEO = 2
};

/* Flags of vessaSend, vessaRecv and vessaAccept. */
#define VESSA_MSG_DONTWAIT 0x80
#define VESSA_MSG_PEEK 0x02

/* Largest message one vessaSend takes. */
#define VESSA_MAX_SEND_LENGTH 1048576

/* Largest number of sockets that exist at once (accepted sockets included); vessaSocket beyond it
 * fails with errno EMFILE. Accepted sockets leave part of the table to the process's own sockets
 * and take at most a share of it per peer address. */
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
enum {
    VESSA_ERR_CORE_INIT = 1,
    VESSA_ERR_BRIDGE = 2,
    VESSA_ERR_NOMEM = 5
};

/* Socket configuration, 16 bytes, host byte order, copied into the socket. */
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

int vessaInitialize(void);
int vessaShutdown(void);

int vessasetsockopt(int option, const int* value, int length);
int vessaSetConfig(int option, const int* value, int length);
int vessagetsockopt(int option, int* value, int* length);
int vessaGetConfig(int option, int* value, int* length);

vessaSocket_t vessaSocket(const struct sockaddr_in* local, const vessaSocketConfiguration* configuration);
int vessaConnect(vessaSocket_t socket, const struct sockaddr_in* remote);
vessaSocket_t vessaAccept(vessaSocket_t listener, struct sockaddr_in* peer, int flags);
ssize_t vessaSend(vessaSocket_t socket, const void* buffer, size_t length, int flags, const struct sockaddr_in* to);
ssize_t vessaRecv(vessaSocket_t socket, void* buffer, size_t length, int flags, struct sockaddr_in* from);
int vessaSockName(vessaSocket_t socket, struct sockaddr_in* address);
int vessaPeerName(vessaSocket_t socket, struct sockaddr_in* address);
int vessaClose(vessaSocket_t socket);

/* Statistics of one socket's first flow, or the process-wide figures when socket is null. */
int vessasockstats(vessaSocket_t socket, vessaStats* record, vessaStats_level_e level);
/* The process-wide statistics of the transport (the network monitor's global counters). Returns
 * -1 and writes nothing when the library is not running, the record is null, the level is above 2
 * or the figures cannot be read. */
int vessaGetStats(vessaStats* record, vessaStats_level_e level);
/* Resets the process-wide statistics counters. */
int vessasockstatsclear(void);
int vessaClearStats(void);

/* The calling thread's library error number. */
int* vessaErrnoLocation(void);
void vessaLogLevel(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_SOCKET_H */
