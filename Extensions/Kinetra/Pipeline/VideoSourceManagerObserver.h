#pragma once

#include "IEncodePipeline.h"
#include "IVideoSource.h"

#include <map>
#include <memory>
#include <string>

namespace Pipeline {

// One entry of the source manager's table: the capture source of one display and the encode
// pipelines attached to it by name.
struct Source {
    std::shared_ptr<IVideoSource> source;
    std::map<std::string, std::shared_ptr<IEncodePipeline>> pipelines;
};

using SourceTable = std::map<unsigned short, Source>;

// A stream protocol's view of the source manager. Called under the manager's (recursive) lock on
// the layout-change thread or on the thread that attached; an observer may call the manager back.
class VideoSourceManagerObserver {
public:
    virtual ~VideoSourceManagerObserver() = default;
    // Every source, pipeline and object referring to them is about to become invalid.
    virtual void sourcesChanging() = 0;
    virtual void sourcesChanged(const SourceTable& sources) = 0;
    // The manager is going away.
    virtual void sourcesStopped() = 0;
    virtual bool isAttachedToPrimary() const = 0;
};

} // namespace Pipeline
