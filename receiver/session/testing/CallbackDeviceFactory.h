#pragma once

#include "receiver/session/IDeviceFactorySession.h"

#include <mutex>

namespace Receiver::Testing {

// Keeps the disconnect callback the session installs, for the test to fire as the device
// factory would when the sender closes its session.
class CallbackDeviceFactory : public IDeviceFactorySession {
public:
    void setDeviceCallbacks(std::function<void()> onSenderDisconnect) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = std::move(onSenderDisconnect);
    }
    bool installed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<bool>(m_callback);
    }
    void senderClosed()
    {
        std::function<void()> callback;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            callback = m_callback;
        }
        callback();
    }

private:
    mutable std::mutex m_mutex;
    std::function<void()> m_callback;
};

} // namespace Receiver::Testing
