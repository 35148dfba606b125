#pragma once

#include "ExperienceConfiguration.h"
#include "ImageUpdate.h"
#include "VideoSourceObserver.h"

#include "Extensions/Kinetra/DecodePipeline/StreamInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentsFwd.h"

#include <memory>
#include <vector>

namespace Pipeline {

// One encode pipeline of a capture source: it paces itself to its stream observers, runs each
// image through its processors, encodes it and hands the chunks to the observers. Held by
// std::shared_ptr; update is called by the source's capture thread under the source's lock, the
// rest by the protocol objects and the source manager.
class IEncodePipeline {
public:
    using Sources = std::vector<std::shared_ptr<IScreenCapturer>>;

    virtual ~IEncodePipeline() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void addDispatcher(std::weak_ptr<VideoSourceObserver> observer) = 0;
    virtual StreamInfo getStreamInfo() = 0;
    virtual void updateExperience(ExperienceConfiguration experience) = 0;
    virtual void onDisconnect() = 0;
    virtual void initialize(const Sources& sources) = 0;
    // True when the pipeline took the image.
    virtual bool update(const ImageUpdate& image) = 0;
    // Offers the last image again.
    virtual void repeat() = 0;
    virtual ExperienceConfiguration currentExperience() const = 0;
};

} // namespace Pipeline
