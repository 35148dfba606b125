/*
 * Exercises VideoFramePool through its checkouts, first on one thread and then with frames
 * returned from others. A checkout takes a frame out of the ring, and dropping its last copy puts
 * the frame back, so the tests mostly count free frames or collect frame addresses to show that
 * none is lost or doubled. Checkouts with a reference also swap the worked frame into the
 * reference's place when they end. Most tests start from poolOf, whose frames are all 16 by 8
 * BGRA.
 */
#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"
#include "Extensions/Kinetra/VideoComponents/VideoPoolReferenceCheckout.h"
#include "video/Frames/FrameData.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/RawVideoFrame.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

const MediaInfo kBgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);

IVideoFramePtr rawFrame(unsigned width = 16, unsigned height = 8)
{
    return std::make_shared<RawVideoFrame>(createFrameInfo(width, height, kBgra));
}

// The constructor already supplies one frame, so only the remainder is added: poolOf(3) grows the
// pool by 2, while poolOf(1) and poolOf(0) both leave it at one.
std::shared_ptr<VideoFramePool> poolOf(std::size_t frames)
{
    auto pool = std::make_shared<VideoFramePool>(FrameData(createFrameInfo(16, 8, kBgra)),
                                                 std::make_shared<RawHardwareDevice>());
    if (frames > 1)
        pool->increasePoolSize(frames - 1);
    return pool;
}

TEST(VideoFramePoolTest, ConstructorsRefuseWhatCannotMakeAPool)
{
    using FramesTesting::messageOf;
    EXPECT_EQ(messageOf([] { VideoFramePool(FrameData(createFrameInfo(4, 4, kBgra)), nullptr); }),
              "VideoFramePool::VideoFramePool - Invalid hardware device");
    EXPECT_EQ(messageOf([] { VideoFramePool{IVideoFramePtr()}; }),
              "VideoFramePool::VideoFramePool - Invalid frame supplied to video pool");
    EXPECT_EQ(messageOf([] { VideoFramePool(std::vector<IVideoFramePtr>{}); }),
              "VideoFramePool::VideoFramePool - No frames supplied in vector");
    // The odd frame sits in the middle, between two that match, so comparing just the first and
    // last would not find it.
    EXPECT_EQ(messageOf([] {
                  VideoFramePool(std::vector<IVideoFramePtr>{rawFrame(), rawFrame(32, 8), rawFrame()});
              }),
              "VideoFramePool::VideoFramePool - Frames don't have matching info");
    VideoFramePool three(std::vector<IVideoFramePtr>{rawFrame(), rawFrame(), rawFrame()});
    EXPECT_EQ(three.freeFrames(), 3u);
    EXPECT_EQ(three.getFrameInfo().width(), 16u);
}

TEST(VideoFramePoolTest, TimeoutZeroOnAnEmptyRingAnswersAtOnce)
{
    auto pool = poolOf(1);
    VideoPoolCheckout held = pool->checkout(0ms);
    ASSERT_TRUE(held);
    EXPECT_FALSE(pool->readyForCheckout());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pool->checkout(0ms));
    // The bound is generous for a loaded machine, yet still catches a checkout that blocks instead
    // of treating 0ms as a plain poll.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

TEST(VideoFramePoolTest, OnlyTheLastCopyReturnsTheFrame)
{
    auto pool = poolOf(1);
    VideoPoolCheckout first = pool->checkout(0ms);
    VideoPoolCheckout copy = first;
    // Assigning an empty checkout gives up this holder's share; the frame stays lent because copy
    // still holds it.
    first = VideoPoolCheckout();
    EXPECT_EQ(pool->freeFrames(), 0u);
    copy = VideoPoolCheckout();
    EXPECT_EQ(pool->freeFrames(), 1u);
}

TEST(VideoFramePoolTest, GrowingAndShrinkingTouchOnlyFreeFrames)
{
    auto pool = poolOf(1);
    {
        VideoPoolCheckout all = pool->checkout(0ms);
        // With its single frame lent out the pool refuses to grow and reports false. The scope
        // then ends, which returns the frame before the next attempt.
        EXPECT_FALSE(pool->increasePoolSize(2));
        EXPECT_EQ(pool->freeFrames(), 0u);
    }
    EXPECT_TRUE(pool->increasePoolSize(3));
    // One frame plus three new ones must give four distinct addresses; a set would expose a frame
    // that was visited twice in place of another.
    std::set<IVideoFrame*> seen;
    pool->operateOnFrames([&](const IVideoFramePtr& frame) {
        EXPECT_EQ(frame->getFrameInfo(), pool->getFrameInfo());
        seen.insert(frame.get());
    });
    EXPECT_EQ(seen.size(), 4u);

    VideoPoolCheckout out = pool->checkout(0ms);
    // Asking for more than is there removes just the three free frames. The lent one survives and
    // comes back as the single free frame.
    pool->decreasePoolSize(10);
    EXPECT_EQ(pool->freeFrames(), 0u);
    out = VideoPoolCheckout();
    EXPECT_EQ(pool->freeFrames(), 1u);
}

TEST(VideoFramePoolTest, AReferenceCheckoutLeavesItsFrameAsTheNextReference)
{
    auto pool = poolOf(2);
    EXPECT_FALSE(pool->hasReference());
    // The raw pointers serve for identity checks after the checkout has ended; they are never
    // dereferenced.
    IVideoFrame* worked = nullptr;
    IVideoFrame* previousReference = nullptr;
    {
        auto checkout = pool->checkoutWithReference();
        ASSERT_TRUE(pool->hasReference());
        ASSERT_TRUE(checkout->getFrame());
        EXPECT_NE(checkout->getFrame(), checkout->getReference());
        worked = checkout->getFrame().get();
        previousReference = checkout->getReference().get();
    }
    auto next = pool->checkoutWithReference();
    EXPECT_EQ(next->getReference().get(), worked);
    // The old reference went back into the ring, so the pool still has three frames.
    std::set<IVideoFrame*> all{next->getFrame().get()};
    // The frame held by next was put in the set by hand, and the set absorbs it if the visit meets
    // it too. Two ring frames plus the one that the first reference checkout brought in make
    // three.
    pool->operateOnFrames([&](const IVideoFramePtr& frame) { all.insert(frame.get()); });
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all.count(previousReference), 1u);
}

TEST(VideoFramePoolTest, CheckoutsOutlivingTheirPoolStaySafe)
{
    auto pool = poolOf(2);
    // A weak pointer watches the frame without keeping it alive, so it can show that the last
    // checkout really frees it.
    std::weak_ptr<IVideoFrame> frame;
    VideoPoolCheckout plain = pool->checkout(0ms);
    auto withReference = pool->checkoutWithReference();
    frame = withReference->getFrame();
    pool.reset();
    EXPECT_TRUE(plain);
    // The reference belongs to the pool and reads as empty once the pool is gone, whereas a lent
    // frame stays valid until its checkout is dropped.
    EXPECT_FALSE(withReference->getReference());
    withReference.reset();
    plain = VideoPoolCheckout();
    EXPECT_TRUE(frame.expired());
}

// The cases below share the pool between threads; they are the ones to run under ThreadSanitizer.
TEST(VideoFramePoolThreadsTest, AWaitIsReleasedByAReturnOnAnotherThread)
{
    auto pool = poolOf(1);
    VideoPoolCheckout held = pool->checkout(0ms);
    IVideoFrame* lent = held.get();
    std::mutex mutex;
    std::condition_variable waiting;
    bool started = false;
    std::thread releaser([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers both a spurious wake-up and a notification sent before this thread
        // starts to wait.
        waiting.wait(lock, [&] { return started; });
        lock.unlock();
        held = VideoPoolCheckout();
    });
    {
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
    }
    waiting.notify_one();
    // The return may come before or during this wait; either way the frame must arrive well within
    // the 10 seconds.
    VideoPoolCheckout got = pool->checkout(10s);
    // Joining comes before ASSERT_TRUE, because its early return would destroy a joinable
    // std::thread and end the program.
    releaser.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got.get(), lent);
}

TEST(VideoFramePoolThreadsTest, FramesCirculateBetweenThreadsWithoutLoss)
{
    auto pool = poolOf(3);
    std::vector<std::thread> threads;
    // Four threads compete for three frames, so a checkout may have to wait for another thread's
    // return.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool] {
            for (int i = 0; i < 50; ++i) {
                VideoPoolCheckout frame = pool->checkout(5s);
                ASSERT_TRUE(frame);
                // Each frame is released on a thread other than the one that took it. The
                // immediate join means it is back before this loop asks again.
                std::thread([held = std::move(frame)]() mutable { held = VideoPoolCheckout(); }).join();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(pool->freeFrames(), 3u);
}

TEST(VideoFramePoolThreadsTest, ReferenceSwapsWhileOtherThreadsReturnFrames)
{
    auto pool = poolOf(3);
    // The list's temporary checkouts are copied into the vector and then die, so the vector's
    // copies alone keep two of the three frames lent.
    std::vector<VideoPoolCheckout> lent{pool->checkout(0ms), pool->checkout(0ms)};
    std::thread returner([&lent] { lent.clear(); });
    // One free frame is enough for the first pass; each pass ends its checkout, and so swaps the
    // reference, while returner may be giving frames back.
    for (int i = 0; i < 200; ++i) {
        auto checkout = pool->checkoutWithReference();
        ASSERT_TRUE(checkout->getFrame());
    }
    returner.join();
    std::set<IVideoFrame*> all;
    pool->operateOnFrames([&](const IVideoFramePtr& frame) { all.insert(frame.get()); });
    // Three ring frames and the added reference make four, however the returns and swaps
    // interleaved.
    EXPECT_EQ(all.size(), 4u);
}

} // namespace
