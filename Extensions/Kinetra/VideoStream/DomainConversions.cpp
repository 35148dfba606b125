/*
 * Turns the sender's wire records into domain records, binding the proxy in each to the given
 * connection before wrapping it. The map versions run the single conversion over each entry, so
 * both forms treat a record alike.
 */
#include "DomainConversions.h"

#include "EncodePipelineProxy.h"
#include "SenderProxyBinding.h"
#include "VideoStreamSourceProxy.h"

namespace {

// Each entry of a wire map converted under its own key.
template <typename Result, typename WireMap, typename Convert>
Result convertEach(const WireMap& wire, const Ice::ConnectionPtr& connection, Convert convert)
{
    Result result;
    for (const auto& entry : wire) {
        // Keys are unique in the wire map, so emplace drops no entry. If one conversion throws,
        // the whole result is lost with it.
        result.emplace(entry.first, convert(entry.second, connection));
    }
    return result;
}

} // namespace

DomainSourceUpdate DomainConversions::sourceUpdate(const VideoStream::SourceUpdate& update,
                                                   const Ice::ConnectionPtr& connection)
{
    // The text names the object to the binding, here with the source's own name.
    const Ice::ObjectPrx bound = SenderProxyBinding::bind(update.source, connection, "source " + update.info.name);
    // uncheckedCast sets the type locally; checkedCast would make a remote call to the sender for
    // each source.
    return DomainSourceUpdate{
        update.info, std::make_shared<VideoStreamSourceProxy>(VideoStream::VideoStreamSourcePrx::uncheckedCast(bound))};
}

DomainSourceUpdates DomainConversions::sourceUpdates(const VideoStream::SourceUpdateMap& updates,
                                                     const Ice::ConnectionPtr& connection)
{
    return convertEach<DomainSourceUpdates>(updates, connection, &DomainConversions::sourceUpdate);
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
    return convertEach<DomainPipelineConfigurations>(configurations, connection, &DomainConversions::pipeline);
}
