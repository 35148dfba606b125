#pragma once

#include <functional>

namespace Receiver {

// The session's device factory as the disconnect handling needs it: the callback runs on the
// thread that notices the sender closed the factory's session.
class IDeviceFactorySession {
public:
    virtual ~IDeviceFactorySession() = default;
    virtual void setDeviceCallbacks(std::function<void()> onSenderDisconnect) = 0;
};

} // namespace Receiver
