#pragma once

#include "vessasocket/src/Network.h"

#include <Ice/Network.h>

namespace IceVessaSocket {

// Ice's native info for a transport socket: no file descriptor, so Ice's thread pool learns
// readiness only through the ready callback it installs here. Holds the shared socket handle
// (null when there is none).
class NativeInfo : public IceInternal::NativeInfo {
public:
    explicit NativeInfo(const SocketHandlePtr& socket);
    virtual ~NativeInfo();

    const SocketHandlePtr& socket() const { return m_socket; }

    // The callback Ice installed, or null before Ice has registered the object with its thread
    // pool. Ice installs it once, before it waits for readiness.
    IceInternal::ReadyCallbackPtr readyCallback() const { return _readyCallback; }

protected:
    SocketHandlePtr m_socket;
};
typedef IceUtil::Handle<NativeInfo> NativeInfoPtr;

} // namespace IceVessaSocket
