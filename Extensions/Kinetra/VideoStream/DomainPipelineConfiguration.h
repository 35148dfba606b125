#pragma once

#include "VideoStreamProxiesFwd.h"

#include <VideoStreamSourceIce.h>

#include <map>
#include <string>

// One encode pipeline of a sender's source: the wrapper of the pipeline object (shared between
// copies) and the stream it produces, as the wire carries it.
struct DomainPipelineConfiguration {
    EncodePipelineProxyPtr pipeline;
    VideoStream::StreamInfo info;
};

// A source's encode pipelines by pipeline name, in name order.
using DomainPipelineConfigurations = std::map<std::string, DomainPipelineConfiguration>;
