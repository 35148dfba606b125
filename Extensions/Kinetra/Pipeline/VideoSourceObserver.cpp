#include "VideoSourceObserver.h"

namespace Pipeline {

VideoSourceObserver::~VideoSourceObserver()
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_active = true;
    notifyCallback();
}

bool VideoSourceObserver::requiresFullUpdate()
{
    return m_fullUpdateRequested.exchange(false);
}

bool VideoSourceObserver::readyForNextFrame(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    if (isReadyForNextFrame()) {
        m_active = true;
        return true;
    }
    setCallback(std::move(callback));
    return false;
}

void VideoSourceObserver::onStreamProduced(const EncodedData& chunk)
{
    if (m_active)
        streamProduced(chunk);
    else
        m_fullUpdateRequested = true;
}

void VideoSourceObserver::onDataSent(const std::vector<EncodedData>& chunks)
{
    if (m_active)
        updateFinished(chunks);
}

void VideoSourceObserver::requestFullVideoUpdate()
{
    m_fullUpdateRequested = true;
}

void VideoSourceObserver::notifyReadyForNextFrame()
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_active = true;
    notifyCallback();
}

void VideoSourceObserver::setCallback(std::function<void()> callback)
{
    m_readyCallback = std::move(callback);
}

void VideoSourceObserver::notifyCallback()
{
    if (!m_readyCallback)
        return;
    // Cleared before it runs, so a callback that stores a new one keeps it.
    std::function<void()> callback = std::move(m_readyCallback);
    m_readyCallback = nullptr;
    callback();
}

void VideoSourceObserver::updateFinished(const std::vector<EncodedData>&) {}

} // namespace Pipeline
