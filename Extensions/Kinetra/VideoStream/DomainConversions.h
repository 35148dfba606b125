#pragma once

#include "DomainPipelineConfiguration.h"
#include "DomainSourceUpdate.h"

#include <VideoStreamIce.h>

#include <Ice/Connection.h>

// The sender's source and pipeline descriptions as domain records: each proxy bound to the
// session's connection (SenderProxyBinding) and wrapped anew, the descriptions copied. Used where
// the wrappers pull them and where the observer servants receive them. Stateless; any thread.
class DomainConversions {
public:
    static DomainSourceUpdate sourceUpdate(const VideoStream::SourceUpdate& update,
                                           const Ice::ConnectionPtr& connection);
    static DomainSourceUpdates sourceUpdates(const VideoStream::SourceUpdateMap& updates,
                                             const Ice::ConnectionPtr& connection);
    static DomainPipelineConfiguration pipeline(const VideoStream::PipelineConfiguration& configuration,
                                                const Ice::ConnectionPtr& connection);
    static DomainPipelineConfigurations pipelines(const VideoStream::PipelineConfigurationMap& configurations,
                                                  const Ice::ConnectionPtr& connection);
};
