#pragma once

#include "ISourceController.h"

#include "Extensions/Kinetra/DecodePipeline/StreamInfo.h"

namespace Pipeline {

// Picks a stream's pacing controller from its configuration's pacing mode: 3 hybrid at 20 frames
// per second, 1 pull, any other value push.
class SourceControllerFactory {
public:
    static constexpr unsigned int kHybridRate = 20;

    static std::shared_ptr<ISourceController> createController(const StreamEncodeConfiguration& configuration,
                                                               std::shared_ptr<ISourceSynchronizer> synchronizer);
};

} // namespace Pipeline
