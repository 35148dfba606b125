#include "video/decoder/ThreadedDecoder.h"

#include "platform/Ipp/IppMemory.h"
#include "utilities/Log/LogStream.h"
#include "video/decoder/DecoderImpl.h"

#include <algorithm>
#include <exception>

namespace OrvCodec {

namespace {

using Platform::Ipp::Ipp8u;
using Platform::Ipp::ippsCopy_8u;
using Platform::Ipp::ippsFree;
using Platform::Ipp::ippsMalloc_8u;

constexpr unsigned kMaxHardwareThreads = 16;
constexpr unsigned kMaxThreads = 32;

uint32_t saturatedByteSize(unsigned width, unsigned height)
{
    const uint64_t bytes = uint64_t{width} * height * 4;
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

DecodeResultElement resultOf(const Imagery::Image& input, bool decoded)
{
    DecodeResultElement result;
    result.x = static_cast<int16_t>(input.x & 0xFFFF);
    result.y = static_cast<int16_t>(input.y & 0xFFFF);
    result.width = static_cast<int16_t>(input.width & 0xFFFF);
    result.height = static_cast<int16_t>(input.height & 0xFFFF);
    result.decoded = decoded;
    return result;
}

struct IppBufferDeleter {
    void operator()(Ipp8u* buffer) const { ippsFree(buffer); }
};

} // namespace

unsigned ThreadedDecoder::poolSize(unsigned threads, unsigned hardwareThreads)
{
    const unsigned n = threads == 0 ? std::min(hardwareThreads, kMaxHardwareThreads) : std::min(threads, kMaxThreads);
    return std::max(n, 1u);
}

ThreadedDecoder::ThreadedDecoder(unsigned int threads)
{
    const unsigned n = poolSize(threads, boost::thread::hardware_concurrency());
    m_running = true;
    try {
        for (unsigned i = 0; i < n; ++i)
            m_threads.create_thread([this] { workerThread(); });
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the started workers are
        // stopped here.
        shutDown();
        throw;
    }
    m_threadCount = n;
    // The pool's lines name their operation in their own fixed text, in place of the function's name.
    TELVANE_LOG_BARE(Utilities::Log::DEBUG, "ThreadedDecoder::ThreadedDecoder, using " << n << " threads");
}

ThreadedDecoder::~ThreadedDecoder()
{
    shutDown();
}

void ThreadedDecoder::submitDecodingJob(LegacyProtocol::ImageCodec codec, const unsigned char* bytes, int length,
                                        unsigned x, unsigned y, unsigned width, unsigned height, unsigned stride,
                                        std::shared_ptr<Imagery::Image> output)
{
    auto input = std::make_shared<Imagery::Image>();
    input->x = x;
    input->y = y;
    input->width = width;
    input->height = height;
    input->byteSize = saturatedByteSize(width, height);
    input->pixelStride = stride;
    if (!m_running) {
        LOG_WARN("the pool is shut down; the update " << width << "x" << height << " is dropped");
        return;
    }
    std::unique_ptr<Ipp8u, IppBufferDeleter> copy;
    if (length > 0 && bytes != nullptr) {
        copy.reset(ippsMalloc_8u(length));
        if (!copy) {
            LOG_ERROR("no memory for a copy of " << length << " bytes");
            // A result all the same, so that whoever counts this update's decodes is not left waiting.
            m_outputQueue.push_now(resultOf(*input, false));
            return;
        }
        ippsCopy_8u(bytes, copy.get(), length);
        input->dataLength = static_cast<size_t>(length);
    }
    input->data = copy.get();
    DecodeTaskElement task{codec, input, std::move(output)};
    enqueueDecodeTask(task);
    // Queued: the job's finisher owns the copy from here on.
    copy.release();
}

DecodeResultElement ThreadedDecoder::getNextDecodeResult()
{
    return m_outputQueue.pop(true, 0);
}

void ThreadedDecoder::endDecodeResultUsage()
{
    m_outputQueue.task_done();
}

void ThreadedDecoder::waitForAllDecodingJobs()
{
    if (m_inputQueue.size() != 0)
        m_inputQueue.join();
}

void ThreadedDecoder::waitUntilJobsDecoded()
{
    // A job counts as unfinished until its worker has queued the result, so this also waits for
    // jobs that workers have already taken.
    m_inputQueue.join();
}

void ThreadedDecoder::waitForAllDecodedData()
{
    m_outputQueue.join();
}

void ThreadedDecoder::waitUntilAllDecodeIsProcessed()
{
    waitForAllDecodingJobs();
    waitForAllDecodedData();
}

void ThreadedDecoder::enqueueDecodeTask(DecodeTaskElement& task)
{
    m_inputQueue.push(task);
}

DecodeTaskElement ThreadedDecoder::getNextDecodeTask()
{
    return m_inputQueue.pop(true, 0);
}

void ThreadedDecoder::enqueueDecodeResult(DecodeResultElement& result)
{
    m_outputQueue.push(result);
}

void ThreadedDecoder::endDecodeTaskUsage(DecodeTaskElement& task)
{
    if (task.input && task.input->data != nullptr) {
        ippsFree(task.input->data);
        task.input->data = nullptr;
    }
    m_inputQueue.task_done();
}

std::unique_ptr<DecoderImpl> ThreadedDecoder::createDecoder(LegacyProtocol::ImageCodec codec)
{
    auto decoder = std::make_unique<DecoderImpl>();
    decoder->setCodec(codec);
    return decoder;
}

void ThreadedDecoder::emptyInputQueue()
{
    try {
        while (!m_inputQueue.empty()) {
            DecodeTaskElement task = m_inputQueue.pop(false, 0);
            endDecodeTaskUsage(task);
        }
    } catch (const boost::locking_queue<DecodeTaskElement>::queue_empty&) {
        // A running worker took the last element first.
    }
}

void ThreadedDecoder::emptyOutputQueue()
{
    try {
        while (!m_outputQueue.empty()) {
            m_outputQueue.pop(false, 0);
            m_outputQueue.task_done();
        }
    } catch (const boost::locking_queue<DecodeResultElement>::queue_empty&) {
        // The consumer took the last result first.
    }
}

void ThreadedDecoder::shutDown()
{
    try {
        m_running = false;
        // Past the capacity: a worker waiting for a job must get its wake-up even when the queue
        // is full of jobs nobody will decode.
        const size_t workers = m_threads.size();
        for (size_t i = 0; i < workers; ++i)
            m_inputQueue.push_now(DecodeTaskElement{});
        m_threads.interrupt_all();
        m_threads.join_all();
        TELVANE_LOG_BARE(Utilities::Log::DEBUG,
                         "ThreadedDecoder::shutDown: m_inputQueue: " << m_inputQueue.size()
                                                                     << " m_outputQueue: " << m_outputQueue.size());
        emptyInputQueue();
        emptyOutputQueue();
    } catch (const boost::thread_interrupted&) {
        TELVANE_LOG_BARE(Utilities::Log::DEBUG, "ThreadedDecoder::shutDown: threads interrupted");
    }
}

void ThreadedDecoder::workerThread()
{
    LegacyProtocol::ImageCodec current = LegacyProtocol::Tavix3;
    std::unique_ptr<DecoderImpl> decoder = createDecoder(current);
    try {
        while (m_running) {
            DecodeTaskElement task = getNextDecodeTask();
            // The copy is freed and the job settled however this pass ends, an interruption included.
            struct Finisher {
                ThreadedDecoder& pool;
                DecodeTaskElement& task;
                ~Finisher() { pool.endDecodeTaskUsage(task); }
            } finisher{*this, task};
            if (!task.input)
                continue;
            DecodeResultElement result = resultOf(*task.input, decodeTask(task, decoder, current));
            enqueueDecodeResult(result);
        }
    } catch (const boost::thread_interrupted&) {
        // Shut down while waiting.
    }
}

bool ThreadedDecoder::decodeTask(const DecodeTaskElement& task, std::unique_ptr<DecoderImpl>& decoder,
                                 LegacyProtocol::ImageCodec& current)
{
    try {
        if (!decoder || task.codec != current) {
            decoder.reset();
            decoder = createDecoder(task.codec);
            current = task.codec;
        }
        return decoder->decode(task.input, task.output);
    } catch (const boost::thread_interrupted&) {
        throw;
    } catch (const std::exception& e) {
        LOG_ERROR("decoding with codec " << static_cast<int>(task.codec) << " threw: " << e.what());
    } catch (...) {
        LOG_ERROR("decoding with codec " << static_cast<int>(task.codec) << " threw an unknown exception");
    }
    // A decoder that threw may be half-way through a change of its state; the next job gets a new one.
    decoder.reset();
    return false;
}

} // namespace OrvCodec
