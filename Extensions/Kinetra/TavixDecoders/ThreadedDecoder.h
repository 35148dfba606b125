#pragma once

#include "TaskQueue.h"
#include "TavixCodecDecoder.h"
#include "TavixDecoderData.h"
#include "ThreadUsage.h"

#include "video/Frames/VideoFrameFwd.h"

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The built-in decoder's worker pool: a fixed set of threads, each with its own per-codec
// decoder, taking jobs (a unit and the frame it is decoded into) from one queue.
//
// Every job's future is answered: ready when the unit was decoded; holding an exception when the
// unit failed (a refused payload, a decoder that threw) or when the pool had shut down before
// the job came; ready without decoding for jobs still queued at shut-down. A worker whose job
// threw keeps working, so the pool never runs out of workers. At least one worker always runs.
//
// submitJob from any thread; the destructor from the owner's.
class ThreadedDecoder {
public:
    using Job = std::pair<TavixDecoderData, IVideoFramePtr>;

    ThreadedDecoder(const ThreadUsage& usage, ImageCodec codec);
    ~ThreadedDecoder();
    ThreadedDecoder(const ThreadedDecoder&) = delete;
    ThreadedDecoder& operator=(const ThreadedDecoder&) = delete;

    std::future<void> submitJob(Job&& job);
    std::size_t workerCount() const { return m_threads.size(); }

    // Ends the queue: queued jobs are answered without decoding, later ones refused. Idempotent.
    void shutdown();

private:
    void internalMain(ImageCodec codec);

    std::atomic<bool> m_running{true};
    TaskQueue<Job> m_queue;
    std::vector<std::thread> m_threads;
};
