#pragma once

#include "core/LegacyProtocol/ImageCodec.h"
#include "video/decoder/DecodeResultElement.h"
#include "video/decoder/DecodeTaskElement.h"
#include "video/decoder/Image.h"
#include "video/decoder/locking_queue.h"

#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstddef>
#include <memory>

namespace OrvCodec {

class DecoderImpl;

// Decodes legacy image updates on a pool of worker threads, each with its own decoder, straight
// into the caller's surface; each finished job leaves its rectangle on the result queue, after
// its pixels are written.
//
// Threads: jobs are submitted from any thread (the session's Ice thread); results are taken by one
// consumer thread, which must not be the submitting one once more jobs are outstanding than the
// queues hold (see below); shutDown from the owner's thread. Every wait is a Boost interruption
// point.
//
// Both queues are bounded: a submitter waits while kMaxQueuedJobs jobs are queued, and a worker
// waits while kMaxQueuedResults results are not taken, so a stalled consumer slows the submitter
// down instead of growing memory without limit.
//
// Every job yields exactly one result until the pool is shut down: a job that cannot be decoded
// (bad bytes, unknown codec, an exception in its decoder, no memory for its copy) yields one
// with `decoded` false and an ERROR line that says why.
class ThreadedDecoder {
public:
    static constexpr size_t kMaxQueuedJobs = 1024;
    static constexpr size_t kMaxQueuedResults = 4096;

    // Starts the pool: `threads` workers, at most 32; 0 means one per hardware thread, at most
    // 16; at least one. A negative setting arrives as a large unsigned number and so starts 32.
    explicit ThreadedDecoder(unsigned int threads);
    ~ThreadedDecoder();
    ThreadedDecoder(const ThreadedDecoder&) = delete;
    ThreadedDecoder& operator=(const ThreadedDecoder&) = delete;

    // The pool size for a constructor argument on a machine with `hardwareThreads` threads.
    static unsigned poolSize(unsigned threads, unsigned hardwareThreads);

    size_t threadCount() const { return m_threadCount; }
    // Jobs queued and not yet taken by a worker.
    size_t queuedJobs() const { return m_inputQueue.size(); }

    // Copies `length` bytes and queues the job of decoding them with `codec` into the rectangle
    // (x, y, width, height) of `output`; waits while the job queue is full. `stride` is carried in
    // the input record. The caller's buffer is not used after the call.
    void submitDecodingJob(LegacyProtocol::ImageCodec codec, const unsigned char* bytes, int length, unsigned x,
                           unsigned y, unsigned width, unsigned height, unsigned stride,
                           std::shared_ptr<Imagery::Image> output);

    // Waits for and removes the next result; the consumer calls endDecodeResultUsage once it has
    // handled it.
    DecodeResultElement getNextDecodeResult();
    void endDecodeResultUsage();

    // With jobs queued, returns when every job submitted so far has been decoded and its result
    // queued; with none queued, returns at once, even while workers still decode jobs they took.
    void waitForAllDecodingJobs();
    // Returns when every job submitted so far has been decoded and its result queued, the jobs
    // workers have already taken included: afterwards no worker writes into an output image.
    void waitUntilJobsDecoded();
    // Returns when every queued result has been handled by the consumer.
    void waitForAllDecodedData();
    void waitUntilAllDecodeIsProcessed();

    // Drop queued jobs (without results) and queued results.
    void emptyInputQueue();
    void emptyOutputQueue();

    // Stops and joins the workers, then drops what is still queued. Harmless to call again.
    void shutDown();

    // The single steps of a job, which the submitter and the workers are made of.
    //
    // Queues the job as it is, waiting while the job queue is full. Its input copy, when it has
    // one, must come from ippsMalloc_8u: endDecodeTaskUsage frees it.
    void enqueueDecodeTask(DecodeTaskElement& task);
    // Waits for and removes the next job; the taker calls endDecodeTaskUsage once it is done with it.
    DecodeTaskElement getNextDecodeTask();
    // Queues a result for the consumer, waiting while the result queue is full.
    void enqueueDecodeResult(DecodeResultElement& result);
    // Frees the job's input copy and counts the job as finished.
    void endDecodeTaskUsage(DecodeTaskElement& task);
    // A decoder set to the codec; one refused by DecoderImpl fails every update it is given.
    static std::unique_ptr<DecoderImpl> createDecoder(LegacyProtocol::ImageCodec codec);

private:
    void workerThread();
    bool decodeTask(const DecodeTaskElement& task, std::unique_ptr<DecoderImpl>& decoder,
                    LegacyProtocol::ImageCodec& current);

    std::atomic<bool> m_running{false};
    boost::locking_queue<DecodeTaskElement> m_inputQueue{kMaxQueuedJobs};
    boost::locking_queue<DecodeResultElement> m_outputQueue{kMaxQueuedResults};
    boost::thread_group m_threads;
    size_t m_threadCount = 0;
};

} // namespace OrvCodec
