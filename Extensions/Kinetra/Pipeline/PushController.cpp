#include "PushController.h"

namespace Pipeline {

PushController::PushController(std::shared_ptr<ISourceSynchronizer> synchronizer)
    : m_synchronizer(std::move(synchronizer))
{
}

UpdateMode PushController::checkForNextRequest(const ObserverList& observers)
{
    UpdateMode mode = UpdateMode::Partial;
    for (const auto& observer : observers) {
        if (!observer)
            continue;
        if (observer->readyForNextFrame({}) && observer->requiresFullUpdate())
            mode = UpdateMode::Full;
    }
    return mode;
}

UpdateMode PushController::waitForNextRequest(const ObserverList& observers)
{
    const UpdateMode mode = checkForNextRequest(observers);
    if (m_synchronizer)
        m_synchronizer->synchronize();
    return mode;
}

} // namespace Pipeline
