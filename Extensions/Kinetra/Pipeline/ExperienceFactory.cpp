#include "ExperienceFactory.h"

#include "BasicExperienceController.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace Pipeline {

std::shared_ptr<IExperienceController> ExperienceFactory::createController(const StreamConfiguration& configuration)
{
    if (configuration.codecs.size() != 1)
        throw Utilities::Exception("ExperienceFactory::createController - Invalid scenario (number of supported "
                                   "codecs) for Experience Controller feature.");
    if (configuration.codecs.front().name == "Tavix3") {
        LOG_DEBUG("The connection is going to use BasicExperienceController.");
        return std::make_shared<BasicExperienceController>();
    }
    LOG_DEBUG("The connection is going to use NullExperienceController.");
    return std::make_shared<NullExperienceController>();
}

} // namespace Pipeline
