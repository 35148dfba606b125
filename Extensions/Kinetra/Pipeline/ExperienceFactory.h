#pragma once

#include "IExperienceController.h"
#include "StreamConfiguration.h"

namespace Pipeline {

// Chooses a pipeline's experience controller: the basic one for the "Tavix3" codec, the null one
// for every other codec. Any thread.
class ExperienceFactory {
public:
    // Throws "ExperienceFactory::createController - Invalid scenario (number of supported codecs)
    // for Experience Controller feature." unless the configuration holds exactly one codec.
    static std::shared_ptr<IExperienceController> createController(const StreamConfiguration& configuration);
};

} // namespace Pipeline
