// The observer bases: readiness and the one-shot callback, chunks before and after activation,
// the cursor observer's size limit, failure reports and the overflow cursor.
#include "Extensions/Kinetra/Pipeline/StreamCursorUpdaterObserver.h"
#include "Extensions/Kinetra/Pipeline/VideoTranslations.h"
#include "Extensions/Kinetra/Pipeline/testing/FakeSourceObserver.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Exception.h"

#include <Ice/Ice.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace Pipeline;
using PipelineTesting::FakeSourceObserver;

TEST(VideoSourceObserverTest, ReadinessCallbackAndActivation)
{
    auto observer = std::make_unique<FakeSourceObserver>();
    EXPECT_TRUE(observer->requiresFullUpdate());
    EXPECT_FALSE(observer->requiresFullUpdate());

    // Not active yet: the chunk is not sent and the next frame must be whole.
    Pipeline::EncodedData chunk;
    chunk.dataSize = 7;
    observer->onStreamProduced(chunk);
    EXPECT_TRUE(observer->sent.empty());
    EXPECT_TRUE(observer->requiresFullUpdate());

    int calls = 0;
    EXPECT_FALSE(observer->readyForNextFrame([&] { ++calls; }));
    observer->becomeReady();
    observer->notifyReadyForNextFrame();
    EXPECT_EQ(calls, 1) << "one-shot";
    EXPECT_TRUE(observer->isActive());
    observer->onStreamProduced(chunk);
    EXPECT_EQ(observer->sent, std::vector<std::uint32_t>{7});

    // An empty callback clears the one held.
    observer->ready = false;
    EXPECT_FALSE(observer->readyForNextFrame([&] { ++calls; }));
    EXPECT_FALSE(observer->readyForNextFrame({}));
    observer->notifyReadyForNextFrame();
    EXPECT_EQ(calls, 1);

    // The end of the observer releases a waiting pipeline.
    EXPECT_FALSE(observer->readyForNextFrame([&] { ++calls; }));
    observer.reset();
    EXPECT_EQ(calls, 2);
}

namespace {

class ConnectionWithProperties : public NullConnection {
public:
    std::shared_ptr<Utilities::IProperties> properties() override { return props; }
    void reportIssue(IssuerRecommendation recommendation, const std::string& reporter,
                     const std::string& message) override
    {
        issues.push_back({static_cast<int>(recommendation), reporter + ":" + message});
    }
    std::shared_ptr<Utilities::PropertiesSystem> props;
    std::vector<std::pair<int, std::string>> issues;
};

class ThrowingCursorObserver : public StreamCursorUpdaterObserver {
public:
    using StreamCursorUpdaterObserver::StreamCursorUpdaterObserver;
    void cursorMovedAction(const Utilities::Geometry::PointT<int>&) override { failure(); }
    void cursorChangedAction(LegacyProtocol::ICursorShapeData shape) override { shapes.push_back(std::move(shape)); }
    std::function<void()> failure = [] {};
    std::vector<LegacyProtocol::ICursorShapeData> shapes;
};

CursorShapeData shape(std::size_t imageBytes, std::uint8_t bits, std::size_t maskBytes)
{
    CursorShapeData made;
    made.hotSpot = {3, 4};
    made.size = {16, 16};
    made.imageBitsPerPixel = bits;
    made.image.assign(imageBytes, 0x7F);
    made.maskBitsPerPixel = maskBytes ? 1 : 0;
    made.mask.assign(maskBytes, 0xFF);
    return made;
}

std::uint32_t overflowPixel(int row, int column)
{
    std::uint32_t value;
    std::memcpy(&value, VideoTranslations::overflowCursor().xorMask.data.data() + (row * 64 + column) * 4, 4);
    return value;
}

} // namespace

TEST(StreamCursorUpdaterObserverTest, SizeLimitAndTranslation)
{
    EXPECT_THROW(ThrowingCursorObserver(ConnectionHolder{}), Utilities::Exception);
    ConnectionWithProperties connection;
    EXPECT_EQ(ThrowingCursorObserver(ConnectionHolder{&connection, "id"}).maxCursorSize(), 2048u * 993);

    connection.props = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    connection.props->registerProperty(PropertyInfo{StreamCursorUpdaterObserver::kMaxCursorSizeKey, "1"},
                                       Utilities::IProperty::CODE);
    ThrowingCursorObserver observer(ConnectionHolder{&connection, "id"});
    EXPECT_EQ(observer.maxCursorSize(), 993u);
    observer.onCursorChanged(shape(849, 32, 0));
    observer.onCursorChanged(shape(850, 32, 0));
    ASSERT_EQ(observer.shapes.size(), 2u);
    EXPECT_TRUE(observer.shapes[0].alphaCursor);
    EXPECT_EQ(observer.shapes[0].xorMask.data.size(), 849u);
    EXPECT_EQ(observer.shapes[0].hotSpotX, 3);
    EXPECT_EQ(observer.shapes[1].width, 64);
    EXPECT_EQ(observer.shapes[1].xorMask.data, VideoTranslations::overflowCursor().xorMask.data);

    // Products and sums that would wrap in 32 bits are held, not wrapped.
    EXPECT_EQ(StreamCursorUpdaterObserver::maxSizeFor(5000000), 0xFFFFFFFFu);
    EXPECT_EQ(StreamCursorUpdaterObserver::maxSizeFor(2048), 2048u * 993);
    EXPECT_FALSE(VideoTranslations::translate(shape(100, 1, 100), 0).alphaCursor);
    EXPECT_EQ(VideoTranslations::translate(shape(100, 1, 100), 0).andMask.data.size(), 100u);

    EXPECT_TRUE(observer.requiresCursorUpdate());
    EXPECT_FALSE(observer.requiresCursorUpdate());
    observer.requestCursorUpdate();
    EXPECT_TRUE(observer.requiresCursorUpdate());
}

TEST(StreamCursorUpdaterObserverTest, FailuresAreReportedNotThrown)
{
    ConnectionWithProperties connection;
    ThrowingCursorObserver observer(ConnectionHolder{&connection, "owner"});
    observer.failure = [] { throw Ice::ConnectionLostException(__FILE__, __LINE__, 0); };
    observer.onCursorMoved({1, 2});
    observer.failure = [] { throw Ice::CloseConnectionException(__FILE__, __LINE__); };
    observer.onCursorMoved({1, 2});
    observer.failure = [] { throw std::runtime_error("broken"); };
    observer.onCursorMoved({1, 2});
    ASSERT_EQ(connection.issues.size(), 3u);
    EXPECT_EQ(connection.issues[0].first, 2);
    EXPECT_EQ(connection.issues[1].first, 2);
    EXPECT_EQ(connection.issues[2].first, 0);
    EXPECT_EQ(connection.issues[2].second, "owner:broken");
}

// The cursor updater holds an observer only while it calls it; an owner closes it before letting it
// go, and the connection may go right after, so close waits for the call being made.
TEST(StreamCursorUpdaterObserverTest, CloseWaitsForTheCallInProgressAndEndsLaterOnes)
{
    ConnectionWithProperties connection;
    ThrowingCursorObserver observer(ConnectionHolder{&connection, "owner"});
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    int calls = 0;
    observer.failure = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++calls;
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        throw Ice::ConnectionLostException(__FILE__, __LINE__, 0);
    };
    std::thread cursorThread([&] { observer.onCursorMoved({1, 2}); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    std::atomic<bool> closed{false};
    std::thread owner([&] {
        observer.close();
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(closed) << "close returned while a call was still being made";
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    cursorThread.join();
    owner.join();
    EXPECT_EQ(connection.issues.size(), 1u) << "the call in progress still reports its failure";

    observer.onCursorMoved({3, 4});
    observer.onCursorChanged(shape(100, 32, 0));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(observer.shapes.empty());
    EXPECT_EQ(connection.issues.size(), 1u);
}

TEST(VideoTranslationsTest, OverflowCursorIsACrosshair)
{
    const auto& cursor = VideoTranslations::overflowCursor();
    EXPECT_EQ(cursor.width, 64);
    EXPECT_EQ(cursor.hotSpotX, 31);
    EXPECT_TRUE(cursor.alphaCursor);
    EXPECT_EQ(cursor.xorMask.data.size(), 16384u);
    EXPECT_EQ(overflowPixel(31, 31), 0xFFFFFFFFu);
    EXPECT_EQ(overflowPixel(0, 31), 0xFF000000u);
    EXPECT_EQ(overflowPixel(31, 0), 0xFF000000u);
    EXPECT_EQ(overflowPixel(0, 0), 0u);
    EXPECT_EQ(overflowPixel(30, 10), 0xFF000000u);
}
