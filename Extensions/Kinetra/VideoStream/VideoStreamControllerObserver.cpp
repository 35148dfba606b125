#include "VideoStreamControllerObserver.h"

#include "CursorSourceObserverService.h"
#include "CursorSourceProxy.h"
#include "ObserverRegistry.h"
#include "TraceLog.h"
#include "VideoStreamSourceObserver.h"
#include "VideoStreamSourceObserverService.h"
#include "VideoStreamTranslations.h"

#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Rendering/ICompositor.h"

#include <algorithm>

VideoStreamControllerObserver::VideoStreamControllerObserver(ConnectionHolder holder,
                                                             std::shared_ptr<ICompositor> compositor,
                                                             VideoStreamControllerProxyPtr controller)
    : VideoFeatureSupport(std::move(controller)), m_connection(std::move(holder)), m_compositor(std::move(compositor))
{
    if (!m_connection.connection) {
        throw Utilities::Exception("VideoStreamControllerObserver needs a valid connection");
    }
    if (!m_compositor) {
        throw Utilities::Exception("VideoStreamControllerObserver needs a valid compositor");
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    try {
        updateInterfaces();
        DomainSourceUpdates sources = proxy()->getVideoSources();
        if (!sources.empty()) {
            applySources(sources);
        }
        bindCursorSource();
    } catch (...) {
        // The destructor does not run for an object that was never made.
        clearAll();
        throw;
    }
}

VideoStreamControllerObserver::~VideoStreamControllerObserver()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    clearAll();
}

void VideoStreamControllerObserver::clearAll()
{
    for (const auto& entry : m_sources) {
        clearSource(entry.second->getId());
    }
    m_sources.clear();
    if (m_cursorObserver) {
        clearSource(m_cursorObserver->getId());
        m_cursorObserver.reset();
    }
}

void VideoStreamControllerObserver::bindCursorSource()
{
    const CursorSourceProxyPtr cursorSource = proxy()->getCursorSource();
    if (!cursorSource || !cursorSource->proxy()) {
        LOG_INFO("the sender has no cursor source; the cursor is not followed");
        return;
    }
    auto observer = std::make_shared<CursorObserver>(m_connection, m_compositor);
    const std::string name = observer->getId();
    const Ice::Identity identity =
        ObserverRegistry::serve(m_connection, new CursorSourceObserverService(observer), name);
    m_cursorObserver = observer;
    cursorSource->registerObserver(identity);
}

void VideoStreamControllerObserver::onSourcesChanging() {}

void VideoStreamControllerObserver::onSourcesChanged(DomainSourceUpdates sources)
{
    const std::weak_ptr<VideoStreamControllerObserver> self = weak_from_this();
    if (self.expired()) {
        applySources(sources);
        return;
    }
    m_notices->post([self, sources] {
        if (const auto observer = self.lock()) {
            observer->applySources(sources);
        }
    });
}

void VideoStreamControllerObserver::applySources(const DomainSourceUpdates& sources)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_closed) {
        return;
    }
    VIDEOSTREAM_TRACE("New sources are being added");
    auto previous = std::move(m_sources);
    m_sources.clear();
    updateScene(sources);
    for (const auto& entry : sources) {
        auto kept = previous.find(entry.first);
        if (kept != previous.end()) {
            std::shared_ptr<VideoStreamSourceObserver> observer = std::move(kept->second);
            previous.erase(kept);
            m_sources[entry.first] = observer;
            observer->updateSourceInfo(entry.second.info);
            continue;
        }
        try {
            createSource(entry.first, entry.second);
        } catch (const std::exception& failure) {
            LOG_ERROR("source " << entry.first << ": " << failure.what());
            m_connection.connection->reportIssue(IssuerRecommendation(2), m_connection.uniqueId,
                                                 "The source " + entry.first +
                                                     " of the sender could not be set up: " + failure.what());
        }
    }
    for (const auto& gone : previous) {
        clearSource(gone.second->getId());
    }
}

void VideoStreamControllerObserver::updateScene(const DomainSourceUpdates& sources)
{
    m_compositor->resetScene();
    SceneDescription scene;
    for (const auto& entry : sources) {
        scene.push_back(VideoStreamTranslations::translate(entry.second.info));
    }
    m_compositor->configureScene(scene);
}

void VideoStreamControllerObserver::createSource(std::string name, DomainSourceUpdate update)
{
    createSource(VideoSourceUpdate{std::move(name), std::move(update)});
}

void VideoStreamControllerObserver::createSource(VideoSourceUpdate source)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    VIDEOSTREAM_TRACE("New Source has been added to this receiver with name: " << source.name);
    const VideoStreamSourceProxyPtr sourceProxy = source.update.source;
    auto observer =
        std::make_shared<VideoStreamSourceObserver>(m_connection, m_compositor, source.update, m_notices, m_budget);
    const std::string servant = observer->getId();
    const Ice::Identity identity =
        ObserverRegistry::serve(m_connection, new VideoStreamSourceObserverService(observer), servant);
    try {
        sourceProxy->registerObserver(identity);
        if (m_started) {
            observer->startUpdates();
        }
    } catch (...) {
        clearSource(servant);
        throw;
    }
    m_sources[source.name] = observer;
}

void VideoStreamControllerObserver::startUpdates()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_started = true;
    for (const auto& entry : m_sources) {
        entry.second->startUpdates();
    }
}

void VideoStreamControllerObserver::clearSource(const std::string& servantName)
{
    ObserverRegistry::remove(m_connection, servantName);
}

void VideoStreamControllerObserver::close()
{
    // Not under the lock: the running notice may be waiting for it.
    m_notices->close();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_closed = true;
    // A source observer may outlive its servant for a moment (a call being dispatched to it);
    // its pipeline's servant goes now, not when it finally goes.
    for (const auto& entry : m_sources) {
        entry.second->clearPipeline();
    }
    clearAll();
}

std::vector<std::string> VideoStreamControllerObserver::sourceNames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& entry : m_sources) {
        names.push_back(entry.first);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<VideoStreamSourceObserver> VideoStreamControllerObserver::source(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto found = m_sources.find(name);
    return found == m_sources.end() ? nullptr : found->second;
}

bool VideoStreamControllerObserver::hasCursorObserver() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_cursorObserver != nullptr;
}
