#pragma once

#include <memory>
#include <string>

namespace Pipeline {

class IEncodePipeline;

// Told of a video source's pipelines. attach and remove call it under the source's lock: it must
// not call the source's locking operations.
class IVideoSourceObserver {
public:
    virtual ~IVideoSourceObserver() = default;
    virtual void onPipelineAttached(std::string name, std::shared_ptr<IEncodePipeline> pipeline) = 0;
    virtual void onPipelineRemoved(std::string name) = 0;
};

} // namespace Pipeline
