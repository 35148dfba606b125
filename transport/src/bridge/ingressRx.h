/*
 * The "Bridge Ingress Rx" thread: runs the core's ingress processing. It waits on the ingress
 * queue signal of every active flow, takes one datagram per wake and hands it to the core, whose
 * features finally put application units on the socket's receive queue. It also retires accepted
 * sockets whose handshake fell back to unestablished, and, once a second, reclaims accepted
 * sockets whose handshake outlived the handshake time-out.
 *
 * Flows are added and removed by synchronous requests that update the thread's one wait set in
 * place (no descriptor is needed); after a remove returns the thread no longer watches the flow
 * and has left any batch that named it. The thread runs until shut-down, retrying a failed wait
 * with back-off; while it has no wait set yet, requests are refused at once.
 */
#ifndef VESSA_INGRESS_RX_H
#define VESSA_INGRESS_RX_H

#include "transport/src/bridge/bridgeSocket.h"
#include "transport/src/os/waitSet.h"

#ifdef __cplusplus
extern "C" {
#endif

int initIngressRxManager(void);
void shutdownIngressRxManager(void);
int addFlowToBridgeIngressRx(flowInfo_t* flow);
int removeFlowFromBridgeIngressRx(flowInfo_t* flow);
int ingressRxIsRunning(void);
/* Takes one datagram off the flow's ingress queue and hands it to the core. */
uint32_t processIngressRx(flowInfo_t* flow);

/* Test hook: how the thread makes its wait sets (null restores waitSetCreate). */
void ingressRxSetWaitSetFactory(waitSet_t* (*factory)(void));

#ifdef __cplusplus
}
#endif

#endif /* VESSA_INGRESS_RX_H */
