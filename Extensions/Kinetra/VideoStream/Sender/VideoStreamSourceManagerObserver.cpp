#include "VideoStreamSourceManagerObserver.h"

#include "NotifyObserver.h"
#include "SenderNetwork.h"

#include "Extensions/Kinetra/Pipeline/IVideoSource.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"

#include <algorithm>

VideoStreamSourceManagerObserver::VideoStreamSourceManagerObserver(
    ConnectionHolder holder, std::shared_ptr<Pipeline::VideoSourceManager> manager,
    std::shared_ptr<VideoStreamControllerObserverProxy> observer)
    : m_holder(std::move(holder)), m_manager(std::move(manager)), m_observer(std::move(observer))
{
    m_network = connectionNetwork(m_holder.connection);
    if (!m_manager) {
        throw Utilities::Exception("VideoStreamSourceManagerObserver needs a video source manager");
    }
    m_cursor =
        IceProxyHelper<CursorSourceService, CursorSource>::create(m_network, m_manager->cursorUpdater(), m_holder);
}

std::shared_ptr<VideoStreamControllerObserverProxy> VideoStreamSourceManagerObserver::observer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observer;
}

void VideoStreamSourceManagerObserver::removeAllSources()
{
    std::map<unsigned short, std::shared_ptr<SourceServant>> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gone.swap(m_sources);
    }
    for (const auto& entry : gone) {
        entry.second->object()->close();
    }
}

void VideoStreamSourceManagerObserver::close()
{
    m_closed.store(true);
    removeAllSources();
}

void VideoStreamSourceManagerObserver::sourcesChanging()
{
    notifyObserver<std::shared_ptr<VideoStreamControllerObserverProxy>>(
        observer(), m_holder,
        [](std::shared_ptr<VideoStreamControllerObserverProxy> proxy) { proxy->onSourcesChanging(); });
    removeAllSources();
}

void VideoStreamSourceManagerObserver::sourcesStopped()
{
    sourcesChanging();
}

void VideoStreamSourceManagerObserver::sourcesChanged(const Pipeline::SourceTable& sources)
{
    if (m_closed.load()) {
        return;
    }
    VideoStream::SourceUpdateMap announced;
    for (const auto& entry : sources) {
        if (!entry.second.source) {
            continue;
        }
        // The servant replaced goes first: the new one takes over its identities.
        std::shared_ptr<SourceServant> previous;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_sources.find(entry.first);
            if (found != m_sources.end()) {
                previous = std::move(found->second);
                m_sources.erase(found);
            }
        }
        if (previous) {
            previous->object()->close();
        }
        previous.reset();
        auto servant =
            SourceServant::create(m_network, VideoManagerData{entry.second.source, entry.first, m_manager}, m_holder);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sources[entry.first] = servant;
        }
        entry.second.source->attachObserver(std::weak_ptr<Pipeline::IVideoSourceObserver>(servant->object()));
        announced[std::to_string(entry.first)] = sourceUpdate(*servant);
    }
    notifyObserver<std::shared_ptr<VideoStreamControllerObserverProxy>>(
        observer(), m_holder, [&announced](std::shared_ptr<VideoStreamControllerObserverProxy> proxy) {
            proxy->onSourcesChanged(announced);
        });
}

bool VideoStreamSourceManagerObserver::isAttachedToPrimary() const
{
    return m_holder.connection->role() == 1;
}

void VideoStreamSourceManagerObserver::onObserverAdded(VideoStream::VideoStreamControllerObserverPrx observer)
{
    auto proxy = std::make_shared<VideoStreamControllerObserverProxy>(std::move(observer), m_holder);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(proxy);
}

VideoStream::SourceUpdate VideoStreamSourceManagerObserver::sourceUpdate(const SourceServant& servant)
{
    VideoStream::SourceUpdate update;
    update.info = servant.object()->info();
    update.source = servant.proxy();
    return update;
}

VideoStream::SourceUpdateMap VideoStreamSourceManagerObserver::getVideoSources()
{
    std::map<unsigned short, std::shared_ptr<SourceServant>> sources;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sources = m_sources;
    }
    VideoStream::SourceUpdateMap result;
    for (const auto& entry : sources) {
        result[std::to_string(entry.first)] = sourceUpdate(*entry.second);
    }
    return result;
}

VideoStream::SourceUpdate VideoStreamSourceManagerObserver::getVideoSource(const std::string& id)
{
    unsigned long number = 65535;
    try {
        std::size_t used = 0;
        // A sign or text std::stoul would take as a huge number reads as no source.
        if (!id.empty() && id[0] != '-') {
            number = std::min<unsigned long>(std::stoul(id, &used, 10), 65535);
        }
    } catch (const std::exception&) {
        number = 65535;
    }
    std::shared_ptr<SourceServant> servant;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_sources.find(static_cast<unsigned short>(number));
        if (found != m_sources.end()) {
            servant = found->second;
        }
    }
    return servant ? sourceUpdate(*servant) : VideoStream::SourceUpdate();
}

VideoStream::CursorSourcePrx VideoStreamSourceManagerObserver::getCursorSource()
{
    return m_cursor->proxy();
}
