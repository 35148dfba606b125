/*
 * The application's ends of a flow. bridgeEgressRx hands one message to the core's egress
 * processing on the caller's thread; bridgeIngressTx reads the units the core put on the socket's
 * receive queue as a byte stream (a unit larger than the buffer continues on the next call).
 *
 * Both are called with the socket validated and its lock held shared. Receivers on one socket are
 * serialised: a second receiver waits until the first has returned. Only VESSA_MSG_DONTWAIT is
 * looked at.
 */
#ifndef VESSA_BRIDGE_STREAM_H
#define VESSA_BRIDGE_STREAM_H

#include "transport/src/bridge/bridgeSocket.h"

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes taken, 0 for an empty message, or -1 (errno EAGAIN when VESSA_MSG_DONTWAIT met a blocked
 * flow). */
ssize_t bridgeEgressRx(bridgeSocket_t* socket, const void* buffer, size_t length, int flags,
                       const struct sockaddr_in* to);
/* Bytes copied, 0 once the peer disconnected and nothing is queued, or -1 (errno EAGAIN when
 * VESSA_MSG_DONTWAIT met an empty queue). */
ssize_t bridgeIngressTx(bridgeSocket_t* socket, void* buffer, size_t length, int flags, struct sockaddr_in* from);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BRIDGE_STREAM_H */
