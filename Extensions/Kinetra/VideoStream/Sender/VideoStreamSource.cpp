/*
 * Mirrors a capture source's encode pipelines as Ice servants for one connection, keyed by
 * pipeline name. Construction publishes the pipelines that already exist; later attach and remove
 * reports change the map and notify the receiver. Servants are copied or moved out of the map
 * under the mutex and used or released after unlocking. Closing happens once: it cuts the link to
 * the pipeline control, empties the map and then ends the pipelines through the manager or reports
 * them gone.
 */
#include "VideoStreamSource.h"

#include "NotifyObserver.h"
#include "SenderNetwork.h"
#include "SenderPipelineControl.h"
#include "SenderSourceLink.h"

#include "Extensions/Kinetra/Pipeline/IVideoSource.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

VideoStreamSource::VideoStreamSource(VideoManagerData data, ConnectionHolder holder,
                                     std::shared_ptr<VideoStreamSourceObserverProxy> observer)
    : m_data(std::move(data)), m_holder(std::move(holder)), m_observer(std::move(observer))
{
    m_network = connectionNetwork(m_holder.connection);
    if (!m_data.manager) {
        throw Utilities::Exception("VideoStreamSource needs a valid manager");
    }
    // Connection "c1" and source id 3 give "VideoStreamSource/c1/3".
    m_id = "VideoStreamSource/" + m_holder.uniqueId + "/" + std::to_string(m_data.id);
    // Read once and kept, so close can tell which way to go without asking the connection again.
    m_primary = m_holder.connection->role() == 1;
    // These pipelines are published without a notice; a receiver finds them through
    // getConfigurations.
    for (auto& entry : m_data.source->getPipelines()) {
        setupPipeline(entry.first, entry.second);
    }
    if (isPrimary()) {
        // The control gets this link besides the data, and the link holds a plain pointer to this
        // object. It must be cleared before this object ends, as the control may be held elsewhere
        // for longer.
        m_link = std::make_shared<SenderSourceLink>();
        m_link->source = this;
        m_control =
            IceProxyHelper<PipelineControlService, SenderPipelineControl>::create(m_network, m_holder, m_link, m_data);
        m_interfaces["PipelineControl"] = m_control->proxy();
    }
}

VideoStreamSource::~VideoStreamSource()
{
    // Does nothing when the owner has already closed the source.
    close();
}

void VideoStreamSource::close()
{
    // The exchange lets exactly one caller through, even when two threads close at once.
    if (m_closed.exchange(true)) {
        return;
    }
    if (m_link) {
        // Whoever holds the link's mutex finishes with the source before the pointer becomes null.
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->source = nullptr;
    }
    std::map<std::string, std::shared_ptr<PipelineServant>> pipelines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interfaces.clear();
        m_control.reset();
        // The swap leaves the map empty, so onPipelineRemoved finds no servant to release during
        // the loop below. The mutex must be free by then, because that callback locks it too.
        pipelines.swap(m_pipelines);
    }
    // Removing a pipeline calls back into onPipelineRemoved while the servants are already out of
    // the map; they go at the end of this scope.
    for (const auto& entry : pipelines) {
        if (isPrimary()) {
            // Caught for each pipeline, so one failed removal is logged and the loop goes on to
            // the next.
            try {
                m_data.manager->removePipeline(m_data.id, entry.first);
            } catch (const std::exception& e) {
                LOG_ERROR("VideoStreamSource::close - " << e.what());
            }
        } else {
            // A connection that is not primary leaves the source's pipelines running and only
            // tells its receiver.
            const std::string name = entry.first;
            notifyObserver<std::shared_ptr<VideoStreamSourceObserverProxy>>(
                observer(), m_holder, [&name](std::shared_ptr<VideoStreamSourceObserverProxy> proxy) {
                    proxy->onEncodePipelineDestroyed(name);
                });
        }
    }
}

bool VideoStreamSource::isPrimary() const
{
    return m_primary;
}

std::shared_ptr<VideoStreamSourceObserverProxy> VideoStreamSource::observer() const
{
    // Hands out a copy, so the receiver is called with the mutex free.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observer;
}

void VideoStreamSource::onObserverAdded(VideoStream::VideoStreamSourceObserverPrx observer)
{
    // One observer is kept: a later one replaces it, and nothing is sent to it here about existing
    // pipelines.
    auto proxy = std::make_shared<VideoStreamSourceObserverProxy>(std::move(observer), m_holder);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(proxy);
}

VideoStream::PipelineConfigurationMap VideoStreamSource::getConfigurations()
{
    // Names are collected first because getConfiguration locks the same mutex, which is not
    // recursive. A pipeline removed in between still gets an entry, with a default configuration.
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_pipelines) {
            names.push_back(entry.first);
        }
    }
    VideoStream::PipelineConfigurationMap result;
    for (const auto& name : names) {
        result[name] = getConfiguration(name);
    }
    return result;
}

VideoStream::PipelineConfiguration VideoStreamSource::getConfiguration(const std::string& name)
{
    std::shared_ptr<PipelineServant> servant;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_pipelines.find(name);
        if (found != m_pipelines.end()) {
            servant = found->second;
        }
    }
    // An unknown name yields this default value, not an exception.
    VideoStream::PipelineConfiguration result;
    if (servant) {
        result.pipeline = servant->proxy();
        result.info = VideoStreamTranslations::translate(servant->object()->pipeline()->getStreamInfo());
    }
    return result;
}

VideoStream::InterfaceMap VideoStreamSource::getInterfaces()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_interfaces;
}

VideoStream::EncodePipelinePrx VideoStreamSource::setupPipeline(std::string name,
                                                                std::shared_ptr<Pipeline::IEncodePipeline> pipeline)
{
    // The servant replaced goes first: the new one takes over its identity.
    std::shared_ptr<PipelineServant> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_pipelines.find(name);
        if (found != m_pipelines.end()) {
            previous = std::move(found->second);
            m_pipelines.erase(found);
        }
    }
    // Released with the mutex free, since ending the last reference runs the pipeline object's
    // destructor, which calls onDisconnect on the pipeline.
    previous.reset();
    // Created outside the mutex as well. If this throws, the name stays out of the map.
    auto servant = PipelineServant::create(m_network, m_holder, std::to_string(m_data.id), name, std::move(pipeline));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pipelines[name] = servant;
    return servant->proxy();
}

void VideoStreamSource::onPipelineAttached(std::string name, std::shared_ptr<Pipeline::IEncodePipeline> pipeline)
{
    // An attach report arriving after close must not publish a new servant.
    if (m_closed.load()) {
        return;
    }
    // The name is copied, not moved, because the lookup and the notice below still need it.
    setupPipeline(name, std::move(pipeline));
    const VideoStream::PipelineConfiguration configuration = getConfiguration(name);
    notifyObserver<std::shared_ptr<VideoStreamSourceObserverProxy>>(
        observer(), m_holder, [&](std::shared_ptr<VideoStreamSourceObserverProxy> proxy) {
            proxy->onEncodePipelineCreated(name, configuration);
        });
}

void VideoStreamSource::onPipelineRemoved(std::string name)
{
    std::shared_ptr<PipelineServant> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_pipelines.find(name);
        // A name without a servant is no error: there is nothing to release, and the receiver is
        // still told.
        if (found != m_pipelines.end()) {
            removed = std::move(found->second);
            m_pipelines.erase(found);
        }
    }
    // The servant is let go before the notice, so the map and this method no longer hold it when
    // the receiver hears of the removal.
    removed.reset();
    notifyObserver<std::shared_ptr<VideoStreamSourceObserverProxy>>(
        observer(), m_holder,
        [&name](std::shared_ptr<VideoStreamSourceObserverProxy> proxy) { proxy->onEncodePipelineDestroyed(name); });
}

bool VideoStreamSource::hasPipeline(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pipelines.count(name) != 0;
}

VideoStream::SourceInfo VideoStreamSource::info() const
{
    // Translated afresh on each call, so nothing is cached here.
    return VideoStreamTranslations::translate(m_data.source->getSourceInfo());
}

std::shared_ptr<Utilities::Statistics> VideoStreamSource::stats() const
{
    // Asks the connection on each call, so it must still be alive; the same holds for props.
    return m_holder.connection->stats();
}

std::shared_ptr<Utilities::IProperties> VideoStreamSource::props() const
{
    return m_holder.connection->properties();
}
