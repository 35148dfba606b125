#pragma once

#include "receiver/connection/IDisplayRequestSession.h"

#include <atomic>
#include <mutex>
#include <vector>

// A session for the display requests: connected or not, with or without a video extension owning
// the video, over the given display proxy; it records the layouts handed to the view and counts
// the not-supported notifications.
class FakeDisplayRequestSession : public IDisplayRequestSession {
public:
    bool isConnected() const override { return connected; }
    Sender::ISenderDisplayIntfPrx displayIntf() const override { return display; }
    bool isVideoOverrideInstalled() const override { return overrideInstalled; }
    void updateMinXY(const OrvDisplayInt::Displays& displays) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        viewLayouts.push_back(displays);
    }
    void experienceModeNotSupported() override { ++notSupported; }

    bool connected = true;
    bool overrideInstalled = false;
    Sender::ISenderDisplayIntfPrx display;
    std::vector<OrvDisplayInt::Displays> viewLayouts;
    std::atomic<int> notSupported{0};

private:
    std::mutex m_mutex;
};
