#pragma once

#include <functional>

namespace Receiver {

// The session's device factory (the connection's paired factory session) as the session needs
// it: the legacy disconnect callback, the health query and the tear-down. The callback runs on the
// thread that notices the sender closed the factory's session; the other calls on any thread.
class IDeviceFactorySession {
public:
    virtual ~IDeviceFactorySession() = default;
    virtual void setDeviceCallbacks(std::function<void()> onSenderDisconnect) = 0;
    // Paired with the sender's factory. The connection monitor's view: a paired factory whose
    // session no longer answers (not isAlive) makes an ok verdict a warning.
    virtual bool isConnected() const = 0;
    // False once the factory or one of its paired channels has lost its peer.
    virtual bool isAlive() = 0;
    // Ends the pairing and every channel the factory made; nothing is used after this.
    virtual void destroy() = 0;
};

} // namespace Receiver
