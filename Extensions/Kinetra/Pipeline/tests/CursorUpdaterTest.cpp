// The cursor updater: codec arbitration between observers, positions relative to the virtual
// desktop, full updates on request, and the event monitor told of moves from one thread.
#include "Extensions/Kinetra/Pipeline/CursorUpdater.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/VideoComponents/ICursor.h"
#include "Extensions/Kinetra/VideoComponents/PendingTasks.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "receiver/extensions/IEventMonitor.h"
#include "utilities/Displays/testing/FakeDisplaysInfo.h"
#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <set>
#include <thread>

using namespace Pipeline;

namespace {

constexpr auto kCursorWait = std::chrono::seconds(20);

class RecordingCursorObserver : public ICursorUpdaterObserver {
public:
    void onCursorMoved(const Utilities::Geometry::PointT<int>& position) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        positions.push_back(position);
        changed.notify_all();
    }
    void onCursorChanged(const CursorShapeData&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++shapes;
        changed.notify_all();
    }
    void onCodecsChanged(const std::vector<unsigned long>& list) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        codecs.push_back(list);
    }
    bool requiresCursorUpdate() override { return wantsUpdate.exchange(false); }
    void requestCursorUpdate() override { wantsUpdate = true; }

    bool waitFor(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kCursorWait, condition);
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Utilities::Geometry::PointT<int>> positions;
    int shapes = 0;
    std::vector<std::vector<unsigned long>> codecs;
    std::atomic<bool> wantsUpdate{false};
};

// A cursor that moves by one pixel every cycle while asked to.
class MovingCursor : public ICursor {
public:
    void update(const std::vector<std::shared_ptr<ICursorInfo>>&) override
    {
        if (moving)
            ++x;
    }
    bool isModified() const override { return false; }
    bool hasMoved() const override { return moving; }
    Utilities::Geometry::PointT<int> getPosition() const override { return {x, 10}; }
    Receiver::CursorShapeData getShapeData() const override { return {}; }
    std::atomic<bool> moving{false};
    std::atomic<int> x{0};
};

// Counts the calls as they begin; the first one waits until it is released.
class CountingMonitor : public IEventMonitor {
public:
    void notifyEvent() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        const bool first = events == 0;
        ++events;
        changed.notify_all();
        if (first)
            changed.wait(lock, [this] { return released; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    int events = 0;
    bool released = false;
};

class CursorUpdaterTest : public ::testing::Test {
protected:
    unsigned long idOf(const char* name, bool lossless)
    {
        return static_cast<unsigned long>(VideoComponents::createInfo()->getCodecId(
            CodecInformation{name, 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, lossless}));
    }
    DisplaysFactory leftOfMain()
    {
        return [] {
            OrvDisplayInt::DisplayProperties left, main;
            left.x = -1920;
            left.width = 1920;
            left.height = 1080;
            main.width = 1920;
            main.height = 1080;
            return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(
                std::vector<OrvDisplayInt::DisplayProperties>{left, main});
        };
    }

    KinetraCaptureTesting::CapturerPlugins plugins{{}};
    std::shared_ptr<Utilities::Statistics> statistics = Utilities::Statistics::create("CursorTest");
};

} // namespace

TEST_F(CursorUpdaterTest, ObserversAreToldTheCodecOfHighestPrecedenceTheyAskFor)
{
    const unsigned long tavix3 = idOf("Tavix3", false);
    const unsigned long jpegls = idOf("JPEGLS1", true);
    ASSERT_NE(tavix3, CursorUpdater::kNoCodec);
    ASSERT_NE(jpegls, CursorUpdater::kNoCodec);
    struct Case {
        const char* name;
        std::vector<unsigned long> first, second;
        unsigned long inForce;
    };
    const Case cases[] = {
        {"each observer's last known codec counts", {tavix3, jpegls}, {jpegls}, jpegls},
        {"Tavix3 before JPEGLS1", {jpegls, tavix3}, {jpegls}, tavix3},
        {"unknown codecs are skipped", {jpegls, 12345}, {jpegls}, jpegls},
        {"no codec wins over all", {tavix3}, {}, CursorUpdater::kNoCodec},
    };
    for (const Case& c : cases) {
        CursorUpdater updater(statistics, nullptr, leftOfMain());
        auto first = std::make_shared<RecordingCursorObserver>();
        auto second = std::make_shared<RecordingCursorObserver>();
        updater.addObserver(first, c.first);
        updater.addObserver(second, c.second);
        EXPECT_EQ(updater.currentCodec(), c.inForce) << c.name;
        ASSERT_FALSE(first->codecs.empty()) << c.name;
        const std::vector<unsigned long> told =
            c.inForce == CursorUpdater::kNoCodec ? std::vector<unsigned long>{} : std::vector<unsigned long>{c.inForce};
        EXPECT_EQ(first->codecs.back(), told) << c.name;
    }
}

TEST_F(CursorUpdaterTest, PositionsAreRelativeToTheVirtualDesktopAndEachMoveReachesTheMonitorAsATaskOfItsOwn)
{
    auto monitor = std::make_shared<CountingMonitor>();
    CursorUpdater updater(statistics, monitor, leftOfMain());
    auto cursor = std::make_shared<MovingCursor>();
    auto observer = std::make_shared<RecordingCursorObserver>();
    updater.addObserver(observer, {});
    updater.start({}, cursor);

    // Neither moved nor changed: nothing until a full update is asked for, then both.
    observer->requestCursorUpdate();
    ASSERT_TRUE(observer->waitFor([&] { return !observer->positions.empty() && observer->shapes == 1; }));
    EXPECT_EQ(observer->positions.front().x, 1920);
    EXPECT_EQ(observer->positions.front().y, 10);

    // Each move is a task of its own: while the first call is held, later moves still arrive, and
    // the held one is among the pending tasks.
    cursor->moving = true;
    {
        std::unique_lock<std::mutex> lock(monitor->mutex);
        EXPECT_TRUE(monitor->changed.wait_for(lock, kCursorWait, [&] { return monitor->events >= 3; }));
    }
    const auto tasks = Cxx::Internal::pendingTasks();
    EXPECT_TRUE(std::any_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->isValid(); }));
    monitor->release();
    updater.stop();
    EXPECT_FALSE(updater.isRunning());
    CursorUpdater never(statistics, nullptr, leftOfMain());
    never.stop();
}
