/*
 * Copies the changed parts of several sources' frames into one composite buffer and shows that
 * buffer from a separate thread. configureScene() starts the thread for two or more sources;
 * composite() then draws under m_sceneLock and wakes the thread, whose loop runs renderPass() and,
 * when there is nothing to show, idleWait(). While m_running is false, composite() takes the
 * base's direct path. m_sceneLock guards the buffer and m_wakeMutex guards m_changesPending; the
 * code here releases one before it takes the other.
 */
#include "ThreadedSingleOutputCompositor.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/RateControllers/HighPerformanceRateController.h"
#include "video/Frames/IHardwareDevice.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/Painter.h"

#include <chrono>

namespace Utilities {
namespace Rendering {

namespace {

// An idle thread sleeps until a copy wakes it; the bound only keeps a lost wake-up (there should
// be none) from stopping the picture.
constexpr std::chrono::milliseconds kIdleWaitBound(250);

const char* const kMaxRenderRateKey = "Experience.Renderer.Compositor.MaxRenderRate";

IDataTrackerPtr addTracker(Utilities::ExecutionDataTrackerHelper& set, const std::string& name)
{
    return set.addExecutionTracker(name, std::make_shared<Utilities::Math::SampleWindowMovingAverage>(500.0), nullptr);
}

} // namespace

ThreadedSingleOutputCompositor::ThreadedSingleOutputCompositor(CompositedCallback composited,
                                                               ConfiguredCallback configured, ChangesCallback changes,
                                                               std::shared_ptr<IRenderer> renderer,
                                                               std::shared_ptr<Receiver::ILocalCursor> cursor)
    : SingleOutputCompositor(std::move(composited), std::move(configured), std::move(changes), std::move(renderer),
                             std::move(cursor)),
      m_rateController(std::make_shared<HighPerformanceRateController>(60))
{
}

// Joins while the members and the base are still whole: the thread uses both, and destroying a
// joinable std::thread would terminate the process.
ThreadedSingleOutputCompositor::~ThreadedSingleOutputCompositor()
{
    stopThread();
}

std::vector<MediaInfo> ThreadedSingleOutputCompositor::getSupportedMediaInfo(const SourceInfo& source,
                                                                             bool forPipeline) const
{
    std::vector<MediaInfo> formats = SingleOutputCompositor::getSupportedMediaInfo(source, forPipeline);
    const IHardwareDevicePtr device = getHardwareDevice(source);
    if ((forPipeline || m_running.load()) && device && device->getMediaId() != MediaId::D3D11Media)
        formats.emplace_back(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia);
    return formats;
}

// Frames from the renderer's own device are accepted. From another device only system-memory
// frames pass, and only when the renderer's device is not D3D11. A missing device on either side
// gives false.
bool ThreadedSingleOutputCompositor::supportsInputFrom(const IHardwareDevicePtr& device, const SourceInfo& source) const
{
    if (!device)
        return false;
    const IHardwareDevicePtr own = getHardwareDevice(source);
    if (!own)
        return false;
    if (device->isSameDevice(own))
        return true;
    return own->getMediaId() != MediaId::D3D11Media && device->getMediaId() == MediaId::RawMedia;
}

// A null controller is ignored, which keeps the one already set. idleWait() reads the pointer
// without a lock, so no thread may be running during the swap.
void ThreadedSingleOutputCompositor::setRateController(std::shared_ptr<IRateController> controller)
{
    if (controller)
        m_rateController = std::move(controller);
}

void ThreadedSingleOutputCompositor::configureScene(const SceneDescription& scene)
{
    // The base replaces the buffer the running thread reads, so an earlier thread ends first.
    if (scene.size() >= 2)
        stopThread();
    SingleOutputCompositor::configureScene(scene);
    if (scene.size() < 2)
        return;
    // Trackers and rate are set up before the thread exists, because it uses both without a lock.
    m_threadedStatistics.setStatsRoot(trackers().node());
    m_threadedStatistics.setStatisticsName("Threaded");
    addTracker(m_threadedStatistics, "COMPOSITE_RENDER");
    addTracker(m_threadedStatistics, "COMPOSITE_SLEEP");
    for (const SourceInfo& source : scene)
        addTracker(m_threadedStatistics, "DISPLAY_COMPOSITE_" + std::to_string(source.id));
    readMaximumRenderRate();
    // Set before the thread is created: compositeMain() tests the flag first and would return at
    // once if it were still false.
    m_running.exchange(true);
    m_thread = std::make_shared<std::thread>(&ThreadedSingleOutputCompositor::threadBody, this);
}

void ThreadedSingleOutputCompositor::readMaximumRenderRate()
{
    // Reading or converting the value can throw before setUpdateRate() is reached; the controller
    // then keeps the rate it had.
    try {
        int rate = 0;
        Cxx::Internal::fromString<int>()(rate,
                                         PropertiesGlobalAccessor::Properties()->getPropertyValue(kMaxRenderRateKey));
        m_rateController->setUpdateRate(static_cast<std::uint32_t>(rate));
    } catch (const std::exception& error) {
        LOG_WARN("Keeping the compositor's render rate: " << kMaxRenderRateKey << " is not readable: " << error.what());
    }
}

void ThreadedSingleOutputCompositor::resetScene()
{
    stopThread();
    SingleOutputCompositor::resetScene();
}

// Can be called repeatedly or with no thread, when only the flags change. It blocks until the
// current pass or wait ends, so the compositor thread must not call it on itself.
void ThreadedSingleOutputCompositor::stopThread()
{
    // Cleared before the wake-up. In the other order the thread could wake, still see true and
    // begin another wait, delaying the join by up to the idle bound.
    m_running.exchange(false);
    wakeThread();
    if (m_thread && m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

void ThreadedSingleOutputCompositor::wakeThread()
{
    {
        // The flag remembers the wake-up, so one that arrives while the thread is rendering or
        // pacing is not lost: idleWait() tests it before sleeping.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_changesPending = true;
    }
    m_wake.notify_one();
}

void ThreadedSingleOutputCompositor::composite(const ScreenInfo& info)
{
    if (!m_running.load()) {
        compositeDirect(info);
        return;
    }
    const IVideoFramePtr frame = info.frame.getFrame();
    if (!frame)
        return;
    const IChangeTrackerPtr tracker = frame->changeTracker();
    if (!tracker)
        return;
    IDataTrackerPtr timer = m_threadedStatistics[static_cast<unsigned long>(info.source.id) + DISPLAY_COMPOSITE];
    timer->startTimer();
    const Rectangle extents = tracker->getChangedExtents();
    const Point& offset = sourcesOffset();
    // Source position less the scene's offset, plus the corner of the changed part: left -1920,
    // offset.x -1920 and extents.left 100 give x = 100. The 64-bit sum cannot overflow on extreme
    // coordinates, and it is narrowed to int only after the range check.
    const std::int64_t x = std::int64_t{info.source.rect.left} - offset.x + extents.left;
    const std::int64_t y = std::int64_t{info.source.rect.top} - offset.y + extents.top;
    // A source placed beyond any buffer (not the configured scene) has nothing to draw; the
    // painter clips everything nearer.
    if (x < -kMaximumSceneSide || y < -kMaximumSceneSide || x > kMaximumSceneSide || y > kMaximumSceneSide) {
        LOG_ERROR("Source " << info.source.id << " at " << x << ", " << y << " lies outside the scene of "
                            << kMaximumSceneSide << " pixels a side; its frame is dropped");
        tracker->clear();
        return;
    }
    const Point destination{static_cast<int>(x), static_cast<int>(y)};
    {
        boost::upgrade_lock<boost::upgrade_mutex> lock(m_sceneLock);
        compositePainter()->drawFrame(frame.get(), PaintOperation::Copy, extents, destination);
    }
    tracker->clear();
    timer->markTime();
    // Called after m_sceneLock is released, since the woken thread needs that lock exclusively and
    // would only block on it.
    wakeThread();
}

void ThreadedSingleOutputCompositor::threadBody()
{
    try {
        compositeMain();
    } catch (const std::exception& error) {
        LOG_FATAL("Compositor failed with error: " << error.what());
    } catch (...) {
        // Escaping the thread would end the process; the thread ends alone, as for any failure.
        LOG_FATAL("Compositor failed with error: an exception of unknown type");
    }
}

void ThreadedSingleOutputCompositor::compositeMain()
{
    // A pass that showed a picture is followed at once by another; one that found nothing, or
    // failed, goes through idleWait() first.
    while (m_running.load()) {
        bool waited = false;
        try {
            if (!renderPass()) {
                // Set before the call, so that an exception from idleWait() itself does not make
                // the handler wait a second time.
                waited = true;
                idleWait();
            }
        } catch (const std::exception& error) {
            LOG_ERROR(error.what());
            // A pass that failed waits like an idle one, so a fault that repeats cannot spin.
            if (!waited)
                idleWait();
        }
    }
}

bool ThreadedSingleOutputCompositor::renderPass()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        // Cleared before the buffer is examined. A copy that finishes later sets it again and the
        // next idleWait() does not sleep; clearing it after the check could erase that signal and
        // leave the picture stale until the idle bound.
        m_changesPending = false;
    }
    boost::unique_lock<boost::upgrade_mutex> lock(m_sceneLock);
    const IRenderResourcePtr buffer = compositeBuffer();
    const IVideoFramePtr frame = buffer ? buffer->getFrame() : nullptr;
    const IChangeTrackerPtr tracker = frame ? frame->changeTracker() : nullptr;
    if (!tracker || !tracker->hasChanges())
        return false;
    IDataTrackerPtr timer = m_threadedStatistics[COMPOSITE_RENDER];
    timer->startTimer();
    const Rectangle extents = tracker->getChangedExtents();
    notifyChanges(tracker);
    // updateWithSurface() takes a non-const reference, so it gets its own pointer and buffer still
    // names the composite buffer for notifyComposited().
    IRenderResourcePtr surface = buffer;
    renderer()->updateWithSurface(surface, true, false);
    notifyComposited(buffer, extents);
    // Cleared last: if a callback or the renderer throws, this line is not reached and the changes
    // are left for a later pass.
    tracker->clear();
    timer->markTime();
    return true;
}

void ThreadedSingleOutputCompositor::idleWait()
{
    ++m_idlePasses;
    IDataTrackerPtr timer = m_threadedStatistics[COMPOSITE_SLEEP];
    timer->startTimer();
    // Pacing runs before m_wakeMutex is taken, so copies can signal without blocking meanwhile.
    m_rateController->waitForNextUpdate();
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wake.wait_for(lock, kIdleWaitBound, [this] { return m_changesPending || !m_running.load(); });
    timer->markTime();
}

} // namespace Rendering
} // namespace Utilities
