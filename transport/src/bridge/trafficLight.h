/*
 * The "Traffic Light" thread: the only code that reads from or writes to the UDP descriptors. It
 * waits, level-triggered, on every descriptor for datagrams and on every descriptor's egress
 * transmit queue for packets; one datagram or one packet per wake. A datagram is routed to its
 * flow's ingress queue; one from a new peer on a listener's descriptor creates the accepted socket
 * first; a datagram for a flow that already has 1024 waiting is dropped.
 * The set of descriptors changes only through synchronous requests: the requester waits until the
 * thread has updated its one wait set in place (which takes no descriptor) and left any batch that
 * named the old records; a record that could not be watched is refused.
 *
 * The thread runs until shut-down: a wait that fails is logged and retried with back-off. While it
 * has no wait set (it could not be made yet) requests are refused at once, never left waiting.
 */
#ifndef VESSA_TRAFFIC_LIGHT_H
#define VESSA_TRAFFIC_LIGHT_H

#include "transport/src/bridge/bridgeSocket.h"
#include "transport/src/os/waitSet.h"

#include <sys/socket.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

int initTrafficLight(void);
void shutdownTrafficLight(void);
/* True once the thread has registered the record; false when the thread is not serving. */
int addFdInfoToTrafficLight(fdInfo_t* info);
/* True once the thread no longer watches the record; false when it was not listed. */
int removeFdInfoFromTrafficLight(fdInfo_t* info);
int trafficLightIsRunning(void);

/* Routing and sending, run on the thread (exposed for module tests). */
ssize_t bridgeSendBufToIngressRx(fdInfo_t* info, const void* data, ssize_t length, const struct sockaddr_in* source,
                                 uint32_t destination);
ssize_t bridgeSend(packetQueue_t* egressQueue);

/* Test hook: how the thread makes its wait sets (null restores waitSetCreate). */
void trafficLightSetWaitSetFactory(waitSet_t* (*factory)(void));

#ifdef __cplusplus
}
#endif

#endif /* VESSA_TRAFFIC_LIGHT_H */
