#pragma once

// An in-memory stand-in for the transport library, put in place of its calls for the lifetime of
// the object: listeners, connects, accepts, bounded send buffers with back pressure, blocking and
// non-blocking transfers, and closes that wake blocked calls, with the library's results and
// error numbers. It lets the plug-in's threads run under a real Ice thread pool before, or
// besides, the real transport. One at a time; every call is thread-safe.
#include "vessasocket/src/TransportCalls.h"

namespace VessaSocketTesting {

class LoopbackTransport {
public:
    LoopbackTransport();
    ~LoopbackTransport();
    LoopbackTransport(const LoopbackTransport&) = delete;
    LoopbackTransport& operator=(const LoopbackTransport&) = delete;

    // Sockets created and not yet closed.
    int openSockets() const;
};

} // namespace VessaSocketTesting
