// The pipeline merger and its per-source observers against scripted pipelines and a recording
// receiver: pieces move into desktop coordinates, one end of image counts the pieces of every
// source and leaves with them in one flush, images without a request or a connection are dropped
// whole (and the next frames are full ones), and pieces the receiver's fields cannot carry or
// whose codec is unknown are refused.
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamPipelineMerger.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamPipelineObserver.h"
#include "Extensions/Kinetra/DisplayStream/Sender/LegacyCodecKeys.h"
#include "Extensions/Kinetra/DisplayStream/Sender/testing/RecordingReceiverProxy.h"
#include "Extensions/Kinetra/DisplayStream/Sender/testing/ScriptedPipeline.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Statistics/Statistics.h"
#include "utilities/testing/WaitUntil.h"

#include <gtest/gtest.h>

#include <future>

using namespace DisplayStreamSenderTesting;
using LegacyProtocol::ImageCodec;

namespace {

class StatsConnection : public NullConnection {
public:
    std::shared_ptr<Utilities::Statistics> stats() override { return m_stats; }

private:
    std::shared_ptr<Utilities::Statistics> m_stats = Utilities::Statistics::create("Connection");
};

std::uint8_t idOf(ImageCodec codec)
{
    return static_cast<std::uint8_t>(LegacyCodecKeys::key(codec) & 0xFF);
}

// A piece id that names none of the legacy codecs.
std::uint8_t unknownId()
{
    const auto ids = LegacyCodecKeys::pieceIds();
    std::uint8_t id = 0;
    while (ids.count(id) != 0)
        ++id;
    return id;
}

SourceInfo placedAt(int x, int y)
{
    SourceInfo info;
    info.rect = {x, y, x + 1920, y + 1080};
    return info;
}

const std::vector<std::uint8_t> kBytes(16, 0xAB);

class PipelineMergerTest : public ::testing::Test {
protected:
    std::shared_ptr<DisplayStreamPipelineMerger> makeMerger(std::chrono::milliseconds wait, int left = 0, int top = 0)
    {
        return DisplayStreamPipelineMerger::create(
            &connection, proxy,
            [left, top] {
                return DisplayStreamPipelineMerger::Origin{left, top};
            },
            wait);
    }
    Pipeline::EncodedData raw(int x = 0, int y = 0) const
    {
        return ScriptedPipeline::piece(idOf(ImageCodec::RAW), x, y, 8, 8, kBytes);
    }

    StatsConnection connection;
    std::shared_ptr<RecordingReceiverProxy> proxy = std::make_shared<RecordingReceiverProxy>();
};

} // namespace

TEST_F(PipelineMergerTest, WithOneSourceEachFrameIsOneImageFlushedWithItsPieces)
{
    auto merger = makeMerger(std::chrono::seconds(60));
    auto pipeline = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, pipeline}});
    EXPECT_FALSE(pipeline->ready()) << "no request outstanding yet";
    merger->imageRequested(false);
    merger->imageRequested(false);
    ASSERT_TRUE(pipeline->ready());
    pipeline->frame({raw(0, 0), raw(8, 0)});
    pipeline->frame({raw(16, 0)});

    const auto calls = proxy->calls();
    EXPECT_EQ(calls.ends, (std::vector<int>{2, 1}));
    ASSERT_EQ(calls.flushedPieces.size(), 2u);
    EXPECT_EQ(calls.flushedPieces[0].size(), 2u);
    EXPECT_EQ(calls.flushedPieces[1].size(), 1u);
    EXPECT_EQ(merger->outstandingRequests(), 0);
    EXPECT_FALSE(pipeline->ready()) << "both requests are answered";
}

TEST_F(PipelineMergerTest, WithTwoSourcesOneEndOfImageCountsThePiecesOfBoth)
{
    auto merger = makeMerger(std::chrono::seconds(60));
    auto first = std::make_shared<ScriptedPipeline>();
    auto second = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, first}, {1, second}});
    merger->imageRequested(false);
    ASSERT_TRUE(first->ready());
    ASSERT_TRUE(second->ready());
    // The first source's frame end waits for the second's, on its own thread.
    auto waiting = std::async(std::launch::async, [&] { first->frame({raw()}); });
    second->frame({raw(), raw(8, 8)});
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(proxy->calls().ends, (std::vector<int>{3}));
    EXPECT_EQ(proxy->calls().flushes, 1);
}

TEST_F(PipelineMergerTest, AFrameEndThatWaitsInVainGivesUpAndSendsNothing)
{
    auto merger = makeMerger(std::chrono::milliseconds(1));
    auto first = std::make_shared<ScriptedPipeline>();
    auto second = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, first}, {1, second}});
    merger->imageRequested(false);
    ASSERT_TRUE(first->ready());
    first->frame({raw()});
    EXPECT_TRUE(proxy->calls().ends.empty());
    EXPECT_TRUE(proxy->calls().pieces.empty()) << "pieces wait for their image";
}

TEST_F(PipelineMergerTest, ImagesThatCannotBeSentAreDroppedWholeAndTheNextFramesAreFull)
{
    auto merger = makeMerger(std::chrono::seconds(60));
    auto pipeline = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, pipeline}});
    merger->imageRequested(false);
    ASSERT_TRUE(pipeline->ready());
    auto observer = merger->observers().front();
    observer->requiresFullUpdate();

    // A frame without pieces closes no image and keeps the request.
    pipeline->frame({});
    EXPECT_TRUE(proxy->calls().ends.empty());
    EXPECT_EQ(merger->outstandingRequests(), 1);

    // While the connection is down the image is dropped: its pieces never reach the receiver.
    connection.status = NetworkStatus::Disconnected;
    pipeline->frame({raw(), raw(8, 0)});
    EXPECT_TRUE(proxy->calls().pieces.empty());
    EXPECT_EQ(proxy->calls().flushes, 0);
    EXPECT_TRUE(observer->requiresFullUpdate()) << "the dropped areas must be sent again";

    connection.status = NetworkStatus::Connected;
    pipeline->frame({raw(16, 0)});
    const auto calls = proxy->calls();
    EXPECT_EQ(calls.ends, (std::vector<int>{1}));
    ASSERT_EQ(calls.pieces.size(), 1u);
    EXPECT_EQ(calls.pieces[0].x, 16);
}

TEST_F(PipelineMergerTest, AFailedSendIsReportedAndTheNextImageIsTried)
{
    struct ReportingConnection : StatsConnection {
        void reportIssue(IssuerRecommendation recommendation, const std::string&, const std::string&) override
        {
            recommendations.push_back(static_cast<int>(recommendation));
        }
        std::vector<int> recommendations;
    } reporting;
    auto merger = DisplayStreamPipelineMerger::create(&reporting, proxy, {}, std::chrono::seconds(60));
    auto pipeline = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, pipeline}});
    merger->imageRequested(false);
    merger->imageRequested(false);
    ASSERT_TRUE(pipeline->ready());
    proxy->loseConnection();
    pipeline->frame({raw()});
    EXPECT_EQ(reporting.recommendations, (std::vector<int>{2}));
    pipeline->frame({raw()});
    EXPECT_EQ(proxy->calls().ends, (std::vector<int>{1}));
}

namespace {

struct PieceCase {
    const char* name;
    std::uint8_t codecId;
    int sourceX;
    int desktopLeft;
    int x, width;
    std::size_t headerSize;
    // Where the piece lands, or refused.
    bool sent;
    ImageCodec codec;
    int landsAt;
};

class PieceTest : public PipelineMergerTest, public ::testing::WithParamInterface<PieceCase> {};

const PieceCase kPieces[] = {
    {"RawOnTheLeftDisplay", idOf(ImageCodec::RAW), -1920, -1920, 100, 8, 20, true, ImageCodec::RAW, 100},
    {"RawOnTheRightDisplay", idOf(ImageCodec::RAW), 0, -1920, 100, 8, 20, true, ImageCodec::RAW, 2020},
    {"Tavix2", idOf(ImageCodec::Tavix2), 0, 0, 5, 8, 20, true, ImageCodec::Tavix2, 5},
    {"Tavix3", idOf(ImageCodec::Tavix3), 0, 0, 5, 8, 20, true, ImageCodec::Tavix3, 5},
    {"JpegLs", idOf(ImageCodec::JPEGLS1), 0, 0, 5, 8, 32, true, ImageCodec::JPEGLS1, 5},
    {"UnknownCodecIsNotSentAsRaw", unknownId(), 0, 0, 5, 8, 20, false, ImageCodec::RAW, 0},
    {"XBeyondSixteenBits", idOf(ImageCodec::RAW), 30000, 0, 5000, 8, 20, false, ImageCodec::RAW, 0},
    {"XBelowSixteenBits", idOf(ImageCodec::RAW), 0, 0, -40000, 8, 20, false, ImageCodec::RAW, 0},
    {"WidthBeyondSixteenBits", idOf(ImageCodec::RAW), 0, 0, 0, 70000, 20, false, ImageCodec::RAW, 0},
    {"NegativeWidth", idOf(ImageCodec::RAW), 0, 0, 0, -8, 20, false, ImageCodec::RAW, 0},
    {"ShortHeader", idOf(ImageCodec::RAW), 0, 0, 0, 8, 12, false, ImageCodec::RAW, 0},
};

} // namespace

TEST_P(PieceTest, APieceIsMovedIntoTheDesktopOrRefused)
{
    const PieceCase& c = GetParam();
    auto merger = makeMerger(std::chrono::seconds(60), c.desktopLeft, 0);
    auto pipeline = std::make_shared<ScriptedPipeline>(placedAt(c.sourceX, 0));
    merger->updateSources({{0, pipeline}});
    merger->imageRequested(false);
    ASSERT_TRUE(pipeline->ready());
    merger->observers().front()->requiresFullUpdate();
    auto piece = ScriptedPipeline::piece(c.codecId, c.x, 3, c.width, 8, kBytes);
    piece.header.resize(c.headerSize);
    pipeline->frame({piece, raw()});

    const auto calls = proxy->calls();
    ASSERT_EQ(calls.ends.size(), 1u);
    // The end counts what was sent, so the receiver never waits for a refused piece.
    EXPECT_EQ(calls.ends[0], c.sent ? 2 : 1);
    EXPECT_EQ(calls.pieces.size(), c.sent ? 2u : 1u);
    if (c.sent) {
        EXPECT_EQ(calls.pieces[0].codec, c.codec);
        EXPECT_EQ(calls.pieces[0].x, c.landsAt);
        EXPECT_EQ(calls.pieces[0].y, 3);
        EXPECT_EQ(calls.pieces[0].bytes, kBytes.size());
    }
    EXPECT_EQ(merger->observers().front()->requiresFullUpdate(), !c.sent);
}

INSTANTIATE_TEST_SUITE_P(Pieces, PieceTest, ::testing::ValuesIn(kPieces),
                         [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

TEST_F(PipelineMergerTest, ClearEndsAWaitingFrameEndAndDisconnectsEverySource)
{
    auto merger = makeMerger(std::chrono::seconds(60));
    auto first = std::make_shared<ScriptedPipeline>();
    auto second = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, first}, {1, second}});
    merger->imageRequested(false);
    ASSERT_TRUE(first->ready());
    auto observers = merger->observers();
    auto waiting = std::async(std::launch::async, [&] { first->frame({raw()}); });
    merger->clear();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);

    EXPECT_EQ(merger->observerCount(), 0u);
    EXPECT_EQ(first->disconnects(), 1);
    EXPECT_EQ(second->disconnects(), 1);
    for (const auto& observer : observers) {
        EXPECT_FALSE(observer->attached());
        EXPECT_TRUE(observer->isReadyForNextFrame()) << "a disconnected observer never holds a pipeline back";
    }
    EXPECT_TRUE(proxy->calls().ends.empty());
    // The request survives the layout change and is answered by the first image after it.
    EXPECT_EQ(merger->outstandingRequests(), 1);
    auto next = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, next}});
    ASSERT_TRUE(next->ready());
    next->frame({raw()});
    EXPECT_EQ(proxy->calls().ends, (std::vector<int>{1}));
}

TEST_F(PipelineMergerTest, AFullRequestAsksEverySourceForAWholeFrame)
{
    auto merger = makeMerger(std::chrono::seconds(60));
    auto first = std::make_shared<ScriptedPipeline>();
    auto second = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, first}, {1, second}});
    for (const auto& observer : merger->observers())
        observer->requiresFullUpdate();
    merger->imageRequested(false);
    for (const auto& observer : merger->observers())
        EXPECT_FALSE(observer->requiresFullUpdate());
    merger->imageRequested(true);
    for (const auto& observer : merger->observers())
        EXPECT_TRUE(observer->requiresFullUpdate());
    EXPECT_EQ(merger->outstandingRequests(), 2);
}

TEST_F(PipelineMergerTest, AnEmptyLayoutMakesNoObserversAndSendsNothing)
{
    auto merger = makeMerger(std::chrono::seconds(60));
    merger->updateSources({});
    merger->imageRequested(false);
    EXPECT_EQ(merger->observerCount(), 0u);
    EXPECT_TRUE(proxy->calls().ends.empty());
}

TEST_F(PipelineMergerTest, PipelinesOutlivingTheirMergerSendNothing)
{
    auto merger = makeMerger(std::chrono::seconds(60));
    auto pipeline = std::make_shared<ScriptedPipeline>();
    merger->updateSources({{0, pipeline}});
    merger->imageRequested(false);
    merger.reset();
    EXPECT_TRUE(pipeline->observers().empty());
    pipeline->frame({raw()});
    EXPECT_TRUE(proxy->calls().pieces.empty());
    EXPECT_EQ(pipeline->disconnects(), 1);
}
