// The VideoStream structures through real Ice streams: round trips, dictionary key order, empty
// sequences, the smallest encoded sizes, and sequence counts the message cannot hold.

#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"

#include <CursorSourceIce.h>
#include <ExperienceAutomationIce.h>
#include <VideoStreamIce.h>
#include <VideoStreamSourceIce.h>

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<Ice::Byte>;

class SliceWireTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_communicator = Ice::initialize(); }
    static void TearDownTestSuite()
    {
        s_communicator->destroy();
        s_communicator = nullptr;
    }

    template <typename T> static Bytes encode(const T& value)
    {
        Ice::OutputStream out(s_communicator);
        out.write(value);
        return Bytes(out.b.begin(), out.b.end());
    }

    template <typename T> static T decode(const Bytes& bytes)
    {
        Ice::InputStream in(s_communicator, bytes);
        T value;
        in.read(value);
        EXPECT_EQ(in.i, in.b.end()) << "bytes left after the value";
        return value;
    }

    template <typename T> static T roundTrip(const T& value) { return decode<T>(encode(value)); }

    static Ice::CommunicatorPtr s_communicator;
};

Ice::CommunicatorPtr SliceWireTest::s_communicator;

VideoStream::SourceInfo sampleSource()
{
    VideoStream::SourceInfo source;
    source.id = 200;
    source.name = "Display 2";
    source.geometry = VideoStream::Geo{VideoStream::Point(-1920, 40), VideoStream::Size(1920, 1200)};
    source.flag = true;
    source.orientation = 3;
    source.dpi = -5;
    source.properties = {{"scale", "2"}, {"model", "X"}};
    return source;
}

VideoStream::EncodeConfiguration sampleConfiguration()
{
    VideoStream::EncodeConfiguration configuration;
    configuration.codecs = {VideoStream::CodecData(-7, "H264", 2, 0, false),
                            VideoStream::CodecData(1ll << 40, "RAW", 0, 5, true)};
    configuration.spareFlag = true;
    configuration.processingMode = 2;
    configuration.sourceControllerMode = 3;
    configuration.rotated = true;
    configuration.properties = {{"gop", "60"}};
    return configuration;
}

void expectSameSource(const VideoStream::SourceInfo& a, const VideoStream::SourceInfo& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.geometry, b.geometry);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.dpi, b.dpi);
    EXPECT_EQ(a.properties, b.properties);
}

TEST_F(SliceWireTest, EveryStructureComesBackMemberForMember)
{
    const VideoStream::CodecId codecId(-3, "Cursor");
    EXPECT_EQ(roundTrip(codecId), codecId);
    const VideoStream::CursorShape shape(VideoStream::Size(32, 48), VideoStream::Point(3, -4), -1);
    EXPECT_EQ(roundTrip(shape), shape);
    const VideoStream::ExperienceConfiguration experience(0, 30, VideoStream::Limits(20, 90), VideoStream::Limits(1, 2),
                                                          VideoStream::Limits(0, 1080), VideoStream::Limits(5, 5),
                                                          true);
    EXPECT_EQ(roundTrip(experience), experience);
    const VideoStream::ExperienceState state(60, 75, 3, 4, 5);
    EXPECT_EQ(roundTrip(state), state);

    expectSameSource(roundTrip(sampleSource()), sampleSource());
    EXPECT_EQ(roundTrip(sampleConfiguration()), sampleConfiguration());

    VideoStream::StreamInfo stream;
    stream.source = sampleSource();
    stream.size = VideoStream::Size(1200, 1920);
    stream.configuration = sampleConfiguration();
    const VideoStream::StreamInfo streamBack = roundTrip(stream);
    EXPECT_EQ(streamBack, stream);
    expectSameSource(streamBack.source, stream.source);

    VideoStream::PipelineConfiguration pipeline;
    pipeline.pipeline = s_communicator->stringToProxy("pipe:tcp -h 127.0.0.1 -p 4000");
    pipeline.info = stream;
    const auto pipelineBack = roundTrip(pipeline);
    EXPECT_EQ(pipelineBack.pipeline->ice_getIdentity().name, "pipe");
    EXPECT_EQ(pipelineBack.info, stream);

    VideoStream::SourceUpdate update;
    update.info = sampleSource();
    const auto updateBack = roundTrip(update);
    EXPECT_FALSE(updateBack.source) << "a null proxy is allowed on the wire";
    expectSameSource(updateBack.info, update.info);
}

TEST_F(SliceWireTest, DictionariesGoOutInByteOrderOfTheirKeys)
{
    // Byte-wise order: upper case before lower case, UTF-8 lead bytes after ASCII.
    const VideoStream::StringMap properties = {{"b", "2"}, {"\xc3\xa9t\xc3\xa9", "3"}, {"B", "1"}, {"a", "0"}};
    const Bytes bytes = encode(properties);
    Ice::InputStream in(s_communicator, bytes);
    ASSERT_EQ(in.readSize(), 4);
    std::vector<std::string> keys;
    for (int i = 0; i < 4; ++i) {
        std::string key;
        std::string value;
        in.read(key);
        in.read(value);
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "\xc3\xa9t\xc3\xa9"}));
    EXPECT_EQ(decode<VideoStream::StringMap>(bytes), properties);
}

TEST_F(SliceWireTest, EmptySequencesAndDictionariesAreOneZeroByte)
{
    EXPECT_EQ(encode(VideoStream::CodecIdSeq()), Bytes{0});
    EXPECT_EQ(encode(VideoStream::CodecDataSeq()), Bytes{0});
    EXPECT_EQ(encode(VideoStream::EncodeConfigurationSeq()), Bytes{0});
    EXPECT_EQ(encode(VideoStream::ByteSeq()), Bytes{0});
    EXPECT_EQ(encode(VideoStream::StringMap()), Bytes{0});
    EXPECT_EQ(encode(VideoStream::InterfaceMap()), Bytes{0});
    EXPECT_EQ(encode(VideoStream::PipelineConfigurationMap()), Bytes{0});
    EXPECT_EQ(encode(VideoStream::SourceUpdateMap()), Bytes{0});
    EXPECT_TRUE(decode<VideoStream::CodecIdSeq>(Bytes{0}).empty());
    EXPECT_TRUE(decode<VideoStream::ByteSeq>(Bytes{0}).empty());
}

TEST_F(SliceWireTest, DefaultStructuresHaveTheirSmallestSizesAndEveryMemberSet)
{
    EXPECT_EQ(encode(VideoStream::CodecId()).size(), 9u);
    EXPECT_EQ(encode(VideoStream::CodecData()).size(), 18u);
    // codecs, spare flag, processing mode, pacing, rotated, properties: all written as zero.
    EXPECT_EQ(encode(VideoStream::EncodeConfiguration()), Bytes(6, 0));
    EXPECT_EQ(decode<VideoStream::SourceInfo>(encode(VideoStream::SourceInfo())).dpi, 96);
}

TEST_F(SliceWireTest, ByteSequenceIsSeenInPlaceInTheMessage)
{
    const Bytes payload = {1, 2, 3, 250};
    const Bytes bytes = encode(VideoStream::ByteSeq(payload));
    Ice::InputStream in(s_communicator, std::make_pair(bytes.data(), bytes.data() + bytes.size()));
    VideoStream::ByteSeq view;
    in.read(view);
    ASSERT_EQ(view.size(), payload.size());
    EXPECT_EQ(view.begin(), bytes.data() + 1);
    EXPECT_EQ(Bytes(view.begin(), view.end()), payload);
}

struct ShortCountCase {
    const char* name;
    int leastElementSize;
    std::function<void(Ice::InputStream&)> read;
};

void PrintTo(const ShortCountCase& value, std::ostream* out)
{
    *out << value.name;
}

class ShortCountTest : public SliceWireTest, public ::testing::WithParamInterface<ShortCountCase> {};

// A count one element beyond what the bytes after it could hold, and one so large that a 32-bit
// product wraps: both are refused before anything is reserved.
TEST_P(ShortCountTest, IsRefusedBeforeTheSequenceIsRead)
{
    const ShortCountCase& c = GetParam();
    for (const Ice::Int count : {4, 0x7FFFFFF0}) {
        Ice::OutputStream out(s_communicator);
        out.writeSize(count);
        const std::int64_t fits = std::int64_t(4) * c.leastElementSize - 1;
        for (std::int64_t i = 0; i < fits; ++i) {
            out.write(Ice::Byte(0));
        }
        Bytes bytes(out.b.begin(), out.b.end());
        Ice::InputStream in(s_communicator, bytes);
        EXPECT_THROW(c.read(in), Ice::UnmarshalOutOfBoundsException) << "count " << count;
    }
}

template <typename T> std::function<void(Ice::InputStream&)> reader()
{
    return [](Ice::InputStream& in) {
        T value;
        in.read(value);
    };
}

INSTANTIATE_TEST_SUITE_P(SenderSequences, ShortCountTest,
                         ::testing::Values(ShortCountCase{"CodecIdSeq", 9, reader<VideoStream::CodecIdSeq>()},
                                           ShortCountCase{"CodecDataSeq", 18, reader<VideoStream::CodecDataSeq>()},
                                           ShortCountCase{"EncodeConfigurationSeq", 6,
                                                          reader<VideoStream::EncodeConfigurationSeq>()},
                                           ShortCountCase{"ByteSeq", 1, reader<VideoStream::ByteSeq>()}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
