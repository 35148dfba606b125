#pragma once

#include "receiver/display/IDisplaySession.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Receiver {
namespace Testing {

// A receiver session for display tests: every answer is a public field the test sets, every
// command is counted. Thread-safe for the counters and flags; set the other fields before the
// code under test runs.
class FakeReceiverSession : public IDisplaySession {
public:
    int id = 1;
    std::atomic<bool> connected{false};
    int maxThreads = 4;
    int displayWidth = 1920;
    int displayHeight = 1080;
    bool matchResolution = false;
    KeybdMouseSession* keybdMouse = nullptr;
    Utilities::IConnectionStatisticsProviderPtr statistics;

    std::atomic<int> imageRequestDecrements{0};
    std::atomic<int> pauses{0};
    std::atomic<int> resumes{0};
    std::atomic<int> syncs{0};
    std::atomic<bool> screenResolutionUpdated{false};

    int getId() override { return id; }
    bool isConnected() const override { return connected; }
    bool isCodecLossless() override { return false; }
    int getMaxNumberOfThreads() const override { return maxThreads; }
    void getDisplayResolution(int* width, int* height) override
    {
        if (width)
            *width = displayWidth;
        if (height)
            *height = displayHeight;
    }
    void decrementNumImageRequests() override { ++imageRequestDecrements; }
    Utilities::IConnectionStatisticsProviderPtr getConnectionStatisticsProvider() override { return statistics; }
    KeybdMouseSession* getKeybdMouseSession() override { return keybdMouse; }
    bool isMatchReceiverResolutionEnabled() override { return matchResolution; }
    bool isMatchReceiverPhysicalDisplaysEnabled() override { return true; }
    void pauseVideoStream() override { ++pauses; }
    void resumeVideoStream() override { ++resumes; }
    bool getScreenResolutionUpdated() override { return screenResolutionUpdated; }
    void setScreenResolutionUpdated(bool updated) override { screenResolutionUpdated = updated; }
    void sync() override { ++syncs; }

    // Display matching: the local layout answered, every layout requested, and what the sender
    // does with a request (the test's stand-in for the sender; may throw its display exceptions).
    OrvDisplayInt::Displays internalDisplays;
    std::vector<OrvDisplayInt::Displays> requestedLayouts;
    std::function<void(const OrvDisplayInt::Displays&)> onDisplayResolution;
    OrvDisplayInt::Displays getInternalDisplays(int, int, int, int) override { return internalDisplays; }
    void setDisplayResolution(const OrvDisplayInt::Displays& displays) override
    {
        requestedLayouts.push_back(displays);
        if (onDisplayResolution)
            onDisplayResolution(displays);
    }

    // With a delay, the asked forms answer from a thread of their own after it, as a slow
    // sender's answers arrive on an Ice thread; without one they answer at once.
    std::chrono::milliseconds answerDelay{0};
    void requestDisplayResolution(const OrvDisplayInt::Displays& displays,
                                  std::function<void(std::exception_ptr refusal)> done) override
    {
        if (answerDelay.count() == 0) {
            IDisplaySession::requestDisplayResolution(displays, std::move(done));
            return;
        }
        requestedLayouts.push_back(displays);
        if (onDisplayResolution)
            onDisplayResolution(displays);
        later([done] { done(nullptr); });
    }
    // Runs as the size is asked, on the asking thread.
    std::function<void()> onAskDisplayResolution;
    void askDisplayResolution(std::function<void(bool answered, int width, int height)> answer) override
    {
        if (onAskDisplayResolution)
            onAskDisplayResolution();
        if (answerDelay.count() == 0) {
            IDisplaySession::askDisplayResolution(std::move(answer));
            return;
        }
        const int width = displayWidth;
        const int height = displayHeight;
        later([answer, width, height] { answer(true, width, height); });
    }
    ~FakeReceiverSession() override
    {
        for (auto& answering : m_answering)
            answering.join();
    }

    // Emit the connection-status signals as the session's status thread would.
    void reportConnectionOk() { emit signalConnectionOk(*this); }
    void reportConnectionWarning() { emit signalConnectionWarning(*this); }

private:
    void later(std::function<void()> answer)
    {
        const auto delay = answerDelay;
        m_answering.emplace_back([delay, answer] {
            std::this_thread::sleep_for(delay);
            answer();
        });
    }

    std::vector<std::thread> m_answering;
};

} // namespace Testing
} // namespace Receiver
