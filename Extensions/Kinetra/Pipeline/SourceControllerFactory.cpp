#include "SourceControllerFactory.h"

#include "HybridController.h"
#include "PushController.h"

namespace Pipeline {

std::shared_ptr<ISourceController>
SourceControllerFactory::createController(const StreamEncodeConfiguration& configuration,
                                          std::shared_ptr<ISourceSynchronizer> synchronizer)
{
    switch (configuration.sourceControllerMode) {
    case 3:
        return std::make_shared<HybridController>(std::move(synchronizer), kHybridRate);
    case 1:
        return std::make_shared<PullController>(std::move(synchronizer));
    default:
        return std::make_shared<PushController>(std::move(synchronizer));
    }
}

} // namespace Pipeline
