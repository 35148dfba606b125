#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/DecodePipeline/SingleVideoCodecSink.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RawUnitDecoder.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RecordingCompositor.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

using namespace KinetraTesting;

// The component system holds one fake H.264 decoder that remembers the configuration it was
// built with and creates a RAW decoder.
class VideoPipelineBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        decoder = std::make_shared<FakeDecoderMetaData>("H264Fake", 1, bgraOutputs(), h264Formats());
        decoder->creator = [this](DecoderConfig config) {
            built = config;
            return std::make_shared<DecodeTesting::RawUnitDecoder>(16, 16);
        };
        BuiltInComponents set;
        set.decoders = {[this] { return decoder; }};
        VideoComponents::initializeWithRegistry(std::make_shared<VideoComponentRegistry>(nullptr, set));
        stream.encode.codecs = {codec("H264")};
        stream.encode.flags = {false, false, false, true};
        stream.source.rect = {10, 20, 1930, 1100};
        compositor->formats = {kBgraRaw};
    }
    void TearDown() override { VideoComponents::resetRegistry(); }

    std::shared_ptr<FakeDecoderMetaData> decoder;
    DecoderConfig built;
    StreamInfo stream;
    VideoPipelineBuilder builder;
    std::shared_ptr<DecodeTesting::RecordingCompositor> compositor =
        std::make_shared<DecodeTesting::RecordingCompositor>();
    SinkInterfaces interfaces{compositor, std::make_shared<DecodeTesting::RecordingFeedback>(),
                              Utilities::Statistics::create("Root")};
};

TEST_F(VideoPipelineBuilderTest, SupportNeedsOneCodecTheFlagNoOptionsAndADecoder)
{
    EXPECT_TRUE(builder.supportsDecodeConfig(stream));
    StreamInfo withOption = stream;
    withOption.encode.options["profile"] = "high";
    EXPECT_FALSE(builder.supportsDecodeConfig(withOption));
    StreamInfo withoutFlag = stream;
    withoutFlag.encode.flags.back() = false;
    EXPECT_FALSE(builder.supportsDecodeConfig(withoutFlag));
    StreamInfo other = stream;
    other.encode.codecs = {codec("VP9")};
    EXPECT_FALSE(builder.supportsDecodeConfig(other));
    other.encode.codecs = {codec("H264"), codec("H264")};
    EXPECT_FALSE(builder.supportsDecodeConfig(other));
}

TEST_F(VideoPipelineBuilderTest, DecodePipelineIsASinkOverTheStreamsSource)
{
    auto sink = builder.createDecodePipeline(stream, interfaces, nullptr);
    ASSERT_TRUE(sink);
    EXPECT_EQ(built.size.width, 1920u);
    EXPECT_EQ(built.size.height, 1080u);
    EXPECT_EQ(built.codec.name, "H264");
    EXPECT_EQ(built.outputFormats, std::vector<MediaInfo>{kBgraRaw});
    EXPECT_EQ(built.hardwareDevice, compositor->device);
    EXPECT_EQ(sink->getSourceImageInfo().rect, stream.source.rect);
}

// The decoder's frames are made at the source's size: an empty or negative side, however its edges
// lie, is refused by name and no decoder is built.
TEST_F(VideoPipelineBuilderTest, ASourceWithoutAreaIsRefusedByName)
{
    const struct {
        const char* name;
        Utilities::Geometry::RectangleT<int> rect;
        const char* refusal;
    } sources[] = {
        {"negative width", {10, 20, 5, 1100}, "width of -5 (from 10 to 5)"},
        {"zero height", {10, 20, 1930, 20}, "height of 0 (from 20 to 20)"},
        {"edges at both limits", {INT32_MAX, 0, INT32_MIN, 100}, "width of -4294967295"},
        {"height at both limits", {0, INT32_MAX, 100, INT32_MIN}, "height of -4294967295"},
    };
    for (const auto& source : sources) {
        StreamInfo refused = stream;
        refused.source.rect = source.rect;
        built = DecoderConfig();
        try {
            builder.createDecodePipeline(refused, interfaces, nullptr);
            ADD_FAILURE() << source.name;
        } catch (const Utilities::Exception& error) {
            EXPECT_NE(std::string(error.what()).find(source.refusal), std::string::npos) << error.what();
        }
        EXPECT_EQ(built.size.width, 0u) << source.name;
    }
    // The widest a side may be in 32 bits is taken as it is.
    stream.source.rect = {INT32_MIN, 0, INT32_MAX, 1};
    ASSERT_TRUE(builder.createDecodePipeline(stream, interfaces, nullptr));
    EXPECT_EQ(built.size.width, 4294967295u);
}

// The byte offset of a virtual operation in its class's table, from a pointer to the member as
// the Itanium C++ ABI lays it out (1 + the offset for a virtual one).
template <typename Member> std::ptrdiff_t slotOf(Member member)
{
    std::ptrdiff_t raw[2] = {};
    static_assert(sizeof member == sizeof raw, "an Itanium pointer to member function");
    std::memcpy(raw, &member, sizeof raw);
    EXPECT_EQ(raw[0] % 2, 1) << "not a virtual operation";
    return raw[0] - 1;
}

// Builders made elsewhere (a plug-in's, a test's) are called through these slots, in this order.
TEST(VideoPipelineBuilderSlots, OrderIsEncodeDecodeDesktopSupportsBuildSingle)
{
    const std::ptrdiff_t offsets[] = {
        slotOf(&IVideoPipelineBuilder::createEncodePipeline), slotOf(&IVideoPipelineBuilder::createDecodePipeline),
        slotOf(&IVideoPipelineBuilder::createDesktopSource), slotOf(&IVideoPipelineBuilder::supportsDecodeConfig),
        slotOf(&IVideoPipelineBuilder::buildSingleCodecPipeline)};
    for (std::size_t i = 1; i < std::size(offsets); ++i)
        EXPECT_EQ(offsets[i], offsets[i - 1] + std::ptrdiff_t(sizeof(void*))) << i;
}

TEST_F(VideoPipelineBuilderTest, AnyOtherNumberOfCodecsIsRefused)
{
    stream.encode.codecs = {codec("H264"), codec("H264")};
    EXPECT_EQ(FramesTesting::messageOf([&] { builder.createDecodePipeline(stream, interfaces, nullptr); }),
              "Invalid number of codecs supplied, unable to create source objects");
    EXPECT_EQ(decoder->createCalls, 0);
}

} // namespace
