#include "mediaStream/receive/VideoSourceAdapter.h"

#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/receive/Media_Video.h"
#include "mediaStream/receive/PushMedia.h"
#include "mediaStream/receive/RateObserverT.h"
#include "utilities/Log/LogStream.h"

#include <cstring>

namespace MediaStream {

namespace {
constexpr int kQueueCapacity = 30;
constexpr float kSkipMilliseconds = 100.0f;
} // namespace

VideoSourceAdapter::VideoSourceAdapter(RateObserverParams* params)
    : Morvel::TaskSource(params ? params->name : std::string(), "VideoSourceAdapter"),
      m_queue(std::make_shared<H264FrameQueue>(kQueueCapacity)), m_pool(kQueueCapacity + 8)
{
    if (!params || !params->controller) {
        throw std::string("VideoSourceAdapter: no rate controller given");
    }
    std::vector<std::shared_ptr<H264FrameQueue>> queues{m_queue};
    params->controller->setQueues(queues);
    addOutputPin("out", "video", Media_Video::kType);
}

VideoSourceAdapter::~VideoSourceAdapter()
{
    LOG_DEBUG("VideoSourceAdapter::State::dtor");
    reset();
}

void VideoSourceAdapter::commence()
{
    scheduleNextProduction();
    m_reportNotRunning = true;
}

void VideoSourceAdapter::conclude()
{
    reset();
}

bool VideoSourceAdapter::process(const std::string&, const std::vector<Morvel::Media*>&, Morvel::Output&)
{
    throw std::string("VideoSourceAdapter::process: internal error");
}

void VideoSourceAdapter::reset()
{
    LOG_DEBUG("VideoSourceAdapter::State::reset - Total amount of frames processed: " << m_processed.load());
    m_processed = 0;
    m_queue->flushQueue();
}

void VideoSourceAdapter::notifyOfRemoval()
{
    m_queue->flushQueue();
}

void VideoSourceAdapter::notifyCaptureRate(int rate)
{
    m_captureRate = rate;
}

void VideoSourceAdapter::onHandleMedia(const std::vector<unsigned char>& unit)
{
    if (getGraphState() != Morvel::MORVEL_GRAPH_RUNNING) {
        if (m_reportNotRunning.exchange(false)) {
            LOG_DEBUG("VideoSourceAdapter::State::onHandleMedia - Received a frame while the graph was not running");
        }
        return;
    }
    if (unit.empty() || unit.size() > 0xFFFFFFFFu) {
        LOG_ERROR("unit of " << unit.size() << " bytes dropped");
        return;
    }
    auto frame = m_pool.acquire(unit.data(), unit.size());
    frame->slice.reset();
    frame->frameNumber = m_processed;
    m_queue->enqueueFrame(std::move(frame));
    if (s_verbose && m_processed % 30 == 0) {
        LOG_DEBUG("VideoSourceAdapter::State::logDebugInfo" << Morvel::mediaUsage2string());
        LOG_DEBUG("VideoSourceAdapter::State::logDebugInfo" << Morvel::latencies2string(this));
        LOG_DEBUG("VideoSourceAdapter::State::logDebugInfo" << Morvel::scheduler2string());
        LOG_DEBUG("VideoSourceAdapter::State::logDebugInfo" << Morvel::threads2string());
    }
    ++m_processed;
    scheduleNextProduction();
}

bool VideoSourceAdapter::produce(Morvel::Output& output)
{
    const float queued = m_queue->calculateQueueTime(m_captureRate);
    const auto frame = m_queue->popFrame(queued >= kSkipMilliseconds);
    if (!frame) {
        return true;
    }
    const int left = m_queue->getQueueSize();
    pushAndRelease(output, "out", "video",
                   new Media_Video(frame->bytes.data(), static_cast<std::uint32_t>(frame->bytes.size())));
    if (left > 0) {
        scheduleNextProduction();
    }
    return true;
}

} // namespace MediaStream
