#define _GNU_SOURCE
#include "transport/src/bridge/bridgeUdp.h"

#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/udp.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

#ifndef SOL_UDP
#define SOL_UDP IPPROTO_UDP
#endif
#ifndef UDP_SEGMENT
#define UDP_SEGMENT 103
#endif
#ifndef UDP_GRO
#define UDP_GRO 104
#endif

/* The payload one segmented message carries at most: the largest IPv4 UDP payload, with room to
 * spare for IP options. */
enum { SEGMENTED_MAX_BYTES = 65000 };
/* Descriptors below this number remember a refused segmentation; higher ones never segment. */
enum { SEGMENTATION_TRACKED_FDS = 65536 };

static int s_segmentationEnabled = 1;
static int s_batchingEnabled = 1;
static bridgeUdpCalls_t s_calls = {sendmmsg, sendmsg};
/* Counted per system call. The sending and the receiving threads count on cache lines of their own,
 * so that counting costs neither of them the other's writes. */
static struct {
    _Alignas(64) uint64_t batchedSendCalls;
    uint64_t plainSendCalls;
    uint64_t datagramsSent;
    _Alignas(64) uint64_t batchedReceiveCalls;
    uint64_t plainReceiveCalls;
    uint64_t datagramsReceived;
} s_counters;

static void tally(uint64_t* counter, uint64_t by)
{
    __atomic_fetch_add(counter, by, __ATOMIC_RELAXED);
}

void bridgeUdpSetBatching(int enabled)
{
    __atomic_store_n(&s_batchingEnabled, enabled != 0, __ATOMIC_RELAXED);
}

int bridgeUdpBatchingEnabled(void)
{
    return __atomic_load_n(&s_batchingEnabled, __ATOMIC_RELAXED);
}

void bridgeUdpSetCalls(const bridgeUdpCalls_t* calls)
{
    bridgeUdpCalls_t chosen = {sendmmsg, sendmsg};
    if (calls != NULL) {
        chosen = *calls;
    }
    __atomic_store_n(&s_calls.sendMany, chosen.sendMany, __ATOMIC_RELAXED);
    __atomic_store_n(&s_calls.sendOne, chosen.sendOne, __ATOMIC_RELAXED);
}

void bridgeUdpGetCounters(bridgeUdpCounters_t* out)
{
    out->batchedSendCalls = __atomic_load_n(&s_counters.batchedSendCalls, __ATOMIC_RELAXED);
    out->plainSendCalls = __atomic_load_n(&s_counters.plainSendCalls, __ATOMIC_RELAXED);
    out->datagramsSent = __atomic_load_n(&s_counters.datagramsSent, __ATOMIC_RELAXED);
    out->batchedReceiveCalls = __atomic_load_n(&s_counters.batchedReceiveCalls, __ATOMIC_RELAXED);
    out->plainReceiveCalls = __atomic_load_n(&s_counters.plainReceiveCalls, __ATOMIC_RELAXED);
    out->datagramsReceived = __atomic_load_n(&s_counters.datagramsReceived, __ATOMIC_RELAXED);
}

/* A kernel without the batched calls answers ENOSYS: the process takes the plain road from then on. */
static void noteMissingBatchedCall(const char* call)
{
    if (__atomic_exchange_n(&s_batchingEnabled, 0, __ATOMIC_RELAXED)) {
        logApiPrintf(0, 3, "%s: the kernel has no %s; datagrams go one system call each\n", "bridgeUdp", call);
    }
}
/* One bit a descriptor: its path refused a segmented message, so it sends one message a datagram.
 * Written by the one sending thread, cleared when a descriptor of the number is made. */
static uint8_t s_segmentationRefused[SEGMENTATION_TRACKED_FDS / 8];

void bridgeUdpSetSegmentation(int enabled)
{
    __atomic_store_n(&s_segmentationEnabled, enabled != 0, __ATOMIC_RELAXED);
}

int bridgeUdpSegmentationEnabled(void)
{
    return __atomic_load_n(&s_segmentationEnabled, __ATOMIC_RELAXED);
}

static int maySegment(int fd)
{
    if (!bridgeUdpSegmentationEnabled() || fd < 0 || fd >= SEGMENTATION_TRACKED_FDS) {
        return 0;
    }
    return (__atomic_load_n(&s_segmentationRefused[fd / 8], __ATOMIC_RELAXED) & (1u << (fd % 8))) == 0;
}

static void markSegmentation(int fd, int refused)
{
    if (fd < 0 || fd >= SEGMENTATION_TRACKED_FDS) {
        return;
    }
    uint8_t bit = (uint8_t)(1u << (fd % 8));
    if (refused) {
        __atomic_fetch_or(&s_segmentationRefused[fd / 8], bit, __ATOMIC_RELAXED);
    } else {
        __atomic_fetch_and(&s_segmentationRefused[fd / 8], (uint8_t)~bit, __ATOMIC_RELAXED);
    }
}

int bridgeUdpSetCoalescing(int fd, int enabled)
{
    int on = enabled != 0;
    if (setsockopt(fd, SOL_UDP, UDP_GRO, &on, sizeof(on)) == 0) {
        return 0;
    }
    // A kernel without it never coalesces, which is what "off" asks for.
    return on ? -1 : 0;
}

static int setBufferSizes(int fd)
{
    int bytes = BRIDGE_UDP_BUFFER_BYTES;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) != 0) {
        return -1;
    }
    return setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
}

int bridgeOpenUdpDescriptor(const struct sockaddr_in* local)
{
    struct sockaddr_in any;
    int on = 1;
    int saved;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        // The log line may open or write files of its own; the caller reports this errno.
        saved = errno;
        logApiPrintf(0, 2, "%s: socket failed: %d (%s)\n", "bridgeOpenUdpDescriptor", saved, strerror(saved));
        errno = saved;
        return -1;
    }
    memset(&any, 0, sizeof(any));
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (local == NULL) {
        local = &any;
    }
    if (setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on)) != 0 || setBufferSizes(fd) != 0 ||
        bind(fd, (const struct sockaddr*)local, sizeof(*local)) != 0) {
        saved = errno;
        logApiPrintf(0, 2, "%s: set-up of descriptor failed: %d (%s)\n", "bridgeOpenUdpDescriptor", saved,
                     strerror(saved));
        close(fd);
        errno = saved;
        return -1;
    }
    // A descriptor of the same number closed before may have refused segmentation; this one has
    // not tried yet.
    markSegmentation(fd, 0);
    return fd;
}

int bridgeUdpLocalAddress(int fd, struct sockaddr_in* out)
{
    socklen_t length = sizeof(*out);
    return getsockname(fd, (struct sockaddr*)out, &length) == 0 ? 0 : -1;
}

uint32_t getInAddr(const struct msghdr* header)
{
    struct cmsghdr* control;
    if (header == NULL || header->msg_control == NULL) {
        return 0;
    }
    for (control = CMSG_FIRSTHDR((struct msghdr*)header); control != NULL;
         control = CMSG_NXTHDR((struct msghdr*)header, control)) {
        if (control->cmsg_level == IPPROTO_IP && control->cmsg_type == IP_PKTINFO &&
            control->cmsg_len >= CMSG_LEN(sizeof(struct in_pktinfo))) {
            struct in_pktinfo info;
            memcpy(&info, CMSG_DATA(control), sizeof(info));
            return info.ipi_addr.s_addr;
        }
    }
    return 0;
}

ssize_t bridgeUdpReceive(int fd, void* buffer, size_t length, struct sockaddr_in* source, uint32_t* destination)
{
    /* Aligned as a control message header needs. */
    union {
        struct cmsghdr align;
        char bytes[256];
    } control;
    struct sockaddr_in from;
    struct iovec vector = {buffer, length};
    struct msghdr header;
    ssize_t received;
    memset(&header, 0, sizeof(header));
    memset(&from, 0, sizeof(from));
    header.msg_name = &from;
    header.msg_namelen = sizeof(from);
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control.bytes;
    header.msg_controllen = sizeof(control.bytes);
    tally(&s_counters.plainReceiveCalls, 1);
    received = recvmsg(fd, &header, 0);
    if (received < 0) {
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
    if (source != NULL) {
        *source = from;
    }
    if (destination != NULL) {
        *destination = getInAddr(&header);
    }
    tally(&s_counters.datagramsReceived, 1);
    return received;
}

ssize_t bridgeUdpSend(int fd, const void* payload, size_t length, const struct sockaddr_in* peer, uint32_t source)
{
    union {
        struct cmsghdr align;
        char bytes[CMSG_SPACE(sizeof(struct in_pktinfo))];
    } control;
    struct iovec vector = {(void*)payload, length};
    struct msghdr header;
    struct cmsghdr* message;
    struct in_pktinfo info;
    memset(&header, 0, sizeof(header));
    memset(&control, 0, sizeof(control));
    header.msg_name = (void*)peer;
    header.msg_namelen = sizeof(*peer);
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control.bytes;
    header.msg_controllen = sizeof(control.bytes);
    message = CMSG_FIRSTHDR(&header);
    message->cmsg_level = IPPROTO_IP;
    message->cmsg_type = IP_PKTINFO;
    message->cmsg_len = CMSG_LEN(sizeof(info));
    memset(&info, 0, sizeof(info));
    info.ipi_ifindex = 0;
    info.ipi_spec_dst.s_addr = source;
    info.ipi_addr = peer->sin_addr;
    memcpy(CMSG_DATA(message), &info, sizeof(info));
    ssize_t (*sendOne)(int, const struct msghdr*, int) = __atomic_load_n(&s_calls.sendOne, __ATOMIC_RELAXED);
    tally(&s_counters.plainSendCalls, 1);
    ssize_t sent = sendOne(fd, &header, MSG_DONTWAIT);
    if (sent >= 0) {
        tally(&s_counters.datagramsSent, 1);
    }
    return sent;
}

typedef union controlSpace {
    struct cmsghdr align;
    char bytes[256];
} controlSpace_t;

/* One datagram of a received batch: a piece of one message. */
typedef struct receivedSegment {
    uint16_t message;
    uint32_t offset;
    uint32_t length;
} receivedSegment_t;

struct bridgeUdpReceiveBatch {
    struct mmsghdr headers[BRIDGE_UDP_BATCH];
    struct iovec vectors[BRIDGE_UDP_BATCH];
    struct sockaddr_in sources[BRIDGE_UDP_BATCH];
    controlSpace_t controls[BRIDGE_UDP_BATCH];
    /* The destination of each message, read once for all its datagrams. */
    uint32_t destinations[BRIDGE_UDP_BATCH];
    receivedSegment_t segments[BRIDGE_UDP_BATCH * BRIDGE_UDP_COALESCED_MAX];
    uint8_t* buffers;
};

/* The size of each datagram a coalesced message holds, or 0 for a message of one datagram. */
static uint32_t coalescedSegmentSize(const struct msghdr* header)
{
    if (header->msg_control == NULL) {
        return 0;
    }
    for (struct cmsghdr* control = CMSG_FIRSTHDR((struct msghdr*)header); control != NULL;
         control = CMSG_NXTHDR((struct msghdr*)header, control)) {
        if (control->cmsg_level == SOL_UDP && control->cmsg_type == UDP_GRO &&
            control->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int size = 0;
            memcpy(&size, CMSG_DATA(control), sizeof(size));
            return size > 0 ? (uint32_t)size : 0;
        }
    }
    return 0;
}

/* Cuts message m of the batch into its datagrams from slot next on: the slot after them. Every
 * datagram of a coalesced message has the segment size but the last, which may be shorter; a
 * message with more pieces than the batch has room for keeps the rest in its last piece. */
static int splitMessage(bridgeUdpReceiveBatch_t* batch, int m, int next)
{
    if (next >= BRIDGE_UDP_BATCH * BRIDGE_UDP_COALESCED_MAX) {
        return next;
    }
    uint32_t length = batch->headers[m].msg_len;
    uint32_t size = coalescedSegmentSize(&batch->headers[m].msg_hdr);
    if (size == 0 || size >= length) {
        size = length;
    }
    uint32_t offset = 0;
    do {
        uint32_t piece = length - offset < size ? length - offset : size;
        if (next == BRIDGE_UDP_BATCH * BRIDGE_UDP_COALESCED_MAX - 1) {
            piece = length - offset;
        }
        batch->segments[next].message = (uint16_t)m;
        batch->segments[next].offset = offset;
        batch->segments[next].length = piece;
        ++next;
        offset += piece;
    } while (offset < length && next < BRIDGE_UDP_BATCH * BRIDGE_UDP_COALESCED_MAX);
    return next;
}

bridgeUdpReceiveBatch_t* bridgeUdpReceiveBatchCreate(void)
{
    bridgeUdpReceiveBatch_t* batch = osif.os_malloc(sizeof(*batch));
    if (batch == NULL) {
        return NULL;
    }
    memset(batch, 0, sizeof(*batch));
    batch->buffers = osif.os_malloc((size_t)BRIDGE_UDP_BATCH * BRIDGE_UDP_MAX_DATAGRAM);
    if (batch->buffers == NULL) {
        osif.os_free(batch);
        return NULL;
    }
    return batch;
}

void bridgeUdpReceiveBatchFree(bridgeUdpReceiveBatch_t* batch)
{
    if (batch != NULL) {
        osif.os_free(batch->buffers);
        osif.os_free(batch);
    }
}

int bridgeUdpReceiveMany(int fd, bridgeUdpReceiveBatch_t* batch)
{
    int batched = bridgeUdpBatchingEnabled();
    for (int i = 0; i < (batched ? BRIDGE_UDP_BATCH : 1); ++i) {
        batch->vectors[i].iov_base = batch->buffers + (size_t)i * BRIDGE_UDP_MAX_DATAGRAM;
        batch->vectors[i].iov_len = BRIDGE_UDP_MAX_DATAGRAM;
        struct msghdr* header = &batch->headers[i].msg_hdr;
        memset(header, 0, sizeof(*header));
        header->msg_name = &batch->sources[i];
        header->msg_namelen = sizeof(batch->sources[i]);
        header->msg_iov = &batch->vectors[i];
        header->msg_iovlen = 1;
        header->msg_control = batch->controls[i].bytes;
        header->msg_controllen = sizeof(batch->controls[i].bytes);
        batch->headers[i].msg_len = 0;
    }
    int received;
    if (batched) {
        tally(&s_counters.batchedReceiveCalls, 1);
        received = recvmmsg(fd, batch->headers, BRIDGE_UDP_BATCH, MSG_DONTWAIT, NULL);
        if (received < 0 && errno == ENOSYS) {
            noteMissingBatchedCall("recvmmsg");
            return bridgeUdpReceiveMany(fd, batch);
        }
    } else {
        // The plain road: one message a call (a coalesced one is split all the same).
        tally(&s_counters.plainReceiveCalls, 1);
        ssize_t length = recvmsg(fd, &batch->headers[0].msg_hdr, MSG_DONTWAIT);
        received = length < 0 ? -1 : 1;
        if (length >= 0) {
            batch->headers[0].msg_len = (unsigned)length;
        }
    }
    if (received < 0) {
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
    int datagrams = 0;
    for (int m = 0; m < received; ++m) {
        batch->destinations[m] = getInAddr(&batch->headers[m].msg_hdr);
        datagrams = splitMessage(batch, m, datagrams);
    }
    tally(&s_counters.datagramsReceived, (uint64_t)datagrams);
    return datagrams;
}

bridgeUdpDatagram_t bridgeUdpReceivedAt(const bridgeUdpReceiveBatch_t* batch, int index)
{
    const receivedSegment_t* segment = &batch->segments[index];
    int m = segment->message;
    bridgeUdpDatagram_t datagram;
    datagram.data = (const uint8_t*)batch->vectors[m].iov_base + segment->offset;
    datagram.length = segment->length;
    // A source the kernel did not fill in (not IPv4) matches no flow.
    memset(&datagram.source, 0, sizeof(datagram.source));
    if (batch->headers[m].msg_hdr.msg_namelen >= sizeof(datagram.source)) {
        datagram.source = batch->sources[m];
    }
    datagram.destination = batch->destinations[m];
    return datagram;
}

typedef union sendControl {
    struct cmsghdr align;
    char bytes[CMSG_SPACE(sizeof(struct in_pktinfo)) + CMSG_SPACE(sizeof(uint16_t))];
} sendControl_t;

static int samePath(const bridgeUdpOutgoing_t* a, const bridgeUdpOutgoing_t* b)
{
    return a->peer.sin_addr.s_addr == b->peer.sin_addr.s_addr && a->peer.sin_port == b->peer.sin_port &&
           a->source == b->source;
}

/* The datagrams from first on that can leave as one segmented message: a run to one peer from one
 * source whose datagrams all have the first one's size, but the last, which may be shorter. */
static int segmentRun(const bridgeUdpOutgoing_t* datagrams, int first, int count)
{
    size_t size = datagrams[first].length;
    if (size == 0 || size > SEGMENTED_MAX_BYTES / 2) {
        return 1;
    }
    size_t bytes = size;
    int run = 1;
    while (first + run < count && run < BRIDGE_UDP_COALESCED_MAX) {
        const bridgeUdpOutgoing_t* next = &datagrams[first + run];
        if (!samePath(&datagrams[first], next) || next->length == 0 || next->length > size ||
            bytes + next->length > SEGMENTED_MAX_BYTES) {
            break;
        }
        bytes += next->length;
        ++run;
        if (next->length < size) {
            break;
        }
    }
    return run;
}

/* Fills one message for datagrams [first, first + run): segmented when run > 1. */
static void fillMessage(struct msghdr* header, struct iovec* vectors, sendControl_t* control,
                        const bridgeUdpOutgoing_t* datagrams, int first, int run)
{
    memset(header, 0, sizeof(*header));
    memset(control, 0, sizeof(*control));
    for (int i = 0; i < run; ++i) {
        vectors[i].iov_base = (void*)datagrams[first + i].payload;
        vectors[i].iov_len = datagrams[first + i].length;
    }
    header->msg_name = (void*)&datagrams[first].peer;
    header->msg_namelen = sizeof(datagrams[first].peer);
    header->msg_iov = vectors;
    header->msg_iovlen = (size_t)run;
    header->msg_control = control->bytes;
    header->msg_controllen = CMSG_SPACE(sizeof(struct in_pktinfo)) + (run > 1 ? CMSG_SPACE(sizeof(uint16_t)) : 0);
    struct cmsghdr* message = CMSG_FIRSTHDR(header);
    message->cmsg_level = IPPROTO_IP;
    message->cmsg_type = IP_PKTINFO;
    message->cmsg_len = CMSG_LEN(sizeof(struct in_pktinfo));
    struct in_pktinfo info;
    memset(&info, 0, sizeof(info));
    info.ipi_spec_dst.s_addr = datagrams[first].source;
    info.ipi_addr = datagrams[first].peer.sin_addr;
    memcpy(CMSG_DATA(message), &info, sizeof(info));
    if (run > 1) {
        message = CMSG_NXTHDR(header, message);
        message->cmsg_level = SOL_UDP;
        message->cmsg_type = UDP_SEGMENT;
        message->cmsg_len = CMSG_LEN(sizeof(uint16_t));
        uint16_t size = (uint16_t)datagrams[first].length;
        memcpy(CMSG_DATA(message), &size, sizeof(size));
    }
}

/* The plain road: one sendmsg a datagram, stopping at the first failure; the same answer as the
 * batched send. */
static int sendEach(int fd, const bridgeUdpOutgoing_t* datagrams, int count)
{
    int sent = 0;
    while (sent < count) {
        if (bridgeUdpSend(fd, datagrams[sent].payload, datagrams[sent].length, &datagrams[sent].peer,
                          datagrams[sent].source) < 0) {
            break;
        }
        ++sent;
    }
    return sent > 0 ? sent : -1;
}

/* Errors by which a path refuses segmented messages (no checksum offload on the device, a segment
 * above the path's MTU, a kernel without it). */
static int refusesSegmentation(int error)
{
    return error == EIO || error == EINVAL || error == EOPNOTSUPP || error == ENOPROTOOPT || error == EMSGSIZE;
}

int bridgeUdpSendMany(int fd, const bridgeUdpOutgoing_t* datagrams, int count)
{
    struct mmsghdr headers[BRIDGE_UDP_BATCH];
    struct iovec vectors[BRIDGE_UDP_BATCH];
    sendControl_t controls[BRIDGE_UDP_BATCH];
    int runs[BRIDGE_UDP_BATCH];
    if (count > BRIDGE_UDP_BATCH) {
        count = BRIDGE_UDP_BATCH;
    }
    if (count <= 0) {
        return 0;
    }
    if (!bridgeUdpBatchingEnabled()) {
        return sendEach(fd, datagrams, count);
    }
    for (;;) {
        int segment = maySegment(fd);
        int messages = 0;
        for (int first = 0; first < count; first += runs[messages++]) {
            runs[messages] = segment ? segmentRun(datagrams, first, count) : 1;
            fillMessage(&headers[messages].msg_hdr, &vectors[first], &controls[messages], datagrams, first,
                        runs[messages]);
            headers[messages].msg_len = 0;
        }
        int (*sendMany)(int, struct mmsghdr*, unsigned, int) = __atomic_load_n(&s_calls.sendMany, __ATOMIC_RELAXED);
        tally(&s_counters.batchedSendCalls, 1);
        int sent = sendMany(fd, headers, (unsigned)messages, MSG_DONTWAIT);
        if (sent > 0) {
            int datagramsSent = 0;
            for (int m = 0; m < sent; ++m) {
                datagramsSent += runs[m];
            }
            tally(&s_counters.datagramsSent, (uint64_t)datagramsSent);
            return datagramsSent;
        }
        if (sent < 0 && errno == ENOSYS) {
            noteMissingBatchedCall("sendmmsg");
            return sendEach(fd, datagrams, count);
        }
        if (sent < 0 && runs[0] > 1 && refusesSegmentation(errno)) {
            // The datagrams go again one message each; this descriptor does not try again.
            logApiPrintf(0, 4, "%s: descriptor %d refused a segmented send (%d, %s); sending one datagram a message\n",
                         "bridgeUdpSendMany", fd, errno, strerror(errno));
            markSegmentation(fd, 1);
            continue;
        }
        return sent < 0 ? -1 : 0;
    }
}
