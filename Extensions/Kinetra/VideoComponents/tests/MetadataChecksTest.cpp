#include "Extensions/Kinetra/VideoComponents/MetadataChecks.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include <gtest/gtest.h>

namespace {

using namespace KinetraTesting;

std::shared_ptr<FakeDecoderMetaData> bgraH264Decoder()
{
    return std::make_shared<FakeDecoderMetaData>(
        "dec", 3, bgraOutputs(),
        std::vector<EncoderOptions>{
            EncoderOptions({"H264"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_420}, false)});
}

struct CoverCase {
    const char* name;
    std::vector<MediaInfo> wanted;
    bool expected;
};

class FormatCoverageTest : public ::testing::TestWithParam<CoverCase> {};

// The three kinds differ only in the list they expand, so each is checked on the same table.
TEST_P(FormatCoverageTest, EveryKindAgreesOnBgraAnyMemory)
{
    const auto& param = GetParam();
    EXPECT_EQ(bgraH264Decoder()->containsSupportedFormat(param.wanted), param.expected);
    FakeEncoderMetaData encoder("enc", 3, bgraOutputs(), {});
    EXPECT_EQ(encoder.containsSupportedFormat(param.wanted), param.expected);
    FakeCapturerMetaData capturer("cap", 3, bgraOutputs());
    EXPECT_EQ(capturer.containsSupportedFormat(param.wanted), param.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatCoverageTest,
                         ::testing::Values(CoverCase{"exact", {kBgraCV}, true}, CoverCase{"allAny", {kAnyFormat}, true},
                                           CoverCase{"otherLayout", {kNv12CV}, false},
                                           CoverCase{"secondOfTwo", {kNv12CV, kBgraCV}, true},
                                           CoverCase{"emptyWanted", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatCoverage, AnEmptyExpansionCoversNothing)
{
    FakeDecoderMetaData decoder("dec", 3, {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {}}}, {});
    EXPECT_FALSE(decoder.containsSupportedFormat({kAnyFormat}));
}

TEST(MatchFormats, KeepsTheWantedFormatsInOrderWithDuplicates)
{
    const auto matched = bgraH264Decoder()->matchFormats({kNv12CV, kBgraCV, kBgraCV});
    ASSERT_EQ(matched.size(), 2u);
    EXPECT_EQ(matched[0], kBgraCV);
    EXPECT_EQ(matched[1], kBgraCV);
    // The wanted entry itself comes back, not the supported one that covered it.
    const auto any = bgraH264Decoder()->matchFormats({kAnyFormat});
    ASSERT_EQ(any.size(), 1u);
    EXPECT_EQ(any[0], kAnyFormat);
}

TEST(EncodedFormat, TheLosslessFlagMustMatch)
{
    auto decoder = bgraH264Decoder();
    EXPECT_TRUE(decoder->isSupportedEncodedFormat(codec("H264")));
    EXPECT_FALSE(
        decoder->isSupportedEncodedFormat(codec("H264", ComponentBits::Bits_8, ChromaSampling::Chroma_420, true)));
    EXPECT_FALSE(isValidEncodedFormat(codec("H264"), {}));
}

struct ValidateCase {
    const char* name;
    DecoderConfig config;
    const char* message;
};

class ValidateConfigTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateConfigTest, Throws)
{
    try {
        bgraH264Decoder()->validateConfig(GetParam().config);
        FAIL() << "accepted";
    } catch (const Utilities::Exception& failure) {
        EXPECT_STREQ(failure.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidateConfigTest,
                         ::testing::Values(ValidateCase{"noOutputs", decoderConfig(codec("H264"), {}),
                                                        "DecoderMetaData::validateConfig - Failed"},
                                           ValidateCase{"noOutputsAndBadCodec", decoderConfig(codec("Tavix2"), {}),
                                                        "DecoderMetaData::validateConfig - Failed"},
                                           ValidateCase{"badCodec", decoderConfig(codec("Tavix2"), {kBgraCV}),
                                                        "Invalid codec"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValidateConfig, AcceptsAGoodConfiguration)
{
    EXPECT_NO_THROW(bgraH264Decoder()->validateConfig(decoderConfig(codec("H264"), {kNv12CV})));
}

struct SupportCase {
    const char* name;
    std::vector<MediaInfo> formats;
    CodecInformation codec;
    bool systemSupported;
    const char* decoderReason;
    const char* encoderReason;
};

class CheckForSupportTest : public ::testing::TestWithParam<SupportCase> {
protected:
    FakeSystemInterface m_system;
    IVideoComponentRegistryPtr m_registry = std::make_shared<VideoComponentRegistry>(&m_system, false);
};

TEST_P(CheckForSupportTest, DecoderReason)
{
    const auto& param = GetParam();
    auto decoder = bgraH264Decoder();
    decoder->supported = param.systemSupported;
    std::string reason = "untouched";
    const bool fits = checkForSupport(decoder, m_registry, decoderConfig(param.codec, param.formats), reason);
    EXPECT_EQ(fits, param.decoderReason == nullptr);
    EXPECT_EQ(reason, param.decoderReason ? param.decoderReason : "untouched");
    if (param.decoderReason != nullptr && std::string(param.decoderReason) == "Not supported on system")
        EXPECT_EQ(decoder->lastSystem, &m_system);
}

TEST_P(CheckForSupportTest, EncoderReason)
{
    const auto& param = GetParam();
    auto encoder = std::make_shared<FakeEncoderMetaData>(
        "enc", 3, bgraOutputs(),
        std::vector<EncoderOptions>{
            EncoderOptions({"H264"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_420}, false)});
    encoder->supported = param.systemSupported;
    EncoderConfig config;
    config.codec = param.codec;
    config.inputFormat = param.formats.empty() ? MediaInfo() : param.formats.front();
    std::string reason = "untouched";
    EXPECT_EQ(checkForSupport(encoder, m_registry, config, reason), param.encoderReason == nullptr);
    EXPECT_EQ(reason, param.encoderReason ? param.encoderReason : "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CheckForSupportTest,
    ::testing::Values(
        SupportCase{"fits", {kBgraCV}, codec("H264"), true, nullptr, nullptr},
        SupportCase{
            "badFormat", {kNv12CV}, codec("H264"), true, "Not a valid input format", "Not a valid input format"},
        SupportCase{"badFormatAndCodec",
                    {kNv12CV},
                    codec("Tavix2"),
                    false,
                    "Not a valid input format",
                    "Not a valid input format"},
        SupportCase{"badCodec",
                    {kBgraCV},
                    codec("Tavix2"),
                    true,
                    "Doesn't support the supplied codec",
                    "Doesn't support the supplied codec"},
        SupportCase{"notOnSystem", {kBgraCV}, codec("H264"), false, "Not supported on system", "Failed support check"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckForSupport, ANullSystemInterfaceIsPassedOn)
{
    auto registry = std::make_shared<VideoComponentRegistry>(nullptr, false);
    auto decoder = bgraH264Decoder();
    decoder->lastSystem = reinterpret_cast<ISystemInterface*>(&registry);
    std::string reason;
    EXPECT_TRUE(checkForSupport(decoder, registry, decoderConfig(codec("H264"), {kBgraCV}), reason));
    EXPECT_EQ(decoder->lastSystem, nullptr);
}

TEST(ImageProcessorDefaults, FormatsRolesAndArguments)
{
    FakeImageProcessorMetaData differ(
        "differ", 2, {ImageProcessorRole::Differ},
        {MediaOptions{{PixelLayout::NV12}, {ComponentBits::Bits_8}, {MediaId::RawMedia}}});
    EXPECT_TRUE(differ.isSupportedFormat(kAnyFormat));
    EXPECT_FALSE(differ.isSupportedFormat(kBgraCV));
    EXPECT_TRUE(differ.isSupportedFormat(MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia)));
    EXPECT_FALSE(differ.supportsRoles({}));
    EXPECT_TRUE(differ.supportsRoles({ImageProcessorRole::Differ}));
    EXPECT_FALSE(differ.supportsRoles({ImageProcessorRole::Resize, ImageProcessorRole::Differ}));
    try {
        differ.validateArgs(ImageProcessorConfig{});
        FAIL() << "accepted an empty role set";
    } catch (const Utilities::Exception& failure) {
        EXPECT_STREQ(failure.what(), "No valid roles selected to created image processor");
    }
}

} // namespace
