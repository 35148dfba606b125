#pragma once

#include "ISourceController.h"

namespace Pipeline {

// Never waits: every frame is due at once; a ready observer that asked for a whole image makes it
// a full update. A not-ready observer keeps its request and is left holding an empty callback.
class PushController : public ISourceController {
public:
    explicit PushController(std::shared_ptr<ISourceSynchronizer> synchronizer);

    UpdateMode waitForNextRequest(const ObserverList& observers) override;
    UpdateMode checkForNextRequest(const ObserverList& observers) override;
    unsigned int pacingMode() override { return 2; }
    std::shared_ptr<ISourceSynchronizer> synchronizer() override { return m_synchronizer; }

private:
    std::shared_ptr<ISourceSynchronizer> m_synchronizer;
};

} // namespace Pipeline
