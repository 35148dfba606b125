#include "VideoStreamPipelineObserver.h"

#include "NotifyObserver.h"

#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"
#include "utilities/Exception.h"

VideoStreamPipelineObserver::VideoStreamPipelineObserver(ConnectionHolder holder, const std::string& sourceId,
                                                         const std::string& pipelineName,
                                                         std::shared_ptr<EncodePipelineObserverProxy> proxy)
    : m_holder(std::move(holder)), m_proxy(std::move(proxy)),
      m_id("VideoStreamPipelineObserver," + m_holder.uniqueId + "," + sourceId + "," + pipelineName)
{
    if (m_holder.connection == nullptr) {
        throw Utilities::Exception("VideoStreamPipelineObserver needs a valid connection");
    }
    if (!m_proxy) {
        throw Utilities::Exception("VideoStreamPipelineObserver needs a valid proxy");
    }
}

void VideoStreamPipelineObserver::onStreamStarted(const StreamInfo& info)
{
    const VideoStream::StreamInfo wire = VideoStreamTranslations::translate(info);
    notifyObserver<std::shared_ptr<EncodePipelineObserverProxy>>(
        m_proxy, m_holder, [&wire](std::shared_ptr<EncodePipelineObserverProxy> proxy) { proxy->onStreamStarted(wire); });
}

void VideoStreamPipelineObserver::onStreamStopped(int code, const std::string& text)
{
    notifyObserver<std::shared_ptr<EncodePipelineObserverProxy>>(
        m_proxy, m_holder,
        [code, &text](std::shared_ptr<EncodePipelineObserverProxy> proxy) { proxy->onStreamStopped(code, text); });
}

void VideoStreamPipelineObserver::streamProduced(const Pipeline::EncodedData& chunk)
{
    guardObserverCall(m_holder, [&] { m_proxy->onStreamUpdated(chunk); });
}

void VideoStreamPipelineObserver::markReady(bool full)
{
    if (full) {
        requestFullVideoUpdate();
    }
    m_ready.exchange(true);
    notifyReadyForNextFrame();
}
