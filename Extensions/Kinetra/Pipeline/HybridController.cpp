#include "HybridController.h"

namespace Pipeline {

namespace {

std::chrono::nanoseconds periodOf(unsigned int rate)
{
    const std::int64_t perSecond = rate == 0 ? 1 : rate;
    return std::chrono::nanoseconds((1000 / perSecond) * 1000000);
}

} // namespace

HybridController::HybridController(std::shared_ptr<ISourceSynchronizer> synchronizer, unsigned int rate,
                                   PacingClock clock)
    : PullController(std::move(synchronizer)), m_clock(std::move(clock)), m_period(periodOf(rate)),
      m_deadline(m_clock())
{
}

void HybridController::waitForRequest(const std::shared_ptr<VideoSourceObserver>& observer)
{
    {
        // Cleared before the observer is asked, so a request made in between ends the wait.
        std::lock_guard<std::mutex> lock(m_hybridMutex);
        m_requestSeen = false;
    }
    if (observer->readyForNextFrame(requestCallback()))
        return;
    std::unique_lock<std::mutex> lock(m_hybridMutex);
    m_hybridCondition.wait_for(lock, m_period, [this] { return m_requestSeen; });
}

void HybridController::requestMade()
{
    std::lock_guard<std::mutex> lock(m_hybridMutex);
    m_requestSeen = true;
    m_hybridCondition.notify_one();
}

bool HybridController::checkIfReady(const std::shared_ptr<VideoSourceObserver>& observer)
{
    const bool ready = PullController::checkIfReady(observer);
    return ready || m_clock() >= m_deadline;
}

UpdateMode HybridController::checkForNextRequest(const ObserverList& observers)
{
    const UpdateMode mode = PullController::checkForNextRequest(observers);
    if (mode != UpdateMode::NoUpdate)
        m_deadline = m_clock() + m_period;
    return mode;
}

} // namespace Pipeline
