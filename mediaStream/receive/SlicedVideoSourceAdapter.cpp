#include "mediaStream/receive/SlicedVideoSourceAdapter.h"

#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/receive/Media_Video.h"
#include "mediaStream/receive/PushMedia.h"
#include "mediaStream/receive/RateObserverT.h"
#include "utilities/Log/LogStream.h"

namespace MediaStream {

namespace {
constexpr int kQueueCapacity = 30;

std::uint32_t checkedSlices(const RateObserverParams* params)
{
    if (!params || !params->controller || !params->geometryLock) {
        throw std::string("SlicedVideoSourceAdapter: no rate controller or geometry lock given");
    }
    if (params->slices < 1 || static_cast<std::uint32_t>(params->slices) > SlicedVideoSourceAdapter::kMaxSlices) {
        throw std::string("SlicedVideoSourceAdapter: slice count ") + std::to_string(params->slices) +
            " refused: 1 to " + std::to_string(SlicedVideoSourceAdapter::kMaxSlices);
    }
    return static_cast<std::uint32_t>(params->slices);
}
} // namespace

SlicedVideoSourceAdapter::SlicedVideoSourceAdapter(RateObserverParams* params)
    : Morvel::TaskSource(params ? params->name : std::string(), "SlicedVideoSourceAdapter"),
      m_slices(checkedSlices(params)), m_geometryLock(params->geometryLock),
      m_geometry(std::make_shared<SlicedFrameGeometry>(m_slices)), m_pool((kQueueCapacity + 8) * m_slices)
{
    for (std::uint32_t i = 0; i < m_slices; ++i) {
        m_queues.push_back(std::make_shared<H264FrameQueue>(kQueueCapacity));
    }
    params->controller->setQueues(m_queues);
    for (std::uint32_t i = 0; i < m_slices; ++i) {
        m_pinNames.push_back("video" + std::to_string(i));
        addOutputPin("out", m_pinNames.back(), Media_Video::kType);
    }
}

SlicedVideoSourceAdapter::~SlicedVideoSourceAdapter()
{
    reset();
}

void SlicedVideoSourceAdapter::commence()
{
    scheduleNextProduction();
    reset();
}

void SlicedVideoSourceAdapter::conclude()
{
    LOG_DEBUG("SlicedVideoSourceAdapter::conclude");
    for (auto& queue : m_queues) {
        queue->flushQueue();
    }
}

bool SlicedVideoSourceAdapter::process(const std::string&, const std::vector<Morvel::Media*>&, Morvel::Output&)
{
    throw std::string("SlicedVideoSourceAdapter::process: internal error");
}

void SlicedVideoSourceAdapter::reset()
{
    LOG_DEBUG("SlicedVideoSourceAdapter::State::reset - Total amount of frames processed: " << m_processed.load());
    LOG_DEBUG("SlicedVideoSourceAdapter::State::reset - Frames in queue:" << m_queues.size());
    {
        Crell::Mutex::Guard guard(*m_geometryLock);
        m_processed = 0;
        m_tally = 0;
        m_mask = 0;
        m_currentFrame = 0;
    }
    m_reportNotRunning = true;
    for (auto& queue : m_queues) {
        queue->flushQueue();
    }
}

void SlicedVideoSourceAdapter::notifyOfRemoval()
{
    for (auto& queue : m_queues) {
        queue->flushQueue();
    }
}

void SlicedVideoSourceAdapter::notifyCaptureRate(int rate)
{
    m_captureRate = rate;
}

void SlicedVideoSourceAdapter::registerObserver(IFrameGeometryObserver* observer)
{
    if (!observer) {
        return;
    }
    Crell::Mutex::Guard guard(*m_geometryLock);
    m_observers.push_back(observer);
}

void SlicedVideoSourceAdapter::onHandleMedia(const std::vector<unsigned char>& unit)
{
    if (getGraphState() != Morvel::MORVEL_GRAPH_RUNNING) {
        if (m_reportNotRunning.exchange(false)) {
            LOG_DEBUG("SlicedVideoSourceAdapter::State::onHandleMedia - Received a frame while the graph was not "
                      "running");
        }
        return;
    }
    if (unit.size() <= FrameSlice::kTrailerSize || unit.size() > 0xFFFFFFFFu) {
        LOG_ERROR("unit of " << unit.size() << " bytes dropped: the slice trailer needs " << FrameSlice::kTrailerSize
                             << " bytes after at least one byte");
        return;
    }
    const FrameSlice slice = FrameSlice::fromTrailer(unit.data() + unit.size() - FrameSlice::kTrailerSize);
    const std::uint32_t index = slice.sliceIndex();
    if (index >= m_slices) {
        LOG_ERROR("unit dropped: slice index " << index << " not below the slice count " << m_slices);
        return;
    }
    std::shared_ptr<FrameSlice> record;
    {
        Crell::Mutex::Guard guard(*m_geometryLock);
        auto& entry = m_geometry->slices[index];
        if (!entry) {
            entry = std::make_shared<FrameSlice>(slice);
        } else {
            *entry = slice;
        }
        updateSlicesReceived(slice);
    }
    auto frame = m_pool.acquire(unit.data(), unit.size());
    if (frame->slice && frame->slice.use_count() == 1) {
        *frame->slice = slice;
    } else {
        frame->slice = std::make_shared<FrameSlice>(slice);
    }
    frame->name = m_pinNames[index];
    frame->frameNumber = slice.frameNumber();
    m_queues[index]->enqueueFrame(std::move(frame));
    const std::uint32_t processed = ++m_processed;
    if (s_verbose && processed % 30 == 0) {
        LOG_DEBUG("SlicedVideoSourceAdapter::State::logDebugInfo - " << Morvel::mediaUsage2string());
        LOG_DEBUG("SlicedVideoSourceAdapter::State::logDebugInfo - " << Morvel::latencies2string(this));
        LOG_DEBUG("SlicedVideoSourceAdapter::State::logDebugInfo - " << Morvel::scheduler2string());
        LOG_DEBUG("SlicedVideoSourceAdapter::State::logDebugInfo - " << Morvel::threads2string());
    }
    scheduleNextProduction();
}

void SlicedVideoSourceAdapter::updateSlicesReceived(const FrameSlice& slice)
{
    if (slice.frameNumber() != m_currentFrame) {
        LOG_DEBUG("SlicedVideoSourceAdapter::State::updateSlicesReceived - slice/frame mismatch");
        LOG_DEBUG("  slice " << slice.sliceIndex() << " current frame " << m_currentFrame << " slice frame "
                             << slice.frameNumber());
        LOG_DEBUG("  re-starting slice state");
        m_tally = 0;
        m_mask = 0;
        m_currentFrame = slice.frameNumber();
    }
    m_mask |= 1u << slice.sliceIndex();
    const std::uint32_t full = (1u << m_slices) - 1u;
    if (m_mask == full) {
        m_currentFrame = slice.frameNumber() + 1;
        m_tally = m_slices * (slice.frameNumber() + 1);
        m_mask = 0;
    }
    if (m_tally == m_slices) {
        for (IFrameGeometryObserver* observer : m_observers) {
            observer->onGeometryChanged(m_geometry);
        }
    }
}

bool SlicedVideoSourceAdapter::produce(Morvel::Output& output)
{
    bool more = false;
    for (auto& queue : m_queues) {
        const auto frame = queue->popFrame(false);
        if (!frame) {
            continue;
        }
        more = queue->getQueueSize() > 0;
        const auto size = static_cast<std::uint32_t>(frame->bytes.size() - FrameSlice::kTrailerSize);
        pushAndRelease(output, "out", frame->name, new Media_Video(frame->bytes.data(), size));
    }
    if (more) {
        scheduleNextProduction();
    }
    return true;
}

} // namespace MediaStream
