#pragma once

#include "DisplaysFactory.h"
#include "VideoSourceManagerObserver.h"

#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class ILayoutMonitor;
class IVideoPipelineBuilder;
class ProductionSync;

namespace Utilities {
class IProperties;
class Statistics;
} // namespace Utilities

namespace Pipeline {

class CursorUpdater;

// The sender's one keeper of the capture side: a video source per active local display (ids 0, 1,
// 2 ... in display order), the encode pipelines attached to each by name, the cursor updater fed
// by all sources and the production sync that keeps their captures in step. A layout change
// rebuilds the sources on a thread of its own and tells the observers.
//
// Threads: the creator's (constructor), the layout monitor's (layoutChanged), the layout-change
// thread, the protocols' threads (the rest). One recursive lock guards the table, observers,
// controllers and production sync; observers and the sources' attach and remove run under it. A
// failed rebuild is retried every kRetryDelay without the lock, so protocol calls go on meanwhile.
class VideoSourceManager {
public:
    using ConfigurationController =
        std::function<std::pair<std::string, std::shared_ptr<IEncodePipeline>>(unsigned short)>;
    static constexpr std::chrono::milliseconds kRetryDelay{25};

    // Throws "No valid layout monitor supplied" or "No encode pipeline builder supplied". A failed
    // first build is logged and leaves the table it made, until the next layout change.
    VideoSourceManager(std::shared_ptr<Utilities::IProperties> properties,
                       std::shared_ptr<Utilities::Statistics> statistics,
                       const std::shared_ptr<ILayoutMonitor>& layoutMonitor,
                       std::shared_ptr<IVideoPipelineBuilder> builder, DisplaysFactory displays = {});
    virtual ~VideoSourceManager();
    VideoSourceManager(const VideoSourceManager&) = delete;
    VideoSourceManager& operator=(const VideoSourceManager&) = delete;

    // Tells the observer the table at once, then keeps it; an expired one is ignored.
    virtual void attach(std::weak_ptr<VideoSourceManagerObserver> observer);
    // Each throws "Invalid source id" for an id not in the table.
    virtual void installPipeline(unsigned short id, const std::string& name, std::shared_ptr<IEncodePipeline> pipeline);
    virtual void removePipeline(unsigned short id, const std::string& name);
    // From every source of the table.
    virtual void removePipelines(const std::string& name);
    // Throws "No <name> pipeline created" when the source holds no such pipeline.
    virtual std::shared_ptr<IEncodePipeline> getPipeline(unsigned short id, const std::string& name);
    virtual bool hasPipeline(unsigned short id, const std::string& name);
    // A copy; std::out_of_range for an id not in the table.
    virtual Source getSource(unsigned short id);
    // The number of table entries (sources), whatever their pipelines.
    virtual unsigned short pipelineCount();
    // The active displays of a fresh display query; may differ from the table while a layout
    // change is pending.
    virtual unsigned short sourceCount();
    virtual unsigned int getAttachCount();
    virtual void layoutChanged();
    virtual void onDisconnect();
    virtual void installConfigurationController(std::string name, ConfigurationController controller);
    virtual void removeConfigurationController(const std::string& name);
    virtual std::shared_ptr<IVideoPipelineBuilder> getPipelineBuilder() const;
    virtual void waitForThreadToExit();
    virtual std::shared_ptr<CursorUpdater> cursorUpdater() const;
    // Where the manager reads the local displays (a protocol's desktop layout comes from there too).
    DisplaysFactory displaysFactory() const { return m_displaysFactory; }
    virtual void updateSourceRate(unsigned int rate);
    virtual void setProductionSync(bool enabled);
    // True on success; a failure is logged ("Error creating pipeline: ...") and leaves only the
    // entries made before it, each with its source.
    virtual bool recreateAllPipelines();

protected:
    virtual void layoutChangeMain();
    virtual void stopThread();
    virtual void createSource(unsigned short id, std::map<std::string, std::shared_ptr<IEncodePipeline>> pipelines);

private:
    Source& entry(unsigned short id);
    void dropEntriesWithoutSource();

    mutable std::recursive_mutex m_mutex;
    SourceTable m_sources;
    std::vector<std::weak_ptr<VideoSourceManagerObserver>> m_observers;
    std::shared_ptr<Utilities::IProperties> m_properties;
    std::shared_ptr<Utilities::Statistics> m_statistics;
    std::shared_ptr<std::function<void()>> m_layoutCallback;
    std::shared_ptr<IVideoPipelineBuilder> m_pipelineBuilder;
    Utilities::ExecutionDataTrackerHelper m_trackers;
    std::map<std::string, ConfigurationController> m_configurationControllers;
    std::shared_ptr<std::thread> m_layoutThread;
    std::atomic<bool> m_running{false};
    std::shared_ptr<CursorUpdater> m_updater;
    std::shared_ptr<ProductionSync> m_productionSync;
    DisplaysFactory m_displaysFactory;
};

} // namespace Pipeline
