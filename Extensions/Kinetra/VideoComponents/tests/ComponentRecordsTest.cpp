#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "Extensions/Kinetra/VideoComponents/ComponentOptions.h"
#include "Extensions/Kinetra/VideoComponents/NullCursor.h"

#include "Properties/PropertiesSystem.h"
#include "video/Frames/RawHardwareDevice.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

auto fields(const CodecInformation& c)
{
    return std::make_tuple(c.name, c.extra, c.bits, c.chroma, c.lossless);
}

TEST(TranslateEncoderOptions, NamesThenDepthsThenSamplingsInOrder)
{
    const auto codecs = translateEncoderOptions({EncoderOptions(
        {"A", "B"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_420, ChromaSampling::Chroma_444}, true)});
    const std::vector<CodecInformation> expected{
        {"A", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, true},
        {"A", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, true},
        {"B", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, true},
        {"B", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, true},
    };
    ASSERT_EQ(codecs.size(), expected.size());
    for (std::size_t i = 0; i < codecs.size(); ++i)
        EXPECT_EQ(fields(codecs[i]), fields(expected[i])) << i;
}

TEST(TranslateEncoderOptions, AnEmptyPartContributesNothing)
{
    const std::vector<EncoderOptions> options{
        EncoderOptions({}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_420}, false),
        EncoderOptions({"A"}, {}, {ChromaSampling::Chroma_420}, false),
        EncoderOptions({"A"}, {ComponentBits::Bits_8}, {}, false),
    };
    EXPECT_TRUE(translateEncoderOptions(options).empty());
}

TEST(TranslateMediaOptions, MediaIdsThenDepthsThenLayoutsKeepingDuplicates)
{
    const MediaOptions option{
        {PixelLayout::NV12, PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::CVMedia, MediaId::RawMedia}};
    const auto formats = translateMediaOptions({option, option});
    const std::vector<MediaInfo> once{
        {PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia},
        {PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia},
        {PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia},
        {PixelLayout::NV12, ComponentBits::Bits_8, MediaId::CVMedia},
    };
    ASSERT_EQ(formats.size(), 8u);
    for (std::size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ(formats[i], once[i % 4]) << i;
}

TEST(TranslateMediaOptions, AnEmptyMediaIdSetYieldsNothing)
{
    EXPECT_TRUE(translateMediaOptions({MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {}}}).empty());
}

struct EqualCase {
    const char* name;
    CodecInformation other;
    bool expected;
};

class ConditionalEqualTest : public ::testing::TestWithParam<EqualCase> {};

TEST_P(ConditionalEqualTest, AgainstEightBitH264)
{
    const CodecInformation h264{"H264", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false};
    EXPECT_EQ(conditionalEqual(h264, GetParam().other), GetParam().expected);
    EXPECT_EQ(conditionalEqual(GetParam().other, h264), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionalEqualTest,
    ::testing::Values(
        EqualCase{"anyDepthAnySampling", {"H264", 0, ComponentBits::Any, ChromaSampling::Any, false}, true},
        EqualCase{"otherExtra", {"H264", 99, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false}, true},
        EqualCase{"tenBits", {"H264", 0, ComponentBits::Bits_10, ChromaSampling::Chroma_420, false}, false},
        EqualCase{"otherSampling", {"H264", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, false}, false},
        EqualCase{"lowerCaseName", {"h264", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false}, false},
        EqualCase{"longerName", {"H2640", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false}, false},
        EqualCase{"lossless", {"H264", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_420, true}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComponentEnums, TextsAndValues)
{
    EXPECT_EQ(Cxx::getParser<ChromaSampling>().fromString("Any"), ChromaSampling::Any);
    EXPECT_EQ(static_cast<int>(ChromaSampling::Any), 4);
    EXPECT_EQ(Cxx::getParser<ChromaSampling>().toString(ChromaSampling::Chroma_420), "Chroma_420");
    EXPECT_EQ(Cxx::getParser<ProcessingMode>().toString(ProcessingMode::GPU), "GPU");
    EXPECT_EQ(Cxx::getParser<ImageProcessorRole>().fromString("Differ"), ImageProcessorRole::Differ);
    EXPECT_EQ(static_cast<int>(Cxx::getParser<StreamResolution>().fromString("SR_1080p")), 1080);
    EXPECT_EQ(static_cast<int>(Cxx::getParser<StreamAspectRatio>().fromString("SA_21x9")), 5);
}

TEST(DecoderConfig, ACopyOwnsItsValuesAndSharesDeviceAndProperties)
{
    DecoderConfig original;
    original.codec = {"H264", 7, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false};
    original.source.id = 3;
    original.source.properties["k"] = "v";
    original.size = {1920, 1080};
    original.hardwareDevice = std::make_shared<RawHardwareDevice>();
    original.outputFormats = {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)};
    original.properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");

    DecoderConfig copy(original);
    copy.codec.name = "Tavix2";
    copy.source.properties["k"] = "w";
    copy.outputFormats.clear();

    EXPECT_EQ(original.codec.name, "H264");
    EXPECT_EQ(copy.codec.extra, 7u);
    EXPECT_EQ(original.source.properties.at("k"), "v");
    EXPECT_EQ(copy.source.id, 3u);
    EXPECT_EQ(copy.size.height, 1080u);
    EXPECT_EQ(original.outputFormats.size(), 1u);
    EXPECT_EQ(copy.hardwareDevice, original.hardwareDevice);
    EXPECT_EQ(copy.properties, original.properties);
}

TEST(EncoderOptions, ACopyIsIndependent)
{
    EncoderOptions original({"H264"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_420}, true);
    EncoderOptions copy(original);
    copy.codecs.push_back("Tavix2");
    copy.bits = copy.bits | ComponentBits::Bits_10;
    EXPECT_EQ(original.codecs.size(), 1u);
    EXPECT_EQ(original.bits.size(), 1u);
    EXPECT_TRUE(copy.lossless);
}

TEST(NullCursor, ReportsNothingWhateverItIsGiven)
{
    NullCursor cursor;
    cursor.update({nullptr, nullptr});
    EXPECT_FALSE(cursor.isModified());
    EXPECT_FALSE(cursor.hasMoved());
    EXPECT_EQ(cursor.getPosition().x, 0);
    EXPECT_EQ(cursor.getPosition().y, 0);
    const auto shape = cursor.getShapeData();
    EXPECT_EQ(shape.width, 0);
    EXPECT_EQ(shape.height, 0);
    EXPECT_TRUE(shape.xorPixels.empty());
    EXPECT_TRUE(shape.andPixels.empty());
    EXPECT_EQ(shape.trailing, -1);
}

} // namespace
