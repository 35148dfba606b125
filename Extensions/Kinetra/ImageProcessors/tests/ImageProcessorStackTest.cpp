#include "Extensions/Kinetra/ImageProcessors/ImageProcessorStack.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareDifferencer.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareResizer.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareRotator.h"
#include "Extensions/Kinetra/ImageProcessors/testing/ProcessorFrames.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

using namespace ProcessorTesting;

namespace {

// Builds the real processors for the roles in role order, each from its predecessor's output,
// and remembers what it was asked.
struct RecordingBuilder {
    std::vector<ImageProcessorRoles> asked;
    bool fail = false;

    ImageProcessorStack::ChainBuilder builder()
    {
        return [this](ImageProcessorConfig config, ImageProcessorRoles roles, IPSourceInfo source) {
            asked.push_back(roles);
            if (fail && roles.size() > 0)
                throw Utilities::Exception("Failed to fulfill roles: [Differ|]");
            std::vector<ImageProcessorPtr> chain;
            for (ImageProcessorRole role : roles.values()) {
                config.roles = ImageProcessorRoles{role};
                ImageProcessorPtr processor;
                if (role == ImageProcessorRole::Resize)
                    processor = std::make_shared<SoftwareResizer>(config, source);
                else if (role == ImageProcessorRole::Rotate)
                    processor = std::make_shared<SoftwareRotator>(config, source);
                else if (role == ImageProcessorRole::Differ)
                    processor = std::make_shared<SoftwareDifferencer>(config, source);
                else
                    continue;
                source = processor->getOutputInfo();
                chain.push_back(processor);
            }
            return chain;
        };
    }
};

ImageProcessorStack::ProcessorQuery noModifier()
{
    return [](const ImageProcessorConfig&) { return false; };
}

TEST(ImageProcessorStackTest, NothingNeededPassesFramesThrough)
{
    RecordingBuilder record;
    const IPSourceInfo source = sourceOf(frameInfo(64, 32));
    ImageProcessorStack::Request request;
    request.orientation = true; // an upright source needs no turn all the same
    ImageProcessorStack stack(source, request, record.builder(), noModifier());
    EXPECT_FALSE(stack.hasProcessors());
    EXPECT_EQ(stack.getActiveString(), "None");
    EXPECT_EQ(stack.getOutputInfo(), source.frameInfo);
    EXPECT_EQ(stack.getOutputHardwareDevice(), source.hardwareDevice);
    IVideoFramePtr frame = makeFrame(source.frameInfo, std::vector<std::uint32_t>(64 * 32, 5));
    EXPECT_EQ(stack.process(VideoPoolCheckout(frame, {}), 1, UpdateMode::Partial).get(), frame.get());
}

TEST(ImageProcessorStackTest, RolesFromTheRequestAndChainsKeptOrReplaced)
{
    RecordingBuilder record;
    ImageProcessorStack::Request request;
    request.resolution = StreamResolution::SR_240p;
    request.orientation = true;
    request.changeTracking = true;
    const IPSourceInfo rotated = sourceOf(frameInfo(640, 360, 0, FrameOrientation::Rotated90));
    ImageProcessorStack stack(rotated, request, record.builder(), noModifier());
    ASSERT_EQ(record.asked.size(), 1u);
    EXPECT_EQ(record.asked[0].values(),
              (std::vector<ImageProcessorRole>{ImageProcessorRole::Resize, ImageProcessorRole::Rotate,
                                               ImageProcessorRole::Differ}));
    EXPECT_EQ(stack.getActiveString(), "SoftwareResizer,SoftwareRotator,SoftwareDifferencer");
    EXPECT_TRUE(stack.isRoleHandled(ImageProcessorRole::Rotate));
    EXPECT_FALSE(stack.isRoleHandled(ImageProcessorRole::Modify));
    // Resized to 240 lines with the source's ratio, turned upright.
    EXPECT_EQ(stack.getOutputInfo().width(), 240u);
    EXPECT_EQ(stack.getOutputInfo().height(), 426u);

    IVideoFramePtr frame = makeFrame(rotated.frameInfo, FramesTesting::randomPixels(640 * 360, 3));
    markChanged(*frame);
    IVideoFramePtr out = stack.process(VideoPoolCheckout(frame, {}), 1, UpdateMode::Partial).getFrame();
    EXPECT_EQ(out->getWidth(), 240u);
    EXPECT_EQ(out->getOrientation(), FrameOrientation::Default);

    // The same roles for a larger source: the same processors, reconfigured in order.
    stack.updateConfiguration(sourceOf(frameInfo(1280, 720, 0, FrameOrientation::Rotated270)), request);
    EXPECT_EQ(record.asked.size(), 1u);
    EXPECT_EQ(stack.getOutputInfo().height(), 426u);
    out = stack
              .process(VideoPoolCheckout(makeFrame(frameInfo(1280, 720, 0, FrameOrientation::Rotated270),
                                                   FramesTesting::randomPixels(1280 * 720, 4)),
                                         {}),
                       2, UpdateMode::Full)
              .getFrame();
    EXPECT_EQ(out->getHeight(), 426u);

    // Other roles: a new chain.
    request.resolution = StreamResolution::SR_Source;
    stack.updateConfiguration(sourceOf(frameInfo(100, 50)), request);
    ASSERT_EQ(record.asked.size(), 2u);
    EXPECT_EQ(stack.getActiveString(), "SoftwareDifferencer");
    EXPECT_EQ(stack.getOutputInfo().width(), 100u);
}

// A capturer bound again (a layout change re-initialises its pipelines) reconfigures the stack's
// differencer while the screen stays as it was: the first frame after it reports only a small
// change, yet the frame handed to the encoder is the whole picture and is reported whole, since
// the receiver's picture is unknown to the new copy. A whole frame asked for next is the picture
// too, never the new copy's zeroes.
TEST(ImageProcessorStackTest, ADifferencerReconfiguredBetweenFramesHandsOnTheWholePicture)
{
    struct Case {
        const char* name;
        unsigned int before, after;
    };
    for (const Case& c : {Case{"the same source", 64, 64}, Case{"a wider source", 48, 80}}) {
        SCOPED_TRACE(c.name);
        RecordingBuilder record;
        ImageProcessorStack::Request request;
        request.changeTracking = true;
        ImageProcessorStack stack(sourceOf(frameInfo(c.before, 32)), request, record.builder(), noModifier());
        ASSERT_EQ(stack.getActiveString(), "SoftwareDifferencer");
        const std::vector<std::uint32_t> shown = FramesTesting::randomPixels(c.before * 32, 7);
        IVideoFramePtr first = makeFrame(frameInfo(c.before, 32), shown);
        markChanged(*first);
        stack.process(VideoPoolCheckout(first, {}), 1, UpdateMode::Partial);

        stack.updateConfiguration(sourceOf(frameInfo(c.after, 32)), request);
        EXPECT_EQ(record.asked.size(), 1u) << "the chain was rebuilt instead of reconfigured";
        // The screen as it was, or the wider one's new picture, with one pixel changed.
        std::vector<std::uint32_t> picture = c.before == c.after ? shown : FramesTesting::randomPixels(c.after * 32, 8);
        picture[3] ^= 1u;
        IVideoFramePtr second = makeFrame(frameInfo(c.after, 32), picture);
        markUnchanged(*second);
        second->changeTracker()->addDirty(0, 0, 4, 4);
        IVideoFramePtr out = stack.process(VideoPoolCheckout(second, {}), 2, UpdateMode::Partial).getFrame();
        EXPECT_EQ(FramesTesting::pixelsOf(*out), picture) << "outside the reported change the encoder got no picture";
        EXPECT_EQ(dirtyAreas(*out), (std::vector<IChangeTracker::Rectangle>{{0, 0, int(c.after), 32}}));

        // Unchanged, whole frame asked for: the picture.
        IVideoFramePtr third = makeFrame(frameInfo(c.after, 32), picture);
        markUnchanged(*third);
        out = stack.process(VideoPoolCheckout(third, {}), 3, UpdateMode::Full).getFrame();
        EXPECT_EQ(FramesTesting::pixelsOf(*out), picture);
    }
}

// A differencer whose first frame reports no change (a capturer's repeat) still compares it
// whole: a whole frame asked for at once must not be the empty copy.
TEST(ImageProcessorStackTest, AFirstFrameWithoutReportedChangesIsComparedWhole)
{
    RecordingBuilder record;
    ImageProcessorStack::Request request;
    request.changeTracking = true;
    ImageProcessorStack stack(sourceOf(frameInfo(40, 24)), request, record.builder(), noModifier());
    const std::vector<std::uint32_t> picture = FramesTesting::randomPixels(40 * 24, 9);
    IVideoFramePtr frame = makeFrame(frameInfo(40, 24), picture);
    markUnchanged(*frame);
    IVideoFramePtr out = stack.process(VideoPoolCheckout(frame, {}), 1, UpdateMode::Full).getFrame();
    EXPECT_EQ(FramesTesting::pixelsOf(*out), picture);
    EXPECT_EQ(dirtyAreas(*out), (std::vector<IChangeTracker::Rectangle>{{0, 0, 40, 24}}));
}

TEST(ImageProcessorStackTest, AnInstalledModifierIsAskedForAndAFailedBuildIsRetried)
{
    RecordingBuilder record;
    ImageProcessorStack::Request request;
    request.changeTracking = true;
    std::vector<ImageProcessorRoles> queried;
    const auto query = [&queried](const ImageProcessorConfig& config) {
        queried.push_back(config.roles);
        return true;
    };
    record.fail = true;
    EXPECT_THROW(ImageProcessorStack(sourceOf(frameInfo(32, 32)), request, record.builder(), query),
                 Utilities::Exception);
    ASSERT_EQ(queried.size(), 1u);
    EXPECT_EQ(queried[0].values(), (std::vector<ImageProcessorRole>{ImageProcessorRole::Modify}));
    EXPECT_EQ(record.asked.back().values(),
              (std::vector<ImageProcessorRole>{ImageProcessorRole::Modify, ImageProcessorRole::Differ}));

    record.fail = false;
    ImageProcessorStack stack(sourceOf(frameInfo(32, 32)), ImageProcessorStack::Request{}, record.builder(), query);
    record.fail = true;
    EXPECT_THROW(stack.updateConfiguration(sourceOf(frameInfo(32, 32)), request), Utilities::Exception);
    EXPECT_FALSE(stack.hasProcessors());
    // The same request again is built again, not kept empty.
    record.fail = false;
    stack.updateConfiguration(sourceOf(frameInfo(32, 32)), request);
    EXPECT_EQ(stack.getActiveString(), "SoftwareDifferencer");
}

} // namespace
