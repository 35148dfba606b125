#include "VideoSource.h"

#include "CxxSemaphore.h"
#include "LockWeakPtrVector.h"
#include "PlainLog.h"

#include "utilities/Exception.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/Statistics.h"

namespace Pipeline {

namespace {
constexpr double kFeedingWindow = 30;
} // namespace

VideoSource::VideoSource() = default;

VideoSource::~VideoSource()
{
    stopThread();
}

void VideoSource::attach(const std::string& name, std::shared_ptr<IEncodePipeline> pipeline)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!pipeline)
        throw Utilities::Exception("VideoSource::attach - Invalid pipeline supplied");
    pipeline->initialize(getSources());
    m_pipelines[name] = pipeline;
    m_condition.notify_one();
    notifyObservers(
        [&](std::shared_ptr<IVideoSourceObserver> observer) { observer->onPipelineAttached(name, pipeline); });
    onPipelineAdded();
}

void VideoSource::remove(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    notifyObservers([&](std::shared_ptr<IVideoSourceObserver> observer) { observer->onPipelineRemoved(name); });
    m_pipelines.erase(name);
    // A capture thread waiting after a declined image starts over with the pipelines left.
    m_condition.notify_one();
    onPipelineRemoved();
}

void VideoSource::attachObserver(std::weak_ptr<IVideoSourceObserver> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observers.push_back(std::move(observer));
}

void VideoSource::notifyObservers(std::function<void(std::shared_ptr<IVideoSourceObserver>)> call)
{
    for (const auto& observer : Cxx::lock_weak_ptr_vector(m_observers, m_observers))
        call(observer);
}

IVideoSource::Pipelines VideoSource::getPipelines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pipelines;
}

void VideoSource::setRunning(bool running)
{
    if (!running) {
        stopThread();
        return;
    }
    if (m_running)
        return;
    startThread();
}

void VideoSource::startThread()
{
    // A thread that ended by an exception is still held: it is joined before the new one starts.
    if (m_thread && m_thread->joinable())
        m_thread->join();
    m_running = true;
    onStarting();
    m_frameCounter = 0;
    m_thread = std::make_shared<std::thread>([this] { internalMain(); });
}

void VideoSource::stopThread()
{
    onStopping();
    m_running = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_condition.notify_one();
    }
    if (m_thread && m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

void VideoSource::waitForPipelines()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait(lock, [this] { return !m_running || !m_pipelines.empty(); });
}

void VideoSource::internalMain()
{
    try {
        while (m_running) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [this] { return !m_running || !m_pipelines.empty(); });
            }
            if (!m_running)
                break;
            update();
        }
    } catch (const std::exception& error) {
        // The flag stays set: the source reads as running with no thread until setRunning(false)
        // joins the finished one or updateState restarts it.
        logPlain(Utilities::Log::ERROR, error.what());
    }
    try {
        cleanUpSources();
    } catch (const std::exception& error) {
        logPlain(Utilities::Log::ERROR, error.what());
    }
}

void VideoSource::update()
{
    CapturedImage image = capture([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_pipelines)
            entry.second->repeat();
    });
    if (image.frame)
        updatePipelines(std::move(image));
}

void VideoSource::updatePipelines(CapturedImage&& image)
{
    auto done = std::make_shared<Cxx::semaphore>();
    ImageUpdate update{image.capturerIndex, ++m_frameCounter, image.frame, [done] { done->post(); }};

    auto updates = m_trackers[static_cast<unsigned long>(Stats::Updates)];
    updates->startTimer();
    // Every pipeline is offered the image, also after one declined; it counts as taken only when
    // every one took it.
    bool taken = true;
    bool anyTaken = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_pipelines) {
            const bool took = entry.second->update(update);
            taken = taken && took;
            anyTaken = anyTaken || took;
        }
        anyTaken = anyTaken || m_pipelines.empty();
    }
    updates->markTime();

    auto wait = m_trackers[static_cast<unsigned long>(Stats::Wait)];
    wait->startTimer();
    if (taken) {
        done->waitFor(kPipelineWait, 1);
    } else if (!anyTaken) {
        // Every pipeline declined: they are stopped, and capturing again at once would capture at
        // the full rate for nobody. The wait ends early when a pipeline is attached or removed or
        // the source stops.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait_for(lock, kPipelineWait);
    }
    wait->markTime();
}

int VideoSource::updateState(std::shared_ptr<ProductionSync> sync)
{
    const bool wasRunning = m_running || m_thread;
    setRunning(false);
    const int result = refreshState(std::move(sync));
    if (result == 0) {
        reinitPipelines();
        if (wasRunning)
            setRunning(true);
    }
    return result;
}

void VideoSource::reinitPipelines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_pipelines)
        entry.second->initialize(getSources());
}

void VideoSource::initializeStats(std::shared_ptr<Utilities::Statistics> statistics)
{
    m_trackers.setStatsRoot(std::move(statistics));
    for (const auto& entry : Cxx::getParser<Stats>().getMap())
        m_trackers += std::make_shared<Utilities::ExecutionDataTracker>(
            entry.second, std::make_shared<Utilities::Math::SampleWindowMovingAverage>(kFeedingWindow), nullptr, 1000.0,
            60000.0);
}

} // namespace Pipeline
