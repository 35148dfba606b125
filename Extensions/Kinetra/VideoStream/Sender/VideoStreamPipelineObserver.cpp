#include "VideoStreamPipelineObserver.h"

#include "NotifyObserver.h"

#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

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
        m_proxy, m_holder,
        [&wire](std::shared_ptr<EncodePipelineObserverProxy> proxy) { proxy->onStreamStarted(wire); });
}

void VideoStreamPipelineObserver::onStreamStopped(int code, const std::string& text)
{
    notifyObserver<std::shared_ptr<EncodePipelineObserverProxy>>(
        m_proxy, m_holder,
        [code, &text](std::shared_ptr<EncodePipelineObserverProxy> proxy) { proxy->onStreamStopped(code, text); });
}

bool VideoStreamPipelineObserver::requiresFullUpdate()
{
    const bool full = VideoSourceObserver::requiresFullUpdate();
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // Asked on the screen thread before each frame, once the last one has been dispatched: this
    // also ends a frame whose end was not reported (a repeated picture is not).
    closeFrame();
    // A receiver that missed frames is owed a whole one once its connection has caught up, whether
    // or not the screen changes: asked for here too, since a still screen makes no chunk.
    const bool owed = m_needsWholeFrame && connectionCaughtUp();
    m_wholeFrameComing = full || owed;
    return m_wholeFrameComing;
}

void VideoStreamPipelineObserver::closeFrame()
{
    if (m_lastChunk) {
        m_unwrittenFrames.push_back(std::move(m_lastChunk));
        m_lastChunk = nullptr;
    }
    m_frameOpen = false;
    m_skippingFrame = false;
}

bool VideoStreamPipelineObserver::connectionCaughtUp()
{
    // Ice writes one connection's calls in order: a frame's last chunk written, all before it are.
    while (!m_unwrittenFrames.empty() &&
           (m_unwrittenFrames.front()->isSent() || m_unwrittenFrames.front()->isCompleted())) {
        m_unwrittenFrames.pop_front();
    }
    return m_unwrittenFrames.size() < kMaxUnwrittenFrames;
}

bool VideoStreamPipelineObserver::sendsNextFrame()
{
    if (!connectionCaughtUp()) {
        if (!m_needsWholeFrame) {
            LOG_WARN(m_id << ": the receiver's connection takes no more data; its frames are skipped until it "
                             "catches up");
        }
        m_needsWholeFrame = true;
        m_wholeFrameAsked = false;
        return false;
    }
    if (!m_needsWholeFrame) {
        return true;
    }
    if (m_wholeFrameComing) {
        m_needsWholeFrame = false;
        LOG_INFO(m_id << ": the receiver's connection caught up after " << m_missedFrames << " missed frames");
        return true;
    }
    // Asked only now: while the connection was backed up, whole frames would only have cost the
    // pipeline's other receivers.
    if (!m_wholeFrameAsked) {
        requestFullVideoUpdate();
        m_wholeFrameAsked = true;
    }
    return false;
}

void VideoStreamPipelineObserver::streamProduced(const Pipeline::EncodedData& chunk)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (!m_frameOpen) {
        m_frameOpen = true;
        m_skippingFrame = !sendsNextFrame();
        if (m_skippingFrame) {
            ++m_missedFrames;
        }
    }
    if (m_skippingFrame) {
        return;
    }
    guardObserverCall(m_holder, [&] { m_lastChunk = m_proxy->onStreamUpdated(chunk); });
}

void VideoStreamPipelineObserver::updateFinished(const std::vector<Pipeline::EncodedData>&)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    closeFrame();
    m_wholeFrameComing = false;
}

std::uint64_t VideoStreamPipelineObserver::missedFrames() const
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    return m_missedFrames;
}

void VideoStreamPipelineObserver::markReady(bool full)
{
    if (full) {
        requestFullVideoUpdate();
    }
    m_ready.exchange(true);
    notifyReadyForNextFrame();
}
