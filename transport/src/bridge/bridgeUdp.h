/*
 * The UDP side of the bridge's descriptors: IPv4 datagram descriptors that report each datagram's
 * destination address (IP_PKTINFO) and send from a chosen source address.
 *
 * Any thread; no state of its own. Descriptors are non-blocking and close on exec, with 2 MiB
 * receive and send buffers; the caller owns and closes them. Failures return -1 with errno set and
 * are logged in category 0 where the descriptor is made.
 */
#ifndef VESSA_BRIDGE_UDP_H
#define VESSA_BRIDGE_UDP_H

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct mmsghdr;

enum {
    BRIDGE_UDP_BUFFER_BYTES = 2 * 1024 * 1024,
    /* Large enough for any IPv4 datagram the library sends or a peer can send over loopback. */
    BRIDGE_UDP_MAX_DATAGRAM = 70000
};

/* A bound datagram descriptor: to the local address, or to any address with a system-chosen port
 * when local is null. -1 on failure. */
int bridgeOpenUdpDescriptor(const struct sockaddr_in* local);

/* The descriptor's bound address; 0, or -1. */
int bridgeUdpLocalAddress(int fd, struct sockaddr_in* out);

/* The datagram's destination IPv4 address (network byte order) from its IP_PKTINFO control data,
 * or 0 when the header carries none. */
uint32_t getInAddr(const struct msghdr* header);

/* Receives one datagram without waiting: its length, 0 when nothing is pending, -1 on failure. The
 * source and the destination address (network byte order, 0 when unknown) are filled in when
 * given. A datagram longer than the buffer is cut to it. */
ssize_t bridgeUdpReceive(int fd, void* buffer, size_t length, struct sockaddr_in* source, uint32_t* destination);

/* Sends one datagram to the peer from the source IPv4 address (network byte order; 0 lets the
 * system choose): the length sent, or -1 (EAGAIN when the send buffer is full). */
ssize_t bridgeUdpSend(int fd, const void* payload, size_t length, const struct sockaddr_in* peer, uint32_t source);

/* Datagrams one batched send takes at most, and messages one batched receive takes at most: one
 * system call moves a burst. */
enum { BRIDGE_UDP_BATCH = 32 };
/* Datagrams the kernel may coalesce into one received message (its own limit), so one batched
 * receive describes at most BRIDGE_UDP_BATCH times as many datagrams. */
enum { BRIDGE_UDP_COALESCED_MAX = 64 };

/* Segmentation offload: a run of equal-sized datagrams to one peer leaves as one message that the
 * kernel cuts into datagrams (identical on the wire to sending them one by one). On by default
 * where the kernel has it; a descriptor whose path refuses it falls back to one message a datagram
 * for good. The switch is process-wide and meant for benchmarks and tests. */
void bridgeUdpSetSegmentation(int enabled);
int bridgeUdpSegmentationEnabled(void);

/* Receive coalescing: the kernel may hand a burst of equal-sized datagrams from one peer as one
 * message, which bridgeUdpReceiveMany splits again. Only a reader that receives through
 * bridgeUdpReceiveMany may turn it on (bridgeUdpReceive would see the burst as one datagram).
 * 0 when set (or when the kernel lacks it and enabled is 0), -1 otherwise. */
int bridgeUdpSetCoalescing(int fd, int enabled);

/* Room for one batched receive: BRIDGE_UDP_BATCH buffers of BRIDGE_UDP_MAX_DATAGRAM bytes with their
 * addresses and control data, made once by the one thread that reads the descriptors. */
typedef struct bridgeUdpReceiveBatch bridgeUdpReceiveBatch_t;

typedef struct bridgeUdpDatagram {
    const uint8_t* data;
    size_t length;
    struct sockaddr_in source;
    /* Destination IPv4 address (network byte order), 0 when unknown. */
    uint32_t destination;
} bridgeUdpDatagram_t;

/* A new batch, or null (no memory). */
bridgeUdpReceiveBatch_t* bridgeUdpReceiveBatchCreate(void);
void bridgeUdpReceiveBatchFree(bridgeUdpReceiveBatch_t* batch);

/* Receives up to BRIDGE_UDP_BATCH pending messages in one call without waiting: the count of
 * datagrams they hold (0 when nothing is pending; a coalesced message holds several) or -1.
 * Datagram i is described by bridgeUdpReceivedAt until the next receive into the same batch. */
int bridgeUdpReceiveMany(int fd, bridgeUdpReceiveBatch_t* batch);
bridgeUdpDatagram_t bridgeUdpReceivedAt(const bridgeUdpReceiveBatch_t* batch, int index);

/* One datagram of a batched send: payload, peer and the source IPv4 address to send from (network
 * byte order; 0 lets the system choose). */
typedef struct bridgeUdpOutgoing {
    const void* payload;
    size_t length;
    struct sockaddr_in peer;
    uint32_t source;
} bridgeUdpOutgoing_t;

/* Sends the datagrams in order, as many as one call takes (up to BRIDGE_UDP_BATCH): the count sent
 * from the front (the datagram after them failed, errno set), or -1 when the first one failed.
 * Runs of equal-sized datagrams to one peer go as one segmented message where the descriptor
 * allows it. */
int bridgeUdpSendMany(int fd, const bridgeUdpOutgoing_t* datagrams, int count);

/* The batched road (recvmmsg and sendmmsg, a burst a call) or the plain one (recvmsg and sendmsg,
 * a datagram a call): the same datagrams either way. On by default; a kernel that lacks the
 * batched calls turns it off for the process at their first refusal (ENOSYS). The switch is
 * process-wide and may be flipped while the library runs (for benchmarks and tests). */
void bridgeUdpSetBatching(int enabled);
int bridgeUdpBatchingEnabled(void);

/* The send calls the layer makes: the system's by default; a test puts its own in front of them
 * (short batches, a full send buffer). Null restores the system's. */
typedef struct bridgeUdpCalls {
    int (*sendMany)(int fd, struct mmsghdr* messages, unsigned count, int flags);
    ssize_t (*sendOne)(int fd, const struct msghdr* message, int flags);
} bridgeUdpCalls_t;
void bridgeUdpSetCalls(const bridgeUdpCalls_t* calls);

/* System calls made and datagrams moved since the process started, by road. */
typedef struct bridgeUdpCounters {
    uint64_t batchedSendCalls;
    uint64_t plainSendCalls;
    uint64_t datagramsSent;
    uint64_t batchedReceiveCalls;
    uint64_t plainReceiveCalls;
    uint64_t datagramsReceived;
} bridgeUdpCounters_t;
void bridgeUdpGetCounters(bridgeUdpCounters_t* out);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BRIDGE_UDP_H */
