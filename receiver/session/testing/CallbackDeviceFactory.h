#pragma once

#include "receiver/session/IDeviceFactorySession.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace Receiver::Testing {

// Keeps the disconnect callback the session installs, for the test to fire as the device
// factory would when the sender closes its session; answers the health query from two flags and
// counts destroy calls (onDestroy, when set, runs inside destroy). Any thread.
class CallbackDeviceFactory : public IDeviceFactorySession {
public:
    void setDeviceCallbacks(std::function<void()> onSenderDisconnect) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = std::move(onSenderDisconnect);
    }
    bool isConnected() const override { return connected.load(); }
    bool isAlive() override { return alive.load(); }
    void destroy() override
    {
        ++destroyed;
        if (onDestroy) {
            onDestroy();
        }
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

    std::atomic<bool> connected{true};
    std::atomic<bool> alive{true};
    std::atomic<int> destroyed{0};
    // Set before the session can call destroy.
    std::function<void()> onDestroy;

private:
    mutable std::mutex m_mutex;
    std::function<void()> m_callback;
};

} // namespace Receiver::Testing
