#include "ThreadedEncoder.h"

#include "JpegLsEncoder.h"
#include "RawEncoder.h"
#include "Tavix2Encoder.h"
#include "Tavix3Encoder.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <optional>

namespace Encoders {

std::uint32_t ThreadedEncoder::workersFor(const ThreadUsage& usage, std::uint32_t hardware)
{
    if (usage.threads != 0)
        return std::min(usage.threads, usage.maxThreads);
    return std::min(hardware, usage.maxAutoThreads);
}

ThreadedEncoder::ThreadedEncoder(const EncodeResultConsumer& consumer, ThreadUsage usage,
                                 LegacyProtocol::ImageCodec codec, std::uint32_t qualityFactor, bool qualityBoost,
                                 std::shared_ptr<Utilities::Statistics>)
    : m_qualityFactor(qualityFactor), m_qualityBoost(qualityBoost)
{
    const std::uint32_t count = workersFor(usage, std::thread::hardware_concurrency());
    if (count == 0)
        throw Utilities::Exception("ThreadedEncoder::ThreadedEncoder - no worker to start (threads " +
                                   std::to_string(usage.threads) + ", max threads " + std::to_string(usage.maxThreads) +
                                   ", max auto threads " + std::to_string(usage.maxAutoThreads) +
                                   "): at least 1 is needed");
    m_workers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_workers.emplace_back(&ThreadedEncoder::internalMain, this, consumer, codec);
    LOG_DEBUG("ThreadedEncoder::ThreadedEncoder - Using " << count << " threads");
}

ThreadedEncoder::~ThreadedEncoder()
{
    m_running = false;
    m_queue.shutdownQueue();
    for (std::thread& worker : m_workers)
        worker.join();
}

std::future<void> ThreadedEncoder::submitJob(EncodeJob&& job)
{
    return m_queue.addTask(std::move(job));
}

std::vector<std::future<void>> ThreadedEncoder::submitJobs(std::vector<EncodeJob>&& jobs)
{
    return m_queue.addTasks(std::move(jobs));
}

void ThreadedEncoder::setQualityFactor(int factor)
{
    m_qualityFactor = static_cast<std::uint32_t>(std::max(factor, 0));
}

void ThreadedEncoder::setQualityBoost(bool boost)
{
    m_qualityBoost = boost;
}

std::shared_ptr<IEncoder> ThreadedEncoder::createEncoder(LegacyProtocol::ImageCodec codec) const
{
    switch (codec) {
    case LegacyProtocol::RAW:
        return std::make_shared<RawEncoder>();
    case LegacyProtocol::Tavix2:
        return std::make_shared<Tavix2Encoder>();
    case LegacyProtocol::JPEGLS1:
        return std::make_shared<JpegLsEncoder>();
    default:
        return std::make_shared<Tavix3Encoder>();
    }
}

void ThreadedEncoder::internalMain(EncodeResultConsumer consumer, LegacyProtocol::ImageCodec codec)
{
    std::shared_ptr<IEncoder> encoder = createEncoder(codec);
    EncodeResultElement element;
    element.data.assign(EncodeResultElement::kCapacity, 0);
    bool boost = m_qualityBoost;
    std::uint32_t quality = m_qualityFactor;
    encoder->setQualityBoost(boost);
    encoder->setQualityFactor(quality);
    while (m_running) {
        std::optional<TaskTracker<EncodeJob>> job;
        try {
            job.emplace(m_queue.getTask());
        } catch (const QueueShutdownException&) {
            break;
        }
        if (m_qualityFactor != quality) {
            quality = m_qualityFactor;
            encoder->setQualityFactor(quality);
        }
        if (m_qualityBoost != boost) {
            boost = m_qualityBoost;
            encoder->setQualityBoost(boost);
        }
        const auto& region = job->task.region;
        element.size = 0;
        try {
            const FrameData& pixels = job->task.frame.get()->access.readable();
            encoder->encode(pixels.bits(), region.left, region.top, region.right - region.left,
                            region.bottom - region.top, static_cast<std::int32_t>(pixels.bytesPerLine() / 4),
                            element.data.data(), EncodeResultElement::kCapacity, element.size);
        } catch (const std::exception& error) {
            LOG_ERROR("ThreadedEncoder::internalMain - chunk (" << region.left << ", " << region.top << ", "
                                                                << region.right << ", " << region.bottom
                                                                << ") not encoded: " << error.what());
            element.size = 0;
        }
        element.left = region.left;
        element.top = region.top;
        element.right = region.right;
        element.bottom = region.bottom;
        try {
            consumer(element);
        } catch (const std::exception& error) {
            LOG_ERROR("ThreadedEncoder::internalMain - result consumer failed: " << error.what());
        }
        // The mapping is let go before the submitter learns the job is done, so the last unmap
        // happens before its encode call returns.
        job->task.frame = {};
        job->promise.set_value();
    }
}

} // namespace Encoders
