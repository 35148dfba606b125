#define _GNU_SOURCE
#include "transport/src/bridge/bridgeUdp.h"

#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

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
        logApiPrintf(0, 2, "%s: socket failed: %d (%s)\n", "bridgeOpenUdpDescriptor", errno, strerror(errno));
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
    return sendmsg(fd, &header, 0);
}

typedef union controlSpace {
    struct cmsghdr align;
    char bytes[256];
} controlSpace_t;

struct bridgeUdpReceiveBatch {
    struct mmsghdr headers[BRIDGE_UDP_BATCH];
    struct iovec vectors[BRIDGE_UDP_BATCH];
    struct sockaddr_in sources[BRIDGE_UDP_BATCH];
    controlSpace_t controls[BRIDGE_UDP_BATCH];
    uint8_t* buffers;
};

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
    for (int i = 0; i < BRIDGE_UDP_BATCH; ++i) {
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
    int received = recvmmsg(fd, batch->headers, BRIDGE_UDP_BATCH, MSG_DONTWAIT, NULL);
    if (received < 0) {
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
    return received;
}

bridgeUdpDatagram_t bridgeUdpReceivedAt(const bridgeUdpReceiveBatch_t* batch, int index)
{
    bridgeUdpDatagram_t datagram;
    datagram.data = batch->vectors[index].iov_base;
    datagram.length = batch->headers[index].msg_len;
    // A source the kernel did not fill in (not IPv4) matches no flow.
    memset(&datagram.source, 0, sizeof(datagram.source));
    if (batch->headers[index].msg_hdr.msg_namelen >= sizeof(datagram.source)) {
        datagram.source = batch->sources[index];
    }
    datagram.destination = getInAddr(&batch->headers[index].msg_hdr);
    return datagram;
}

int bridgeUdpSendMany(int fd, const bridgeUdpOutgoing_t* datagrams, int count)
{
    struct mmsghdr headers[BRIDGE_UDP_BATCH];
    struct iovec vectors[BRIDGE_UDP_BATCH];
    union {
        struct cmsghdr align;
        char bytes[CMSG_SPACE(sizeof(struct in_pktinfo))];
    } controls[BRIDGE_UDP_BATCH];
    if (count > BRIDGE_UDP_BATCH) {
        count = BRIDGE_UDP_BATCH;
    }
    if (count <= 0) {
        return 0;
    }
    memset(headers, 0, sizeof(headers[0]) * (size_t)count);
    memset(controls, 0, sizeof(controls[0]) * (size_t)count);
    for (int i = 0; i < count; ++i) {
        vectors[i].iov_base = (void*)datagrams[i].payload;
        vectors[i].iov_len = datagrams[i].length;
        struct msghdr* header = &headers[i].msg_hdr;
        header->msg_name = (void*)&datagrams[i].peer;
        header->msg_namelen = sizeof(datagrams[i].peer);
        header->msg_iov = &vectors[i];
        header->msg_iovlen = 1;
        header->msg_control = controls[i].bytes;
        header->msg_controllen = sizeof(controls[i].bytes);
        struct cmsghdr* message = CMSG_FIRSTHDR(header);
        message->cmsg_level = IPPROTO_IP;
        message->cmsg_type = IP_PKTINFO;
        message->cmsg_len = CMSG_LEN(sizeof(struct in_pktinfo));
        struct in_pktinfo info;
        memset(&info, 0, sizeof(info));
        info.ipi_spec_dst.s_addr = datagrams[i].source;
        info.ipi_addr = datagrams[i].peer.sin_addr;
        memcpy(CMSG_DATA(message), &info, sizeof(info));
    }
    return sendmmsg(fd, headers, (unsigned)count, MSG_DONTWAIT);
}
