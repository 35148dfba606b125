#include "Extensions/Kinetra/VideoComponents/VideoComponentBuilder.h"
#include "Extensions/Kinetra/VideoComponents/CapturerAccessDeniedException.h"
#include "Extensions/Kinetra/VideoComponents/ProductionSync.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentFactory.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeSenderComponents.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace KinetraTesting;
using Utilities::Testing::LogCapture;

struct Parts {
    std::shared_ptr<VideoComponentRegistry> registry;
    std::shared_ptr<VideoComponentBuilder> builder;
};

Parts buildOver(BuiltInComponents set)
{
    auto registry = std::make_shared<VideoComponentRegistry>(nullptr, std::move(set));
    auto factory = std::make_shared<VideoComponentFactory>(registry);
    auto info = std::make_shared<VideoComponentInfo>(registry, factory);
    return {registry, std::make_shared<VideoComponentBuilder>(info, factory)};
}

// The library's decoder pair: a legacy-codec decoder and an H.264 one, both speed 3, both BGRA.
BuiltInComponents libraryDecoders()
{
    BuiltInComponents set;
    set.decoders = {
        [] { return std::make_shared<FakeDecoderMetaData>("TavixDecoders", 3, bgraOutputs(), legacyFormats()); },
        [] { return std::make_shared<FakeDecoderMetaData>("FFMPEGDecoder", 3, bgraOutputs(), h264Formats()); }};
    return set;
}

TEST(VideoComponentBuilder, ConstructorTestsInfoFirst)
{
    auto registry = std::make_shared<VideoComponentRegistry>(nullptr, false);
    auto factory = std::make_shared<VideoComponentFactory>(registry);
    auto info = std::make_shared<VideoComponentInfo>(registry, factory);
    EXPECT_EQ(FramesTesting::messageOf([&] { VideoComponentBuilder(nullptr, nullptr); }),
              "VideoComponentBuilder::VideoComponentBuilder - Invalid video component info provided.");
    EXPECT_EQ(FramesTesting::messageOf([&] { VideoComponentBuilder(info, nullptr); }),
              "VideoComponentBuilder::VideoComponentBuilder - Invalid video component factory provided.");
}

struct PickCase {
    const char* name;
    DecoderConfig config;
    std::string expected;
};

void PrintTo(const PickCase& pick, std::ostream* out)
{
    *out << pick.name;
}

class BestDecoderTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(BestDecoderTest, PicksTheDecoderOfTheCodec)
{
    auto parts = buildOver(libraryDecoders());
    const auto& param = GetParam();
    if (param.expected.rfind("VideoComponentBuilder", 0) == 0) {
        EXPECT_EQ(FramesTesting::messageOf([&] { parts.builder->getBestDecoder(param.config); }), param.expected);
        return;
    }
    auto decoder = parts.builder->getBestDecoder(param.config);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->name(), param.expected);
    EXPECT_EQ(decoder->getConfig().codec.name, param.config.codec.name);
}

INSTANTIATE_TEST_SUITE_P(
    MetadataSets, BestDecoderTest,
    ::testing::Values(
        PickCase{"h264", decoderConfig(codec("H264"), {kBgraCV}), "FFMPEGDecoder"},
        PickCase{"h264AnyDepth", decoderConfig(codec("H264", ComponentBits::Any, ChromaSampling::Any), {kBgraCV}),
                 "FFMPEGDecoder"},
        PickCase{"tavix3",
                 decoderConfig(codec("Tavix3", ComponentBits::Bits_8, ChromaSampling::Chroma_444), {kNv12CV, kBgraCV}),
                 "TavixDecoders"},
        PickCase{"rawLossless",
                 decoderConfig(codec("RAW", ComponentBits::Bits_8, ChromaSampling::Chroma_444, true), {kBgraCV}),
                 "TavixDecoders"},
        PickCase{"rawNotLossless",
                 decoderConfig(codec("RAW", ComponentBits::Bits_8, ChromaSampling::Chroma_444), {kBgraCV}),
                 "VideoComponentBuilder::getBestDecoder - No supported decoders"},
        // The H.264 decoder states Any for depth and sampling.
        PickCase{"h264TenBit", decoderConfig(codec("H264", ComponentBits::Bits_10), {kBgraCV}), "FFMPEGDecoder"},
        PickCase{"h264Lossless",
                 decoderConfig(codec("H264", ComponentBits::Bits_8, ChromaSampling::Chroma_420, true), {kBgraCV}),
                 "VideoComponentBuilder::getBestDecoder - No supported decoders"},
        PickCase{"noDeliverableFormat", decoderConfig(codec("H264"), {kNv12CV}),
                 "VideoComponentBuilder::getBestDecoder - No supported decoders"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoComponentBuilder, NoCandidateMeansNoCreationAttempt)
{
    auto parts = buildOver(libraryDecoders());
    EXPECT_EQ(FramesTesting::messageOf([&] { parts.builder->getBestDecoder(decoderConfig(codec("VP9"), {kBgraCV})); }),
              "VideoComponentBuilder::getBestDecoder - No supported decoders");
    for (const auto& entry : parts.registry->getRegisteredDecoders())
        EXPECT_EQ(std::static_pointer_cast<FakeDecoderMetaData>(entry.second)->createCalls, 0);
}

TEST(VideoComponentBuilder, AFailingDecoderIsPassedOverSilently)
{
    BuiltInComponents set;
    // Both decode H.264 at speed 3: the first registered is tried first.
    set.decoders = {[] {
                        auto first = std::make_shared<FakeDecoderMetaData>("first", 3, bgraOutputs(), h264Formats());
                        first->creator = [](DecoderConfig) -> IScreenDecoderPtr {
                            throw std::runtime_error("no device");
                        };
                        return first;
                    },
                    [] {
                        auto second = std::make_shared<FakeDecoderMetaData>("second", 3, bgraOutputs(), h264Formats());
                        // Not a std::exception: it must not escape the selection either.
                        second->creator = [](DecoderConfig) -> IScreenDecoderPtr { throw 42; };
                        return second;
                    },
                    [] { return std::make_shared<FakeDecoderMetaData>("third", 3, bgraOutputs(), h264Formats()); }};
    auto parts = buildOver(set);
    LogCapture log(Utilities::Log::DEBUG);
    auto decoder = parts.builder->getBestDecoder(decoderConfig(codec("H264"), {kBgraCV}));
    EXPECT_EQ(decoder->name(), "third");
    EXPECT_TRUE(log.lines().empty());
}

TEST(VideoComponentBuilder, EveryDecoderFailingEndsInOneError)
{
    BuiltInComponents set;
    set.decoders = {[] {
        auto only = std::make_shared<FakeDecoderMetaData>("only", 3, bgraOutputs(), h264Formats());
        only->creator = [](DecoderConfig) -> IScreenDecoderPtr { throw Utilities::Exception("busy"); };
        return only;
    }};
    auto parts = buildOver(set);
    EXPECT_EQ(FramesTesting::messageOf([&] { parts.builder->getBestDecoder(decoderConfig(codec("H264"), {kBgraCV})); }),
              "VideoComponentBuilder::getBestDecoder - Failed to find valid decoder");
}

TEST(VideoComponentBuilder, TheFasterPluginDecoderWins)
{
    auto parts = buildOver(libraryDecoders());
    parts.registry->registerDecoder(std::make_shared<FakeDecoderMetaData>("plugin", 4, bgraOutputs(), h264Formats()));
    EXPECT_EQ(parts.builder->getBestDecoder(decoderConfig(codec("H264"), {kBgraCV}))->name(), "plugin");
}

EncoderConfig encoderConfig(CodecInformation codec_)
{
    EncoderConfig config;
    config.codec = std::move(codec_);
    config.mode = ProcessingMode::CPU;
    config.inputFormat = kBgraCV;
    return config;
}

class BestEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuiltInComponents set;
        set.encoders = {[this] { return slow; }, [this] { return fast; }};
        parts = buildOver(set);
    }

    std::shared_ptr<FakeEncoderMetaData> slow =
        std::make_shared<FakeEncoderMetaData>("slow", 3, bgraOutputs(), legacyFormats());
    std::shared_ptr<FakeEncoderMetaData> fast =
        std::make_shared<FakeEncoderMetaData>("fast", 5, bgraOutputs(), legacyFormats());
    Parts parts;
};

TEST_F(BestEncoderTest, LogsTheConfigurationAndPicksTheFastest)
{
    LogCapture log(Utilities::Log::INFO);
    EXPECT_EQ(parts.builder->getBestEncoder(
                  encoderConfig(codec("Tavix2", ComponentBits::Bits_8, ChromaSampling::Chroma_444))),
              fast->handle);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(
        lines[0].find("INFO  - VideoComponentBuilder::getBestEncoder - Attempting to find encoder for config: \n"),
        std::string::npos);
    EXPECT_NE(lines[1].find("VideoComponentBuilder::getBestEncoder - \tInput Format: [BGRA,Bits_8,CVMedia]"),
              std::string::npos);
    EXPECT_NE(
        lines[2].find("VideoComponentBuilder::getBestEncoder - \tCodec Infomation: Tavix2 Chroma_444 0 Bits_8 CPU"),
        std::string::npos);
}

TEST_F(BestEncoderTest, EachFailureIsLoggedThenOneErrorIsThrown)
{
    slow->creator = [](EncoderConfig) -> IScreenEncoderPtr { throw Utilities::Exception("slow - out of memory"); };
    fast->creator = [](EncoderConfig) -> IScreenEncoderPtr { throw std::runtime_error("fast - no device"); };
    LogCapture log(Utilities::Log::INFO);
    EXPECT_EQ(FramesTesting::messageOf([&] {
                  parts.builder->getBestEncoder(
                      encoderConfig(codec("JPEGLS1", ComponentBits::Bits_8, ChromaSampling::Chroma_444, true)));
              }),
              "VideoComponentBuilder::getBestEncoder - Failed to find valid encoder");
    const auto failures = log.linesWith("INFO  - ");
    ASSERT_EQ(failures.size(), 5u);
    // Candidates in list order: the faster first. The line is the exception's text alone.
    EXPECT_NE(failures[3].find("INFO  - fast - no device\n"), std::string::npos);
    EXPECT_NE(failures[4].find("INFO  - slow - out of memory\n"), std::string::npos);
    EXPECT_EQ(failures[4].find("getBestEncoder"), std::string::npos);
}

TEST_F(BestEncoderTest, AFailureOfAnotherTypeReachesTheCaller)
{
    fast->creator = [](EncoderConfig) -> IScreenEncoderPtr { throw 7; };
    EXPECT_THROW(parts.builder->getBestEncoder(
                     encoderConfig(codec("Tavix3", ComponentBits::Bits_8, ChromaSampling::Chroma_444))),
                 int);
    EXPECT_EQ(slow->createCalls, 0);
}

TEST_F(BestEncoderTest, NoCandidateAndQuietBelowInfo)
{
    LogCapture log(Utilities::Log::WARN);
    EXPECT_EQ(FramesTesting::messageOf([&] { parts.builder->getBestEncoder(encoderConfig(codec("H264"))); }),
              "VideoComponentBuilder::getBestEncoder - No supported encoders.");
    slow->creator = [](EncoderConfig) -> IScreenEncoderPtr { throw std::runtime_error("x"); };
    fast->creator = slow->creator;
    EXPECT_THROW(parts.builder->getBestEncoder(
                     encoderConfig(codec("RAW", ComponentBits::Bits_8, ChromaSampling::Chroma_444, true))),
                 Utilities::Exception);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace

namespace {

// A capturer whose creation is denied `denials` times before it succeeds (or throws `other`).
class DeniedCapturerMetaData : public FakeCapturerMetaData {
public:
    DeniedCapturerMetaData(std::string name, int denials_, bool otherFailure = false)
        : FakeCapturerMetaData(std::move(name), 3, bgraOutputs()), denials(denials_), other(otherFailure)
    {
    }
    IScreenCapturerPtr createCapturer(CapturerConfig) const override
    {
        ++createCalls;
        if (other)
            throw Utilities::Exception("no screen");
        if (createCalls <= denials)
            throw CapturerAccessDeniedException("denied");
        return handle;
    }
    int denials;
    bool other;
};

struct CapturerParts {
    Parts parts;
    std::vector<std::shared_ptr<DeniedCapturerMetaData>> capturers;
};

CapturerParts capturersOver(std::vector<std::shared_ptr<DeniedCapturerMetaData>> capturers)
{
    CapturerParts out{buildOver(BuiltInComponents{}), capturers};
    for (const auto& capturer : capturers)
        out.parts.registry->registerCapturer(capturer);
    out.parts.builder->setAccessRetryDelay(std::chrono::milliseconds(1));
    return out;
}

CapturerConfig bgraCapture()
{
    CapturerConfig config;
    config.formats = {kBgraRaw};
    return config;
}

} // namespace

TEST(VideoComponentBuilderCapturer, DeniedNineTimesIsReturnedOnTheTenthAttempt)
{
    auto setup = capturersOver({std::make_shared<DeniedCapturerMetaData>("Screen", 9)});
    EXPECT_EQ(setup.parts.builder->getBestCapturer(bgraCapture()), setup.capturers[0]->handle);
    EXPECT_EQ(setup.capturers[0]->createCalls, 10);
}

TEST(VideoComponentBuilderCapturer, DeniedTenTimesMovesOnThenFails)
{
    auto denied = std::make_shared<DeniedCapturerMetaData>("Screen", 10);
    auto next = std::make_shared<DeniedCapturerMetaData>("Other", 0);
    next->fakeSpeed = 1;
    auto setup = capturersOver({denied, next});
    EXPECT_EQ(setup.parts.builder->getBestCapturer(bgraCapture()), next->handle);
    EXPECT_EQ(denied->createCalls, 10);

    auto alone = capturersOver({std::make_shared<DeniedCapturerMetaData>("Screen", 10)});
    EXPECT_EQ(FramesTesting::messageOf([&] { alone.parts.builder->getBestCapturer(bgraCapture()); }),
              "VideoComponentBuilder::getBestCapturer - Failed to find valid capturer");
    EXPECT_EQ(alone.capturers[0]->createCalls, 10);
}

TEST(VideoComponentBuilderCapturer, OtherFailureIsTriedOnceAndNoCandidateIsReported)
{
    auto setup = capturersOver({std::make_shared<DeniedCapturerMetaData>("Screen", 0, true)});
    {
        LogCapture log(Utilities::Log::DEBUG);
        EXPECT_FALSE(setup.parts.builder->attemptToCreateCapturer(bgraCapture(), 0));
        // Each line names its method once.
        EXPECT_EQ(log.linesWith("DEBUG - VideoComponentBuilder::attemptToCreateCapturer - Attempting to use capturer : "
                                "Screen\n")
                      .size(),
                  1u);
        EXPECT_EQ(log.linesWith("DEBUG - VideoComponentBuilder::attemptToCreateCapturer - Failed to create capturer "
                                "Screen reason: no screen\n")
                      .size(),
                  1u);
    }
    EXPECT_EQ(setup.capturers[0]->createCalls, 1);
    auto none = capturersOver({});
    EXPECT_EQ(FramesTesting::messageOf([&] { none.parts.builder->getBestCapturer(bgraCapture()); }),
              "VideoComponentBuilder::getBestCapturer - No supported capturers");
}

TEST(VideoComponentBuilderCapturer, DeniedLinesAreLimitedToOneASecondAtDebugOnly)
{
    auto setup = capturersOver({std::make_shared<DeniedCapturerMetaData>("Screen", 3)});
    {
        LogCapture log(Utilities::Log::INFO);
        setup.parts.builder->getBestCapturer(bgraCapture());
        EXPECT_TRUE(log.linesWith("Access is currently denied").empty());
    }
    LogCapture log(Utilities::Log::DEBUG);
    // The limiter is the process's: a line written by an earlier test in the last second holds
    // this one back, so selections go on until the next line is due.
    const std::string text = "Access is currently denied to use the capturer, retrying... Message: denied [";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (log.linesWith(text).empty() && std::chrono::steady_clock::now() < end) {
        setup.capturers[0]->createCalls = 0;
        setup.parts.builder->getBestCapturer(bgraCapture());
    }
    // Three denials within a few milliseconds write at most one line, named after the method that
    // tries the capturer.
    const auto lines = log.linesWith(text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("DEBUG - VideoComponentBuilder::attemptToCreateCapturer - Access is currently denied to "
                            "use the capturer, retrying... Message: denied ["),
              std::string::npos)
        << lines[0];
}

namespace {

// The references a pairing must hand from one side's configuration to the other's.
struct SharedParts {
    IHardwareDevicePtr device = opaqueHandle<const IHardwareDevice>();
    std::shared_ptr<Utilities::IProperties> properties = opaqueHandle<Utilities::IProperties>();
    std::shared_ptr<Utilities::Statistics> statistics = opaqueHandle<Utilities::Statistics>();

    // A capturer's or an encoder's configuration holding these references.
    template <typename Config> Config into(Config config) const
    {
        config.hardwareDevice = device;
        config.properties = properties;
        config.statistics = statistics;
        return config;
    }
};

// One encoder of the legacy codecs that takes BGRA and hands out fakes that remember their
// configuration, and one BGRA capturer.
struct PairingSetup {
    PairingSetup()
    {
        BuiltInComponents set;
        encoder = std::make_shared<FakeEncoderMetaData>("Encoder", 3, bgraOutputs(), legacyFormats());
        encoder->creator = [this](EncoderConfig config) -> IScreenEncoderPtr {
            made = std::make_shared<FakeScreenEncoder>(std::move(config), std::vector<MediaInfo>{kBgraRaw});
            return made;
        };
        set.encoders = {[this] { return encoder; }};
        parts = buildOver(set);
        capturer = std::make_shared<FakeCapturerMetaData>("Screen", 3, bgraOutputs());
        parts.registry->registerCapturer(capturer);
    }
    Parts parts;
    std::shared_ptr<FakeEncoderMetaData> encoder;
    std::shared_ptr<FakeCapturerMetaData> capturer;
    std::shared_ptr<FakeScreenEncoder> made;
};

const CodecInformation kTavix3 = codec("Tavix3", ComponentBits::Bits_8, ChromaSampling::Chroma_444);

} // namespace

TEST(VideoComponentBuilderPairing, EmptyComponentsAreRefused)
{
    PairingSetup setup;
    EXPECT_EQ(FramesTesting::messageOf([&] { setup.parts.builder->getBestCapturerForEncoder(nullptr); }),
              "VideoComponentBuilder::getBestCapturerForEncoder - Invalid encoder supplied.");
    EXPECT_EQ(FramesTesting::messageOf(
                  [&] { setup.parts.builder->getBestEncoderForCapturer(nullptr, kTavix3, ProcessingMode::CPU); }),
              "VideoComponentBuilder::getBestEncoderForCapturer - Invalid capturer supplied.");
    EXPECT_EQ(setup.capturer->createCalls + setup.encoder->createCalls, 0);
}

TEST(VideoComponentBuilderPairing, TheCapturerIsMadeForTheEncodersSourceAndFormats)
{
    PairingSetup setup;
    SharedParts shared;
    EncoderConfig config = shared.into(EncoderConfig{});
    config.sourceId = 7;
    auto encoder = std::make_shared<FakeScreenEncoder>(config, std::vector<MediaInfo>{kBgraRaw, kBgraCV});

    EXPECT_EQ(setup.parts.builder->getBestCapturerForEncoder(encoder), setup.capturer->handle);
    const CapturerConfig& made = setup.capturer->lastConfig;
    EXPECT_EQ(made.id, 7u);
    EXPECT_EQ(made.formats, (std::vector<MediaInfo>{kBgraRaw, kBgraCV}));
    EXPECT_EQ(made.hardwareDevice, shared.device);
    EXPECT_EQ(made.properties, shared.properties);
    EXPECT_EQ(made.statistics, shared.statistics);
    // No layout supplied one: the capturer paces itself with a sync of its own, for one
    // participant, so an enabled sync never waits for a second.
    ASSERT_NE(made.productionSync, nullptr);
    EXPECT_NE(made.productionSync, CapturerConfig{}.productionSync);
    made.productionSync->setEnabled(true);
    made.productionSync->produced();
    made.productionSync->sync();
    EXPECT_FALSE(made.productionSync->shouldProduce()) << "the one participant's count-down opened the cycle";
    made.productionSync->setEnabled(false);

    // An encoder whose inputs no capturer offers leaves nothing to choose from.
    encoder->inputs = {kNv12CV};
    EXPECT_EQ(FramesTesting::messageOf([&] { setup.parts.builder->getBestCapturerForEncoder(encoder); }),
              "VideoComponentBuilder::getBestCapturer - No supported capturers");
}

TEST(VideoComponentBuilderPairing, TheEncoderIsMadeForTheCapturersFramesOnItsDevice)
{
    PairingSetup setup;
    SharedParts shared;
    CapturerConfig config = shared.into(CapturerConfig{});
    config.id = 3;
    // The device the capturer reports wins over the one it was configured with.
    config.hardwareDevice = opaqueHandle<const IHardwareDevice>();
    auto capturer = std::make_shared<FakeScreenCapturer>(config, shared.device, kBgraCV);

    EXPECT_EQ(setup.parts.builder->getBestEncoderForCapturer(capturer, kTavix3, ProcessingMode::GPU), setup.made);
    const EncoderConfig& made = setup.made->config;
    EXPECT_EQ(made.codec.name, "Tavix3");
    EXPECT_EQ(made.mode, ProcessingMode::GPU);
    EXPECT_EQ(made.sourceId, 3u);
    EXPECT_EQ(made.hardwareDevice, shared.device);
    EXPECT_EQ(made.inputFormat, kBgraCV);
    EXPECT_EQ(made.properties, shared.properties);
    EXPECT_EQ(made.statistics, shared.statistics);
}

TEST(VideoComponentBuilderPairing, TheOptimumPairIsTheEncoderThenACapturerForIt)
{
    PairingSetup setup;
    SharedParts shared;
    const auto pair = setup.parts.builder->getOptimumPair(kTavix3, 4, shared.properties, shared.statistics);
    EXPECT_EQ(pair.first, setup.capturer->handle);
    ASSERT_TRUE(setup.made);
    EXPECT_EQ(pair.second, setup.made);
    const EncoderConfig& encoder = setup.made->config;
    EXPECT_EQ(encoder.mode, ProcessingMode::Unspecified);
    EXPECT_EQ(encoder.sourceId, 4u);
    EXPECT_FALSE(encoder.hardwareDevice);
    EXPECT_EQ(encoder.inputFormat, kAnyFormat);
    EXPECT_EQ(encoder.properties, shared.properties);
    // The capturer is asked for what the chosen encoder takes, for the same source.
    EXPECT_EQ(setup.capturer->lastConfig.id, 4u);
    EXPECT_EQ(setup.capturer->lastConfig.formats, std::vector<MediaInfo>{kBgraRaw});
    EXPECT_EQ(setup.capturer->lastConfig.statistics, shared.statistics);
}

TEST(VideoComponentBuilderPairing, AnEncoderFailureComesBeforeAnyCapturerIsSought)
{
    PairingSetup setup;
    EXPECT_EQ(
        FramesTesting::messageOf([&] { setup.parts.builder->getOptimumPair(codec("H264"), 0, nullptr, nullptr); }),
        "VideoComponentBuilder::getBestEncoder - No supported encoders.");
    setup.encoder->creator = [](EncoderConfig) -> IScreenEncoderPtr { throw Utilities::Exception("busy"); };
    EXPECT_EQ(FramesTesting::messageOf([&] { setup.parts.builder->getOptimumPair(kTavix3, 0, nullptr, nullptr); }),
              "VideoComponentBuilder::getBestEncoder - Failed to find valid encoder");
    EXPECT_EQ(setup.capturer->createCalls, 0);
}
