#pragma once

#include "EncodeJob.h"
#include "IEncoder.h"

#include "Extensions/Kinetra/TavixDecoders/TaskQueue.h"
#include "Extensions/Kinetra/TavixDecoders/ThreadUsage.h"
#include "core/LegacyProtocol/ImageCodec.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Utilities {
class Statistics;
}

namespace Encoders {

// The worker pool behind the built-in encoder: a fixed set of threads, each with its own
// per-codec encoder of the pool's codec and its own result area. Each job's rectangle is encoded
// straight out of the shared frame mapping, the result goes to the consumer on the worker's
// thread and then the job's future completes. A job whose encode or mapping fails still calls the
// consumer (with size 0) and completes.
//
// submitJob and the setters from the owner's thread; quality and boost are stored atomically and
// applied by each worker before its next job. Destruction completes queued jobs without encoding
// them and joins the workers.
class ThreadedEncoder {
public:
    // Throws Utilities::Exception when the usage yields no worker: queued jobs would never run.
    ThreadedEncoder(const EncodeResultConsumer& consumer, ThreadUsage usage, LegacyProtocol::ImageCodec codec,
                    std::uint32_t qualityFactor, bool qualityBoost, std::shared_ptr<Utilities::Statistics> statistics);
    ~ThreadedEncoder();
    ThreadedEncoder(const ThreadedEncoder&) = delete;
    ThreadedEncoder& operator=(const ThreadedEncoder&) = delete;

    std::future<void> submitJob(EncodeJob&& job);
    // A frame's jobs at once: one wake-up for the idle workers; the futures in the jobs' order.
    std::vector<std::future<void>> submitJobs(std::vector<EncodeJob>&& jobs);
    void setQualityFactor(int factor);
    void setQualityBoost(bool boost);
    std::uint32_t qualityFactor() const { return m_qualityFactor; }
    bool qualityBoost() const { return m_qualityBoost; }
    std::size_t workerCount() const { return m_workers.size(); }

    // The per-codec encoder of a codec; Tavix3 for any value outside the four codecs.
    std::shared_ptr<IEncoder> createEncoder(LegacyProtocol::ImageCodec codec) const;
    // min(threads, maxThreads) when threads is set, else min(hardware, maxAutoThreads); 0 is
    // answered, not corrected.
    static std::uint32_t workersFor(const ThreadUsage& usage, std::uint32_t hardware);

private:
    void internalMain(EncodeResultConsumer consumer, LegacyProtocol::ImageCodec codec);

    std::atomic<bool> m_running{true};
    std::atomic<std::uint32_t> m_qualityFactor;
    std::atomic<bool> m_qualityBoost;
    TaskQueue<EncodeJob> m_queue;
    std::vector<std::thread> m_workers;
};

} // namespace Encoders
