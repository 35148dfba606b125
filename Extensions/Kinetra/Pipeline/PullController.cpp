#include "PullController.h"

namespace Pipeline {

PullController::PullController(std::shared_ptr<ISourceSynchronizer> synchronizer)
    : m_synchronizer(std::move(synchronizer))
{
}

std::function<void()> PullController::requestCallback()
{
    // Observers can outlast the pipeline that made this controller.
    std::weak_ptr<PullController> weak = weak_from_this();
    return [weak] {
        if (auto controller = weak.lock())
            controller->requestMade();
    };
}

void PullController::waitForRequest(const std::shared_ptr<VideoSourceObserver>& observer)
{
    for (;;) {
        if (m_stopping)
            return;
        if (observer->readyForNextFrame(requestCallback()))
            return;
        if (m_requests.waitFor(kRequestPoll, 1))
            return;
    }
}

void PullController::setStopping(bool stopping)
{
    m_stopping = stopping;
    if (stopping) {
        m_requests.post();
        return;
    }
    // The post that ended the last wait is not a receiver's request.
    while (m_requests.waitFor(std::chrono::milliseconds(0), 1)) {
    }
}

void PullController::requestMade()
{
    m_requests.post();
}

bool PullController::checkIfReady(const std::shared_ptr<VideoSourceObserver>& observer)
{
    return !observer || observer->readyForNextFrame({});
}

UpdateMode PullController::waitForNextRequest(const ObserverList& observers)
{
    UpdateMode mode = UpdateMode::Partial;
    for (const auto& observer : observers) {
        if (!observer)
            continue;
        waitForRequest(observer);
        if (observer->requiresFullUpdate())
            mode = UpdateMode::Full;
    }
    if (m_synchronizer)
        m_synchronizer->synchronize();
    return mode;
}

UpdateMode PullController::checkForNextRequest(const ObserverList& observers)
{
    if (observers.empty())
        return UpdateMode::Partial;
    for (const auto& observer : observers)
        if (!checkIfReady(observer))
            return UpdateMode::NoUpdate;
    for (const auto& observer : observers)
        if (observer && observer->requiresFullUpdate())
            return UpdateMode::Full;
    return UpdateMode::Partial;
}

} // namespace Pipeline
