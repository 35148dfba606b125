#pragma once

// The transport library's calls as the plug-in uses them. They are bound weakly so that the
// plug-in still loads against a transport build that lacks them; transportLinked() tells whether
// every call is there, and nothing reaches a socket call without that check having passed.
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

// True when the transport library offers every call the plug-in makes (vessagetsockopt, which
// only diagnostics use, is not required). Thread-safe.
bool transportLinked();

// The first call the transport library lacks, for error messages; empty when none is missing.
const char* missingTransportCall();

} // namespace IceVessaSocket
