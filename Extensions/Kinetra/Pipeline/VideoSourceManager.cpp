#include "VideoSourceManager.h"

#include "CursorUpdater.h"
#include "LockWeakPtrVector.h"
#include "PlainLog.h"
#include "VideoPipelineBuilder.h"

#include "Extensions/Kinetra/VideoComponents/ProductionSync.h"
#include "receiver/extensions/ILayoutMonitor.h"
#include "utilities/Exception.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/StatisticsAccessor.h"

#include <algorithm>
#include <stdexcept>

namespace Pipeline {

namespace {
constexpr double kManagerTrackerWindow = 500;

const std::string& trackerPath()
{
    static const std::string path = Utilities::StatisticsAccessor::makePath({"VideoSourceManager"});
    return path;
}
} // namespace

VideoSourceManager::VideoSourceManager(std::shared_ptr<Utilities::IProperties> properties,
                                       std::shared_ptr<Utilities::Statistics> statistics,
                                       const std::shared_ptr<ILayoutMonitor>& layoutMonitor,
                                       std::shared_ptr<IVideoPipelineBuilder> builder, DisplaysFactory displays)
    : m_properties(std::move(properties)), m_statistics(std::move(statistics)), m_pipelineBuilder(std::move(builder)),
      m_trackers(trackerPath(), nullptr), m_displaysFactory(displaysFactoryOrDefault(std::move(displays)))
{
    m_trackers += std::make_shared<Utilities::ExecutionDataTracker>(
        "recreateAllPipelines", std::make_shared<Utilities::Math::SampleWindowMovingAverage>(kManagerTrackerWindow),
        nullptr, 1000.0, 60000.0);
    if (!layoutMonitor)
        throw Utilities::Exception("No valid layout monitor supplied");
    if (!m_pipelineBuilder)
        throw Utilities::Exception("No encode pipeline builder supplied");
    m_updater = std::make_shared<CursorUpdater>(m_statistics, layoutMonitor, m_displaysFactory);
    m_layoutCallback = std::make_shared<std::function<void()>>([this] { layoutChanged(); });
    layoutMonitor->addLayoutCallback(m_layoutCallback);
    recreateAllPipelines();
}

VideoSourceManager::~VideoSourceManager()
{
    m_layoutCallback.reset();
    std::vector<std::shared_ptr<VideoSourceManagerObserver>> observers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        observers = Cxx::lock_weak_ptr_vector(m_observers, m_observers);
    }
    for (const auto& observer : observers) {
        try {
            observer->sourcesStopped();
        } catch (const std::exception& error) {
            logPlain(Utilities::Log::ERROR, error.what());
        }
    }
    m_running = false;
    waitForThreadToExit();
    m_updater->stop();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_sources.clear();
}

Source& VideoSourceManager::entry(unsigned short id)
{
    const auto found = m_sources.find(id);
    if (found == m_sources.end())
        throw Utilities::Exception("Invalid source id");
    return found->second;
}

void VideoSourceManager::attach(std::weak_ptr<VideoSourceManagerObserver> observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto strong = observer.lock();
    if (!strong)
        return;
    strong->sourcesChanged(m_sources);
    m_observers.push_back(std::move(observer));
}

void VideoSourceManager::installPipeline(unsigned short id, const std::string& name,
                                         std::shared_ptr<IEncodePipeline> pipeline)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Source& source = entry(id);
    if (source.pipelines.count(name) != 0) {
        source.source->remove(name);
        source.pipelines.erase(name);
    }
    source.pipelines[name] = pipeline;
    source.source->attach(name, std::move(pipeline));
}

void VideoSourceManager::removePipeline(unsigned short id, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Source& source = entry(id);
    source.source->remove(name);
    source.pipelines.erase(name);
}

void VideoSourceManager::removePipelines(const std::string& name)
{
    // The table's own ids: a display query may already count displays the table does not hold yet.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<unsigned short> ids;
    for (const auto& each : m_sources)
        ids.push_back(each.first);
    for (unsigned short id : ids)
        if (m_sources.count(id) != 0)
            removePipeline(id, name);
}

std::shared_ptr<IEncodePipeline> VideoSourceManager::getPipeline(unsigned short id, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Source& source = entry(id);
    const auto found = source.pipelines.find(name);
    if (found == source.pipelines.end())
        throw Utilities::Exception("No " + name + " pipeline created");
    return found->second;
}

bool VideoSourceManager::hasPipeline(unsigned short id, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return entry(id).pipelines.count(name) != 0;
}

Source VideoSourceManager::getSource(unsigned short id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_sources.at(id);
}

unsigned short VideoSourceManager::pipelineCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<unsigned short>(m_sources.size());
}

unsigned short VideoSourceManager::sourceCount()
{
    const auto displays = m_displaysFactory();
    return displays ? static_cast<unsigned short>(displays->getNumActivePhysicalDisplays()) : 0;
}

unsigned int VideoSourceManager::getAttachCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<unsigned int>(Cxx::lock_weak_ptr_vector(m_observers, m_observers).size());
}

void VideoSourceManager::layoutChanged()
{
    stopThread();
    m_running = true;
    m_layoutThread = std::make_shared<std::thread>([this] { layoutChangeMain(); });
}

void VideoSourceManager::onDisconnect()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Cxx::lock_weak_ptr_vector(m_observers, m_observers);
}

void VideoSourceManager::installConfigurationController(std::string name, ConfigurationController controller)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_configurationControllers[std::move(name)] = std::move(controller);
}

void VideoSourceManager::removeConfigurationController(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_configurationControllers.erase(name);
}

std::shared_ptr<IVideoPipelineBuilder> VideoSourceManager::getPipelineBuilder() const
{
    return m_pipelineBuilder;
}

std::shared_ptr<CursorUpdater> VideoSourceManager::cursorUpdater() const
{
    return m_updater;
}

void VideoSourceManager::updateSourceRate(unsigned int rate)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& each : m_sources)
        each.second.source->setUpdateRate(rate);
}

void VideoSourceManager::setProductionSync(bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_productionSync)
        m_productionSync->setEnabled(enabled);
}

void VideoSourceManager::waitForThreadToExit()
{
    if (m_layoutThread && m_layoutThread->joinable())
        m_layoutThread->join();
    m_layoutThread.reset();
}

void VideoSourceManager::stopThread()
{
    m_running = false;
    waitForThreadToExit();
}

void VideoSourceManager::createSource(unsigned short id,
                                      std::map<std::string, std::shared_ptr<IEncodePipeline>> pipelines)
{
    Source& made = m_sources[id];
    made.pipelines = std::move(pipelines);
    CapturerConfig config;
    config.id = id;
    config.formats = {MediaInfo(PixelLayout::Any, ComponentBits::Any, MediaId::Any)};
    config.properties = m_properties;
    config.statistics = m_statistics;
    config.productionSync = m_productionSync;
    made.source = m_pipelineBuilder->createDesktopSource(config);
    if (!made.source)
        throw Utilities::Exception("VideoSourceManager::createSource - The builder made no desktop source");
    if (made.pipelines.empty()) {
        for (const auto& controller : m_configurationControllers) {
            auto named = controller.second(id);
            made.pipelines.emplace(std::move(named.first), std::move(named.second));
        }
    }
    for (const auto& pipeline : made.pipelines)
        made.source->attach(pipeline.first, pipeline.second);
    made.source->setRunning(true);
}

void VideoSourceManager::dropEntriesWithoutSource()
{
    for (auto each = m_sources.begin(); each != m_sources.end();) {
        if (!each->second.source)
            each = m_sources.erase(each);
        else
            ++each;
    }
}

bool VideoSourceManager::recreateAllPipelines()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SourceTable old;
    // The id being built when a step fails: its entry is dropped, whatever it holds by then.
    int building = -1;
    try {
        auto tracker = m_trackers[0];
        tracker->startTimer();
        m_updater->stop();
        // Out first: when the displays cannot be read, no source of the old layout stays in force.
        old = std::move(m_sources);
        m_sources.clear();
        const auto displays = m_displaysFactory();
        if (!displays)
            throw Utilities::Exception("VideoSourceManager::recreateAllPipelines - No display information");
        const auto list = displays->getDisplays();
        const bool enabled = m_productionSync && m_productionSync->isEnabled();
        m_productionSync = std::make_shared<ProductionSync>(
            static_cast<std::uint32_t>(std::max(0, displays->getNumActivePhysicalDisplays())));
        m_productionSync->setEnabled(enabled);

        unsigned short id = 0;
        for (const auto& display : list) {
            if (!display.active)
                continue;
            building = id;
            const auto previous = old.find(id);
            if (previous == old.end()) {
                createSource(id, {});
            } else {
                const int state = previous->second.source->updateState(m_productionSync);
                if (state == 0) {
                    m_sources[id] = std::move(previous->second);
                    old.erase(previous);
                } else if (state == 2) {
                    auto pipelines = previous->second.pipelines;
                    previous->second.source.reset();
                    createSource(id, std::move(pipelines));
                } else {
                    createSource(id, {});
                }
            }
            ++id;
        }
        std::vector<std::shared_ptr<IVideoSource>> sources;
        for (const auto& each : m_sources)
            sources.push_back(each.second.source);
        m_updater->start(sources, nullptr);
        tracker->markTime();
        old.clear();
        return true;
    } catch (const std::exception& error) {
        // A half-built entry (no source, or a source without all its pipelines) is never handed
        // out.
        if (building >= 0)
            m_sources.erase(static_cast<unsigned short>(building));
        dropEntriesWithoutSource();
        old.clear();
        if (g_logger.isEnabled(Utilities::Log::ERROR))
            logPlain(Utilities::Log::ERROR, std::string("Error creating pipeline: ") + error.what());
        return false;
    }
}

void VideoSourceManager::layoutChangeMain()
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    try {
        const auto start = std::chrono::steady_clock::now();
        const auto observers = Cxx::lock_weak_ptr_vector(m_observers, m_observers);
        LOG_DEBUG("Notifing " << observers.size() << " of a change in desktop layout");
        for (const auto& observer : observers)
            observer->sourcesChanging();
        while (!recreateAllPipelines() && m_running) {
            // Protocol calls and the next layout change go on while the rebuild waits.
            lock.unlock();
            std::this_thread::sleep_for(kRetryDelay);
            lock.lock();
        }
        for (const auto& observer : observers)
            observer->sourcesChanged(m_sources);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        LOG_DEBUG("Pipeline recreation took : " << took.count() << "ms");
    } catch (const std::exception& error) {
        lock.unlock();
        logPlain(Utilities::Log::ERROR, error.what());
    }
}

} // namespace Pipeline
