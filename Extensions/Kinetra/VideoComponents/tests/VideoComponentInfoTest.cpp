#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentFactory.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace KinetraTesting;
using Component = VideoComponentInfo::Component;
using Utilities::Testing::LogCapture;

class VideoComponentInfoTest : public ::testing::Test {
protected:
    // The registry holds fakes shaped like the library's two decoders; a test may add more.
    void SetUp() override
    {
        tavix = std::make_shared<FakeDecoderMetaData>("TavixDecoders", 3, bgraOutputs(), legacyFormats());
        ffmpeg = std::make_shared<FakeDecoderMetaData>("FFMPEGDecoder", 3, bgraOutputs(), h264Formats());
        BuiltInComponents set;
        set.decoders = {[this] { return tavix; }, [this] { return ffmpeg; }};
        makeRegistry(nullptr, set);
    }

    void makeRegistry(ISystemInterface* system, BuiltInComponents set)
    {
        registry = std::make_shared<VideoComponentRegistry>(system, std::move(set));
        info = std::make_shared<VideoComponentInfo>(registry, std::make_shared<VideoComponentFactory>(registry));
    }

    std::shared_ptr<FakeDecoderMetaData> tavix;
    std::shared_ptr<FakeDecoderMetaData> ffmpeg;
    std::shared_ptr<VideoComponentRegistry> registry;
    std::shared_ptr<VideoComponentInfo> info;
};

TEST_F(VideoComponentInfoTest, ConstructorRefusesEmptyParts)
{
    EXPECT_EQ(FramesTesting::messageOf([&] { VideoComponentInfo(registry, nullptr); }),
              "VideoComponentInfo::VideoComponentInfo - Invalid video component factory provided.");
    EXPECT_EQ(FramesTesting::messageOf([&] { VideoComponentInfo(nullptr, nullptr); }),
              "VideoComponentInfo::VideoComponentInfo - Invalid video component factory provided.");
    EXPECT_EQ(FramesTesting::messageOf(
                  [&] { VideoComponentInfo(nullptr, std::make_shared<VideoComponentFactory>(registry)); }),
              "VideoComponentInfo::VideoComponentInfo - Invalid Video Component Registry provided.");
}

TEST_F(VideoComponentInfoTest, DecodersLeftOutAreLoggedWithTheirReason)
{
    LogCapture log(Utilities::Log::INFO);
    EXPECT_TRUE(info->getDecoderList(decoderConfig(codec("H264"), {kNv12CV})).empty());
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.anyLineHolds(
        "VideoComponentInfo::getDecoderList - TavixDecoders is not supported. Reason: Not a valid input format"));
    EXPECT_TRUE(log.anyLineHolds(
        "VideoComponentInfo::getDecoderList - FFMPEGDecoder is not supported. Reason: Not a valid input format"));

    log.clear();
    EXPECT_EQ(info->getDecoderList(decoderConfig(codec("H264"), {kBgraCV})), DecoderList{1});
    EXPECT_EQ(log.linesWith("Reason: Doesn't support the supplied codec").size(), 1u);
    EXPECT_TRUE(log.anyLineHolds("TavixDecoders is not supported"));
}

struct OrderCase {
    const char* name;
    // Speeds of plug-in decoders registered after the two built-ins (ids 2, 3, ...).
    std::vector<Speed> pluginSpeeds;
    std::vector<unsigned int> unsupported;
    DecoderList expected;
};

class DecoderOrderTest : public VideoComponentInfoTest, public ::testing::WithParamInterface<OrderCase> {};

// Every decoder here decodes "H264", so only speed, registration order and support decide.
TEST_P(DecoderOrderTest, HighestSpeedFirstThenRegistrationOrder)
{
    FakeSystemInterface system;
    BuiltInComponents set;
    set.decoders = {
        [] { return std::make_shared<FakeDecoderMetaData>("TavixDecoders", 3, bgraOutputs(), h264Formats()); },
        [] { return std::make_shared<FakeDecoderMetaData>("FFMPEGDecoder", 3, bgraOutputs(), h264Formats()); }};
    for (Speed speed : GetParam().pluginSpeeds)
        set.decoders.push_back(
            [speed] { return std::make_shared<FakeDecoderMetaData>("plugin", speed, bgraOutputs(), h264Formats()); });
    makeRegistry(&system, set);
    for (unsigned int id : GetParam().unsupported)
        std::static_pointer_cast<FakeDecoderMetaData>(registry->getRegisteredDecoders().at(id))->supported = false;
    LogCapture log(Utilities::Log::INFO);
    EXPECT_EQ(info->getDecoderList(decoderConfig(codec("H264"), {kBgraCV})), GetParam().expected);
    EXPECT_EQ(log.linesWith("Reason: Not supported on system").size(), GetParam().unsupported.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, DecoderOrderTest,
                         ::testing::Values(OrderCase{"builtInsOnly", {}, {}, {0, 1}},
                                           OrderCase{"fasterPlugin", {4}, {}, {2, 0, 1}},
                                           OrderCase{"slowerPlugin", {2}, {}, {0, 1, 2}},
                                           OrderCase{"mixedPlugins", {2, 4, 3, 4}, {}, {3, 5, 0, 1, 4, 2}},
                                           OrderCase{"negativeSpeed", {-1, 3}, {}, {0, 1, 3, 2}},
                                           OrderCase{"unsupportedDropped", {4}, {0, 2}, {1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoComponentInfoTest, InstalledIdsAndTheirKinds)
{
    EXPECT_EQ(info->getInstalledComponentIds(Component::Decoder), (std::vector<unsigned int>{0, 1}));
    EXPECT_TRUE(info->getInstalledComponentIds(Component::Encoder).empty());
    EXPECT_EQ(FramesTesting::messageOf([&] { info->getInstalledComponentIds(static_cast<Component>(4)); }),
              "Unknown Component");
    EXPECT_EQ(info->getReliableCapturer(), "NullCapturer");
}

TEST_F(VideoComponentInfoTest, NamesAndIds)
{
    EXPECT_EQ(info->getComponentName(Component::Decoder, 1), "FFMPEGDecoder");
    EXPECT_EQ(info->getComponentId(Component::Decoder, "FFMPEGDecoder"), 1u);
    EXPECT_EQ(FramesTesting::messageOf([&] { info->getComponentId(Component::Decoder, "ffmpegdecoder"); }),
              "VideoComponentInfo::getComponentId - Unknown component name ffmpegdecoder");
    EXPECT_EQ(FramesTesting::messageOf([&] { info->getComponentName(Component::Decoder, 9); }),
              "VideoComponentInfo::getMetaData - Unknown component id");
    EXPECT_EQ(FramesTesting::messageOf([&] { info->getMetaData(static_cast<Component>(-1), 0); }), "Unknown Component");
    EXPECT_EQ(info->getMetaData(Component::Decoder, 0), tavix);
    EXPECT_EQ(info->getAllMetaData<DecoderMetaData>(Component::Decoder).size(), 2u);
    EXPECT_TRUE(info->getAllMetaData<EncoderMetaData>(Component::Decoder).empty());
}

TEST_F(VideoComponentInfoTest, CodecLookups)
{
    const CodecInformation h264 = codec("H264");
    EXPECT_EQ(info->getCodecId(h264), codecKey(h264));
    EXPECT_EQ(info->getCodecName(codecKey(h264)), "H264");
    EXPECT_EQ(info->getCodecId(codec("VP9")), ~0ULL);
    EXPECT_EQ(info->getCodecName(12345), "Unknown");
    const CodecInformation missing = info->getCodecInfo(12345);
    EXPECT_TRUE(missing.name.empty());
    EXPECT_EQ(missing.bits, ComponentBits::Bits_8);
    EXPECT_EQ(missing.chroma, ChromaSampling::Chroma_444);
    EXPECT_FALSE(missing.lossless);
    const auto ids = info->getCodecList();
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST_F(VideoComponentInfoTest, EmptyCodecMap)
{
    makeRegistry(nullptr, BuiltInComponents{});
    EXPECT_EQ(info->getCodecName(0), "Unknown");
    EXPECT_EQ(info->getCodecId(codec("H264")), ~0ULL);
}

TEST_F(VideoComponentInfoTest, CodecNamesAndDecoderCodecs)
{
    using Names = std::set<std::string>;
    // Stored codecs: the four legacy ones (4:4:4) and H264 in each of {8, Any} x {4:2:0, Any}.
    EXPECT_EQ(info->getCodecNames(ComponentBits::Any, ChromaSampling::Chroma_420, false), Names{"H264"});
    EXPECT_EQ(info->getCodecNames(ComponentBits::Bits_8, ChromaSampling::Chroma_444, false),
              (Names{"H264", "Tavix2", "Tavix3"}));
    EXPECT_EQ(info->getCodecNames(ComponentBits::Bits_8, ChromaSampling::Chroma_444, true), (Names{"JPEGLS1", "RAW"}));
    // On the decoders' side Any counts only where the decoder states it.
    EXPECT_EQ(info->getDecoderCodecs(ComponentBits::Any, ChromaSampling::Chroma_420, false), Names{"H264"});
    EXPECT_EQ(info->getDecoderCodecs(ComponentBits::Bits_8, ChromaSampling::Chroma_444, false),
              (Names{"H264", "Tavix2", "Tavix3"}));
    EXPECT_EQ(info->getDecoderCodecs(ComponentBits::Bits_10, ChromaSampling::Chroma_444, false), Names{"H264"});
    EXPECT_EQ(info->getDecoderCodecs(ComponentBits::Any, ChromaSampling::Chroma_444, true), Names{});
}

TEST_F(VideoComponentInfoTest, PropertiesInKindOrder)
{
    PropertyInfo a;
    a.name = "Video.A";
    PropertyInfo b;
    b.name = "Video.B";
    tavix->props = {a};
    ffmpeg->props = {b, a};
    auto encoder = std::make_shared<FakeEncoderMetaData>("enc", 3, bgraOutputs(), legacyFormats());
    encoder->props = {b};
    registry->registerEncoder(encoder);
    std::vector<std::string> order;
    for (const auto& property : info->getAllProperties())
        order.push_back(property.name);
    EXPECT_EQ(order, (std::vector<std::string>{"Video.B", "Video.A", "Video.B", "Video.A"}));
}

TEST_F(VideoComponentInfoTest, ReliableCapturerFromTheHostsProperties)
{
    FakeSystemInterface system;
    PropertyInfo reliable;
    reliable.name = "Video.Capturers.Reliable";
    reliable.value = "MirrorCapturer";
    system.props =
        std::make_shared<Utilities::PropertiesSystem>("Telvane", std::initializer_list<PropertyInfo>{reliable});
    makeRegistry(&system, BuiltInComponents{});
    EXPECT_EQ(info->getReliableCapturer(), "MirrorCapturer");
    system.props.reset();
    EXPECT_EQ(info->getReliableCapturer(), "NullCapturer");
}

TEST_F(VideoComponentInfoTest, CapturerEncoderAndImageProcessorLists)
{
    auto slow = std::make_shared<FakeCapturerMetaData>("slow", 1, bgraOutputs());
    auto fast = std::make_shared<FakeCapturerMetaData>("fast", 5, bgraOutputs());
    auto off = std::make_shared<FakeCapturerMetaData>("off", 9, bgraOutputs());
    off->supported = false;
    for (const auto& capturer : {slow, fast, off})
        registry->registerCapturer(capturer);
    CapturerConfig capture;
    capture.formats = {kBgraCV};
    EXPECT_EQ(info->getCapturerList(capture), (std::vector<unsigned int>{1, 0}));
    capture.formats = {kNv12CV};
    EXPECT_TRUE(info->getCapturerList(capture).empty());

    registry->registerEncoder(std::make_shared<FakeEncoderMetaData>("legacy", 3, bgraOutputs(), legacyFormats()));
    registry->registerEncoder(std::make_shared<FakeEncoderMetaData>("h264", 4, bgraOutputs(), h264Formats()));
    EncoderConfig encode;
    encode.codec = codec("Tavix2", ComponentBits::Bits_8, ChromaSampling::Chroma_444);
    encode.inputFormat = kBgraCV;
    LogCapture log(Utilities::Log::INFO);
    EXPECT_EQ(info->getEncoderList(encode), EncoderList{0});
    EXPECT_TRUE(log.anyLineHolds(
        "VideoComponentInfo::getEncoderList - h264 is not supported. Reason: Doesn't support the supplied codec"));

    registry->registerImageProcessor(std::make_shared<FakeImageProcessorMetaData>(
        "resizer", 2, ImageProcessorRoles{ImageProcessorRole::Resize}, bgraOutputs()));
    registry->registerImageProcessor(std::make_shared<FakeImageProcessorMetaData>(
        "both", 3, ImageProcessorRoles{ImageProcessorRole::Resize, ImageProcessorRole::Rotate}, bgraOutputs()));
    ImageProcessorConfig process;
    process.inputFormat = kBgraCV;
    process.roles = {ImageProcessorRole::Resize};
    EXPECT_EQ(info->getImageProcessorList(process), (std::vector<unsigned int>{1, 0}));
    process.roles = {};
    EXPECT_TRUE(info->getImageProcessorList(process).empty());
    process.roles = {ImageProcessorRole::Resize};
    process.inputFormat = kNv12CV;
    EXPECT_TRUE(info->getImageProcessorList(process).empty());
}

TEST_F(VideoComponentInfoTest, AcceptsFormat)
{
    const MediaInfo anyLayout(PixelLayout::Any, ComponentBits::Bits_8, MediaId::CVMedia);
    EXPECT_TRUE(info->acceptsFormat({kNv12CV, kBgraCV}, {kBgraCV}));
    EXPECT_TRUE(info->acceptsFormat({kNv12CV}, {anyLayout}));
    EXPECT_FALSE(info->acceptsFormat({kNv12CV}, {kBgraCV}));
    EXPECT_FALSE(info->acceptsFormat({}, {kBgraCV}));
}

} // namespace
