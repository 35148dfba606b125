#pragma once

#include "ExperienceConfiguration.h"
#include "Extensions/Kinetra/VideoComponents/EncodedData.h"

#include "video/Frames/VideoFrameFwd.h"

#include <memory>
#include <vector>

class IChangeTracker;
class IScreenEncoder;
class ImageProcessorStack;

namespace Utilities {
class Statistics;
}

namespace Pipeline {

// What an experience controller works on; handed over by value and taken over.
struct ExperienceControllerInitParams {
    ExperienceControllerInitParams() = default;
    ExperienceControllerInitParams(ExperienceControllerInitParams&&) = default;
    ExperienceControllerInitParams& operator=(ExperienceControllerInitParams&&) = default;

    // The pipeline's statistics node.
    std::shared_ptr<Utilities::Statistics> statistics;
    std::vector<std::shared_ptr<IScreenEncoder>> encoders;
    std::vector<std::shared_ptr<ImageProcessorStack>> stacks;
};

// Holds one encode pipeline's experience configuration and sets the encoders' quality from it.
// The pipeline calls initialize and updateConfiguration while it is built, both update calls on
// its screen thread around every encoded frame; updateConfiguration and currentConfiguration also
// come from the stream services' threads.
class IExperienceController {
public:
    virtual ~IExperienceController() = default;
    virtual void initialize(ExperienceControllerInitParams params, ExperienceConfiguration configuration) = 0;
    // Before the frame is encoded.
    virtual void update(std::shared_ptr<IVideoFrame> frame) = 0;
    // After the frame was encoded, with its chunks.
    virtual void update(std::shared_ptr<IVideoFrame> frame, const std::vector<EncodedData>& chunks) = 0;
    virtual void updateConfiguration(ExperienceConfiguration configuration) = 0;
    // Automatic quality control acts now.
    virtual bool getAutomationState() = 0;
    virtual bool shouldProduce(std::shared_ptr<IChangeTracker> tracker) = 0;
    virtual ExperienceConfiguration currentConfiguration() const = 0;
};

} // namespace Pipeline
