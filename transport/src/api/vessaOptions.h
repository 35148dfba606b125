/*
 * Global options and statistics behind the public calls: setting an option writes the global
 * configuration and then each open socket's first flow; reading takes the global value; the
 * statistics record is filled from the network monitor's statistics instance (the global one, or
 * a socket's first flow's).
 *
 * Any thread; the core's global configuration lock serialises changes. Results 0 or -1 (logged).
 */
#ifndef VESSA_OPTIONS_H
#define VESSA_OPTIONS_H

#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeSocket.h"

#ifdef __cplusplus
extern "C" {
#endif

int bridgesetsockopt(int option, uint32_t value);
int bridgegetsockopt(int option, uint32_t* value);
/* Null socket: the global figures. The caller holds the socket's lock shared. */
int getBridgeSocketStats(bridgeSocket_t* socket, vessaStats* record, int level);
int bridgeClearStats(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_OPTIONS_H */
