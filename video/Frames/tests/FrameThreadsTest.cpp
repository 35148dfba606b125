/*
 * Exercises the ring that lends frames and the checkout handles that carry them, mostly across
 * threads. A test fills a ring through ringWith, takes a handle with checkout and then drops,
 * moves or copies it; copies share one loan, and the frame returns to the ring when the last of
 * them lets go. Frames are recognised by raw address, and their release is observed through weak
 * pointers, so tests move their own owning pointers away first. Threads are joined before the
 * final counts are read. The last test instead runs two conversions in opposite directions over
 * the same pair of frames.
 */
#include "video/Frames/RawVideoFrame.h"
#include "video/Frames/VideoFrameConversionSystem.h"
#include "video/Frames/VideoPoolCheckout.h"
#include "video/Frames/VideoPoolResourceRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

IVideoFramePtr makeFrame(PixelLayout layout = PixelLayout::BGRA, int w = 8, int h = 8)
{
    return std::make_shared<RawVideoFrame>(
        createFrameInfo(w, h, MediaInfo(layout, ComponentBits::Bits_8, MediaId::RawMedia)));
}

// The vector is taken by value and dies on return, so it does not keep frames alive behind the
// ring. The expiry checks depend on that.
std::shared_ptr<VideoPoolResourceRing> ringWith(std::vector<IVideoFramePtr> frames)
{
    auto ring = std::make_shared<VideoPoolResourceRing>();
    for (auto& frame : frames)
        ring->checkin(frame);
    return ring;
}

TEST(VideoPoolCheckoutTest, EmptyHandlesHoldNothingAndDoNothing)
{
    VideoPoolCheckout empty;
    IVideoFramePtr other = makeFrame();
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(empty.getFrame());
    empty.swap(other);
    EXPECT_TRUE(other) << "swap on an empty handle does nothing";
    empty.lock();
    empty.unlock();

    auto ring = ringWith({makeFrame()});
    VideoPoolCheckout taken = ring->checkout(0ms);
    VideoPoolCheckout moved(std::move(taken));
    // Reading the moved-from handle is deliberate: a move must leave it empty, or two handles
    // would claim the frame.
    EXPECT_TRUE(taken == nullptr);
    EXPECT_TRUE(moved != nullptr);
    EXPECT_EQ(ring->checkout(0ms), nullptr) << "nothing free: an empty handle after the timeout";
}

TEST(VideoPoolCheckoutTest, TheLastCopyReturnsTheFrame)
{
    IVideoFramePtr frame = makeFrame();
    IVideoFrame* raw = frame.get();
    auto ring = ringWith({std::move(frame)});
    VideoPoolCheckout first = ring->checkout(0ms);
    ASSERT_EQ(first.get(), raw);
    EXPECT_EQ(ring->freeFrames(), 0u);
    VideoPoolCheckout second = first;
    // checkIn empties this handle alone; the loan goes on until the second copy is dropped below.
    first.checkIn();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(ring->freeFrames(), 0u) << "another copy still holds it";
    second = VideoPoolCheckout();
    EXPECT_EQ(ring->freeFrames(), 1u);
    // The temporary handle gives the frame back at the end of the statement.
    EXPECT_EQ(ring->checkout(0ms).get(), raw);
}

TEST(VideoPoolCheckoutTest, RemovingFramesDropsThemForGood)
{
    auto ring = ringWith({makeFrame(), makeFrame(), makeFrame()});
    // With frames A, B and C queued, this takes A and returns it, leaving B, C, A. Removing two
    // from the front drops B and C, so the weak pointer to A must still be alive.
    std::weak_ptr<IVideoFrame> first = ring->checkout(0ms).getFrame();
    // The checkout above went straight back to the end of the queue.
    ring->removeFrames(2);
    EXPECT_EQ(ring->freeFrames(), 1u);
    EXPECT_FALSE(first.expired());
    // Checking in a null frame must not add an empty entry that a later checkout could lend.
    ring->checkin(nullptr);
    EXPECT_EQ(ring->freeFrames(), 1u);
}

TEST(VideoPoolCheckoutTest, AFrameReleasedOnAnotherThreadReturnsToItsRing)
{
    auto ring = ringWith({makeFrame(), makeFrame()});
    constexpr int kRounds = 200;
    std::atomic<int> seen{0};
    std::vector<std::thread> releasers;
    for (int i = 0; i < kRounds; ++i) {
        // Two frames serve 200 rounds, so this call often has to wait until a releaser thread
        // hands one back.
        VideoPoolCheckout lent = ring->checkout(10s);
        ASSERT_TRUE(lent) << "a frame came back within the wait";
        // Released by a thread of its own, as the compositor does with a decoder's frames.
        releasers.emplace_back([copy = std::move(lent), &seen]() mutable {
            // Locking comes before checkIn, which empties the handle. The lambda is mutable
            // because checkIn changes its captured copy.
            copy.lock();
            ++seen;
            copy.unlock();
            copy.checkIn();
        });
    }
    for (auto& releaser : releasers)
        releaser.join();
    EXPECT_EQ(seen, kRounds);
    EXPECT_EQ(ring->freeFrames(), 2u);
    VideoPoolCheckout a = ring->checkout(0ms);
    VideoPoolCheckout b = ring->checkout(0ms);
    EXPECT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
}

TEST(VideoPoolCheckoutTest, ARingDestroyedFirstLetsItsFramesGo)
{
    std::weak_ptr<IVideoFrame> queued, lent;
    VideoPoolCheckout held;
    {
        IVideoFramePtr a = makeFrame(), b = makeFrame();
        queued = a;
        lent = b;
        auto ring = ringWith({std::move(a), std::move(b)});
        held = ring->checkout(0ms);
        // The test does not assume which frame is lent first; it swaps the weak pointers so that
        // each name fits.
        if (held.get() != lent.lock().get())
            std::swap(queued, lent);
    }
    EXPECT_TRUE(queued.expired()) << "queued frames go with the ring";
    EXPECT_FALSE(lent.expired());
    VideoPoolCheckout copy = held;
    // The handle moves into the thread and is checked in there with the ring already gone. The
    // frame survives because copy still holds it.
    std::thread([moved = std::move(held)]() mutable { moved.checkIn(); }).join();
    EXPECT_FALSE(lent.expired());
    copy = VideoPoolCheckout();
    EXPECT_TRUE(lent.expired()) << "the last copy releases a frame whose ring is gone";
}

TEST(VideoPoolCheckoutTest, ASwapIsSeenByEveryCopyOnEveryThread)
{
    auto ring = ringWith({makeFrame()});
    VideoPoolCheckout lent = ring->checkout(0ms);
    std::vector<VideoPoolCheckout> copies(4, lent);
    IVideoFramePtr reference = makeFrame();
    IVideoFrame* replacement = reference.get();
    IVideoFrame* original = lent.get();
    // Joining at once makes the swap complete before the readers start, so they must all see the
    // replacement.
    std::thread([&] { lent.swap(reference); }).join();
    EXPECT_EQ(reference.get(), original);
    std::atomic<int> agreeing{0};
    std::vector<std::thread> readers;
    for (auto& copy : copies)
        readers.emplace_back([&copy, &agreeing, replacement] { agreeing += copy.get() == replacement; });
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(agreeing, 4);
    // Both steps are needed, as the four copies and lent share one loan. The original frame stays
    // with reference and does not enter the ring.
    copies.clear();
    lent.checkIn();
    EXPECT_EQ(ring->checkout(0ms).get(), replacement) << "the swapped-in frame goes back to the ring";
}

TEST(VideoPoolCheckoutTest, HandlesMadeAroundAFrameReturnItWhereTheyBelong)
{
    std::weak_ptr<IVideoFrame> alone;
    {
        IVideoFramePtr frame = makeFrame();
        alone = frame;
        // The empty second argument stands for no ring, so there is nowhere to return the frame
        // and the last copy frees it.
        VideoPoolCheckout handle(std::move(frame), {});
        VideoPoolCheckout copy = handle;
        handle.checkIn();
        EXPECT_FALSE(alone.expired()) << "a copy still holds it";
    }
    EXPECT_TRUE(alone.expired()) << "without a ring the last copy releases the frame";

    auto ring = ringWith({});
    IVideoFramePtr frame = makeFrame();
    IVideoFrame* raw = frame.get();
    {
        // The frame has not been in this ring before; it counts as free once the handle goes out
        // of scope.
        VideoPoolCheckout lent(std::move(frame), ring);
        EXPECT_EQ(ring->freeFrames(), 0u);
    }
    EXPECT_EQ(ring->checkout(0ms).get(), raw) << "a handle of the ring's brings the frame to the ring";
}

TEST(VideoPoolCheckoutTest, AWalkOverTheFramesHoldsThemBackFromCheckouts)
{
    auto ring = ringWith({makeFrame()});
    int walked = 0;
    // The callback calls back into the ring, so the walk must allow checkout and checkin on the
    // same thread while it runs.
    ring->operateOnFrames([&](const IVideoFramePtr& frame) {
        EXPECT_TRUE(frame);
        // The walk may or may not reach the frame added below. Returning early keeps a second
        // visit from adding another, which is also why the count is tested with at least 1.
        if (++walked > 1)
            return;
        EXPECT_FALSE(ring->checkout(0ms)) << "the frame being walked over is not lent";
        ring->checkin(makeFrame());
    });
    EXPECT_GE(walked, 1);
    EXPECT_EQ(ring->freeFrames(), 2u) << "the frame checked in during the walk stays";
}

// One frame among four threads: nearly every checkout waits for a return from another thread.
TEST(VideoPoolCheckoutThreadsTest, WaitersAreServedByReturnsOnOtherThreads)
{
    auto ring = ringWith({makeFrame()});
    constexpr int kThreads = 4, kRounds = 300;
    std::atomic<int> served{0}, inUse{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                VideoPoolCheckout lent = ring->checkout(10s);
                // A wait that times out skips its round, so served ends below 1200 and the final
                // comparison fails.
                if (!lent)
                    continue;
                EXPECT_EQ(++inUse, 1) << "one frame is lent to one thread at a time";
                // The count drops while the handle still holds the frame. Doing it after the
                // release could let the next borrower see 2.
                --inUse;
                ++served;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(served, kThreads * kRounds);
    EXPECT_EQ(ring->freeFrames(), 1u);
}

// Frames returned on other threads while the ring goes: each is released exactly once, whichever
// side comes first.
TEST(VideoPoolCheckoutThreadsTest, ReturnsRacingTheEndOfTheRingReleaseEveryFrame)
{
    for (int round = 0; round < 50; ++round) {
        std::vector<std::weak_ptr<IVideoFrame>> frames;
        std::vector<IVideoFramePtr> made;
        for (int i = 0; i < 4; ++i) {
            made.push_back(makeFrame());
            frames.push_back(made.back());
        }
        auto ring = ringWith(std::move(made));
        std::atomic<bool> go{false};
        std::vector<std::thread> returners;
        for (int i = 0; i < 3; ++i) {
            // The capture runs checkout on the main thread, so three frames are taken before the
            // fourth goes to mine and the ring is empty.
            returners.emplace_back([held = ring->checkout(0ms), &go]() mutable {
                while (!go)
                    std::this_thread::yield();
                held.checkIn();
            });
        }
        VideoPoolCheckout mine = ring->checkout(0ms);
        // The wait marks the lent frames, which sends their returns through the lock.
        EXPECT_FALSE(ring->checkout(1ms));
        // The returners spin until this point, so their returns overlap with the end of the ring.
        go = true;
        ring.reset();
        mine.checkIn();
        // Joining comes before the expiry checks, since a running thread may still hold its frame.
        for (auto& returner : returners)
            returner.join();
        for (const auto& frame : frames)
            EXPECT_TRUE(frame.expired());
    }
}

TEST(FrameConversionThreadsTest, OppositeConversionsBetweenTwoFramesDoNotDeadlock)
{
    IVideoFramePtr bgra = makeFrame(PixelLayout::BGRA, 64, 32);
    IVideoFramePtr nv12 = makeFrame(PixelLayout::NV12, 64, 32);
    std::atomic<int> done{0};
    // Each successful conversion adds one, so two threads of 300 rounds give 600. A deadlock would
    // show as a join that does not return; pixel contents are not examined.
    auto run = [&](IVideoFrame* from, IVideoFrame* to) {
        for (int i = 0; i < 300; ++i)
            done += VideoFrameConversion::System::convertFrame(from, to);
    };
    std::thread forward(run, bgra.get(), nv12.get());
    std::thread backward(run, nv12.get(), bgra.get());
    forward.join();
    backward.join();
    EXPECT_EQ(done, 600);
}

} // namespace
