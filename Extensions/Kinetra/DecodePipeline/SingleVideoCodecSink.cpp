#include "SingleVideoCodecSink.h"

#include "Converter.h"
#include "IFeedbackController.h"

#include "Extensions/Kinetra/VideoComponents/MediaInfoText.h"
#include "Extensions/Kinetra/VideoComponents/UnitBytesBudget.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentBuilder.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/DataAccumulatorTracker.h"
#include "utilities/Statistics/DataTracker.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/StageTrace.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "utilities/Statistics/ValueTracker.h"
#include "video/Frames/FrameData.h"
#include "video/Frames/IHardwareDevice.h"

#include <algorithm>

const std::string SingleVideoCodecSink::s_decoderTrackerName = "ReceivedData";

namespace {

const double kExecutionWindow = 300;
const int kValueWindow = 60;

std::shared_ptr<Utilities::Math::SampleWindowMovingAverage> window()
{
    return std::make_shared<Utilities::Math::SampleWindowMovingAverage>(kExecutionWindow);
}

std::shared_ptr<IScreenDecoder> checked(std::shared_ptr<IScreenDecoder> decoder)
{
    if (!decoder)
        throw Utilities::Exception("Resource is not valid");
    return decoder;
}

// The connection's account when the owner gives one, else the decoder's, else one of the sink's own.
std::shared_ptr<UnitBytesBudget> accountOf(const std::shared_ptr<UnitBytesBudget>& given,
                                           const std::shared_ptr<UnitBytesBudget>& decoders)
{
    if (given)
        return given;
    return decoders ? decoders : std::make_shared<UnitBytesBudget>();
}

std::size_t bytesOf(const DecoderData& unit)
{
    return unit.data.size() + unit.sideData.size();
}

[[noreturn]] void refuse(const char* message)
{
    throw Utilities::Exception(std::string("SingleVideoCodecSink::SingleVideoCodecSink - ") + message);
}

} // namespace

SingleVideoCodecSink::SingleVideoCodecSink(const DecoderConfig& config, SinkInterfaces interfaces,
                                           SinkQueueLimits limits)
    : m_source(config.source), m_interfaces(std::move(interfaces)), m_limits(limits),
      m_unitBytes(accountOf(m_interfaces.unitBytes, config.unitBytes))
{
    checkInterfaces();
    // The decoder's pending units count against the same account as the queue's.
    DecoderConfig held = config;
    held.unitBytes = m_unitBytes;
    if (m_interfaces.pictures)
        held.pictures = m_interfaces.pictures;
    m_decoder = VideoComponents::createBuilder()->getBestDecoder(held);
    setupPipeline();
}

SingleVideoCodecSink::SingleVideoCodecSink(std::shared_ptr<IScreenDecoder> decoder, SinkInterfaces interfaces,
                                           SinkQueueLimits limits)
    : m_decoder(checked(std::move(decoder))), m_interfaces(std::move(interfaces)), m_limits(limits),
      m_unitBytes(accountOf(m_interfaces.unitBytes, m_decoder->getConfig().unitBytes))
{
    m_source = m_decoder->getConfig().source;
    checkInterfaces();
    setupPipeline();
}

SingleVideoCodecSink::~SingleVideoCodecSink()
{
    try {
        stopThread();
    } catch (...) {
        // A destructor cannot report; the thread is gone or never was.
    }
    // The queued units go with the sink; the decoder gives back its own when it goes.
    m_unitBytes->release(m_queuedBytes);
}

void SingleVideoCodecSink::checkInterfaces() const
{
    if (!m_interfaces.compositor)
        refuse("Invalid compositor supplied");
    if (!m_interfaces.feedbackController)
        refuse("Invalid feedback controller supplied");
    if (!m_interfaces.statistics)
        refuse("Invalid statistics controller supplied");
}

void SingleVideoCodecSink::setupPipeline()
{
    const FrameInfo decoded = m_decoder->frameInfo();
    const std::vector<MediaInfo> formats = m_interfaces.compositor->getSupportedMediaInfo(m_source, true);
    const IHardwareDevicePtr device = m_interfaces.compositor->getHardwareDevice(m_source);
    const MediaInfo decodedMedia = decoded;
    bool direct = false;
    if (m_interfaces.compositor->supportsInputFrom(m_decoder->getHardwareDevice(), m_source)) {
        direct = formats.empty();
        for (const MediaInfo& format : formats)
            direct = direct || format == decodedMedia;
    }
    // With no format listed there is nothing to convert to; the frames go as they are.
    if (!direct && !formats.empty() && device) {
        FrameInfo target(formats.front());
        target.setSize(decoded.getSize(), FrameInfo::Size{decoded.bufferWidth(), decoded.bufferHeight()});
        target.setMediaId(device->getMediaId());
        m_converter = std::make_shared<Converter>(std::make_shared<VideoFramePool>(FrameData(target), device));
    }
    createDataTracker();
    LOG_INFO("[" << m_source.id << "] Using decoder: " << m_decoder->name() << " [" << m_decoder->getConfig().codec.name
                 << "]");
    if (m_converter)
        LOG_INFO("[" << m_source.id << "] Using Converter: " << decodedMedia << " -> " << formats.front());
}

void SingleVideoCodecSink::createDataTracker()
{
    using Utilities::ExecutionDataTracker;
    m_trackers.setStatsRoot(m_interfaces.statistics);
    m_trackers.setStatisticsName(
        Utilities::StatisticsAccessor::makePath({"Pipeline", std::to_string(m_source.id), "Decode"}));
    m_receivedData = m_trackers.createTracker<Utilities::DataAccumulatorTracker>(s_decoderTrackerName);
    auto execution = [this](const char* name) {
        return m_trackers.createTracker<ExecutionDataTracker>(name, window(), Utilities::ITimerPtr(), 1000.0, 60000.0);
    };
    m_decodeTracker = execution("Decode");
    if (m_converter)
        m_convertTracker = execution("Convert");
    m_compositeTracker = execution("Composite");
    m_experienceTracker = execution("ExperienceAutomation");
    m_updatesTracker = m_trackers.createTracker<Utilities::ValueTracker>("UPS", kValueWindow);
    m_frameTimeTracker = m_trackers.createTracker<Utilities::DataTracker>(
        "NewTimer", std::static_pointer_cast<Utilities::Math::IMovingAverage>(window()), Utilities::ITimerPtr());
    m_queueLengthTracker = m_trackers.createTracker<Utilities::ValueTracker>("QueuedTasks", kValueWindow);
    m_droppedTracker = m_trackers.createTracker<Utilities::DataAccumulatorTracker>("DroppedUnits");
    m_decoder->setStatisticsRoot(m_trackers.statsNode());
}

void SingleVideoCodecSink::onDataReceived(DecoderData unit)
{
    addWork(std::move(unit));
}

void SingleVideoCodecSink::addWork(DecoderData unit)
{
    std::lock_guard<Utilities::CheckedMutex> lock(m_queueMutex);
    const std::size_t bytes = bytesOf(unit);
    if (!m_queue.empty() && (m_queue.size() >= m_limits.maxUnits || m_queuedBytes + bytes > m_limits.maxBytes))
        dropBacklogLocked(bytes);
    if (!m_unitBytes->tryHold(bytes)) {
        // The connection's units fill its account: this queue's backlog goes first, being stale.
        if (!m_queue.empty())
            dropBacklogLocked(bytes);
        if (!m_unitBytes->tryHold(bytes)) {
            refuseUnitLocked(bytes);
            return;
        }
    }
    m_queuedBytes += bytes;
    m_queue.push_back(std::move(unit));
    m_queueLengthTracker->addSample(static_cast<double>(m_queue.size()));
    m_queueCondition.notify_one();
}

void SingleVideoCodecSink::dropBacklogLocked(std::size_t incomingBytes)
{
    TELVANE_ASSERT_HELD(m_queueMutex);
    const std::size_t dropped = m_queue.size();
    LOG_WARN("[" << m_source.id << "] Decode queue full (" << dropped << " units, " << m_queuedBytes << " bytes, next "
                 << incomingBytes << " bytes; limits " << m_limits.maxUnits << " units, " << m_limits.maxBytes
                 << " bytes; the connection's units hold " << m_unitBytes->held() << " of " << m_unitBytes->limit()
                 << " bytes): dropped the " << dropped << " queued units and asking for a full frame");
    m_queue.clear();
    m_unitBytes->release(m_queuedBytes);
    m_queuedBytes = 0;
    m_droppedUnits += dropped;
    m_droppedTracker->addSample(static_cast<double>(dropped));
    m_fullFrameNeeded = true;
}

void SingleVideoCodecSink::refuseUnitLocked(std::size_t bytes)
{
    TELVANE_ASSERT_HELD(m_queueMutex);
    ++m_droppedUnits;
    ++m_refusedSinceLog;
    m_droppedTracker->addSample(1.0);
    m_fullFrameNeeded = true;
    // A sender that keeps at it fills one line a second, not one a unit.
    const auto now = std::chrono::steady_clock::now();
    if (m_refusedEverLogged && now - m_refusedLogged < std::chrono::seconds(1))
        return;
    LOG_WARN("[" << m_source.id << "] Dropped a unit of " << bytes << " bytes: the connection's units hold "
                 << m_unitBytes->held() << " of " << m_unitBytes->limit() << " bytes (" << m_refusedSinceLog
                 << " units dropped since the last such line); asking for a full frame");
    m_refusedSinceLog = 0;
    m_refusedLogged = now;
    m_refusedEverLogged = true;
}

void SingleVideoCodecSink::recountQueueLocked()
{
    TELVANE_ASSERT_HELD(m_queueMutex);
    std::size_t bytes = 0;
    for (const DecoderData& unit : m_queue)
        bytes += bytesOf(unit);
    m_unitBytes->release(m_queuedBytes - std::min(m_queuedBytes, bytes));
    m_queuedBytes = std::min(m_queuedBytes, bytes);
}

std::uint64_t SingleVideoCodecSink::droppedUnits() const
{
    std::lock_guard<Utilities::CheckedMutex> lock(m_queueMutex);
    return m_droppedUnits;
}

SourceInfo SingleVideoCodecSink::getSourceImageInfo() const
{
    return m_source;
}

void SingleVideoCodecSink::start()
{
    stop();
    m_running = true;
    m_thread = std::make_shared<std::thread>([this] { internalMain(); });
}

void SingleVideoCodecSink::stop()
{
    stopThread();
}

void SingleVideoCodecSink::stopThread()
{
    {
        std::lock_guard<Utilities::CheckedMutex> lock(m_queueMutex);
        m_running = false;
        m_queueCondition.notify_all();
    }
    if (m_thread) {
        m_thread->join();
        m_thread.reset();
    }
}

void SingleVideoCodecSink::getNextWork(Work& work)
{
    TELVANE_ASSERT_ON_THREAD(m_decodeThread);
    std::unique_lock<Utilities::CheckedMutex> lock(m_queueMutex);
    m_queueCondition.wait(lock, [this] { return !m_running || !m_queue.empty(); });
    work.unit.codec = DecoderData::kNoUnit;
    work.unit.sideData.clear();
    work.unit.data.clear();
    work.unit.timer.start();
    const std::size_t queued = m_queue.size();
    work.mode = m_decoder->getQueueExaminer()(m_queue);
    // The examiner may erase the backlog in front of a picture that needs none of it.
    if (m_queue.size() != queued)
        recountQueueLocked();
    if (!m_queue.empty()) {
        work.unit = std::move(m_queue.front());
        m_queue.pop_front();
        // The unit is the decoder's now, which holds what it keeps of it to the same account.
        const std::size_t bytes = std::min(m_queuedBytes, bytesOf(work.unit));
        m_unitBytes->release(bytes);
        m_queuedBytes -= bytes;
    }
    if (m_queue.empty()) {
        m_unitBytes->release(m_queuedBytes);
        m_queuedBytes = 0;
    }
}

void SingleVideoCodecSink::internalMain()
{
    m_decodeThread.bindToCurrentThread();
    Utilities::MillisecondTimer frameTimer;
    Work work;
    while (m_running) {
        try {
            getNextWork(work);
            frameTimer.start();
            if (!m_running) {
                requeue(work.unit);
                break;
            }
            decodeOne(work, frameTimer);
        } catch (const RequireFullFrameException&) {
            requestFullScreen();
        } catch (const std::exception& e) {
            LOG_ERROR(e.what());
        }
    }
    m_decoder->endOfStream();
}

void SingleVideoCodecSink::requestFullScreen()
{
    try {
        m_interfaces.feedbackController->requestFullScreen();
    } catch (...) {
        // The next unit that needs a full frame asks again.
    }
}

void SingleVideoCodecSink::requeue(DecoderData& unit)
{
    // A unit taken just as the sink stops stays first in line for the next start.
    if (unit.codec == DecoderData::kNoUnit && unit.data.empty())
        return;
    std::lock_guard<Utilities::CheckedMutex> lock(m_queueMutex);
    // Back in front of what arrived meanwhile, when the account still has room for it.
    const std::size_t bytes = bytesOf(unit);
    if (!m_unitBytes->tryHold(bytes)) {
        refuseUnitLocked(bytes);
        return;
    }
    m_queuedBytes += bytes;
    m_queue.push_front(std::move(unit));
}

void SingleVideoCodecSink::decodeOne(Work& work, Utilities::MillisecondTimer& frameTimer)
{
    TELVANE_ASSERT_ON_THREAD(m_decodeThread);
    bool fullFrameNeeded = false;
    {
        std::lock_guard<Utilities::CheckedMutex> lock(m_queueMutex);
        std::swap(fullFrameNeeded, m_fullFrameNeeded);
    }
    if (fullFrameNeeded)
        requestFullScreen();
    if (work.unit.codec == DecoderData::kNoUnit && work.unit.data.empty())
        return;
    m_receivedData->addSample(static_cast<double>(work.unit.data.size()));
    Utilities::StageTrace::mark(Utilities::StageTrace::Stage::DecodeStart);
    m_decodeTracker->startTimer();
    VideoPoolCheckout frame = m_decoder->decode(std::move(work.unit), work.mode);
    m_decodeTracker->markTime();
    if (!frame)
        return;
    if (m_converter) {
        m_convertTracker->startTimer();
        frame = m_converter->run(frame);
        m_convertTracker->markTime();
        if (!frame)
            return;
    }
    Utilities::StageTrace::mark(Utilities::StageTrace::Stage::DecodeEnd);
    finishFrame(frame, frameTimer);
}

void SingleVideoCodecSink::finishFrame(const VideoPoolCheckout& frame, const Utilities::MillisecondTimer& frameTimer)
{
    TELVANE_ASSERT_ON_THREAD(m_decodeThread);
    m_compositeTracker->startTimer();
    m_interfaces.compositor->composite(ScreenInfo{frame, m_source});
    m_compositeTracker->markTime();
    m_experienceTracker->startTimer();
    const double elapsed = frameTimer.elapsed();
    m_frameTimeTracker->update(elapsed, 0);
    m_interfaces.feedbackController->updateExperience(m_trackers.statsNode(), static_cast<float>(elapsed));
    m_experienceTracker->markTime();
    m_updatesTracker->addSample(1.0);
}
