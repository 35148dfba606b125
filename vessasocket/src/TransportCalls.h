#pragma once

// The transport library's calls as the plug-in makes them: through one table, which holds the
// library's functions. They are bound weakly, so that the plug-in still loads against a transport
// build that lacks some; transportLinked() tells whether every call is there, and nothing reaches
// a socket call without that check having passed. Tests may put a table of their own in place to
// make the transport fail in ways a real network cannot be made to on demand.
#include "transport/include/vessaSocket.h"

extern "C" {
int vessaInitialize(void) __attribute__((weak));
int vessaShutdown(void) __attribute__((weak));
int vessasetsockopt(int option, const int* value, int length) __attribute__((weak));
vessaSocket_t vessaSocket(const struct sockaddr_in* local, const vessaSocketConfiguration* configuration)
    __attribute__((weak));
int vessaConnect(vessaSocket_t socket, const struct sockaddr_in* remote) __attribute__((weak));
vessaSocket_t vessaAccept(vessaSocket_t listener, struct sockaddr_in* peer, int flags) __attribute__((weak));
ssize_t vessaSend(vessaSocket_t socket, const void* buffer, size_t length, int flags, const struct sockaddr_in* to)
    __attribute__((weak));
ssize_t vessaRecv(vessaSocket_t socket, void* buffer, size_t length, int flags, struct sockaddr_in* from)
    __attribute__((weak));
int vessaSockName(vessaSocket_t socket, struct sockaddr_in* address) __attribute__((weak));
int vessaPeerName(vessaSocket_t socket, struct sockaddr_in* address) __attribute__((weak));
int vessaClose(vessaSocket_t socket) __attribute__((weak));
int vessagetsockopt(int option, int* value, int* length) __attribute__((weak));
}

namespace IceVessaSocket {

struct TransportCalls {
    int (*initialize)(void);
    int (*shutdown)(void);
    int (*setsockopt)(int option, const int* value, int length);
    vessaSocket_t (*socket)(const struct sockaddr_in* local, const vessaSocketConfiguration* configuration);
    int (*connect)(vessaSocket_t socket, const struct sockaddr_in* remote);
    vessaSocket_t (*accept)(vessaSocket_t listener, struct sockaddr_in* peer, int flags);
    ssize_t (*send)(vessaSocket_t socket, const void* buffer, size_t length, int flags, const struct sockaddr_in* to);
    ssize_t (*recv)(vessaSocket_t socket, void* buffer, size_t length, int flags, struct sockaddr_in* from);
    int (*sockName)(vessaSocket_t socket, struct sockaddr_in* address);
    int (*peerName)(vessaSocket_t socket, struct sockaddr_in* address);
    int (*close)(vessaSocket_t socket);
};

// The calls in use. Thread-safe.
const TransportCalls& transport();

// Puts calls in place for the whole process, or the library's own again for null. For tests:
// the caller makes sure no transport call is in flight meanwhile. The table must outlive its use.
// A table put in place is a transport of its own, not yet stopped.
void replaceTransportCalls(const TransportCalls* calls);

// Whether the transport in use has been stopped; it cannot be started again. Called with the
// plug-ins' static lock held.
bool transportStopped();
void markTransportStopped();

// True when every call of the table in use is present. Thread-safe.
bool transportLinked();

// The first call the table in use lacks, for error messages; empty when none is missing.
const char* missingTransportCall();

} // namespace IceVessaSocket
