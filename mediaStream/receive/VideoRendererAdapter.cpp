#include "mediaStream/receive/VideoRendererAdapter.h"

#include "mediaStream/Morvel/Media_Image_Raw.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/receive/PushMedia.h"
#include "mediaStream/receive/RateObserverT.h"
#include "utilities/Log/LogStream.h"

#include <mutex>

namespace MediaStream {

VideoRendererAdapter::VideoRendererAdapter(RateObserverParams* params)
    : Morvel::Task(params ? params->name : std::string(), "VideoRendererAdapter", false)
{
    addInputPin("in", "image", "Image_Raw");
    addOutputPin("out", "image", "Image_Raw");
}

VideoRendererAdapter::~VideoRendererAdapter()
{
    unregisterAllObservers();
}

void VideoRendererAdapter::commence()
{
    m_formatPending = true;
    m_lastWidth = -1;
    m_lastHeight = -1;
    m_rendered = 0;
}

bool VideoRendererAdapter::process(const std::string&, const std::vector<Morvel::Media*>& medias,
                                   Morvel::Output& output)
{
    if (medias.empty() || !medias[0]) {
        return true;
    }
    auto* image = dynamic_cast<Media_Image_Raw*>(medias[0]);
    if (image) {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto width = static_cast<std::int32_t>(image->getWidth());
        const auto height = static_cast<std::int32_t>(image->getHeight());
        if (m_formatPending || width != m_lastWidth || height != m_lastHeight) {
            for (const auto& entry : m_observers) {
                entry.second->onUpdateDataFormat(width, height);
            }
            m_lastWidth = width;
            m_lastHeight = height;
            m_formatPending = false;
        }
        for (const auto& entry : m_observers) {
            entry.second->onUpdateData(image->getBuffer(0), static_cast<int>(image->getBufferSize(0)));
        }
    }
    pushAndRelease(output, "out", "image", medias[0]);
    ++m_rendered;
    return true;
}

void VideoRendererAdapter::registerObserver(const std::string& name, std::shared_ptr<IVideoStreamObserver> observer)
{
    LOG_DEBUG("VideoRendererAdapter::State::registerObserver - " << name);
    if (!observer) {
        return;
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    if (!m_observers.emplace(name, std::move(observer)).second) {
        lock.unlock();
        LOG_ERROR("VideoRendererAdapter::State::registerObserver - duplicated observer name (" << name << ") ");
    }
}

void VideoRendererAdapter::unregisterObserver(const std::string& name)
{
    LOG_DEBUG("VideoRendererAdapter::State::unregisterObserver - " << name);
    std::shared_ptr<IVideoStreamObserver> last;
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    const auto it = m_observers.find(name);
    if (it == m_observers.end()) {
        lock.unlock();
        LOG_ERROR("VideoRendererAdapter::State::unregisterObserver - observer name not found (" << name << ") ");
        return;
    }
    last = std::move(it->second);
    m_observers.erase(it);
}

std::shared_ptr<IVideoStreamObserver> VideoRendererAdapter::getObserver(const std::string& name)
{
    LOG_DEBUG("VideoRendererAdapter::State::getObserver - " << name);
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto it = m_observers.find(name);
    if (it == m_observers.end()) {
        lock.unlock();
        LOG_ERROR("VideoRendererAdapter::State::getObserver - observer name not found (" << name << ") ");
        return nullptr;
    }
    return it->second;
}

void VideoRendererAdapter::unregisterAllObservers()
{
    LOG_DEBUG("VideoRendererAdapter::State::unregisterAllObservers");
    std::map<std::string, std::shared_ptr<IVideoStreamObserver>> last;
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    last.swap(m_observers);
}

} // namespace MediaStream
