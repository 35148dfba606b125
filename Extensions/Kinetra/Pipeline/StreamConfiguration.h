#pragma once

#include "ExperienceConfiguration.h"

#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Utilities {
class IProperties;
class Statistics;
} // namespace Utilities

namespace Pipeline {

// The recipe of one encode pipeline, as the stream protocols fill it. A plain value; the shared
// references are shared by every copy.
struct StreamConfiguration {
    // The capture source; 0 is the first.
    std::uint32_t sourceId = 0;
    ExperienceConfiguration experience;
    // Exactly one codec for a single-codec pipeline.
    std::vector<CodecInformation> codecs;
    std::shared_ptr<Utilities::IProperties> properties;
    std::shared_ptr<Utilities::Statistics> statistics;
    // 1 pull, 3 hybrid, any other value push.
    std::int32_t pacingMode = 0;
    // ProcessingMode of the encoder and the image processors: 0 unspecified, 1 CPU, 2 GPU.
    std::int32_t processingMode = 0;
};

} // namespace Pipeline
