#pragma once

#include "IEncodePipeline.h"

#include "utilities/Rendering/ICompositor.h"

#include <map>
#include <memory>
#include <string>

class ICursorInfo;
class ProductionSync;

namespace Pipeline {

class IVideoSourceObserver;

// One captured screen source of the sender: a capture thread that offers every image to the
// encode pipelines attached under a name. Seen by the source manager, the cursor updater and the
// protocol objects, on their threads; held by std::shared_ptr.
class IVideoSource {
public:
    using Pipelines = std::map<std::string, std::shared_ptr<IEncodePipeline>>;

    virtual ~IVideoSource() = default;
    // The source id as text.
    virtual std::string getId() const = 0;
    // 0 for a desktop source.
    virtual int getType() const = 0;
    virtual SourceInfo getSourceInfo() = 0;
    // Empty when the source has no cursor state.
    virtual std::shared_ptr<ICursorInfo> getCursorInfo() const = 0;
    virtual void attach(const std::string& name, std::shared_ptr<IEncodePipeline> pipeline) = 0;
    virtual void remove(const std::string& name) = 0;
    // 0 when the source still fits and runs on; any other value leaves it stopped.
    virtual int updateState(std::shared_ptr<ProductionSync> sync) = 0;
    virtual void setRunning(bool running) = 0;
    virtual IEncodePipeline::Sources getSources() = 0;
    virtual Pipelines getPipelines() = 0;
    virtual void attachObserver(std::weak_ptr<IVideoSourceObserver> observer) = 0;
    // The maximum capture rate in images per second.
    virtual void setUpdateRate(unsigned int rate) = 0;
};

} // namespace Pipeline
