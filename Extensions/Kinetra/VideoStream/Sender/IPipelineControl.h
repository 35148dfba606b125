#pragma once

#include <VideoStreamSourceIce.h>

#include <string>

// The pipeline control of one source (primary connection only) as its servant sees it; called on
// Ice server threads.
class IPipelineControl {
public:
    virtual ~IPipelineControl() = default;
    virtual VideoStream::PipelineConfiguration
    createEncodePipeline(const std::string& name, const VideoStream::EncodeConfigurationSeq& configurations) = 0;
    virtual void removeEncodePipeline(const std::string& name) = 0;
};
