#include "DomainConversions.h"

#include "EncodePipelineProxy.h"
#include "SenderProxyBinding.h"
#include "VideoStreamSourceProxy.h"

DomainSourceUpdate DomainConversions::sourceUpdate(const VideoStream::SourceUpdate& update,
                                                   const Ice::ConnectionPtr& connection)
{
    const Ice::ObjectPrx bound = SenderProxyBinding::bind(update.source, connection, "source " + update.info.name);
    return DomainSourceUpdate{update.info,
                              std::make_shared<VideoStreamSourceProxy>(VideoStream::VideoStreamSourcePrx::uncheckedCast(bound))};
}

DomainSourceUpdates DomainConversions::sourceUpdates(const VideoStream::SourceUpdateMap& updates,
                                                     const Ice::ConnectionPtr& connection)
{
    DomainSourceUpdates result;
    for (const auto& entry : updates) {
        result.emplace(entry.first, sourceUpdate(entry.second, connection));
    }
    return result;
}

DomainPipelineConfiguration DomainConversions::pipeline(const VideoStream::PipelineConfiguration& configuration,
                                                        const Ice::ConnectionPtr& connection)
{
    const Ice::ObjectPrx bound = SenderProxyBinding::bind(configuration.pipeline, connection, "encode pipeline");
    return DomainPipelineConfiguration{std::make_shared<EncodePipelineProxy>(bound), configuration.info};
}

DomainPipelineConfigurations DomainConversions::pipelines(const VideoStream::PipelineConfigurationMap& configurations,
                                                          const Ice::ConnectionPtr& connection)
{
    DomainPipelineConfigurations result;
    for (const auto& entry : configurations) {
        result.emplace(entry.first, pipeline(entry.second, connection));
    }
    return result;
}
