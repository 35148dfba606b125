#pragma once

#include "SingleOutputCompositor.h"

#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Utilities {
class IRateController;

namespace Rendering {

// The compositor the render state builds. A scene of two or more sources runs a compositor thread:
// each frame's changed extents are copied into the composite buffer at the source's place (under
// the scene lock in upgrade mode, so one decode thread copies at a time), and the thread hands
// the buffer to the renderer whenever it has changes (holding the scene lock exclusively for the
// whole pass). Between pictures the thread sleeps until a copy wakes it, its passes paced by a
// rate controller at "Experience.Renderer.Compositor.MaxRenderRate" passes per second. Scenes of
// fewer sources, and frames after resetScene, take the direct path of the base.
//
// An exception that ends the thread's loop is logged at FATAL and ends the thread: frames are still
// copied into the buffer but not shown until the scene is configured again. A composed
// configureScene stops and joins an earlier thread first.
class ThreadedSingleOutputCompositor : public SingleOutputCompositor {
public:
    CXX_MEMBER_ENUM(Stats, COMPOSITE_RENDER, COMPOSITE_SLEEP, DISPLAY_COMPOSITE)

    ThreadedSingleOutputCompositor(CompositedCallback composited, ConfiguredCallback configured,
                                   ChangesCallback changes, std::shared_ptr<IRenderer> renderer,
                                   std::shared_ptr<Receiver::ILocalCursor> cursor);
    // Stops and joins the thread.
    ~ThreadedSingleOutputCompositor() override;

    // The renderer's formats, and NV12 in system memory when asked for a pipeline or while a
    // composed scene runs (the composite buffer converts it), unless the renderer's device is of
    // the D3D11 kind.
    std::vector<MediaInfo> getSupportedMediaInfo(const SourceInfo& source, bool forPipeline) const override;
    // Also the threaded set-up for two or more sources: trackers, thread, rate from the settings.
    void configureScene(const SceneDescription& scene) override;
    // Stops and joins the thread; frames then take the direct path.
    void resetScene() override;
    void composite(const ScreenInfo& info) override;
    bool supportsInputFrom(const IHardwareDevicePtr& device, const SourceInfo& source) const override;

    // The thread's loop, while running.
    void compositeMain();

    // Replaces the pacing of the thread's passes (tests and benchmarks); before configureScene.
    void setRateController(std::shared_ptr<IRateController> controller);
    bool isRunning() const { return m_running.load(); }
    const Utilities::ExecutionDataTrackerHelper& threadedStatistics() const { return m_threadedStatistics; }
    // Passes of the thread that found nothing to show (wake-ups while idle).
    unsigned long idlePasses() const { return m_idlePasses.load(); }

private:
    void threadBody();
    void stopThread();
    void wakeThread();
    // One pass; true when it showed a picture.
    bool renderPass();
    void idleWait();
    void readMaximumRenderRate();

    std::shared_ptr<std::thread> m_thread;
    std::atomic<bool> m_running{false};
    std::shared_ptr<IRateController> m_rateController;
    mutable boost::upgrade_mutex m_sceneLock;
    Utilities::ExecutionDataTrackerHelper m_threadedStatistics;

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_changesPending = false;
    std::atomic<unsigned long> m_idlePasses{0};
};

} // namespace Rendering
} // namespace Utilities
