#pragma once

#include "IExperienceController.h"
#include "ISourceController.h"
#include "StreamConfiguration.h"

#include <memory>

class IScreenEncoder;

namespace Utilities {
class HighPerformanceRateController;
}

namespace Pipeline {

// What a single-codec encode pipeline is built from; moved into the pipeline.
struct SingleSourcePipelineConfiguration {
    StreamConfiguration streamConfiguration;
    std::shared_ptr<IScreenEncoder> encoder;
    std::shared_ptr<IExperienceController> experienceController;
    // Made for the pipeline's users; the pipeline does not take it over.
    std::shared_ptr<Utilities::HighPerformanceRateController> rateController;
    std::shared_ptr<ISourceController> sourceController;
};

} // namespace Pipeline
