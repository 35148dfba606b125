#pragma once

#include "receiver/connection/IDisplayRequestSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A session for the display requests: connected or not, with or without a video extension owning
// the video, over the given display proxy; it records the layouts handed to the view and counts
// the not-supported notifications; the experience mode's answers wait for applyAnswer.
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
    // Keeps each answer's effects for applyAnswer, as a session's thread would queue them.
    Applier answerApplier() override
    {
        const std::shared_ptr<Answers> answers = m_answers;
        return [answers](std::function<void()> apply) {
            {
                std::lock_guard<std::mutex> lock(answers->mutex);
                answers->queued.push_back(std::move(apply));
            }
            answers->arrived.notify_all();
        };
    }
    // Waits for the next answer's effects and applies them on the calling thread; false when none
    // came within the limit.
    bool applyAnswer(int limitMs = 10000)
    {
        std::function<void()> apply;
        {
            std::unique_lock<std::mutex> lock(m_answers->mutex);
            if (!m_answers->arrived.wait_for(lock, std::chrono::milliseconds(limitMs),
                                             [this] { return !m_answers->queued.empty(); })) {
                return false;
            }
            apply = std::move(m_answers->queued.front());
            m_answers->queued.pop_front();
        }
        apply();
        return true;
    }

    bool connected = true;
    bool overrideInstalled = false;
    Sender::ISenderDisplayIntfPrx display;
    std::vector<OrvDisplayInt::Displays> viewLayouts;
    std::atomic<int> notSupported{0};

private:
    struct Answers {
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<std::function<void()>> queued;
    };
    std::mutex m_mutex;
    const std::shared_ptr<Answers> m_answers = std::make_shared<Answers>();
};
