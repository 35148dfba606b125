#include "CursorUpdater.h"

#include "LockWeakPtrVector.h"
#include "PlainLog.h"

#include "Extensions/Kinetra/VideoComponents/CursorAccessDeniedException.h"
#include "Extensions/Kinetra/VideoComponents/ICursor.h"
#include "Extensions/Kinetra/VideoComponents/PendingTasks.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentFactory.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoProtocol/VideoStream/Protocol/CursorShapeData.h"
#include "receiver/extensions/IEventMonitor.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/RateControllers/HighPerformanceRateController.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/Statistics.h"

namespace Pipeline {

namespace {
constexpr double kCursorTrackerWindow = 300;

std::uint64_t packOrigin(int x, int y)
{
    return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
}

Utilities::Geometry::PointT<int> unpackOrigin(std::uint64_t packed)
{
    return {static_cast<int>(std::int32_t(std::uint32_t(packed >> 32))),
            static_cast<int>(std::int32_t(std::uint32_t(packed)))};
}
} // namespace

CursorUpdater::CursorUpdater(std::shared_ptr<Utilities::Statistics> statistics, std::shared_ptr<IEventMonitor> monitor,
                             DisplaysFactory displays)
    : m_rateController(std::make_shared<Utilities::HighPerformanceRateController>(kCursorRate)),
      m_statistics(std::move(statistics)), m_trackers("CursorUpdater", m_statistics),
      m_displaysFactory(displaysFactoryOrDefault(std::move(displays))), m_eventMonitor(std::move(monitor))
{
    for (const auto& entry : Cxx::getParser<Stats>().getMap())
        m_trackers += std::make_shared<Utilities::ExecutionDataTracker>(
            entry.second, std::make_shared<Utilities::Math::SampleWindowMovingAverage>(kCursorTrackerWindow), nullptr,
            1000.0, 60000.0);
    m_displays = m_displaysFactory();
    initializeCodecMap();
    const unsigned long levels = m_codecToLevel.size();
    m_codecLimiter =
        std::make_shared<KinetraMediaStream::ValueLimiter<unsigned long, ICursorUpdaterObserver>>(levels - 1, 0);
}

CursorUpdater::~CursorUpdater()
{
    stop();
}

Utilities::IDataTrackerPtr CursorUpdater::tracker(Stats stat) const
{
    return m_trackers[static_cast<unsigned long>(stat)];
}

std::vector<CodecInformation> CursorUpdater::supportedCodecs() const
{
    return {CodecInformation{"Tavix3", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, false},
            CodecInformation{"JPEGLS1", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, true}};
}

void CursorUpdater::initializeCodecMap()
{
    m_codecToLevel.clear();
    m_levelToCodec.clear();
    m_codecToLevel[kNoCodec] = 0;
    m_levelToCodec[0] = kNoCodec;
    auto info = VideoComponents::createInfo();
    for (const CodecInformation& codec : supportedCodecs()) {
        const unsigned long id = static_cast<unsigned long>(info->getCodecId(codec));
        if (id == kNoCodec)
            continue;
        const unsigned long level = m_codecToLevel.size();
        m_codecToLevel[id] = level;
        m_levelToCodec[level] = id;
    }
}

void CursorUpdater::start(std::vector<std::shared_ptr<IVideoSource>> sources, std::shared_ptr<ICursor> cursor)
{
    stop();
    m_sources = std::move(sources);
    resetCursor(std::move(cursor));
    m_running = true;
    m_thread = std::make_unique<std::thread>([this] { internalCursorMain(); });
}

void CursorUpdater::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_condition.notify_all();
    }
    if (m_thread) {
        if (m_thread->joinable())
            m_thread->join();
        m_thread.reset();
    }
    m_sources.clear();
}

void CursorUpdater::addObserver(std::weak_ptr<ICursorUpdaterObserver> observer, std::vector<unsigned long> codecs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_observers.push_back(observer);
    }
    codecsChanged(std::move(codecs), observer);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_condition.notify_all();
}

void CursorUpdater::codecsChanged(std::vector<unsigned long> codecs, std::weak_ptr<ICursorUpdaterObserver> observer)
{
    if (codecs.empty())
        codecs.push_back(kNoCodec);
    bool changed = false;
    for (unsigned long id : codecs) {
        const auto level = m_codecToLevel.find(id);
        if (level == m_codecToLevel.end())
            continue;
        if (m_codecLimiter->requestValueChange(level->second, observer))
            changed = true;
    }
    if (!changed)
        return;
    const unsigned long codec = currentCodec();
    const std::vector<unsigned long> list =
        codec == kNoCodec ? std::vector<unsigned long>{} : std::vector<unsigned long>{codec};
    notifyObservers([&list](ICursorUpdaterObserver* each) { each->onCodecsChanged(list); });
}

unsigned long CursorUpdater::currentCodec() const
{
    const auto found = m_levelToCodec.find(m_codecLimiter->currentValue());
    return found == m_levelToCodec.end() ? kNoCodec : found->second;
}

void CursorUpdater::clearObservers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observers.clear();
}

void CursorUpdater::resetCursor(std::shared_ptr<ICursor> cursor)
{
    if (cursor) {
        m_cursor = std::move(cursor);
        return;
    }
    auto creation = tracker(Stats::CursorCreation);
    creation->startTimer();
    m_cursor = VideoComponents::createFactory()->createCursor();
    creation->markTime();
}

void CursorUpdater::updateVirtualCursorOffset()
{
    if (m_displays)
        m_origin = packOrigin(m_displays->getVirtualDisplayXoffset(), m_displays->getVirtualDisplayYoffset());
}

std::vector<std::shared_ptr<ICursorUpdaterObserver>> CursorUpdater::getActiveObservers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Cxx::lock_weak_ptr_vector(m_observers, m_observers);
}

void CursorUpdater::notifyObservers(std::function<void(ICursorUpdaterObserver*)> call)
{
    for (const auto& observer : getActiveObservers())
        call(observer.get());
}

void CursorUpdater::internalCursorMain()
{
    try {
        updateVirtualCursorOffset();
        while (m_running) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [this] { return !m_running || !m_observers.empty(); });
            }
            if (m_running)
                produceCursorUpdate();
        }
    } catch (const std::exception& error) {
        logPlain(Utilities::Log::ERROR, error.what());
        m_running = false;
    }
}

std::vector<std::shared_ptr<ICursorInfo>> CursorUpdater::getCursorInfo()
{
    std::vector<std::shared_ptr<ICursorInfo>> infos;
    for (const auto& source : m_sources)
        if (source)
            infos.push_back(source->getCursorInfo());
    return infos;
}

bool CursorUpdater::checkIfObserversNeedCursorUpdate()
{
    for (const auto& observer : getActiveObservers())
        if (observer->requiresCursorUpdate())
            return true;
    return false;
}

void CursorUpdater::produceCursorUpdate()
{
    try {
        auto processing = tracker(Stats::CursorProcessing);
        processing->startTimer();

        auto grab = tracker(Stats::CursorGrabCapturerInfo);
        grab->startTimer();
        const auto infos = getCursorInfo();
        grab->markTime();

        auto update = tracker(Stats::CursorUpdate);
        update->startTimer();
        m_cursor->update(infos);
        update->markTime();

        auto check = tracker(Stats::CursorCheckObservers);
        check->startTimer();
        const bool fullUpdate = checkIfObserversNeedCursorUpdate();
        check->markTime();

        const bool moved = m_cursor->hasMoved();
        if (moved || fullUpdate) {
            auto position = tracker(Stats::CursorUpdatePosition);
            position->startTimer();
            const auto origin = unpackOrigin(m_origin);
            auto at = m_cursor->getPosition();
            at.x -= origin.x;
            at.y -= origin.y;
            notifyObservers([&at](ICursorUpdaterObserver* observer) { observer->onCursorMoved(at); });
            position->markTime();
        }
        if (m_eventMonitor && moved)
            notifyMonitor();
        if (m_cursor->isModified() || fullUpdate) {
            auto shape = tracker(Stats::CursorUpdateShape);
            shape->startTimer();
            notifyObservers([this](ICursorUpdaterObserver* observer) {
                observer->onCursorChanged(fromLocalCursorShape(m_cursor->getShapeData()));
            });
            shape->markTime();
        }
        processing->markTime();
    } catch (const CursorAccessDeniedException&) {
        // The system denies the cursor for now; the next cycle tries again.
    }
    m_rateController->waitForNextUpdate();
}

void CursorUpdater::notifyMonitor()
{
    // The task holds the monitor weakly: a monitor that is gone before the task runs is not told.
    std::weak_ptr<IEventMonitor> monitor = m_eventMonitor;
    Cxx::async<void>([monitor] {
        if (auto strong = monitor.lock())
            strong->notifyEvent();
    });
}

} // namespace Pipeline
