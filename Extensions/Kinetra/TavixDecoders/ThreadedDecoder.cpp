/*
 * Turns queued pairs of a unit and a frame into decoded pixels on a fixed set of threads and
 * reports the outcome through the job's future. submitJob puts the job in m_queue; internalMain,
 * running on each worker, takes it out, decodes it and settles its promise. Both the destructor
 * and a failing constructor call shutdown before they join, because a worker waiting for a job
 * would otherwise not return.
 */
#include "ThreadedDecoder.h"

#include "utilities/Log/LogStream.h"
#include "video/Frames/IVideoFrame.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

std::uint32_t ThreadUsage::workerCount(std::uint32_t hardware) const
{
    // An explicit count ignores the hardware: 40 with a maxThreads of 32 gives 32 even on 8
    // hardware threads, while 0 on 24 hardware threads gives maxAutoThreads, 16 by default.
    const std::uint32_t wanted = threads != 0 ? std::min(threads, maxThreads) : std::min(hardware, maxAutoThreads);
    // A pool without workers would leave every job unanswered.
    return std::max<std::uint32_t>(wanted, 1);
}

ThreadedDecoder::ThreadedDecoder(const ThreadUsage& usage, ImageCodec codec)
{
    const std::uint32_t count = usage.workerCount(std::thread::hardware_concurrency());
    m_threads.reserve(count);
    try {
        for (std::uint32_t i = 0; i < count; ++i)
            m_threads.emplace_back(&ThreadedDecoder::internalMain, this, codec);
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // std::thread ends the process, so the workers already started are stopped and joined
        // here.
        shutdown();
        for (auto& thread : m_threads)
            thread.join();
        throw;
    }
    LOG_DEBUG("Using " << count << " threads");
}

ThreadedDecoder::~ThreadedDecoder()
{
    shutdown();
    for (auto& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void ThreadedDecoder::shutdown()
{
    m_running.exchange(false);
    m_queue.shutdownQueue();
}

std::future<void> ThreadedDecoder::submitJob(Job&& job)
{
    return m_queue.addTask(std::move(job));
}

void ThreadedDecoder::internalMain(ImageCodec codec)
{
    TavixCodecDecoder decoder(codec);
    while (m_running.load()) {
        std::optional<TaskTracker<Job>> job;
        try {
            job.emplace(m_queue.getTask());
        } catch (const QueueShutdownException&) {
            return;
        } catch (const std::exception& error) {
            LOG_ERROR(
                "ThreadedDecoder::internalMain: Internal decode thread exited because of error: " << error.what());
            return;
        }
        try {
            TavixDecoderData& unit = job->task.first;
            if (!job->task.second)
                throw std::invalid_argument("job without a frame");
            if (decoder.decode(unit, job->task.second->getWritableVideoData())) {
                job->promise.set_value();
                continue;
            }
            // The decoder has logged why.
            job->promise.set_exception(std::make_exception_ptr(std::runtime_error(
                "unit (" + std::to_string(unit.left) + ", " + std::to_string(unit.top) + ", " +
                std::to_string(unit.right) + ", " + std::to_string(unit.bottom) + ") was not decoded")));
        } catch (const std::exception& error) {
            // The worker stays: a pool whose workers died would leave later jobs unanswered.
            LOG_ERROR("ThreadedDecoder::internalMain: decode failed: " << error.what());
            job->promise.set_exception(std::current_exception());
        }
    }
}
