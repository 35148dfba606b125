#pragma once

#include "PullController.h"

#include <condition_variable>
#include <mutex>

namespace Pipeline {

// Waits for the observers as pull does, but at most one frame period of a fixed rate: a frame is
// due at the latest one period after the previous one, even when an observer has not asked.
class HybridController : public PullController {
public:
    // A rate of 0 counts as 1 frame per second.
    HybridController(std::shared_ptr<ISourceSynchronizer> synchronizer, unsigned int rate,
                     PacingClock clock = std::chrono::steady_clock::now);

    UpdateMode checkForNextRequest(const ObserverList& observers) override;
    unsigned int pacingMode() override { return 3; }
    void waitForRequest(const std::shared_ptr<VideoSourceObserver>& observer) override;
    void requestMade() override;
    bool checkIfReady(const std::shared_ptr<VideoSourceObserver>& observer) override;

    std::chrono::nanoseconds period() const { return m_period; }

private:
    PacingClock m_clock;
    std::mutex m_hybridMutex;
    std::condition_variable m_hybridCondition;
    const std::chrono::nanoseconds m_period;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_requestSeen = false;
};

} // namespace Pipeline
