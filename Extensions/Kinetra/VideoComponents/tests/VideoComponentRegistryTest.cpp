#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/ICursorCreator.h"
#include "Extensions/Kinetra/VideoComponents/NullCursor.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"

#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace KinetraTesting;
using Utilities::Testing::LogCapture;

template <typename Map> std::vector<std::string> names(const Map& map)
{
    std::vector<std::string> list;
    for (const auto& entry : map)
        list.push_back(std::to_string(entry.first) + ":" + entry.second->name());
    return list;
}

// A set shaped like the library's own: two decoders, one encoder, four image processors.
BuiltInComponents builtInsLikeTheLibrarys()
{
    BuiltInComponents set;
    set.decoders = {
        [] { return std::make_shared<FakeDecoderMetaData>("TavixDecoders", 3, bgraOutputs(), legacyFormats()); },
        [] { return std::make_shared<FakeDecoderMetaData>("FFMPEGDecoder", 3, bgraOutputs(), h264Formats()); }};
    set.encoders = {
        [] { return std::make_shared<FakeEncoderMetaData>("TavixEncoders", 3, bgraOutputs(), legacyFormats()); }};
    for (const char* name : {"Software Resizer", "Software Rotator", "Software Differencer", "Software Redundilator"})
        set.imageProcessors.push_back([name] {
            return std::make_shared<FakeImageProcessorMetaData>(
                name, 2, ImageProcessorRoles{ImageProcessorRole::Resize}, bgraOutputs());
        });
    return set;
}

std::shared_ptr<FakeDecoderMetaData> decoderNamed(const std::string& name,
                                                  std::vector<EncoderOptions> formats = h264Formats())
{
    return std::make_shared<FakeDecoderMetaData>(name, 3, bgraOutputs(), std::move(formats));
}

TEST(VideoComponentRegistry, BuiltInsTakeTheFirstIdsOfTheirKinds)
{
    LogCapture log(Utilities::Log::INFO);
    VideoComponentRegistry registry(nullptr, builtInsLikeTheLibrarys());
    EXPECT_TRUE(registry.getRegisteredCapturers().empty());
    EXPECT_TRUE(registry.getRegisteredMedia().empty());
    EXPECT_EQ(names(registry.getRegisteredDecoders()),
              (std::vector<std::string>{"0:TavixDecoders", "1:FFMPEGDecoder"}));
    EXPECT_EQ(names(registry.getRegisteredEncoders()), (std::vector<std::string>{"0:TavixEncoders"}));
    EXPECT_EQ(names(registry.getRegisteredImageProcessors()),
              (std::vector<std::string>{"0:Software Resizer", "1:Software Rotator", "2:Software Differencer",
                                        "3:Software Redundilator"}));
    // Decoders first, then encoders, then image processors.
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[0].find("VideoComponentRegistry::registerDecoder - Registered Decoder: TavixDecoders"),
              std::string::npos);
    EXPECT_NE(lines[2].find("VideoComponentRegistry::registerEncoder - Registered Encoder: TavixEncoders"),
              std::string::npos);
    EXPECT_NE(lines[6].find(
                  "VideoComponentRegistry::registerImageProcessor - Registered ImageProcessor: Software Redundilator"),
              std::string::npos);
    // Four legacy codecs and the four H.264 depth and sampling pairs.
    EXPECT_EQ(registry.getRegisteredCodecs().size(), 8u);
}

TEST(VideoComponentRegistry, TheLibrarysOwnSetRegistersWithoutCapturersOrMedia)
{
    VideoComponentRegistry registry(nullptr, true);
    EXPECT_TRUE(registry.getRegisteredCapturers().empty());
    EXPECT_TRUE(registry.getRegisteredMedia().empty());
    EXPECT_EQ(registry.getRegisteredDecoders().size(), BuiltInComponents::standard().decoders.size());
}

BuiltInComponents oneFakeDecoder()
{
    BuiltInComponents set;
    set.decoders = {[] { return decoderNamed("installed"); }};
    return set;
}

// The program links the library's set whole, so it was installed before the test began; a registry
// asked for the built-ins gets what the source installed then makes, and none without a source.
TEST(VideoComponentRegistry, TheBuiltInsAreTheInstalledSourcesSet)
{
    const BuiltInComponents::Source library = BuiltInComponents::standardSource();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(names(VideoComponentRegistry(nullptr, true).getRegisteredDecoders()),
              (std::vector<std::string>{"0:TavixDecoders", "1:FFMPEGDecoder"}));

    BuiltInComponents::setStandardSource(&oneFakeDecoder);
    EXPECT_EQ(names(VideoComponentRegistry(nullptr, true).getRegisteredDecoders()),
              std::vector<std::string>{"0:installed"});

    BuiltInComponents::setStandardSource(nullptr);
    EXPECT_TRUE(VideoComponentRegistry(nullptr, true).getRegisteredDecoders().empty());
    BuiltInComponents::setStandardSource(library);
}

TEST(VideoComponentRegistry, WithoutBuiltInsTheFirstDecoderGetsZero)
{
    VideoComponentRegistry registry(nullptr, false);
    EXPECT_TRUE(registry.getRegisteredDecoders().empty());
    EXPECT_TRUE(registry.getRegisteredCodecs().empty());
    EXPECT_EQ(registry.registerDecoder(decoderNamed("plug")), 0u);
}

// Files its codecs' presence at the moment its name is read for the INFO line.
class CodecWitnessDecoder : public FakeDecoderMetaData {
public:
    explicit CodecWitnessDecoder(const VideoComponentRegistry& registry)
        : FakeDecoderMetaData("witness", 3, bgraOutputs(), h264Formats()), m_registry(registry)
    {
    }
    std::string name() const override
    {
        codecsFiledAtName = m_registry.getRegisteredCodecs().count(codecKey(codec("H264"))) == 1;
        return FakeDecoderMetaData::name();
    }
    mutable bool codecsFiledAtName = false;

private:
    const VideoComponentRegistry& m_registry;
};

TEST(VideoComponentRegistry, ADecoderAfterTheBuiltInsFilesItsCodecsBeforeItsLine)
{
    BuiltInComponents legacyOnly = builtInsLikeTheLibrarys();
    legacyOnly.decoders.pop_back();
    legacyOnly.decoders.push_back([] { return decoderNamed("Other", legacyFormats()); });
    VideoComponentRegistry registry(nullptr, legacyOnly);
    LogCapture log(Utilities::Log::INFO);
    auto witness = std::make_shared<CodecWitnessDecoder>(registry);
    EXPECT_EQ(registry.registerDecoder(witness), 2u);
    EXPECT_TRUE(witness->codecsFiledAtName);
    EXPECT_TRUE(log.anyLineHolds("Registered Decoder: witness"));
}

TEST(VideoComponentRegistry, TheFirstDescriptionOfACodecStays)
{
    VideoComponentRegistry registry(nullptr, false);
    registry.registerDecoder(decoderNamed("a"));
    const auto before = registry.getRegisteredCodecs();
    registry.registerDecoder(decoderNamed("b"));
    EXPECT_EQ(registry.getRegisteredCodecs().size(), before.size());
    registry.updateCodecs({CodecInformation{"H264", 42, ComponentBits::Bits_8, ChromaSampling::Chroma_420, false}});
    EXPECT_EQ(registry.getRegisteredCodecs().at(codecKey(codec("H264"))).extra, 0u);
}

struct NullCase {
    const char* name;
    std::function<unsigned int(VideoComponentRegistry&)> registerNull;
    std::function<unsigned int(VideoComponentRegistry&)> registerOne;
    const char* message;
};

class RegisterNullTest : public ::testing::TestWithParam<NullCase> {};

TEST_P(RegisterNullTest, ThrowsAndConsumesNoId)
{
    VideoComponentRegistry registry(nullptr, false);
    EXPECT_EQ(GetParam().registerOne(registry), 0u);
    try {
        GetParam().registerNull(registry);
        FAIL() << "accepted an empty pointer";
    } catch (const Utilities::Exception& failure) {
        EXPECT_STREQ(failure.what(), GetParam().message);
    }
    EXPECT_EQ(GetParam().registerOne(registry), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RegisterNullTest,
    ::testing::Values(NullCase{"capturer", [](VideoComponentRegistry& r) { return r.registerCapturer(nullptr); },
                               [](VideoComponentRegistry& r) {
                                   return r.registerCapturer(
                                       std::make_shared<FakeCapturerMetaData>("c", 1, bgraOutputs()));
                               },
                               "VideoComponentRegistry::registerCapturer - Invalid creator ptr"},
                      NullCase{"decoder", [](VideoComponentRegistry& r) { return r.registerDecoder(nullptr); },
                               [](VideoComponentRegistry& r) { return r.registerDecoder(decoderNamed("d")); },
                               "VideoComponentRegistry::registerDecoder - Invalid decoder ptr"},
                      NullCase{"encoder", [](VideoComponentRegistry& r) { return r.registerEncoder(nullptr); },
                               [](VideoComponentRegistry& r) {
                                   return r.registerEncoder(
                                       std::make_shared<FakeEncoderMetaData>("e", 1, bgraOutputs(), h264Formats()));
                               },
                               "VideoComponentRegistry::registerEncoder - Invalid encoder ptr"},
                      NullCase{"imageProcessor",
                               [](VideoComponentRegistry& r) { return r.registerImageProcessor(nullptr); },
                               [](VideoComponentRegistry& r) {
                                   return r.registerImageProcessor(std::make_shared<FakeImageProcessorMetaData>(
                                       "p", 1, ImageProcessorRoles{}, bgraOutputs()));
                               },
                               "VideoComponentRegistry::registerImageProcessor - Invalid image processor ptr"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoComponentRegistry, RemovingAMissingIdChangesNothing)
{
    VideoComponentRegistry registry(nullptr, builtInsLikeTheLibrarys());
    registry.removeEncoder(7);
    registry.removeDecoder(7);
    EXPECT_EQ(registry.getRegisteredEncoders().size(), 1u);
    EXPECT_EQ(registry.getRegisteredDecoders().size(), 2u);
}

TEST(VideoComponentRegistry, AnIdIsNeverGivenTwiceWhileItsComponentIsRegistered)
{
    VideoComponentRegistry registry(nullptr, false);
    for (const char* name : {"a", "b", "c"})
        registry.registerDecoder(decoderNamed(name));
    registry.removeDecoder(0);
    // Two entries remain, but id 2 still names "c": the new one must not take it.
    const unsigned int id = registry.registerDecoder(decoderNamed("d"));
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(names(registry.getRegisteredDecoders()), (std::vector<std::string>{"1:b", "2:c", "3:d"}));
    // The codecs of a removed decoder stay filed.
    registry.removeDecoder(1);
    registry.removeDecoder(2);
    registry.removeDecoder(3);
    EXPECT_EQ(registry.getRegisteredCodecs().size(), 4u);
    // With the map empty again, numbering starts over.
    EXPECT_EQ(registry.registerDecoder(decoderNamed("e")), 0u);
}

TEST(VideoComponentRegistry, ClearRestartsEveryKindAtZero)
{
    VideoComponentRegistry registry(nullptr, builtInsLikeTheLibrarys());
    registry.registerCapturer(std::make_shared<FakeCapturerMetaData>("c", 1, bgraOutputs()));
    registry.clear();
    EXPECT_TRUE(registry.getRegisteredCodecs().empty());
    EXPECT_EQ(registry.registerCapturer(std::make_shared<FakeCapturerMetaData>("c", 1, bgraOutputs())), 0u);
    EXPECT_EQ(registry.registerDecoder(decoderNamed("d")), 0u);
    EXPECT_EQ(registry.registerEncoder(std::make_shared<FakeEncoderMetaData>("e", 1, bgraOutputs(), h264Formats())),
              0u);
    EXPECT_EQ(registry.registerImageProcessor(
                  std::make_shared<FakeImageProcessorMetaData>("p", 1, ImageProcessorRoles{}, bgraOutputs())),
              0u);
}

TEST(VideoComponentRegistry, EveryCursorCreatorIsNewAndMakesNullCursors)
{
    FakeSystemInterface system;
    VideoComponentRegistry registry(&system, false);
    EXPECT_EQ(registry.getSystemInterface(), &system);
    auto first = registry.getCursorCreator();
    auto second = registry.getCursorCreator();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    auto cursor = first->create();
    ASSERT_TRUE(cursor);
    EXPECT_FALSE(cursor->isModified());
    EXPECT_EQ(cursor->getShapeData().trailing, -1);
}

// A platform's cursor, as the plug-in that reads its screen brings it.
class PlatformCursor : public NullCursor {
public:
    bool isModified() const override { return true; }
};

TEST(VideoComponentRegistry, APluginsCursorCreatorIsAnsweredUntilTheRegistryIsCleared)
{
    VideoComponentRegistry registry(nullptr, false);
    auto platform = std::make_shared<CursorCreator<PlatformCursor>>();
    registry.registerCursorCreator(platform);
    EXPECT_EQ(registry.getCursorCreator(), platform);
    EXPECT_TRUE(registry.getCursorCreator()->create()->isModified());
    EXPECT_THROW(registry.registerCursorCreator(nullptr), Utilities::Exception);
    EXPECT_EQ(registry.getCursorCreator(), platform) << "a refused creator leaves the one before";
    registry.clear();
    const auto builtIn = registry.getCursorCreator();
    ASSERT_TRUE(builtIn);
    EXPECT_NE(builtIn, platform);
    EXPECT_FALSE(builtIn->create()->isModified());
}

} // namespace
