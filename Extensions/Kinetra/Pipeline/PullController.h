#pragma once

#include "CxxSemaphore.h"

#include "ISourceController.h"
#include <atomic>

namespace Pipeline {

// Waits until every observer asks for the next frame; any observer's full-update request makes
// the frame whole (every request is consumed by a wait).
class PullController : public ISourceController, public std::enable_shared_from_this<PullController> {
public:
    // How long one wait for a request lasts before the observer is asked again.
    static constexpr std::chrono::milliseconds kRequestPoll{100};

    explicit PullController(std::shared_ptr<ISourceSynchronizer> synchronizer);

    UpdateMode waitForNextRequest(const ObserverList& observers) override;
    UpdateMode checkForNextRequest(const ObserverList& observers) override;
    unsigned int pacingMode() override { return 1; }
    void setStopping(bool stopping) override;
    std::shared_ptr<ISourceSynchronizer> synchronizer() override { return m_synchronizer; }

    virtual void waitForRequest(const std::shared_ptr<VideoSourceObserver>& observer);
    // An observer became ready.
    virtual void requestMade();
    // True for an empty pointer.
    virtual bool checkIfReady(const std::shared_ptr<VideoSourceObserver>& observer);

protected:
    // The callback left with an observer: a request to this controller while it exists.
    std::function<void()> requestCallback();

    std::shared_ptr<ISourceSynchronizer> m_synchronizer;
    Cxx::semaphore m_requests;
    std::atomic<bool> m_stopping{false};
};

} // namespace Pipeline
