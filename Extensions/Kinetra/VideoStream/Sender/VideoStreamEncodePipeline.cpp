/*
 * Connects one receiver's stream observer to an encode pipeline and swaps it under a mutex. Adding
 * an observer replaces the held one and then resumes, which registers it with the pipeline. That
 * registration is a weak reference, so the member here has to keep the observer alive. Frame
 * requests go to the observer held at that moment and are dropped when there is none.
 */
#include "VideoStreamEncodePipeline.h"

#include "SenderNetwork.h"

#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"

VideoStreamEncodePipeline::VideoStreamEncodePipeline(ConnectionHolder holder, std::string sourceId,
                                                     std::string pipelineName,
                                                     std::shared_ptr<Pipeline::IEncodePipeline> pipeline,
                                                     std::shared_ptr<VideoStreamPipelineObserver> observer)
    : m_holder(std::move(holder)), m_sourceId(std::move(sourceId)), m_pipelineName(std::move(pipelineName)),
      m_pipeline(std::move(pipeline)), m_streamObserver(std::move(observer))
{
    if (m_holder.connection == nullptr) {
        throw Utilities::Exception("VideoStreamEncodePipeline needs a valid connection");
    }
    if (!m_pipeline) {
        throw Utilities::Exception("VideoStreamEncodePipeline needs a valid pipeline");
    }
    auto network = connectionNetwork(m_holder.connection);
    // Built from the members, as the parameters were moved from. Connection "c1", source "3" and
    // pipeline "main" give "c1/3/main" and the id "VideoStreamEncodePipeline/c1/3/main".
    const std::string path = m_holder.uniqueId + "/" + m_sourceId + "/" + m_pipelineName;
    m_experience = IceProxyHelper<ExperienceControlService, SenderExperienceController>::create(network, m_holder, path,
                                                                                                m_pipeline);
    m_interfaces["ExperienceControl"] = m_experience->proxy();
    m_id = "VideoStreamEncodePipeline/" + path;
}

VideoStreamEncodePipeline::~VideoStreamEncodePipeline()
{
    // An exception leaving a destructor would end the process, so it is swallowed here.
    try {
        m_pipeline->onDisconnect();
    } catch (...) {
    }
}

std::shared_ptr<VideoStreamPipelineObserver> VideoStreamEncodePipeline::streamObserver() const
{
    // Returns a copy, so the caller can use the observer after unlocking even if another thread
    // replaces it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamObserver;
}

void VideoStreamEncodePipeline::onObserverAdded(VideoStream::EncodePipelineObserverPrx observer)
{
    // Both objects are built before the swap: if either constructor throws, the previous observer
    // stays in place.
    auto proxy = std::make_shared<EncodePipelineObserverProxy>(std::move(observer), m_holder);
    auto next = std::make_shared<VideoStreamPipelineObserver>(m_holder, m_sourceId, m_pipelineName, proxy);
    std::shared_ptr<VideoStreamPipelineObserver> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = std::move(m_streamObserver);
        m_streamObserver = next;
    }
    // The previous observer ends here, outside the lock: its end releases a waiting pipeline.
    previous.reset();
    // Has to follow the swap, since resume registers whatever the member holds.
    resume();
}

void VideoStreamEncodePipeline::requestNextFrame(bool fullUpdate, std::int16_t)
{
    if (auto observer = streamObserver()) {
        observer->markReady(fullUpdate);
    }
}

VideoStream::InterfaceMap VideoStreamEncodePipeline::getInterfaces()
{
    // Role 1 is what VideoStreamSource treats as primary; other roles get an empty map.
    if (m_holder.connection->role() == 1) {
        return m_interfaces;
    }
    return {};
}

void VideoStreamEncodePipeline::pause()
{
    std::shared_ptr<VideoStreamPipelineObserver> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped = std::move(m_streamObserver);
    }
    // The move emptied the member, so a second pause finds nothing and does not call onDisconnect
    // again.
    if (dropped) {
        dropped.reset();
        m_pipeline->onDisconnect();
    }
}

void VideoStreamEncodePipeline::resume()
{
    if (auto observer = streamObserver()) {
        m_pipeline->addDispatcher(std::weak_ptr<Pipeline::VideoSourceObserver>(observer));
    }
}
