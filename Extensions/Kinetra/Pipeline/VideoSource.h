#pragma once

#include "CapturedImage.h"
#include "IVideoSource.h"
#include "IVideoSourceObserver.h"

#include "utilities/EnumParser.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Pipeline {

CXX_ENUM_CLASS(VideoSourceStats, int, Updates, Wait)

// The pipeline and observer bookkeeping of a video source, its capture thread and the hand-off of
// every image to the attached pipelines; the capture itself is the concrete source's.
//
// Threads: the capture thread; the manager's and protocols' threads for the rest. The source's
// lock (not recursive) guards the pipelines and observers and is held while pipelines and
// observers are called, so they must not call back into the source's locking operations.
class VideoSource : public IVideoSource {
public:
    using Stats = VideoSourceStats;
    // How long the capture thread waits for a pipeline to finish an image.
    static constexpr std::chrono::milliseconds kPipelineWait{500};

    VideoSource();
    ~VideoSource() override;

    // Throws "VideoSource::attach - Invalid pipeline supplied" for an empty pointer.
    void attach(const std::string& name, std::shared_ptr<IEncodePipeline> pipeline) override;
    void remove(const std::string& name) override;
    int updateState(std::shared_ptr<ProductionSync> sync) override;
    void setRunning(bool running) override;
    Pipelines getPipelines() override;
    void attachObserver(std::weak_ptr<IVideoSourceObserver> observer) override;

    // The running flag: set from setRunning(true) to setRunning(false), also after the capture
    // thread ended by an exception.
    bool isRunning() const { return m_running; }
    // Blocks while running and no pipeline is attached.
    void waitForPipelines();

protected:
    virtual void onStarting() {}
    virtual void onStopping() {}
    virtual int refreshState(std::shared_ptr<ProductionSync> sync) = 0;
    virtual CapturedImage capture(std::function<void()> repeat) = 0;
    virtual void cleanUpSources() {}
    virtual void onPipelineAdded() {}
    virtual void onPipelineRemoved() {}

    void initializeStats(std::shared_ptr<Utilities::Statistics> statistics);
    // Stops the capture thread; concrete sources call it first in their destructors, since the
    // thread calls their hooks.
    void stopThread();

private:
    void startThread();
    void internalMain();
    void update();
    void updatePipelines(CapturedImage&& image);
    void reinitPipelines();
    void notifyObservers(std::function<void(std::shared_ptr<IVideoSourceObserver>)> call);

    std::mutex m_mutex;
    std::condition_variable m_condition;
    Pipelines m_pipelines;
    std::atomic<bool> m_running{false};
    std::uint64_t m_frameCounter = 0;
    std::shared_ptr<std::thread> m_thread;
    Utilities::ExecutionDataTrackerHelper m_trackers;
    std::vector<std::weak_ptr<IVideoSourceObserver>> m_observers;
};

} // namespace Pipeline
