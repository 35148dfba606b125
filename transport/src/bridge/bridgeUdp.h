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

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BRIDGE_UDP_H */
