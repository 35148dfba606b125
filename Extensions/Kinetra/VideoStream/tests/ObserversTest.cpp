// The client's observers and the experience control on their own, with the sender's objects
// replaced by recording wrappers.

#include "Extensions/Kinetra/H264/testing/DisplaySps.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"
#include "Extensions/Kinetra/VideoComponents/IDecodedPictureAccount.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoStream/CursorObserver.h"
#include "Extensions/Kinetra/VideoStream/EncodePipelineObserver.h"
#include "Extensions/Kinetra/VideoStream/ExperienceControl.h"
#include "Extensions/Kinetra/VideoStream/NoticeQueue.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"
#include "Extensions/Kinetra/VideoStream/testing/ClientFixture.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>

namespace {

using namespace VideoStreamTesting;

// The sender's encode pipeline: records every frame request as "full/latency" and offers the
// interfaces the test sets.
class RecordingPipeline : public EncodePipelineProxy {
public:
    // There is no remote object behind the base. The calls these tests make end in the overrides
    // below.
    RecordingPipeline() : EncodePipelineProxy(nullptr) {}
    // Both ways of asking are recorded alike, so the tests do not depend on which of them the
    // control uses. The failure callback of the asynchronous one is not kept: a request here does
    // not fail.
    void requestNextFrame(bool fullUpdate, Ice::Short latency) override { record(fullUpdate, latency); }
    void requestNextFrameAsync(bool fullUpdate, Ice::Short latency, std::function<void(const std::string&)>) override
    {
        record(fullUpdate, latency);
    }
    VideoInterfaces getInterfaces() const override { return offered; }
    void installInterfaceCreator(const std::string&, InterfaceCreator) override {}

    // Returns a copy made under the lock, so a test can look at the list while another thread is
    // still recording.
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    VideoInterfaces offered;

private:
    void record(bool fullUpdate, Ice::Short latency)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A full request of latency 37 becomes "full/37", a partial one of latency 0 becomes "/0".
        m_requests.push_back(std::string(fullUpdate ? "full/" : "/") + std::to_string(latency));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// The sender's optional "ExperienceControl": records qualities, or refuses them.
class RecordingExperience : public ExperienceControlProxy {
public:
    RecordingExperience() : ExperienceControlProxy(nullptr) {}
    void updateQualityAsync(int quality, std::function<void(const std::string&)> onFailure) override
    {
        // A refusal is reported at once on the caller's thread, and the quality is then not
        // recorded. The pointer is turned into a string for the callback, so null, the default,
        // has to be ruled out first: it means that qualities are accepted.
        if (refusal) {
            onFailure(refusal);
            return;
        }
        qualities.push_back(quality);
    }
    const char* refusal = nullptr;
    std::vector<int> qualities;
};

class ExperienceControlTest : public ::testing::Test {
protected:
    // Changes the connection's own properties, the ones the control works from. It may be called
    // before or after the control is enabled; the quality test relies on both.
    void set(const std::string& key, const std::string& value)
    {
        connection.props->setPropertyValue(key, value, Utilities::IProperty::CODE);
    }

    ClientConnection connection;
    std::shared_ptr<RecordingPipeline> pipeline = std::make_shared<RecordingPipeline>();
    std::shared_ptr<RecordingExperience> experience = std::make_shared<RecordingExperience>();
    // Last, because it is built from the address of the connection and from the pipeline, and is
    // destroyed before them. The name beside the connection is the reporter of the issues raised
    // through it.
    ExperienceControl control{ConnectionHolder{&connection, "owner-1"}, pipeline};
};

TEST_F(ExperienceControlTest, LatencyIsTheTruncatedMillisecondsInSixteenBits)
{
    // The fraction is cut towards zero and the low sixteen bits are read as signed: 37.9 gives 37
    // and -1.5 gives -1, 70000 - 65536 gives 4464, 65535 gives -1 and 32768 gives -32768. What has
    // no integer value to cut, a NaN, an infinity or 1e30, gives 0 instead of an undefined
    // conversion.
    const struct {
        double milliseconds;
        int latency;
    } cases[] = {{37.9, 37},    {70000.0, 4464},   {0.4, 0},          {-1.5, -1},
                 {65535.0, -1}, {32768.0, -32768}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
                 {1e30, 0}};
    for (const auto& sample : cases) {
        EXPECT_EQ(ExperienceControl::latencyOf(sample.milliseconds), sample.latency) << sample.milliseconds;
    }
    // The same rule seen through the requests. The first is full because no frame has been asked
    // for yet, the second is not.
    control.updateExperience(nullptr, 37.9f);
    control.updateExperience(nullptr, 70000.0f);
    EXPECT_THAT(pipeline->requests(), ::testing::ElementsAre("full/37", "/4464"));
}

TEST_F(ExperienceControlTest, StartAsksForTheConfiguredFramesTheFirstFull)
{
    set("MaxImageUpdateRequests", "4");
    control.startUpdates();
    // Four requests for a setting of 4. One full frame is enough to start from, so the full flag
    // is used up by the first of them.
    EXPECT_THAT(pipeline->requests(), ::testing::ElementsAre("full/0", "/0", "/0", "/0"));
}

TEST_F(ExperienceControlTest, WithoutStartRequestsTheFirstFrameIsFullAndAFullRequestIsCarriedOnce)
{
    set("MaxImageUpdateRequests", "0");
    // With a count of 0 nothing is sent, and so the need for a full first frame is not used up: it
    // passes to whichever request comes first.
    control.startUpdates();
    EXPECT_TRUE(pipeline->requests().empty());
    control.updateExperience(nullptr, 1.0f);
    // Sends nothing by itself. It marks the next request as full, which the update of 2 ms
    // carries; the update of 3 ms is partial again.
    control.requestFullScreen();
    control.updateExperience(nullptr, 2.0f);
    control.updateExperience(nullptr, 3.0f);
    // A latency given as an integer is cut to sixteen bits as well: 70000 goes out as 4464.
    control.requestNewFrame(70000);
    EXPECT_THAT(pipeline->requests(), ::testing::ElementsAre("full/1", "full/2", "/3", "/4464"));
}

TEST_F(ExperienceControlTest, AnAbsurdRequestCountIsCapped)
{
    set("MaxImageUpdateRequests", "4000000000");
    control.startUpdates();
    // The count is larger than a signed 32-bit integer holds. It must neither wrap to something
    // negative or small nor be taken at its word, as each count is one request to the sender.
    EXPECT_EQ(pipeline->requests().size(), 64u);
}

TEST_F(ExperienceControlTest, QualityIsSentOnlyWhileTheSenderOffersTheInterface)
{
    set("ImageCodec.Quality", "40");
    EXPECT_FALSE(control.isEnabled());
    // Enabling sends the quality that is set at that moment, 40. While enabled, a change of the
    // property is sent as it happens, which gives the 50.
    control.enable(experience);
    EXPECT_TRUE(control.isEnabled());
    set("ImageCodec.Quality", "50");
    // From here on changes must reach nobody: neither the 60 nor the new mode adds an entry to the
    // recorded qualities.
    control.disable();
    set("ImageCodec.Quality", "60");
    set("Experience.Mode", "Other");
    EXPECT_THAT(experience->qualities, ::testing::ElementsAre(40, 50));
    // A null interface leaves the control disabled instead of failing later, when a quality would
    // be sent through it.
    control.enable(nullptr);
    EXPECT_FALSE(control.isEnabled());
    EXPECT_EQ(control.id(), "ExperienceControl");
}

TEST_F(ExperienceControlTest, ARefusedQualityIsReportedNotThrown)
{
    experience->refusal = "not now";
    // The quality sent on enabling is refused within this very call. The refusal must come out as
    // an issue on the connection under the owner's name, not as an exception from enabling.
    control.enable(experience);
    const auto issues = connection.issues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].recommendation, 0);
    EXPECT_EQ(issues[0].reporter, "owner-1");
    EXPECT_THAT(issues[0].message, ::testing::HasSubstr("Failed to set the quailty. Reason: not now"));
}

// What the encode pipeline observer hands its decode sink.
class RecordingSink : public IVideoSink {
public:
    // Keeps the codec id alone, the field the observer rewrites from the sender's numbering to the
    // registry's.
    void onDataReceived(DecoderData unit) override { codecs.push_back(unit.codec); }
    void onQualityChanged(const QualityData&) override {}
    SourceInfo getSourceImageInfo() const override { return {}; }
    void start() override { ++starts; }
    void stop() override { ++stops; }
    std::vector<int> codecs;
    int starts = 0;
    int stops = 0;
};

class RecordingBuilder : public IVideoPipelineBuilder {
public:
    std::shared_ptr<IVideoSink> createDecodePipeline(const StreamInfo& stream, SinkInterfaces interfaces,
                                                     std::shared_ptr<Utilities::IProperties>) override
    {
        // Checked before anything is stored, so a refused call leaves the sinks, the feedback
        // controller and the picture account of the last good one in place. The text does not
        // reach the issue the tests look at, which says that the pipeline could not be created.
        if (stream.encode.codecs.size() != 1) {
            throw Utilities::Exception("Invalid number of codecs supplied, unable to create source objects");
        }
        feedback = interfaces.feedbackController;
        pictures = interfaces.pictures;
        sinks.push_back(std::make_shared<RecordingSink>());
        return sinks.back();
    }
    bool supportsDecodeConfig(const StreamInfo&) override { return true; }
    // Holds on to the sinks of replaced pipelines too, so a test can read what an old sink got.
    // Their destructors therefore do not run when an observer lets go of them.
    std::vector<std::shared_ptr<RecordingSink>> sinks;
    std::shared_ptr<IFeedbackController> feedback;
    // The last sink's picture account.
    std::shared_ptr<IDecodedPictureAccount> pictures;
};

class EncodePipelineObserverTest : public ::testing::Test {
protected:
    // The decoder goes into a registry shared by the whole process, hence the reset after each
    // test. The fixture's observer is a member and so is built before this runs; its streams are
    // started later, in the test bodies.
    void SetUp() override { installRawH264Decoder(); }
    void TearDown() override { VideoComponents::resetRegistry(); }

    // Replaces the codecs of a plain stream description of the testing sender. The rest, such as
    // the declared size, stays as that sender has it until a test overwrites it.
    static VideoStream::StreamInfo streamWith(VideoStream::CodecDataSeq codecs)
    {
        VideoStream::StreamInfo info = StreamingSender::streamOf("0");
        info.configuration.codecs = std::move(codecs);
        return info;
    }
    // The three bytes are filler: tests in which the picture size matters put a real H.264 unit in
    // their place.
    static DecoderData unit(int codec)
    {
        DecoderData data;
        data.codec = static_cast<std::uint8_t>(codec);
        data.data = {1, 2, 3};
        return data;
    }
    // The id a sink should see for a sender's codec: looked up in the registry through the same
    // translation, then cut to its low byte, because a unit carries its codec in eight bits.
    static int localCodec(const VideoStream::CodecData& codec)
    {
        return static_cast<int>(VideoComponents::createInfo()->getCodecId(VideoStreamTranslations::translate(codec)) &
                                0xFF);
    }

    ClientConnection connection;
    std::shared_ptr<RecordingPipeline> pipeline = std::make_shared<RecordingPipeline>();
    std::shared_ptr<RecordingBuilder> builder = std::make_shared<RecordingBuilder>();
    std::shared_ptr<SceneCompositor> compositor = std::make_shared<SceneCompositor>();
    // The 5 is the sender's own number for this codec, which its units carry. It stands before the
    // observer because the observer's stream description is made from it.
    const VideoStream::CodecData h264{5, "H264", 2, 0, false};
    EncodePipelineObserver observer{ConnectionHolder{&connection, "owner-1"},
                                    compositor,
                                    {"Default", DomainPipelineConfiguration{pipeline, streamWith({h264})}},
                                    builder};
};

TEST_F(EncodePipelineObserverTest, MapsTheSendersCodecIdsToTheRegistrysAndDropsOthers)
{
    EXPECT_EQ(observer.getId("S"), "EncodePipelineObserver/S/Default");
    // Before a start there is neither a sink nor a table of ids. Both calls must pass without
    // effect, and this unit is not counted as one of an unknown codec either.
    observer.onStreamUpdated(unit(5));
    observer.onStreamStopped(1, "before any start");
    ASSERT_TRUE(builder->sinks.empty());

    observer.onStreamStarted(streamWith({h264}));
    ASSERT_EQ(builder->sinks.size(), 1u);
    EXPECT_EQ(builder->sinks[0]->starts, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ExperienceControl>(builder->feedback));
    // Of these two, 5 is in the stream's table and reaches the sink under its local id, while 6 is
    // not and is dropped. That makes the count of 1 below.
    observer.onStreamUpdated(unit(5));
    observer.onStreamUpdated(unit(6));
    EXPECT_THAT(builder->sinks[0]->codecs, ::testing::ElementsAre(localCodec(h264)));
    EXPECT_EQ(observer.unknownCodecUnits(), 1u);

    // A new stream description brings a new table: id 5 is no longer valid.
    const VideoStream::CodecData renumbered{6, "H264", 2, 0, false};
    observer.onStreamStarted(streamWith({renumbered}));
    ASSERT_EQ(builder->sinks.size(), 2u);
    observer.onStreamUpdated(unit(5));
    // The ids have changed places: now 6 is delivered and 5 is dropped. An entry left over from
    // the first table would show up as a second codec in the new sink.
    observer.onStreamUpdated(unit(6));
    EXPECT_THAT(builder->sinks[1]->codecs, ::testing::ElementsAre(localCodec(renumbered)));
    observer.onStreamStopped(3, "done");
    EXPECT_EQ(builder->sinks[1]->stops, 1);
    EXPECT_TRUE(connection.issues().empty());
}

TEST_F(EncodePipelineObserverTest, StreamsItCannotDecodeAreRefusedWithOneIssue)
{
    // The two are refused at different points: the first by the builder, which takes exactly one
    // codec, the second because the registry has no such codec. The sender gets the same issue for
    // both.
    const struct {
        const char* name;
        VideoStream::CodecDataSeq codecs;
    } cases[] = {
        {"two codecs", {h264, VideoStream::CodecData(6, "H264", 2, 0, false)}},
        {"a codec the registry does not know", {VideoStream::CodecData(7, "VP9", 2, 0, false)}},
    };
    for (const auto& refused : cases) {
        // The issues of the earlier case are still on the connection, so the count is compared
        // with the one before this start.
        const std::size_t issuesBefore = connection.issues().size();
        observer.onStreamStarted(streamWith(refused.codecs));
        EXPECT_TRUE(builder->sinks.empty()) << refused.name;
        const auto issues = connection.issues();
        ASSERT_EQ(issues.size(), issuesBefore + 1) << refused.name;
        EXPECT_EQ(issues.back().message, "Failed to create decode pipeline");
        EXPECT_EQ(issues.back().recommendation, 2);
        EXPECT_TRUE(connection.refusals().empty()) << refused.name << ": a codec refused is the log's alone";
        // A refused start leaves no sink behind, and units the sender goes on sending must find
        // that out without a crash.
        observer.onStreamUpdated(unit(7));
    }
}

// The pictures a sender makes a connection's decoders allocate are the sender's word twice over:
// the size each stream declares and every sequence parameter set of its H.264 units. Both count
// against one budget of the connection, so two streams cannot hold more than it between them
// however they declare it (here the least an 8K stream holds).
TEST_F(EncodePipelineObserverTest, TheConnectionsPipelinesShareOnePictureBudget)
{
    // Takes just the first access unit of a test stream, the one whose sequence parameter set
    // declares the picture size.
    const auto firstUnit = [](const char* stream) {
        DecoderData data = unit(5);
        data.data = H264Testing::accessUnits(H264Testing::stream(stream).bytes).front();
        return data;
    };
    const auto streamOfSize = [this](int width, int height) {
        VideoStream::StreamInfo info = streamWith({h264});
        info.source.geometry.size = VideoStream::Size(width, height);
        return info;
    };
    const std::uint64_t eightK = std::uint64_t{7680} * 4320;
    // The byte limit is exactly what a 7680x4320 picture holds. One such stream fits alone, and
    // even the smallest other stream beside it does not.
    auto budget = std::make_shared<H264PictureBudget>(
        H264PictureBudget::Limits{16, H264DeclaredPicture::ofSize(7680, 4320).bytesHeld()});
    auto makeObserver = [&] {
        return std::make_unique<EncodePipelineObserver>(
            ConnectionHolder{&connection, "owner-1"}, compositor,
            std::make_pair(std::string("Default"), DomainPipelineConfiguration{pipeline, streamWith({h264})}), builder,
            budget);
    };
    auto first = makeObserver();
    auto second = makeObserver();

    // Declared tiny on purpose: the charge must grow when the unit's parameter set says 1920x1080,
    // or a sender could pass the budget by declaring little.
    first->onStreamStarted(streamOfSize(16, 16));
    ASSERT_EQ(builder->sinks.size(), 1u);
    first->onStreamUpdated(firstUnit("high"));
    EXPECT_EQ(builder->sinks[0]->codecs.size(), 1u);
    EXPECT_EQ(budget->pixelsInUse(), 1920u * 1080u) << "the unit's SPS is charged, not the 16x16 declared";

    // Alone past the budget, and past what the other stream leaves: refused before a decoder
    // is made for it or sees it, and the connection told why.
    first->onStreamUpdated(firstUnit("oversize"));
    EXPECT_EQ(builder->sinks[0]->codecs.size(), 1u);
    EXPECT_EQ(first->refusedPictureUnits(), 1u);
    ASSERT_EQ(connection.issues().size(), 1u);
    EXPECT_EQ(connection.issues()[0].recommendation, 0);
    EXPECT_EQ(connection.issues()[0].reporter, "owner-1");
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // message begins with the text. The figures after it are left open.
    EXPECT_EQ(connection.issues()[0].message.rfind("unit dropped: H264PictureBudget - a unit of Display 0 (Default) "
                                                   "declares a picture of 7696x4320",
                                                   0),
              0u)
        << connection.issues()[0].message;
    // The person hears of it too, with the figures, once.
    ASSERT_EQ(connection.refusals().size(), 1u);
    EXPECT_EQ(connection.refusals()[0].display, "Display 0 (Default)");
    EXPECT_EQ(connection.refusals()[0].width, 7696u);
    EXPECT_EQ(connection.refusals()[0].height, 4320u);
    EXPECT_EQ(connection.refusals()[0].budgetBytes, H264DeclaredPicture::ofSize(7680, 4320).bytesHeld());
    // What other streams hold, not the 1920x1080 charge of this stream itself. That charge would
    // be replaced by the new one and so does not stand in its way.
    EXPECT_EQ(connection.refusals()[0].bytesInUse, 0u) << "the other stream has not started";
    EXPECT_GT(connection.refusals()[0].bytes, 0u);
    // The second refusal is counted, but the person is not told again; otherwise a stream of
    // oversized units would repeat the notice with each of them.
    first->onStreamUpdated(firstUnit("oversize"));
    EXPECT_EQ(first->refusedPictureUnits(), 2u);
    EXPECT_EQ(connection.refusals().size(), 1u);
    // A stream declared past what the other leaves is refused at its start, and the person told.
    second->onStreamStarted(streamOfSize(7680, 4320));
    EXPECT_EQ(builder->sinks.size(), 1u);
    ASSERT_EQ(connection.issues().size(), 2u);
    EXPECT_EQ(connection.issues()[1].message, "Failed to create decode pipeline");
    ASSERT_EQ(connection.refusals().size(), 2u);
    EXPECT_EQ(connection.refusals()[1].width, 7680u);
    EXPECT_EQ(connection.refusals()[1].height, 4320u);

    second->onStreamStarted(streamOfSize(3840, 2160));
    ASSERT_EQ(builder->sinks.size(), 2u);
    second->onStreamUpdated(firstUnit("tiny"));
    EXPECT_EQ(builder->sinks[1]->codecs.size(), 1u);
    // The tiny unit does not lower the charge below the declared 3840x2160: the larger of the two
    // counts. In pixels that is 2,073,600 + 8,294,400 = 10,368,000.
    EXPECT_EQ(budget->pixelsInUse(), 1920u * 1080u + 3840u * 2160u);

    // A pipeline that goes gives its share back.
    first.reset();
    // Fits now for two reasons: the first observer's share is gone, and the 3840x2160 charge of
    // this stream is replaced by the new one rather than added to it.
    second->onStreamStarted(streamOfSize(7680, 4320));
    EXPECT_EQ(builder->sinks.size(), 3u);
    EXPECT_EQ(budget->pixelsInUse(), eightK);
    EXPECT_EQ(connection.issues().size(), 2u);
}

// The pictures a decoder allocates are held to the connection's budget beyond the charge: past it
// a picture is refused, and the person hears of it as of a refused unit, once a decoder.
TEST_F(EncodePipelineObserverTest, APictureRefusedWhereItIsAllocatedReachesThePerson)
{
    const std::uint64_t declared = H264DeclaredPicture::ofSize(1920, 1080).bytesHeld();
    // The declared 41,794,560 bytes plus 64 MiB make 108,903,424. One picture of 68,452,077 bytes
    // fits under that and two, 136,904,154, do not, which is what the calls below depend on.
    auto budget = std::make_shared<H264PictureBudget>(H264PictureBudget::Limits{16, declared + (64u << 20)});
    EncodePipelineObserver held{ConnectionHolder{&connection, "owner-1"},
                                compositor,
                                {"Default", DomainPipelineConfiguration{pipeline, streamWith({h264})}},
                                builder,
                                budget};
    VideoStream::StreamInfo info = streamWith({h264});
    info.source.geometry.size = VideoStream::Size(1920, 1080);
    held.onStreamStarted(info);
    // The account comes from the builder, which was given it with the sink's interfaces. A real
    // decoder would ask it before allocating a picture.
    ASSERT_TRUE(builder->pictures);
    IDecodedPictureAccount::Picture eightK;
    eightK.width = 7680;
    eightK.height = 4320;
    eightK.referenceFrames = 1;
    eightK.bytes = 68452077;
    EXPECT_TRUE(builder->pictures->hold(eightK));
    // The pictures held first use up what was declared: the total is the larger of 41,794,560 and
    // 68,452,077, not their sum.
    EXPECT_EQ(budget->bytesInUse(), eightK.bytes) << "counted beyond the declared charge, once";
    EXPECT_TRUE(connection.refusals().empty());
    EXPECT_FALSE(builder->pictures->hold(eightK));
    // Refused like the one before it, yet the person's list stays at one entry: the notice is
    // given once a decoder, however often it asks again.
    EXPECT_FALSE(builder->pictures->hold(eightK));
    ASSERT_EQ(connection.refusals().size(), 1u);
    EXPECT_EQ(connection.refusals()[0].display, "Display 0 (Default)");
    EXPECT_EQ(connection.refusals()[0].width, 7680u);
    EXPECT_EQ(connection.refusals()[0].height, 4320u);
    EXPECT_EQ(connection.refusals()[0].budgetBytes, declared + (64u << 20));
    ASSERT_EQ(connection.issues().size(), 1u);
    EXPECT_EQ(connection.issues()[0].message.rfind("picture refused: H264PictureBudget - the decoder of the stream of "
                                                   "Display 0 (Default) allocates a picture of 7680x4320",
                                                   0),
              0u)
        << connection.issues()[0].message;
    builder->pictures->release(eightK.bytes);
    // With the picture given back, the charge falls to the declared size and not to zero, as the
    // stream is still running.
    EXPECT_EQ(budget->bytesInUse(), declared);
}

// One rectangle and a piece of the log line expected for it. The position is part of it because
// the extent is worked out from the edges.
struct DeclaredSize {
    const char* name;
    int x, y, width, height;
    // What the ERROR line names.
    const char* logged;
};

// Sizes a hostile sender declares: the decoder would be made at the rectangle's size, so each is
// refused by name before a sink is built (once a wrapped product was charged 213 MB and admitted,
// and an empty or negative rectangle nothing); a real 8K display after it is admitted.
TEST_F(EncodePipelineObserverTest, HostileDeclaredSizesAreRefusedByName)
{
    // Built from the limit constant, so a changed default budget needs no change here.
    const std::string budget =
        "past the connection's " + std::to_string(H264PictureBudget::kLimits.maxBytes) + "-byte budget";
    // Sizes in the expected lines are rounded up to multiples of 16: 2147483643 becomes 2147483648
    // and 426829047 becomes 426829056, so their product must be formed in more than 32 bits. In
    // the last case the right edge would lie past the largest 32-bit integer; held there, both
    // edges are equal and the width is 0.
    const DeclaredSize sizes[] = {
        {"a product that wraps", 0, 0, 2147483643, 426829047, "declares a picture of 2147483648x426829056"},
        {"the largest square", 0, 0, INT32_MAX, INT32_MAX, "declares a picture of 2147483648x2147483648"},
        {"100000 square", 0, 0, 100000, 100000, "declares a picture of 100000x100000"},
        {"a negative width", 0, 0, -5, 100, "declares a width of -5 (from 0 to -5), below the least of 1"},
        {"a negative height", 0, 0, 100, -1, "declares a height of -1 (from 0 to -1), below the least of 1"},
        {"the least width", 0, 0, INT32_MIN, 100, "declares a width of -2147483648"},
        {"a zero width", 0, 0, 0, 100, "declares a width of 0 (from 0 to 0), below the least of 1"},
        {"a zero height", 0, 0, 100, 0, "declares a height of 0 (from 0 to 0), below the least of 1"},
        {"an edge at the limit", INT32_MAX, 0, 100, 100, "declares a width of 0"},
    };
    for (const DeclaredSize& size : sizes) {
        // A new budget for each case, so that a charge wrongly left by one size cannot decide the
        // next.
        auto shared = std::make_shared<H264PictureBudget>();
        builder->sinks.clear();
        const std::size_t issuesBefore = connection.issues().size();
        EncodePipelineObserver hostile{ConnectionHolder{&connection, "owner-1"},
                                       compositor,
                                       {"Default", DomainPipelineConfiguration{pipeline, streamWith({h264})}},
                                       builder,
                                       shared};
        VideoStream::StreamInfo info = streamWith({h264});
        info.source.geometry =
            VideoStream::Geo{VideoStream::Point(size.x, size.y), VideoStream::Size(size.width, size.height)};
        Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
        hostile.onStreamStarted(info);
        EXPECT_TRUE(builder->sinks.empty()) << size.name;
        // A refused start must not stay registered with the budget, where it would count as a
        // pipeline without a decoder.
        EXPECT_EQ(shared->pipelines(), 0u) << size.name;
        ASSERT_EQ(connection.issues().size(), issuesBefore + 1) << size.name;
        EXPECT_EQ(connection.issues().back().message, "Failed to create decode pipeline") << size.name;
        const auto lines = log.linesWith(size.logged);
        // The log holds the precise reason, once, while the connection is told no more than that
        // the pipeline could not be created.
        ASSERT_EQ(lines.size(), 1u) << size.name;
        EXPECT_NE(lines[0].find("the stream of Display 0 (Default)"), std::string::npos) << lines[0];
        // Sizes too large are measured against the budget and name it. Those below 1 are refused
        // before that, so their lines have no budget in them.
        if (std::string(size.logged).find("picture") != std::string::npos)
            EXPECT_NE(lines[0].find(budget), std::string::npos) << lines[0];

        info.source.geometry = VideoStream::Geo{VideoStream::Point(0, 0), VideoStream::Size(7680, 4320)};
        // The same observer is used again, which shows that a refusal does not block it for a
        // later, proper stream.
        hostile.onStreamStarted(info);
        EXPECT_EQ(builder->sinks.size(), 1u) << size.name;
    }
}

// A sender with several displays streams each through a pipeline of its own: with the
// connection's default budget every display's decoder is made and every unit reaches it.
TEST_F(EncodePipelineObserverTest, EveryDisplayOfALargeLayoutGetsItsDecoder)
{
    const struct {
        const char* name;
        int displays, width, height;
    } layouts[] = {
        {"eight 4096x2304", 8, 4096, 2304}, {"four 7680x4320", 4, 7680, 4320}, {"three 5120x2880", 3, 5120, 2880}};
    for (const auto& layout : layouts) {
        // Shared by the displays of one layout and replaced for the next. The observers go at the
        // end of the round as well, so layouts are not added up.
        auto budget = std::make_shared<H264PictureBudget>();
        builder->sinks.clear();
        std::vector<std::unique_ptr<EncodePipelineObserver>> observers;
        for (int i = 0; i < layout.displays; ++i) {
            observers.push_back(std::make_unique<EncodePipelineObserver>(
                ConnectionHolder{&connection, "owner-1"}, compositor,
                std::make_pair(std::string("Default"), DomainPipelineConfiguration{pipeline, streamWith({h264})}),
                builder, budget));
            VideoStream::StreamInfo info = streamWith({h264});
            info.source.geometry.size = VideoStream::Size(layout.width, layout.height);
            observers.back()->onStreamStarted(info);
            DecoderData data = unit(5);
            // A parameter set of the size just declared, so the unit is checked against the budget
            // too, beside the streams already running. A charge added twice would show as a
            // refused unit.
            data.data = H264Testing::displaySps(std::uint32_t(layout.width), std::uint32_t(layout.height));
            observers.back()->onStreamUpdated(std::move(data));
            EXPECT_EQ(observers.back()->refusedPictureUnits(), 0u) << layout.name << " display " << i;
        }
        ASSERT_EQ(builder->sinks.size(), std::size_t(layout.displays)) << layout.name;
        for (const auto& sink : builder->sinks)
            EXPECT_EQ(sink->codecs.size(), 1u) << layout.name;
        EXPECT_TRUE(connection.issues().empty()) << layout.name;
    }
}

// A sink whose going the test holds up, as a decode pipeline that is still finishing its unit and
// freeing its decoder's pictures.
class HeldUpSink : public RecordingSink {
public:
    // The futures are taken as the gate is made, so that each promise is only set across threads.
    struct Gate {
        // Each promise stands before the future taken from it: the initialisers run in this order,
        // and a future cannot be taken from a promise not yet made.
        std::promise<void> going;
        std::future<void> goingSeen = going.get_future();
        std::promise<void> leave;
        std::future<void> leaveSeen = leave.get_future();
    };
    explicit HeldUpSink(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    // Reports that the destructor was entered, then blocks the thread that dropped the last
    // reference until the test lets it go. In between the test can look at the budget while the
    // decoder is half gone. The gate is shared with the test, so it outlives the sink.
    ~HeldUpSink() override
    {
        m_gate->going.set_value();
        m_gate->leaveSeen.wait();
    }

private:
    std::shared_ptr<Gate> m_gate;
};

// Makes HeldUpSinks and keeps only their gates.
class HeldUpBuilder : public IVideoPipelineBuilder {
public:
    std::shared_ptr<IVideoSink> createDecodePipeline(const StreamInfo&, SinkInterfaces,
                                                     std::shared_ptr<Utilities::IProperties>) override
    {
        gates.push_back(std::make_shared<HeldUpSink::Gate>());
        // The observer gets the one lasting reference. If the builder kept another, letting go of
        // the sink would not destroy it, and a test waiting for its gate would wait forever.
        return std::make_shared<HeldUpSink>(gates.back());
    }
    bool supportsDecodeConfig(const StreamInfo&) override { return true; }
    std::vector<std::shared_ptr<HeldUpSink::Gate>> gates;
};

// A decoder that is being replaced, or left when its observer goes, holds its pictures until its
// pipeline is gone: its charge stays until then, beside its successor's.
TEST_F(EncodePipelineObserverTest, ATornDownDecoderStaysChargedUntilItIsGone)
{
    const auto streamOfSize = [this](int width, int height) {
        VideoStream::StreamInfo info = streamWith({h264});
        info.source.geometry.size = VideoStream::Size(width, height);
        return info;
    };
    const std::uint64_t eightK = H264DeclaredPicture::ofSize(7680, 4320).bytesHeld();
    const std::uint64_t small = H264DeclaredPicture::ofSize(16, 16).bytesHeld();
    auto budget = std::make_shared<H264PictureBudget>();
    auto heldUp = std::make_shared<HeldUpBuilder>();
    auto held = std::make_unique<EncodePipelineObserver>(
        ConnectionHolder{&connection, "owner-1"}, compositor,
        std::make_pair(std::string("Default"), DomainPipelineConfiguration{pipeline, streamWith({h264})}), heldUp,
        budget);
    held->onStreamStarted(streamOfSize(7680, 4320));
    ASSERT_EQ(heldUp->gates.size(), 1u);
    EXPECT_EQ(budget->bytesInUse(), eightK);

    // Copied before the thread starts: the restart adds the new sink's gate to the same vector, so
    // it must not be read from here until the thread is joined.
    const std::shared_ptr<HeldUpSink::Gate> replaced = heldUp->gates[0];
    std::thread restart([&] { held->onStreamStarted(streamOfSize(16, 16)); });
    // From here the old sink is inside its destructor on the other thread. The new decoder is
    // already charged at that point, so the sum is checked without a race.
    replaced->goingSeen.wait();
    EXPECT_EQ(budget->bytesInUse(), eightK + small) << "the 8K decoder is still going";
    // Bytes and pipelines part ways here: two decoders are charged, but they belong to one
    // observer and count as one pipeline.
    EXPECT_EQ(budget->pipelines(), 1u);
    // The restart call returns once the old sink is gone, so the promise has to be set before the
    // join, or the two threads would wait for each other.
    replaced->leave.set_value();
    restart.join();
    EXPECT_EQ(budget->bytesInUse(), small);
    ASSERT_EQ(heldUp->gates.size(), 2u);

    const std::shared_ptr<HeldUpSink::Gate> left = heldUp->gates[1];
    // The second sink is dropped by the observer's destructor. It too must keep the charge until
    // the sink is gone, though the observer no longer counts as a pipeline.
    std::thread leaving([&] { held.reset(); });
    left->goingSeen.wait();
    EXPECT_EQ(budget->bytesInUse(), small) << "the observer is gone, its decoder not yet";
    EXPECT_EQ(budget->pipelines(), 0u);
    left->leave.set_value();
    leaving.join();
    EXPECT_EQ(budget->bytesInUse(), 0u);
}

// A restart the builder refuses leaves the old decoder running, and so charged as it was: the
// budget it holds is not free for another stream's decoder.
TEST_F(EncodePipelineObserverTest, ARefusedRestartKeepsTheOldDecodersCharge)
{
    const auto streamOfSize = [](int width, int height, VideoStream::CodecDataSeq codecs) {
        VideoStream::StreamInfo info = streamWith(std::move(codecs));
        info.source.geometry.size = VideoStream::Size(width, height);
        return info;
    };
    const H264DeclaredPicture eightK = H264DeclaredPicture::ofSize(7680, 4320);
    const H264DeclaredPicture small = H264DeclaredPicture::ofSize(16, 16);
    // Room for one 8K and one 16x16 decoder. If the failed restart freed the 8K charge, or
    // replaced it with that of 16x16, a second 8K decoder would be let in.
    auto budget =
        std::make_shared<H264PictureBudget>(H264PictureBudget::Limits{16, eightK.bytesHeld() + small.bytesHeld()});
    auto makeObserver = [&] {
        return std::make_unique<EncodePipelineObserver>(
            ConnectionHolder{&connection, "owner-1"}, compositor,
            std::make_pair(std::string("Default"), DomainPipelineConfiguration{pipeline, streamWith({h264})}), builder,
            budget);
    };
    auto first = makeObserver();
    auto second = makeObserver();
    first->onStreamStarted(streamOfSize(7680, 4320, {h264}));
    ASSERT_EQ(builder->sinks.size(), 1u);

    // Two codecs: the builder refuses the 16x16 restart, and the 8K sink goes on.
    first->onStreamStarted(streamOfSize(16, 16, {h264, VideoStream::CodecData(6, "H264", 2, 0, false)}));
    ASSERT_EQ(builder->sinks.size(), 1u);
    ASSERT_EQ(connection.issues().size(), 1u);
    EXPECT_EQ(budget->bytesInUse(), eightK.bytesHeld());
    // Would need two 8K charges, and there is room for one and a small one. The refusal adds the
    // second issue.
    second->onStreamStarted(streamOfSize(7680, 4320, {h264}));
    EXPECT_EQ(builder->sinks.size(), 1u) << "a second 8K decoder beside the first";
    EXPECT_EQ(connection.issues().size(), 2u);

    // Fills the budget to the last byte: the 8K charge of the first observer and the small one of
    // this.
    second->onStreamStarted(streamOfSize(16, 16, {h264}));
    ASSERT_EQ(builder->sinks.size(), 2u);
    // A restart that the builder makes replaces the old charge, though the budget is full meanwhile.
    first->onStreamStarted(streamOfSize(7680, 4320, {h264}));
    ASSERT_EQ(builder->sinks.size(), 3u);
    first->onStreamStarted(streamOfSize(16, 16, {h264}));
    ASSERT_EQ(builder->sinks.size(), 4u);
    // Both observers are down to 16x16. The new charge of each restart has taken the place of the
    // old, and nothing of the 8K decoders is left over.
    EXPECT_EQ(budget->bytesInUse(), 2 * small.bytesHeld());
    EXPECT_EQ(connection.issues().size(), 2u);
}

// An observer that runs the test's call as soon as a new stream's sink takes units: the first
// moment a unit on another thread may reach the restarted decoder.
class PublishingObserver : public EncodePipelineObserver {
public:
    using EncodePipelineObserver::EncodePipelineObserver;
    // Set on the thread that starts the stream, before it starts it.
    std::function<void()> atPublication;

protected:
    void sinkPublished() override
    {
        // Left empty for starts that should run undisturbed: calling an empty function object
        // would throw.
        if (atPublication)
            atPublication();
    }
};

// A restarted decoder has taken over its charge by the time its sink is published: a unit that
// reaches the new sink at once, from another thread, charges its 8K set to the new decoder, which
// keeps it once the old decoder is gone (once such a unit left the decoder charged the 1920x1080
// its stream declared, 41,794,560 bytes). A unit after the restart charges the same; without one
// the declared size is the charge.
TEST_F(EncodePipelineObserverTest, AUnitReachingARestartedDecoderAtOnceChargesItsSetToIt)
{
    // x264's default preset at 8K: four references, two pictures reordered.
    const std::uint64_t eightKSet = 1009843200, declared = 41794560;
    // The stream declares 1920x1080 each time. What differs is when, if at all, a unit with an 8K
    // parameter set comes, and the charge at the end must depend on whether it came and not on
    // when.
    const struct {
        const char* name;
        bool atPublication, afterwards;
        std::uint64_t bytes, pixels;
    } roads[] = {
        {"a unit as the new sink is published", true, false, eightKSet, 7680u * 4320u},
        {"a unit once the restart is done", false, true, eightKSet, 7680u * 4320u},
        {"no unit", false, false, declared, 1920u * 1080u},
    };
    VideoStream::StreamInfo info = streamWith({h264});
    info.source.geometry.size = VideoStream::Size(1920, 1080);
    for (const auto& road : roads) {
        auto budget = std::make_shared<H264PictureBudget>();
        builder->sinks.clear();
        auto restarted = std::make_unique<PublishingObserver>(
            ConnectionHolder{&connection, "owner-1"}, compositor,
            std::make_pair(std::string("Default"), DomainPipelineConfiguration{pipeline, streamWith({h264})}), builder,
            budget);
        restarted->onStreamStarted(info);
        ASSERT_EQ(budget->bytesInUse(), declared) << road.name;
        // Each unit on a thread of its own, as the sender's units arrive on Ice's.
        const auto eightKUnit = [&] {
            // Joined at once, so the hook returns after the unit has gone through. The observer
            // must therefore publish the sink without holding a lock that a unit needs, or this
            // thread would wait for one that waits for it.
            std::thread([&] {
                DecoderData data = unit(5);
                data.data = H264Testing::displaySps(7680, 4320);
                restarted->onStreamUpdated(std::move(data));
            }).join();
        };
        if (road.atPublication)
            restarted->atPublication = eightKUnit;
        // The first start ran without the hook, so the unit meets a restart, in which an old
        // decoder and its charge are still to be replaced.
        restarted->onStreamStarted(info);
        restarted->atPublication = nullptr;
        if (road.afterwards)
            eightKUnit();

        ASSERT_EQ(builder->sinks.size(), 2u) << road.name;
        // The replaced sink must not see the unit, even when it arrives in the middle of the
        // restart.
        EXPECT_TRUE(builder->sinks[0]->codecs.empty()) << road.name;
        EXPECT_EQ(builder->sinks[1]->codecs.size(), road.atPublication || road.afterwards ? 1u : 0u) << road.name;
        EXPECT_EQ(restarted->refusedPictureUnits(), 0u) << road.name;
        EXPECT_EQ(budget->pipelines(), 1u) << road.name;
        EXPECT_EQ(budget->bytesInUse(), road.bytes) << road.name;
        EXPECT_EQ(budget->pixelsInUse(), road.pixels) << road.name;
        restarted.reset();
        // The whole charge goes with the observer. A remainder would mean that the 8K set had been
        // added to a charge nobody gives back.
        EXPECT_EQ(budget->bytesInUse(), 0u) << road.name;
    }
    EXPECT_TRUE(connection.issues().empty());
}

TEST_F(EncodePipelineObserverTest, StartUpdatesAsksTheSendersPipelineAndAnOfferedInterfaceGetsTheQuality)
{
    auto experience = std::make_shared<RecordingExperience>();
    // Set before the observer is made, because the constructor is what asks for the offered
    // interfaces; the fixture's own observer asked earlier, when there were none.
    pipeline->offered = {{"ExperienceControl", experience}};
    EncodePipelineObserver offered{ConnectionHolder{&connection, "owner-1"},
                                   compositor,
                                   {"Default", DomainPipelineConfiguration{pipeline, streamWith({h264})}},
                                   builder};
    // Nothing is configured in this test, so 65 is the quality sent without a setting, and the two
    // requests below are the count without one.
    EXPECT_THAT(experience->qualities, ::testing::ElementsAre(65));
    offered.startUpdates();
    EXPECT_THAT(pipeline->requests(), ::testing::ElementsAre("full/0", "/0"));
}

class CursorObserverTest : public ::testing::Test {
protected:
    static VideoStream::ByteSeq plane(const std::vector<Ice::Byte>& bytes) { return VideoStream::ByteSeq(bytes); }

    ClientConnection connection;
    std::shared_ptr<SceneCompositor> compositor = std::make_shared<SceneCompositor>();
    CursorObserver observer{ConnectionHolder{&connection, "owner-1"}, compositor};
    // Sixteen bytes of 0x11 and two of 0x22: with different values and lengths, planes that were
    // swapped would be noticed.
    std::vector<Ice::Byte> image = std::vector<Ice::Byte>(16, 0x11);
    std::vector<Ice::Byte> mask = std::vector<Ice::Byte>(2, 0x22);
};

// The values of size and hot spot all differ (3, 4, 1, 2), so a mixed-up pair cannot pass, and the
// tag is negative to show that its sign is kept.
TEST_F(CursorObserverTest, ShapeKeepsSizeAndHotSpotApartAndCopiesThePlanes)
{
    VideoStream::CursorShape shape;
    shape.size = VideoStream::Size(3, 4);
    shape.hotSpot = VideoStream::Point(1, 2);
    shape.tag = -9;
    const CursorShapeData record = observer.decode(shape, 32, plane(image), 1, plane(mask));
    EXPECT_EQ(record.size.width, 3u);
    EXPECT_EQ(record.size.height, 4u);
    EXPECT_EQ(record.hotSpot.x, 1);
    EXPECT_EQ(record.hotSpot.y, 2);
    EXPECT_EQ(record.tag, -9);
    EXPECT_EQ(record.imageBitsPerPixel, 32);
    EXPECT_EQ(record.maskBitsPerPixel, 1);
    EXPECT_EQ(record.image, std::vector<std::uint8_t>(16, 0x11));
    EXPECT_EQ(record.mask, std::vector<std::uint8_t>(2, 0x22));
    EXPECT_EQ(observer.getId(), "CursorObserver/7");
}

TEST_F(CursorObserverTest, PlanesArrivingWithoutBytesAreRefusedByName)
{
    // Needed for the last case: without a local cursor shapes are dropped, and an accepted one
    // could not be told from a refused one.
    compositor->localCursor = std::make_shared<DecodeTesting::RecordingLocalCursor>();
    const Ice::Byte* i = image.data();
    const Ice::Byte* m = mask.data();
    // A plane is given by a first and a second pointer, and each refusal names the one that is
    // null and whether it belongs to the image or the mask. The valid ones point into the
    // fixture's vectors.
    const struct {
        VideoStream::ByteSeq image;
        Ice::Byte maskBits;
        VideoStream::ByteSeq mask;
        const char* refusal;
    } cases[] = {
        {VideoStream::ByteSeq(nullptr, i), 1, VideoStream::ByteSeq(m, m + 2),
         "First parameter of first pixel data was null"},
        {VideoStream::ByteSeq(i, nullptr), 1, VideoStream::ByteSeq(m, m + 2),
         "Second parameter of first pixel data was null"},
        {VideoStream::ByteSeq(i, i + 16), 1, VideoStream::ByteSeq(), "First parameter of second pixel data was null"},
        {VideoStream::ByteSeq(i, i + 16), 1, VideoStream::ByteSeq(m, nullptr),
         "Second parameter of second pixel data was null"},
        // A shape of depth 0 has no mask: an empty one is what it should carry.
        {VideoStream::ByteSeq(i, i + 16), 0, VideoStream::ByteSeq(), nullptr},
    };
    for (const auto& sample : cases) {
        const std::size_t before = connection.issues().size();
        const std::size_t shapesBefore = compositor->localCursor->takeShapes().size();
        observer.onCursorShapeUpdated(VideoStream::CursorShape(), 32, sample.image, sample.maskBits, sample.mask);
        const auto issues = connection.issues();
        if (sample.refusal) {
            ASSERT_EQ(issues.size(), before + 1) << sample.refusal;
            EXPECT_EQ(issues.back().message, sample.refusal);
            EXPECT_EQ(issues.back().recommendation, 2);
            // A refused shape must not get as far as the cursor, not even with the plane that was
            // in order.
            EXPECT_EQ(compositor->localCursor->takeShapes().size(), shapesBefore);
        } else {
            EXPECT_EQ(issues.size(), before);
            EXPECT_EQ(compositor->localCursor->takeShapes().size(), shapesBefore + 1);
        }
    }
}

TEST_F(CursorObserverTest, WithoutALocalCursorShapesAreDroppedAndPositionsReported)
{
    // A shape has nowhere to go without a local cursor, which is no error, and the codec list is
    // accepted in silence as well. A position, in contrast, raises one issue.
    observer.onCursorShapeUpdated(VideoStream::CursorShape(), 32, plane(image), 1, plane(mask));
    observer.onCurrentCursorCodecs(VideoStream::CodecIdSeq());
    EXPECT_TRUE(connection.issues().empty());
    observer.onCursorPositionUpdate(3, 4);
    const auto issues = connection.issues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].message, "CursorObserver::onCursorPositionUpdateResource is not valid");
    EXPECT_EQ(issues[0].recommendation, 0);
}

TEST_F(CursorObserverTest, NeedsAConnectionAndACompositor)
{
    try {
        // Everything else is valid, so the message can come from the missing connection alone; the
        // second half does the same for the compositor.
        CursorObserver(ConnectionHolder{nullptr, "x"}, compositor);
        FAIL() << "no exception";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "Cursor observer needs a valid connection");
    }
    try {
        CursorObserver(ConnectionHolder{&connection, "x"}, nullptr);
        FAIL() << "no exception";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "Cursor observer needs a valid compositor");
    }
}

TEST(NoticeQueueTest, RunsNoticesInOrderPastAFailureAndMayBeReleasedByOne)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> order;
    bool released = false;
    auto queue = std::make_shared<NoticeQueue>();
    // The shared pointer is moved into the last notice and is empty afterwards, so posting goes
    // through this one. It must not be used once that notice is posted, as the queue may be gone
    // by then.
    NoticeQueue* raw = queue.get();
    for (int notice = 0; notice < 3; ++notice) {
        raw->post([&, notice] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(notice);
        });
        // A throwing notice follows each recording one. Had one of them ended the queue's thread,
        // the later numbers and the release would be missing.
        raw->post([] { throw Utilities::Exception("a failing notice"); });
    }
    // The last holder of the queue is a notice: the queue goes on its own thread.
    raw->post([&, holder = std::move(queue)]() mutable {
        // Lets go of the queue from within a notice, on the queue's thread, so its destructor must
        // not join that thread. The notice goes on to use its captures, so it must not be stored
        // in what is being destroyed.
        holder.reset();
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        // Called under the lock, so the waiting test cannot return and destroy the condition
        // variable before the call is done.
        changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    // Asks for the flag as well, so neither a release before the wait nor a spurious wake-up
    // matters. After five seconds the test fails instead of hanging.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return released; }));
    EXPECT_THAT(order, ::testing::ElementsAre(0, 1, 2));
}

} // namespace
