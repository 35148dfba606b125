#pragma once

#include <memory>
#include <string>

namespace Pipeline {

class IEncodePipeline;

// Told of a video source's pipelines and of its capture ending on its own. attach and remove call
// it under the source's lock: it must not call the source's locking operations. The capture
// thread calls onCaptureStopped without the lock.
class IVideoSourceObserver {
public:
    virtual ~IVideoSourceObserver() = default;
    virtual void onPipelineAttached(std::string name, std::shared_ptr<IEncodePipeline> pipeline) = 0;
    virtual void onPipelineRemoved(std::string name) = 0;
    // The capture thread ended by an exception; the source reads as stopped until restarted.
    virtual void onCaptureStopped(const std::string& reason) { (void)reason; }
};

} // namespace Pipeline
