/*
 * Connections: connect, the accepted sockets a listener's peers create, accept, multi-flow
 * endpoints, and the core's flow events turned into socket states and wake-ups. A handle raised
 * with SIGNAL_VALUE_ABORT tells its waiter the socket is closing.
 *
 * connectToServer and acceptNewClientConnection block their caller while it holds the socket's
 * shared lock; handleCoreEvent runs on whichever thread drives the flow, with the flow's context
 * held by the core.
 */
#ifndef VESSA_BRIDGE_CONNECTION_H
#define VESSA_BRIDGE_CONNECTION_H

#include "transport/src/bridge/bridgeSocket.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0, or -1 with errno ECONNREFUSED (no flow) or EHOSTUNREACH (handshake failed, socket closed). */
int connectToServer(bridgeSocket_t* socket, const struct sockaddr_in* remote);
bridgeSocket_t* getConnectingSocketForFlow(flowInfo_t* flow);
void onConnectComplete(flowInfo_t* flow);
void onConnectFailed(flowInfo_t* flow);
/* Called with the listener's descriptor record held. */
flowInfo_t* handleNewIncomingClientConnection(fdInfo_t* info, const struct sockaddr_in* remote);
void onAcceptComplete(flowInfo_t* flow, int success);
bridgeSocket_t* acceptNewClientConnection(bridgeSocket_t* listener, int flags);
bridgeSocket_t* getNextAcceptableSocket(bridgeSocket_t* listener, int* skipped);
flowInfo_t* getFlowInfoForNewMultiflowEndpoint(bridgeSocket_t* socket, const struct sockaddr_in* remote);
void handleCoreEvent(uint32_t flowId, void* flow, uint32_t event, void* eventData);
void onDisconnectBridgeSocket(bridgeSocket_t* socket);
void onDisconnectBridgeSocketComplete(bridgeSocket_t* socket);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BRIDGE_CONNECTION_H */
