// The pipeline vocabulary: the semaphore, the gate and the production sync, encode tasks and the
// weak-list helper.
#include "Extensions/Kinetra/Pipeline/CxxSemaphore.h"
#include "Extensions/Kinetra/Pipeline/EncodeTask.h"
#include "Extensions/Kinetra/Pipeline/LockWeakPtrVector.h"
#include "Extensions/Kinetra/VideoComponents/CxxGate.h"
#include "Extensions/Kinetra/VideoComponents/ProductionSync.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace std::chrono_literals;

TEST(SemaphoreTest, CountsPostsAndTimesOut)
{
    Cxx::semaphore semaphore;
    EXPECT_FALSE(semaphore.waitFor(0ms, 1));
    semaphore.post();
    semaphore.post();
    EXPECT_TRUE(semaphore.waitFor(0ms, 2));
    EXPECT_EQ(semaphore.pending(), 0);
    EXPECT_FALSE(semaphore.waitFor(5ms, 1));
    std::thread poster([&] { semaphore.post(); });
    EXPECT_TRUE(semaphore.waitFor(10s, 1));
    poster.join();
}

TEST(GateTest, OpensForAllParticipantsAndRearms)
{
    Cxx::gate gate(2);
    int opened = 0;
    auto first = std::async(std::launch::async, [&] { return gate.count_down_wait_for(10s, [&] { ++opened; }); });
    EXPECT_TRUE(gate.count_down_wait_for(10s, [&] { ++opened; }));
    EXPECT_TRUE(first.get());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(gate.count(), 2u);

    // The second never comes: the first gives up and takes its count-down back.
    EXPECT_FALSE(gate.count_down_wait_for(5ms, {}));
    EXPECT_EQ(gate.count(), 2u);

    // An opener that throws still releases the others.
    auto waiter = std::async(std::launch::async, [&] { return gate.count_down_wait_for(10s, {}); });
    EXPECT_TRUE(gate.count_down_wait_for(10s, [] { throw std::runtime_error("open"); }));
    EXPECT_TRUE(waiter.get());
}

TEST(GateTest, ReleaseAllOpensForGood)
{
    Cxx::gate gate(2);
    auto waiter = std::async(std::launch::async, [&] { return gate.count_down_wait_for(10s, {}); });
    while (gate.count() != 1)
        std::this_thread::yield();
    gate.release_all();
    EXPECT_TRUE(waiter.get());
    int opened = 0;
    EXPECT_TRUE(gate.count_down_wait_for(10s, [&] { ++opened; }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(gate.count(), 0u);
    // A non-positive time-out reports false even on an open gate's opener.
    Cxx::gate single(1);
    EXPECT_FALSE(single.count_down_wait_for(0ms, {}));
    EXPECT_EQ(single.count(), 1u);
}

TEST(ProductionSyncTest, ProducesInStep)
{
    ProductionSync sync(2);
    EXPECT_TRUE(sync.shouldProduce()) << "disabled";
    sync.sync();
    sync.setEnabled(true);
    EXPECT_FALSE(sync.shouldProduce());
    sync.produced();
    EXPECT_TRUE(sync.shouldProduce());
    auto other = std::async(std::launch::async, [&] { sync.sync(); });
    sync.sync();
    other.get();
    EXPECT_FALSE(sync.shouldProduce()) << "the cycle's opener clears the flag";
}

TEST(EncodeTaskTest, EveryFinishedCopyPostsOnce)
{
    Cxx::semaphore finished;
    Pipeline::ImageUpdate update;
    update.frameNumber = 1;
    update.frame = VideoPoolCheckout(
        MediaFactory::createMedia(
            FrameData(createFrameInfo(4, 4, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)))),
        {});
    update.onFinished = [&] { finished.post(); };
    Pipeline::EncodeTask task(update);
    EXPECT_TRUE(task.isValid());
    Pipeline::EncodeTask copy = task;
    copy.notifyFinished(false);
    EXPECT_TRUE(copy.isValid()) << "kept without check-in";
    EXPECT_EQ(finished.pending(), 1);
    task.notifyFinished(true);
    EXPECT_FALSE(task.isValid());
    EXPECT_EQ(finished.pending(), 2);
    EXPECT_FALSE(Pipeline::EncodeTask().isValid());
}

TEST(LockWeakPtrVectorTest, DropsExpiredEntriesInOrder)
{
    auto a = std::make_shared<int>(1), c = std::make_shared<int>(3);
    std::vector<std::weak_ptr<int>> list{a, std::make_shared<int>(2), c, std::weak_ptr<int>()};
    const auto locked = Cxx::lock_weak_ptr_vector(list, list);
    ASSERT_EQ(locked.size(), 2u);
    EXPECT_EQ(*locked[0], 1);
    EXPECT_EQ(*locked[1], 3);
    EXPECT_EQ(list.size(), 2u);
}
