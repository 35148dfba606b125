// The worker pool: its size, thousands of mixed-codec updates decoded at once into one surface
// against a one-worker decode, failures that still count, the bounded queues and shutting down.
#include "video/decoder/ThreadedDecoder.h"
#include "platform/Ipp/IppMemory.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "video/decoder/DecoderImpl.h"
#include "video/decoder/testing/EncodedUpdates.h"
#include "video/decoder/testing/Surface.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace LegacyDecoderTesting;
using LegacyProtocol::ImageCodec;
using OrvCodec::DecodeResultElement;
using OrvCodec::ThreadedDecoder;
using Utilities::Testing::LogCapture;

namespace {

constexpr auto kStillBlocked = std::chrono::milliseconds(100);

struct Job {
    ImageCodec codec;
    uint32_t x, y, w, h;
    std::vector<uint8_t> payload;
    bool valid;
};

// 2040 tiles of 32x32 over a 1920x1088 desktop, in all four codecs; every 101st payload is cut in
// half and every 211th names codec 7, so failures are mixed in with the rest.
struct Workload {
    static constexpr uint32_t kWidth = 1920, kHeight = 1088, kTile = 32;
    Picture source = desktopPicture(kWidth, kHeight);
    std::vector<Job> jobs;
    size_t failures = 0;

    Workload()
    {
        size_t i = 0;
        for (uint32_t y = 0; y < kHeight; y += kTile)
            for (uint32_t x = 0; x < kWidth; x += kTile, ++i) {
                const auto codec = static_cast<ImageCodec>((i + y / kTile) % 4);
                Job job{codec, x, y, kTile, kTile, encodeUpdate(codec, source, x, y, kTile, kTile), true};
                if (i % 101 == 50) {
                    job.payload.resize(job.payload.size() / 2);
                    job.valid = false;
                } else if (i % 211 == 7) {
                    job.codec = static_cast<ImageCodec>(7);
                    job.valid = false;
                }
                failures += job.valid ? 0 : 1;
                jobs.push_back(std::move(job));
            }
    }

    static const Workload& get()
    {
        static const Workload workload;
        return workload;
    }
};

struct Outcome {
    std::vector<DecodeResultElement> results;
    size_t missing = 0;
};

// Submits every job from this thread while a consumer thread takes the results, as the session
// does; returns when everything submitted has been decoded and handled.
Outcome decodeAll(ThreadedDecoder& pool, const std::vector<Job>& jobs, Surface& surface)
{
    Outcome outcome;
    boost::thread consumer([&] {
        try {
            for (;;) {
                outcome.results.push_back(pool.getNextDecodeResult());
                pool.endDecodeResultUsage();
            }
        } catch (const boost::thread_interrupted&) {
        }
    });
    const auto output = surface.image();
    for (const Job& job : jobs)
        pool.submitDecodingJob(job.codec, job.payload.data(), int(job.payload.size()), job.x, job.y, job.w, job.h,
                               job.w, output);
    // The pool's combined wait returns at once when the input queue is empty, even while workers
    // still decode the last jobs they took, and the consumer would be stopped short of their
    // results: every job's result is queued first, then every result is handled.
    pool.waitUntilJobsDecoded();
    pool.waitForAllDecodedData();
    consumer.interrupt();
    consumer.join();
    return outcome;
}

const Surface& oneWorkerDecode()
{
    static const Surface surface = [] {
        Surface s(Workload::kWidth, Workload::kHeight, 16);
        ThreadedDecoder pool(1);
        decodeAll(pool, Workload::get().jobs, s);
        return s;
    }();
    return surface;
}

} // namespace

struct PoolSizeCase {
    unsigned threads, hardware, expected;
};

TEST(ThreadedDecoderTest, PoolSizeFollowsTheSettingAndTheHardware)
{
    const PoolSizeCase cases[] = {{0, 8, 8}, {0, 24, 16}, {0, 0, 1}, {5, 8, 5}, {40, 8, 32}, {1, 64, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ThreadedDecoder::poolSize(c.threads, c.hardware), c.expected) << c.threads << " on " << c.hardware;
    EXPECT_EQ(ThreadedDecoder(5).threadCount(), 5u);
    EXPECT_EQ(ThreadedDecoder(40).threadCount(), 32u);
}

TEST(ThreadedDecoderTest, NegativeSettingStartsTheLargestPool)
{
    ThreadedDecoder pool(static_cast<unsigned>(-1));
    EXPECT_EQ(pool.threadCount(), 32u);
}

class ThreadedDecoderLoadTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ThreadedDecoderLoadTest, MixedCodecJobsGiveOneResultEachAndTheOneWorkerPicture)
{
    const Workload& workload = Workload::get();
    const Surface& reference = oneWorkerDecode();
    Surface surface(Workload::kWidth, Workload::kHeight, 16);
    ThreadedDecoder pool(GetParam());
    LogCapture quiet(Utilities::Log::FATAL);
    const Outcome outcome = decodeAll(pool, workload.jobs, surface);

    ASSERT_EQ(outcome.results.size(), workload.jobs.size());
    std::map<std::pair<int, int>, DecodeResultElement> byPlace;
    for (const auto& r : outcome.results) {
        EXPECT_EQ(r.width, int(Workload::kTile));
        EXPECT_TRUE(byPlace.emplace(std::make_pair(int(r.x), int(r.y)), r).second) << r.x << "," << r.y;
    }
    size_t failed = 0;
    for (const Job& job : workload.jobs) {
        const auto& r = byPlace.at({int(job.x), int(job.y)});
        EXPECT_EQ(r.decoded, job.valid) << job.x << "," << job.y << " codec " << int(job.codec);
        failed += r.decoded ? 0 : 1;
    }
    EXPECT_EQ(failed, workload.failures);
    EXPECT_TRUE(surface.pixels == reference.pixels);
    EXPECT_EQ(surface.changedOutside(0, 0, Workload::kWidth, Workload::kHeight), 0u);

    // The lossless tiles hold the source exactly.
    for (const Job& job : workload.jobs) {
        if (!job.valid || (job.codec != LegacyProtocol::RAW && job.codec != LegacyProtocol::JPEGLS1))
            continue;
        for (uint32_t row = 0; row < job.h; ++row)
            for (uint32_t column = 0; column < job.w; ++column)
                ASSERT_EQ(surface.at(job.x + column, job.y + row), workload.source.at(job.x + column, job.y + row));
    }
}

INSTANTIATE_TEST_SUITE_P(PoolSizes, ThreadedDecoderLoadTest, ::testing::Values(0u, 5u, 40u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Threads" + std::to_string(info.param);
                         });

TEST(ThreadedDecoderTest, FailedJobsStillYieldTheirResultInOrder)
{
    ThreadedDecoder pool(1);
    Surface surface(64, 64);
    const Picture picture = desktopPicture(64, 64);
    std::vector<uint8_t> reruz = encodeUpdate(LegacyProtocol::Tavix2, picture, 0, 0, 32, 32);
    reruz.resize(reruz.size() / 3);
    const std::vector<uint8_t> raw = encodeUpdate(LegacyProtocol::RAW, picture, 0, 0, 16, 16);
    LogCapture log(Utilities::Log::ERROR);
    pool.submitDecodingJob(static_cast<ImageCodec>(7), raw.data(), int(raw.size()), 0, 0, 16, 16, 16, surface.image());
    pool.submitDecodingJob(LegacyProtocol::Tavix2, reruz.data(), int(reruz.size()), 32, 0, 32, 32, 32, surface.image());
    pool.submitDecodingJob(LegacyProtocol::RAW, raw.data(), int(raw.size()), 0, 40, 16, 16, 16, surface.image());
    pool.submitDecodingJob(LegacyProtocol::RAW, raw.data(), int(raw.size()) - 4, 0, 40, 16, 16, 16, surface.image());
    std::vector<std::pair<int, bool>> seen;
    for (int i = 0; i < 4; ++i) {
        const DecodeResultElement r = pool.getNextDecodeResult();
        seen.emplace_back(r.x * 100 + r.y, r.decoded);
        pool.endDecodeResultUsage();
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, false}, {3200, false}, {40, true}, {40, false}}));
    EXPECT_TRUE(log.anyLineHolds("image codec 7 is outside"));
    // Only the one RAW update that fits its bytes wrote outside the RERUZ rectangle.
    EXPECT_EQ(surface.changedOutside(32, 0, 32, 32), 16u * 16u);
}

// The result is queued after the pixels are written, and the full wait covers jobs a worker has
// already taken: when it returns, the whole update is in the surface.
TEST(ThreadedDecoderTest, WaitUntilJobsDecodedReturnsOnlyWhenTheWorkersAreIdle)
{
    ThreadedDecoder pool(2);
    Surface surface(1920, 1080, 0);
    for (uint32_t round = 1; round <= 20; ++round) {
        const std::vector<uint32_t> pixels(size_t(1920) * 1080, round);
        pool.submitDecodingJob(LegacyProtocol::RAW, reinterpret_cast<const unsigned char*>(pixels.data()),
                               int(pixels.size() * 4), 0, 0, 1920, 1080, 1920, surface.image());
        // Once a worker has taken the job, the queue is empty while the pixels are still being copied.
        while (pool.queuedJobs() != 0)
            std::this_thread::yield();
        pool.waitUntilJobsDecoded();
        ASSERT_EQ(surface.pixels.back(), round);
        pool.getNextDecodeResult();
        pool.endDecodeResultUsage();
    }
}

// The queue-only wait joins the job queue only while it holds jobs: once the last job is taken it
// returns at once, although the worker that took it is still busy (here waiting to queue its result
// behind results nobody takes). The full wait still waits for that worker.
TEST(ThreadedDecoderTest, WaitForAllDecodingJobsJoinsOnlyWhileJobsAreQueued)
{
    ThreadedDecoder pool(1);
    Surface surface(4, 4);
    const uint32_t pixel = 9;
    for (size_t i = 0; i < ThreadedDecoder::kMaxQueuedResults + 1; ++i)
        pool.submitDecodingJob(LegacyProtocol::RAW, reinterpret_cast<const unsigned char*>(&pixel), 4, 0, 0, 1, 1, 1,
                               surface.image());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pool.queuedJobs() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(pool.queuedJobs(), 0u);

    auto queueOnly = std::async(std::launch::async, [&] { pool.waitForAllDecodingJobs(); });
    auto full = std::async(std::launch::async, [&] { pool.waitUntilJobsDecoded(); });
    const bool queueOnlyReturned = queueOnly.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(queueOnlyReturned) << "waited for a job that was no longer queued";
    EXPECT_EQ(full.wait_for(kStillBlocked), std::future_status::timeout);
    for (size_t i = 0; i < ThreadedDecoder::kMaxQueuedResults + 1; ++i) {
        pool.getNextDecodeResult();
        pool.endDecodeResultUsage();
    }
    full.get();
    queueOnly.get();
}

// The pool's lines carry their own fixed name where other lines carry the logging function's.
TEST(ThreadedDecoderTest, ThePoolsLinesCarryTheirOwnName)
{
    LogCapture log(Utilities::Log::DEBUG);
    {
        ThreadedDecoder pool(2);
    }
    const auto endsWith = [&](const std::string& text) {
        for (const std::string& line : log.lines()) {
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(endsWith("DEBUG - ThreadedDecoder::ThreadedDecoder, using 2 threads\n"));
    // How many wake-ups are left queued depends on when each worker saw its interruption.
    EXPECT_TRUE(log.anyLineHolds("DEBUG - ThreadedDecoder::shutDown: m_inputQueue: "));
    EXPECT_TRUE(log.linesWith("ThreadedDecoder::ThreadedDecoder - ").empty());
}

// With nobody taking results, the submitter ends up waiting instead of queueing without limit,
// and carries on once a consumer drains the results.
TEST(ThreadedDecoderTest, FullQueuesMakeTheSubmitterWait)
{
    ThreadedDecoder pool(1);
    Surface surface(4, 4);
    const uint32_t pixel = 0x123456;
    const size_t jobs = ThreadedDecoder::kMaxQueuedResults + ThreadedDecoder::kMaxQueuedJobs + 50;
    auto submitted = std::async(std::launch::async, [&] {
        for (size_t i = 0; i < jobs; ++i)
            pool.submitDecodingJob(LegacyProtocol::RAW, reinterpret_cast<const unsigned char*>(&pixel), 4, 1, 1, 1, 1,
                                   1, surface.image());
    });
    EXPECT_EQ(submitted.wait_for(kStillBlocked), std::future_status::timeout);
    size_t decoded = 0;
    for (size_t i = 0; i < jobs; ++i) {
        decoded += pool.getNextDecodeResult().decoded ? 1 : 0;
        pool.endDecodeResultUsage();
    }
    submitted.get();
    EXPECT_EQ(decoded, jobs);
    EXPECT_EQ(surface.at(1, 1), pixel);
}

TEST(ThreadedDecoderTest, ShutDownTwiceIsHarmlessAndLaterJobsAreDropped)
{
    ThreadedDecoder pool(4);
    pool.shutDown();
    pool.shutDown();
    Surface surface(4, 4);
    const uint32_t pixel = 1;
    LogCapture log(Utilities::Log::WARN);
    pool.submitDecodingJob(LegacyProtocol::RAW, reinterpret_cast<const unsigned char*>(&pixel), 4, 0, 0, 1, 1, 1,
                           surface.image());
    EXPECT_TRUE(log.anyLineHolds("the pool is shut down"));
    pool.waitUntilAllDecodeIsProcessed();
    EXPECT_EQ(surface.changedOutside(0, 0, 0, 0), 0u);
}

// Jobs still queued when the workers stop are settled without results (and their copies freed,
// which the leak checker of the sanitizer build sees), so a later wait does not hang. With nobody
// taking results the one worker stalls on the full result queue, so the last jobs are certain to
// be still queued when the pool shuts down.
TEST(ThreadedDecoderTest, ShutDownSettlesTheJobsStillQueued)
{
    ThreadedDecoder pool(1);
    Surface surface(16, 16);
    const uint32_t early = 5, late = 7;
    // One more than the result queue holds: the worker decodes the last of these and then waits
    // to queue its result.
    for (size_t i = 0; i < ThreadedDecoder::kMaxQueuedResults + 1; ++i)
        pool.submitDecodingJob(LegacyProtocol::RAW, reinterpret_cast<const unsigned char*>(&early), 4, 0, 0, 1, 1, 1,
                               surface.image());
    constexpr unsigned kStranded = 100;
    for (unsigned i = 0; i < kStranded; ++i)
        pool.submitDecodingJob(LegacyProtocol::RAW, reinterpret_cast<const unsigned char*>(&late), 4, i % 16,
                               1 + i / 16, 1, 1, 1, surface.image());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pool.queuedJobs() > kStranded && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(pool.queuedJobs(), kStranded) << "the worker should stall with exactly the last jobs queued";

    pool.shutDown();
    EXPECT_EQ(pool.queuedJobs(), 0u);
    // Returns only when every job and every result is settled; a job left unsettled hangs here.
    pool.waitUntilAllDecodeIsProcessed();
    EXPECT_EQ(surface.at(0, 0), early);
    EXPECT_EQ(surface.changedOutside(0, 0, 1, 1), 0u) << "a job still queued at the shut-down was decoded";
}

namespace {

// A job as the submitter makes it: its own copy of the bytes from the pool's allocator.
OrvCodec::DecodeTaskElement rawJob(uint32_t pixel, uint32_t x, uint32_t y, std::shared_ptr<Imagery::Image> output)
{
    auto input = std::make_shared<Imagery::Image>();
    input->data = Platform::Ipp::ippsMalloc_8u(4);
    std::memcpy(input->data, &pixel, 4);
    input->dataLength = 4;
    input->x = x;
    input->y = y;
    input->width = 1;
    input->height = 1;
    input->pixelStride = 1;
    return OrvCodec::DecodeTaskElement{LegacyProtocol::RAW, input, std::move(output)};
}

} // namespace

// The steps a job goes through, called one by one: a queued job is taken and decoded by a worker,
// a queued result reaches the consumer, a job taken by hand is settled by hand (its copy freed,
// which the leak checker of the sanitizer build sees), and a made decoder decodes its codec.
TEST(ThreadedDecoderTest, TheSingleStepsAreTheWorkersOwn)
{
    Surface surface(4, 4);
    ThreadedDecoder pool(1);
    OrvCodec::DecodeTaskElement job = rawJob(0x11223344u, 2, 1, surface.image());
    pool.enqueueDecodeTask(job);
    DecodeResultElement decoded = pool.getNextDecodeResult();
    pool.endDecodeResultUsage();
    EXPECT_EQ(std::make_tuple(decoded.x, decoded.y, decoded.width, decoded.height, decoded.decoded),
              std::make_tuple(int16_t(2), int16_t(1), int16_t(1), int16_t(1), true));
    EXPECT_EQ(surface.at(2, 1), 0x11223344u);

    DecodeResultElement made{};
    made.x = 3;
    made.height = 9;
    pool.enqueueDecodeResult(made);
    const DecodeResultElement taken = pool.getNextDecodeResult();
    pool.endDecodeResultUsage();
    EXPECT_EQ(std::make_pair(taken.x, taken.height), std::make_pair(int16_t(3), int16_t(9)));
    pool.waitForAllDecodedData();

    // With the workers gone, the job stays queued until it is taken here.
    pool.shutDown();
    OrvCodec::DecodeTaskElement later = rawJob(5, 0, 0, surface.image());
    pool.enqueueDecodeTask(later);
    EXPECT_EQ(pool.queuedJobs(), 1u);
    OrvCodec::DecodeTaskElement next = pool.getNextDecodeTask();
    EXPECT_EQ(next.input, later.input);
    pool.endDecodeTaskUsage(next);
    EXPECT_EQ(later.input->data, nullptr);
    pool.waitForAllDecodingJobs();
    EXPECT_EQ(surface.at(0, 0), kSentinel) << "a job taken by hand was decoded";

    auto decoder = ThreadedDecoder::createDecoder(LegacyProtocol::JPEGLS1);
    EXPECT_EQ(decoder->getCodec(), LegacyProtocol::JPEGLS1);
    OrvCodec::DecodeTaskElement direct = rawJob(7, 1, 3, surface.image());
    EXPECT_TRUE(ThreadedDecoder::createDecoder(LegacyProtocol::RAW)->decode(direct.input, direct.output));
    EXPECT_EQ(surface.at(1, 3), 7u);
    Platform::Ipp::ippsFree(direct.input->data);
}
