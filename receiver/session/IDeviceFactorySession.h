#pragma once

#include <functional>

namespace Receiver {

// The session's device factory as the disconnect handling needs it: the callback runs on the
// thread that notices the sender closed the factory's session.
class IDeviceFactorySession {
public:
    virtual ~IDeviceFactorySession() = default;
    virtual void setDeviceCallbacks(std::function<void()> onSenderDisconnect) = 0;
    // The connection monitor's view: a factory paired with the sender (isConnected) whose
    // session no longer answers (not isAlive) makes an ok verdict a warning.
    virtual bool isConnected() const { return false; }
    virtual bool isAlive() { return true; }
};

} // namespace Receiver
