#include "Extensions/Kinetra/ImageProcessors/SoftwareCRCDifferencerMetaData.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareDifferencerMetaData.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareResizerMetaData.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareRotatorMetaData.h"
#include "Extensions/Kinetra/ImageProcessors/StreamSizing.h"
#include "Extensions/Kinetra/ImageProcessors/testing/ProcessorFrames.h"
#include "Extensions/Kinetra/VideoComponents/CpuFeatures.h"
#include "Extensions/Kinetra/VideoComponents/ImageProcessor.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProcessorTesting;

namespace {

std::string thrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(StreamSizingTest, SizesFromResolutionAndRatio)
{
    struct Case {
        StreamResolution resolution;
        float ratio;
        unsigned width, height;
    };
    const float r16x9 = calculateRatio(StreamAspectRatio::SA_16x9);
    for (const Case& c :
         {Case{StreamResolution::SR_1080p, r16x9, 1920, 1080},
          Case{StreamResolution::SR_1080p, calculateRatio(StreamAspectRatio::SA_4x3), 1920, 1440},
          Case{StreamResolution::SR_1080p, 1.6f, 1920, 1200},
          Case{StreamResolution::SR_1080p, calculateRatio(StreamAspectRatio::SA_21x9), 1920, 822},
          Case{StreamResolution::SR_240p, r16x9, 426, 240},
          Case{StreamResolution::SR_480p, calculateRatio(StreamAspectRatio::SA_4x3), 853, 639},
          Case{StreamResolution::SR_3160p, r16x9, 5617, 3160}, Case{StreamResolution::SR_720p, r16x9, 1280, 720}}) {
        const auto size = calculateSize(c.resolution, c.ratio);
        EXPECT_EQ(size.width, c.width) << static_cast<int>(c.resolution) << " " << c.ratio;
        EXPECT_EQ(size.height, c.height) << static_cast<int>(c.resolution) << " " << c.ratio;
    }
    const auto wide = calculateSize(StreamResolution::SR_720p, StreamAspectRatio::SA_21x9);
    EXPECT_EQ(wide.width, 1280u);
    EXPECT_EQ(wide.height, 548u);
    EXPECT_EQ(calculateRatio(Utilities::Geometry::SizeT<float>{1920, 1080}), StreamAspectRatio::SA_16x9);
    EXPECT_EQ(calculateRatio(Utilities::Geometry::SizeT<float>{1366, 768}), StreamAspectRatio::SA_Source);
    EXPECT_EQ(calculateRatio(StreamAspectRatio::SA_Custom), 0.0f);
}

TEST(StreamSizingTest, RefusesWhatGivesNoSize)
{
    EXPECT_EQ(thrownText([] { calculateSize(StreamResolution::SR_Custom, 1.6f); }), "Invalid resolution supplied");
    EXPECT_EQ(thrownText([] { calculateSize(StreamResolution::SR_1080p, StreamAspectRatio::SA_Custom); }),
              "Invalid resolution ratio supplied");
    // A custom ratio arrives as 0 and must not be divided by; a zero-high source gives infinity.
    for (float ratio : {0.0f, -1.0f, 1.0f / 0.0f, 0.0001f})
        EXPECT_EQ(thrownText([ratio] { calculateSize(StreamResolution::SR_1080p, ratio); }),
                  "Invalid resolution ratio supplied")
            << ratio;
}

// A processor with no output frame of its own, to reach the base's bookkeeping.
class CountingProcessor : public ImageProcessor {
public:
    CountingProcessor() : ImageProcessor(config(ImageProcessorRole::Modify), sourceOf(frameInfo(4, 4))) {}
    std::string name() const override { return "CountingProcessor"; }
    bool missed() const { return missedFrames(); }
    bool succeed = true;

protected:
    bool perform(const IVideoFramePtr&, const IVideoFramePtr&, UpdateMode) override { return succeed; }
};

TEST(ImageProcessorBaseTest, FrameIdGapsCountAsMissedFrames)
{
    CountingProcessor processor;
    const IVideoFramePtr frame = makeFrame(frameInfo(4, 4), std::vector<std::uint32_t>(16));
    processor.run(VideoPoolCheckout(frame, {}), 1, UpdateMode::Partial);
    EXPECT_FALSE(processor.missed());
    processor.succeed = false;
    processor.run(VideoPoolCheckout(frame, {}), 2, UpdateMode::Partial);
    EXPECT_FALSE(processor.missed()); // current 2, last 1
    processor.run(VideoPoolCheckout(frame, {}), 3, UpdateMode::Partial);
    EXPECT_TRUE(processor.missed()); // current 3, last 1
    processor.succeed = true;
    processor.run(VideoPoolCheckout(frame, {}), 4, UpdateMode::Partial);
    EXPECT_FALSE(processor.missed());
    // An id below the last wraps to a huge gap.
    processor.succeed = false;
    processor.run(VideoPoolCheckout(frame, {}), 2, UpdateMode::Partial);
    EXPECT_TRUE(processor.missed());
    EXPECT_EQ(thrownText([&] { processor.getOutputInfo(); }),
              "Output frame not created by implementer: CountingProcessor");
}

TEST(ImageProcessorBaseTest, DescriptionsOfTheBuiltInProcessors)
{
    SoftwareResizerMetaData resizer;
    SoftwareRotatorMetaData rotator;
    SoftwareDifferencerMetaData differencer;
    SoftwareCRCDifferencerMetaData redundilator;
    EXPECT_EQ(resizer.name(), "Software Resizer");
    EXPECT_EQ(rotator.name(), "Software Rotator");
    EXPECT_EQ(differencer.name(), "Software Differencer");
    EXPECT_EQ(redundilator.name(), "Software Redundilator");
    EXPECT_EQ(redundilator.speed(), 3);
    EXPECT_EQ(differencer.speed(), 2);
    EXPECT_FALSE(differencer.supportsRoles(ImageProcessorRoles{}));
    EXPECT_FALSE(
        differencer.supportsRoles(ImageProcessorRoles{ImageProcessorRole::Resize, ImageProcessorRole::Differ}));
    EXPECT_TRUE(differencer.supportsRoles(ImageProcessorRoles{ImageProcessorRole::Differ}));
    EXPECT_TRUE(rotator.isSupportedFormat(MediaInfo(PixelLayout::Any, ComponentBits::Any, MediaId::Any)));
    EXPECT_TRUE(rotator.isSupportedFormat(MediaInfo(PixelLayout::RGBA, ComponentBits::Bits_8, MediaId::CVMedia)));
    EXPECT_FALSE(rotator.isSupportedFormat(MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia)));
    EXPECT_EQ(thrownText([&] { differencer.create(ImageProcessorConfig{}, sourceOf(frameInfo(16, 16))); }),
              "No valid roles selected to created image processor");

    const auto props = resizer.properties();
    ASSERT_EQ(props.size(), 4u);
    EXPECT_EQ(props[0].name, "Video.ImageProcessor.Resize.Size");
    EXPECT_EQ(props[0].value, "SR_Source");
    EXPECT_EQ(props[0].options, "SR_Source;SR_Custom;SR_144p;SR_240p;SR_360p;SR_480p;SR_720p;SR_1080p;SR_1440p;"
                                "SR_2160p;SR_2880p;SR_3160p;SR_4320p;");
    EXPECT_EQ(props[1].options, "SA_Source;SA_Custom;SA_4x3;SA_16x9;SA_16x10;SA_21x9;");
    EXPECT_EQ(props[3].options, "0;20000");
}

TEST(ImageProcessorBaseTest, RedundilatorSupportFollowsItsSetting)
{
    SoftwareCRCDifferencerMetaData metadata;
    KinetraTesting::FakeSystemInterface system;
    EXPECT_EQ(thrownText([&] { metadata.isSupported(&system); }), "Invalid properties, unable to check for support");
    system.props = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    for (const PropertyInfo& info : metadata.properties())
        system.props->registerProperty(info, Utilities::IProperty::CODE);
    EXPECT_FALSE(metadata.isSupported(&system)); // "Off" by default
    const auto set = [&](const char* value) {
        system.props->setPropertyValue("Video.ImageProcessor.Redundilator.SupportCheck", value,
                                       Utilities::IProperty::CODE);
    };
    set("On");
    EXPECT_TRUE(metadata.isSupported(&system));
    set("Auto");
    EXPECT_EQ(metadata.isSupported(&system), CpuFeatures().hasSSE4_2());
    EXPECT_FALSE(metadata.isSupported(nullptr));
}

} // namespace
