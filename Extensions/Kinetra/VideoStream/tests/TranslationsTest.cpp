// The translations between the VideoStream wire structures and the domain records, the hash
// texts and the equalities.

#include "Extensions/Kinetra/VideoStream/HashCombine.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace T = VideoStreamTranslations;

TEST(TranslationsTest, SourceInfoKeepsTheLowByteOfIdAndOrientationOnTheWire)
{
    SourceInfo domain;
    domain.id = 300;
    domain.rect = {10, 20, 110, 220};
    domain.orientation = static_cast<FrameOrientation>(258);
    domain.primary = true;
    domain.dpi = 144;
    domain.name = "Left";
    domain.properties = {{"k", "v"}};
    const VideoStream::SourceInfo wire = T::translate(domain);
    EXPECT_EQ(wire.id, 44);
    EXPECT_EQ(wire.geometry.position, VideoStream::Point(10, 20));
    EXPECT_EQ(wire.geometry.size, VideoStream::Size(100, 200));
    EXPECT_EQ(wire.orientation, 2);
    EXPECT_TRUE(wire.flag);
    EXPECT_EQ(wire.dpi, 144);
    EXPECT_EQ(wire.name, "Left");
    EXPECT_EQ(wire.properties, domain.properties);

    VideoStream::SourceInfo incoming = wire;
    incoming.id = 200;
    const SourceInfo back = T::translate(incoming);
    EXPECT_EQ(back.id, 200u);
    EXPECT_EQ(back.rect, (Utilities::Geometry::RectangleT<int>{10, 20, 110, 220}));
    EXPECT_EQ(back.orientation, FrameOrientation::Rotated180);
    EXPECT_TRUE(back.primary);
    EXPECT_EQ(back.dpi, 144);
    EXPECT_EQ(back.properties, domain.properties);
}

TEST(TranslationsTest, GeometryAndSizesConvertBothWays)
{
    const VideoStream::Geo geo{VideoStream::Point(10, 20), VideoStream::Size(100, 200)};
    EXPECT_EQ(T::translate(geo), (Utilities::Geometry::RectangleT<int>{10, 20, 110, 220}));
    EXPECT_EQ(T::translate(Utilities::Geometry::RectangleT<int>{10, 20, 110, 220}), geo);
    // Bit for bit between signed and unsigned.
    EXPECT_EQ(T::translate(Utilities::Geometry::SizeT<unsigned int>{0xFFFFFFFFu, 7}), VideoStream::Size(-1, 7));
    EXPECT_EQ(T::translate(VideoStream::Size(-1, 7)), (Utilities::Geometry::SizeT<unsigned int>{0xFFFFFFFFu, 7}));
    EXPECT_EQ(T::translate(Utilities::Geometry::PointT<int>{-3, 4}), VideoStream::Point(-3, 4));
}

TEST(TranslationsTest, EdgesBeyondTheIntegerRangeAreHeldAtItsEnd)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const VideoStream::Geo far{VideoStream::Point(kMax - 10, -1600085856), VideoStream::Size(100, -1600085856)};
    EXPECT_EQ(T::translate(far), (Utilities::Geometry::RectangleT<int>{kMax - 10, -1600085856, kMax, kMin}));
    const VideoStream::Geo wide = T::translate(Utilities::Geometry::RectangleT<int>{kMin, 0, kMax, 10});
    EXPECT_EQ(wide.size, VideoStream::Size(kMax, 10));
}

TEST(TranslationsTest, EncodeConfigurationKeepsTheLowByteOfBothModes)
{
    PipelineConfiguration domain;
    domain.codecs = {CodecInformation{"H264", 77, ComponentBits::Bits_10, ChromaSampling::Chroma_420, false}};
    domain.flags = {true, false, false, true};
    domain.processingMode = 300;
    domain.sourceControllerMode = 257;
    domain.options = {{"gop", "30"}};
    const VideoStream::EncodeConfiguration wire = T::translate(domain);
    ASSERT_EQ(wire.codecs.size(), 1u);
    EXPECT_EQ(wire.codecs[0], VideoStream::CodecData(77, "H264", 2, 1, false));
    EXPECT_TRUE(wire.spareFlag);
    EXPECT_EQ(wire.processingMode, 44);
    EXPECT_EQ(wire.sourceControllerMode, 1);
    EXPECT_TRUE(wire.rotated);
    EXPECT_EQ(wire.properties, domain.options);

    const PipelineConfiguration back = T::translate(wire);
    ASSERT_EQ(back.codecs.size(), 1u);
    EXPECT_EQ(back.codecs[0].name, "H264");
    EXPECT_EQ(back.codecs[0].extra, 77u);
    EXPECT_EQ(back.codecs[0].bits, ComponentBits::Bits_10);
    EXPECT_EQ(back.codecs[0].chroma, ChromaSampling::Chroma_420);
    EXPECT_EQ(back.flags, (std::array<bool, 4>{true, false, false, true}));
    EXPECT_EQ(back.processingMode, 44);
    EXPECT_EQ(back.sourceControllerMode, 1);

    const VideoStream::EncodeConfigurationSeq list = {wire, VideoStream::EncodeConfiguration()};
    const std::vector<PipelineConfiguration> many = T::translate(list);
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(many[0].codecs.size(), 1u);
    EXPECT_TRUE(many[1].codecs.empty());
}

TEST(TranslationsTest, StreamInfoCarriesSourceSizeAndConfiguration)
{
    VideoStream::StreamInfo wire;
    wire.source.id = 3;
    wire.source.geometry = VideoStream::Geo{VideoStream::Point(0, 0), VideoStream::Size(1080, 1920)};
    wire.size = VideoStream::Size(1920, 1080);
    wire.configuration.codecs = {VideoStream::CodecData(0, "RAW", 0, 0, true)};
    wire.configuration.rotated = true;
    const StreamInfo domain = T::translate(wire);
    EXPECT_EQ(domain.source.id, 3u);
    EXPECT_EQ(domain.source.rect.bottom, 1920);
    EXPECT_EQ(domain.width, 1920);
    EXPECT_EQ(domain.height, 1080);
    ASSERT_EQ(domain.encode.codecs.size(), 1u);
    EXPECT_TRUE(domain.encode.codecs[0].lossless);
    EXPECT_TRUE(domain.encode.flags.back()) << "the decode path reads the rotated flag last";
    const VideoStream::StreamInfo again = T::translate(domain);
    EXPECT_EQ(again, wire);
    EXPECT_EQ(again.source.geometry, wire.source.geometry);
}

TEST(TranslationsTest, ExperienceHasNoAutomationOnTheWireAndClosesWith30)
{
    for (bool rotate : {false, true}) {
        const VideoStream::ExperienceConfiguration wire(5000, 25, VideoStream::Limits(20, 80),
                                                        VideoStream::Limits(1, 2), VideoStream::Limits(3, 4),
                                                        VideoStream::Limits(6, 7), rotate);
        const ExperienceConfiguration domain = T::translate(wire);
        EXPECT_FALSE(domain.automation);
        EXPECT_EQ(domain.closingValue, 30u);
        EXPECT_EQ(domain.rotate, rotate);
        EXPECT_EQ(domain.bandwidth, 5000u);
        EXPECT_EQ(domain.updateRate, 25u);
        EXPECT_EQ(domain.quality.upper, 80u);
        EXPECT_EQ(domain.second.lower, 1u);
        EXPECT_EQ(domain.resize.upper, 4u);
        EXPECT_EQ(domain.fourth.lower, 6u);
        EXPECT_EQ(T::translate(domain), VideoStream::ExperienceState(25, 20, 3, 6, 1));
    }
}

TEST(TranslationsTest, CursorShapeCarriesGeometryAndTag)
{
    Receiver::CursorShapeData shape;
    shape.hotSpot = {4, 5};
    shape.width = 32;
    shape.height = 16;
    shape.trailing = 1234567890123ll;
    EXPECT_EQ(T::translate(shape),
              VideoStream::CursorShape(VideoStream::Size(32, 16), VideoStream::Point(4, 5), 1234567890123ll));
}

TEST(TranslationsTest, CodecIdsUnknownToTheRegistryAreLeftOut)
{
    BuiltInComponents set;
    set.decoders = {[] {
        return std::make_shared<KinetraTesting::FakeDecoderMetaData>("H264Fake", 1, KinetraTesting::bgraOutputs(),
                                                                     KinetraTesting::h264Formats());
    }};
    VideoComponents::initializeWithRegistry(std::make_shared<VideoComponentRegistry>(nullptr, set));
    const std::vector<std::uint64_t> registered = VideoComponents::createInfo()->getCodecList();
    ASSERT_FALSE(registered.empty());
    const auto known = static_cast<Ice::Long>(registered.front());
    const VideoStream::CodecIdSeq offered = {VideoStream::CodecId(12345, "Mystery"), VideoStream::CodecId(known, "")};
    EXPECT_EQ(T::translate(offered), std::vector<std::uint64_t>{registered.front()});
    EXPECT_TRUE(T::translate(VideoStream::CodecIdSeq()).empty());
    VideoComponents::resetRegistry();
}

TEST(TranslationsTest, CombiningFollowsTheGoldenRatioStep)
{
    EXPECT_EQ(Cxx::hash_combine_str(1), "2654435770");
    EXPECT_EQ(Cxx::hash_combine_str(1, 2), "175247769363");
    // A 32-bit value enters sign-extended, a bool as 0 or 1.
    EXPECT_EQ(Cxx::hash_combine_str(std::int32_t(-1)), "2654435768");
    EXPECT_EQ(Cxx::hash_combine_str(true), Cxx::hash_combine_str(1));
    EXPECT_EQ(Cxx::hash_combine_str(std::string("x")), Cxx::hash_combine_str(std::hash<std::string>()("x")));
    EXPECT_NE(Cxx::hash_combine_str(1, 2), Cxx::hash_combine_str(2, 1));
}

// Pairs that hash alike, and whether they are also equal.
struct HashCase {
    const char* name;
    std::function<std::string()> first;
    std::function<std::string()> second;
    std::function<bool()> equal;
    bool expectEqual;
};

void PrintTo(const HashCase& value, std::ostream* out)
{
    *out << value.name;
}

class HashTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(HashTest, SameHashTextAndTheExpectedEquality)
{
    const HashCase& c = GetParam();
    EXPECT_EQ(c.first(), c.second());
    EXPECT_EQ(c.equal(), c.expectEqual);
}

const VideoStream::CodecData kH264(1, "H264", 2, 0, false);
const VideoStream::CodecData kH264OtherId(9, "H264", 2, 0, false);

VideoStream::EncodeConfiguration configurationWith(bool rotated)
{
    VideoStream::EncodeConfiguration configuration;
    configuration.codecs = {kH264};
    configuration.rotated = rotated;
    configuration.properties = {{"a", "1"}};
    return configuration;
}

VideoStream::StreamInfo streamOf(Ice::Byte sourceId)
{
    VideoStream::StreamInfo stream;
    stream.source.id = sourceId;
    stream.source.name = "source " + std::to_string(sourceId);
    stream.size = VideoStream::Size(640, 480);
    stream.configuration = configurationWith(false);
    return stream;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HashTest,
    ::testing::Values(
        HashCase{"CodecsDifferingOnlyInId", [] { return T::to_hash(kH264); }, [] { return T::to_hash(kH264OtherId); },
                 [] { return kH264 == kH264OtherId; }, false},
        HashCase{
            "MapsWithTheSameValuesUnderOtherKeys",
            [] {
                return T::to_hash(VideoStream::StringMap{{"a", "1"}, {"b", "2"}});
            },
            [] {
                return T::to_hash(VideoStream::StringMap{{"x", "1"}, {"y", "2"}});
            },
            [] {
                return VideoStream::StringMap{{"a", "1"}, {"b", "2"}} == VideoStream::StringMap{{"x", "1"}, {"y", "2"}};
            },
            false},
        HashCase{"ConfigurationsDifferingOnlyInRotated", [] { return T::to_hash(configurationWith(false)); },
                 [] { return T::to_hash(configurationWith(true)); },
                 [] { return configurationWith(false) == configurationWith(true); }, false},
        HashCase{"StreamsDifferingOnlyInSource", [] { return T::to_hash(streamOf(1).configuration); },
                 [] { return T::to_hash(streamOf(2).configuration); }, [] { return streamOf(1) == streamOf(2); }, true},
        HashCase{"EmptyCodecListsAndMaps", [] { return T::to_hash(VideoStream::CodecDataSeq()); },
                 [] { return T::to_hash(VideoStream::StringMap()); },
                 [] { return VideoStream::CodecDataSeq() == VideoStream::CodecDataSeq(); }, true},
        HashCase{"CodecListWithMapIsBothTexts",
                 [] {
                     return T::to_hash(VideoStream::CodecDataSeq{kH264}, VideoStream::StringMap{{"a", "1"}});
                 },
                 [] {
                     return Cxx::hash_combine_str(T::to_hash(VideoStream::CodecDataSeq{kH264}),
                                                  T::to_hash(VideoStream::StringMap{{"a", "1"}}));
                 },
                 [] { return true; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslationsTest, EmptyHashesAreZeroAndMembersThatCountChangeTheHash)
{
    EXPECT_EQ(T::to_hash(VideoStream::CodecDataSeq()), "0");
    EXPECT_EQ(T::to_hash(VideoStream::StringMap()), "0");
    VideoStream::CodecData lossless = kH264;
    lossless.lossless = true;
    EXPECT_NE(T::to_hash(kH264), T::to_hash(lossless));
    VideoStream::EncodeConfiguration paced = configurationWith(false);
    paced.sourceControllerMode = 1;
    EXPECT_NE(T::to_hash(paced), T::to_hash(configurationWith(false)));
    EXPECT_NE(T::to_hash(VideoStream::CodecDataSeq{kH264, kH264}), T::to_hash(VideoStream::CodecDataSeq{kH264}));
}

TEST(TranslationsTest, ListsOfOtherLengthsAndStreamsOfOtherSizesDiffer)
{
    EXPECT_FALSE((VideoStream::CodecDataSeq{kH264} == VideoStream::CodecDataSeq{kH264, kH264}));
    EXPECT_FALSE((VideoStream::CodecDataSeq{} == VideoStream::CodecDataSeq{kH264}));
    VideoStream::StreamInfo bigger = streamOf(1);
    bigger.size.width = 1280;
    EXPECT_NE(bigger, streamOf(1));
    VideoStream::StreamInfo otherCodec = streamOf(1);
    otherCodec.configuration.codecs[0].componentBits = 1;
    EXPECT_NE(otherCodec, streamOf(1));
    const VideoStream::StreamInfo same = streamOf(4);
    EXPECT_EQ(same, same);
}

} // namespace
