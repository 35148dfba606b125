#include "Extensions/Kinetra/VideoComponents/VideoComponentFactory.h"
#include "Extensions/Kinetra/VideoComponents/ICursorCreator.h"
#include "Extensions/Kinetra/VideoComponents/IMediaCreator.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/Log/testing/LogCapture.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MutableFrameData.h"

#include <gtest/gtest.h>

namespace {

using namespace KinetraTesting;
using Utilities::Testing::LogCapture;

class VideoComponentFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        decoder = std::make_shared<FakeDecoderMetaData>("dec", 3, bgraOutputs(), h264Formats());
        encoder = std::make_shared<FakeEncoderMetaData>("enc", 3, bgraOutputs(), h264Formats());
        processor = std::make_shared<FakeImageProcessorMetaData>(
            "Software Resizer", 2, ImageProcessorRoles{ImageProcessorRole::Resize}, bgraOutputs());
        capturer = std::make_shared<FakeCapturerMetaData>("cap", 1, bgraOutputs());
        registry = std::make_shared<VideoComponentRegistry>(&system, false);
        registry->registerDecoder(decoder);
        registry->registerEncoder(encoder);
        registry->registerEncoder(std::make_shared<FakeEncoderMetaData>("enc1", 3, bgraOutputs(), h264Formats()));
        registry->registerImageProcessor(processor);
        registry->registerCapturer(capturer);
        factory = std::make_shared<VideoComponentFactory>(registry);
    }

    FakeSystemInterface system;
    std::shared_ptr<FakeDecoderMetaData> decoder;
    std::shared_ptr<FakeEncoderMetaData> encoder;
    std::shared_ptr<FakeImageProcessorMetaData> processor;
    std::shared_ptr<FakeCapturerMetaData> capturer;
    std::shared_ptr<VideoComponentRegistry> registry;
    std::shared_ptr<VideoComponentFactory> factory;
};

TEST_F(VideoComponentFactoryTest, RefusesAnEmptyRegistry)
{
    EXPECT_EQ(FramesTesting::messageOf([] { VideoComponentFactory(nullptr); }),
              "VideoComponentFactory::VideoComponentFactory - Failed to create Video Component Registry.");
}

TEST_F(VideoComponentFactoryTest, CreatesEachKindById)
{
    auto made = factory->createDecoder(0, decoderConfig(codec("H264"), {kBgraRaw}));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getConfig().codec.name, "H264");
    EncoderConfig encode;
    encode.codec = codec("H264");
    EXPECT_EQ(factory->createEncoder(0, encode), encoder->handle);
    ImageProcessorConfig process;
    process.roles = {ImageProcessorRole::Resize};
    EXPECT_EQ(factory->createImageProcessor(0, process, IPSourceInfo{}), processor->handle);
    EXPECT_EQ(factory->createCapturer(0, CapturerConfig{}), capturer->handle);
    // The factory passes the creator's answer on, an empty one included.
    encoder->creator = [](EncoderConfig) { return IScreenEncoderPtr(); };
    EXPECT_EQ(factory->createEncoder(0, encode), nullptr);
    EXPECT_EQ(decoder->lastSystem, &system);
}

struct MissingCase {
    const char* name;
    std::function<void(VideoComponentFactory&)> create;
    const char* message;
};

class MissingComponentTest : public VideoComponentFactoryTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingComponentTest, NamesTheId)
{
    EXPECT_EQ(FramesTesting::messageOf([&] { GetParam().create(*factory); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MissingComponentTest,
    ::testing::Values(
        MissingCase{"capturer", [](VideoComponentFactory& f) { f.createCapturer(1, {}); },
                    "VideoComponentFactory::createCapturer - Requested capturer not found with ID: 1"},
        MissingCase{"decoder", [](VideoComponentFactory& f) { f.createDecoder(1, {}); },
                    "VideoComponentFactory::createDecoder - Requested decoder not found with ID: 1"},
        MissingCase{"encoder", [](VideoComponentFactory& f) { f.createEncoder(2, {}); },
                    "VideoComponentFactory::createEncoder - Requested encoder not found with ID: 2"},
        MissingCase{"imageProcessor", [](VideoComponentFactory& f) { f.createImageProcessor(4000000000u, {}, {}); },
                    "VideoComponentFactory::createImageProcessor - Requested image processor not found with ID: "
                    "4000000000"},
        MissingCase{"mediaAny",
                    [](VideoComponentFactory& f) { f.createMedia(MediaId::Any, MutableFrameData(), nullptr); },
                    "VideoComponentFactory::createMedia - Requested media not found with ID: Any"},
        MissingCase{"mediaUnknown",
                    [](VideoComponentFactory& f) { f.createMedia(MediaId::Unknown, MutableFrameData(), nullptr); },
                    "VideoComponentFactory::createMedia - Requested media not found with ID: Unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoComponentFactoryTest, AnUnsupportedComponentIsNeverAskedToCreate)
{
    decoder->supported = false;
    encoder->supported = false;
    processor->supported = false;
    capturer->supported = false;
    EXPECT_EQ(FramesTesting::messageOf([&] { factory->createDecoder(0, decoderConfig(codec("H264"), {kBgraRaw})); }),
              "VideoComponentFactory::createDecoder - Requested decoder with ID: 0 is not supported on this system");
    EXPECT_EQ(FramesTesting::messageOf([&] { factory->createEncoder(0, {}); }),
              "VideoComponentFactory::createEncoder - Requested encoder with ID: 0 is not supported on this system");
    EXPECT_EQ(FramesTesting::messageOf([&] { factory->createImageProcessor(0, {}, {}); }),
              "VideoComponentFactory::createImageProcessor - Requested processor with ID: 0 is not supported on this "
              "system");
    EXPECT_EQ(FramesTesting::messageOf([&] { factory->createCapturer(0, {}); }),
              "VideoComponentFactory::createCapturer - Requested capturer with ID: 0 is not supported on this system");
    EXPECT_EQ(decoder->createCalls + encoder->createCalls + processor->createCalls + capturer->createCalls, 0);
}

TEST_F(VideoComponentFactoryTest, AFailedValidationStopsTheCreation)
{
    EXPECT_EQ(FramesTesting::messageOf([&] { factory->createDecoder(0, decoderConfig(codec("Tavix2"), {kBgraRaw})); }),
              "Invalid codec");
    EXPECT_EQ(FramesTesting::messageOf([&] { factory->createDecoder(0, decoderConfig(codec("H264"), {})); }),
              "DecoderMetaData::validateConfig - Failed");
    EncoderConfig encode;
    encode.codec = codec("RAW");
    EXPECT_EQ(FramesTesting::messageOf([&] { factory->createEncoder(0, encode); }), "Invalid codec");
    EXPECT_EQ(decoder->createCalls + encoder->createCalls, 0);
}

TEST_F(VideoComponentFactoryTest, TheImageProcessorLineComesBeforeValidation)
{
    LogCapture log(Utilities::Log::INFO);
    EXPECT_EQ(FramesTesting::messageOf([&] { factory->createImageProcessor(0, ImageProcessorConfig{}, {}); }),
              "No valid roles selected to created image processor");
    EXPECT_TRUE(
        log.anyLineHolds("VideoComponentFactory::createImageProcessor - Creating image processor: Software Resizer"));
    EXPECT_EQ(processor->createCalls, 0);
}

TEST_F(VideoComponentFactoryTest, BuiltInMediaKindsGoToTheFrameFactory)
{
    FrameInfo frame(kBgraRaw);
    frame.setSize({4, 2}, {4, 2});
    MutableFrameData data(frame);
    auto made = factory->createMedia(MediaId::RawMedia, data, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getMediaId(), MediaId::RawMedia);
    EXPECT_EQ(made->getWidth(), 4u);
}

// A media creator under the key of media id 10 (10 - 9 = 1).
class RecordingMediaCreator : public IMediaCreator {
public:
    IVideoFramePtr createMedia(const FrameData&, IHardwareDevicePtr) override
    {
        ++calls;
        return nullptr;
    }
    int calls = 0;
};

class RegistryWithMedia : public VideoComponentRegistry {
public:
    RegistryWithMedia() : VideoComponentRegistry(nullptr, false) { media[1] = creator; }
    const MediaCreatorMap& getRegisteredMedia() const override { return media; }
    std::shared_ptr<ICursorCreator> getCursorCreator() const override { return nullptr; }
    MediaCreatorMap media;
    std::shared_ptr<RecordingMediaCreator> creator = std::make_shared<RecordingMediaCreator>();
};

TEST(VideoComponentFactoryMedia, RegisteredKindsAreKeyedFromNine)
{
    auto registry = std::make_shared<RegistryWithMedia>();
    VideoComponentFactory factory(registry);
    factory.createMedia(static_cast<MediaId>(10), MutableFrameData(), nullptr);
    EXPECT_EQ(registry->creator->calls, 1);
    // Without a cursor creator there is no cursor, and no error either.
    EXPECT_EQ(factory.createCursor(), nullptr);
}

TEST_F(VideoComponentFactoryTest, TheBuiltInCursorIsANullCursor)
{
    auto cursor = factory->createCursor();
    ASSERT_TRUE(cursor);
    EXPECT_FALSE(cursor->hasMoved());
    EXPECT_EQ(cursor->getPosition().x, 0);
}

} // namespace
