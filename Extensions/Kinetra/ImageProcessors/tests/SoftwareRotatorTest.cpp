/*
 * Checks that a rotator turns frames stored in each orientation upright and labels the result as
 * default orientation. Random pixels go through the rotator and are compared exactly with a
 * reference that looks up the source pixel for each output pixel. The other tests cover library
 * set-up, the output size after construction and reconfiguration, and the refused inputs.
 */
#include "Extensions/Kinetra/ImageProcessors/SoftwareRotator.h"
#include "Extensions/Kinetra/ImageProcessors/testing/ProcessorFrames.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

using namespace ProcessorTesting;

namespace {

// The upright picture of a w x h input stored in the orientation.
std::vector<std::uint32_t> upright(const std::vector<std::uint32_t>& in, unsigned w, unsigned h, FrameOrientation o)
{
    // Quarter turns swap the sides: a 37 x 23 input becomes 23 x 37.
    const bool sideways = o == FrameOrientation::Rotated90 || o == FrameOrientation::Rotated270;
    const unsigned ow = sideways ? h : w, oh = sideways ? w : h;
    std::vector<std::uint32_t> out(ow * oh);
    for (unsigned j = 0; j < oh; ++j)
        for (unsigned i = 0; i < ow; ++i) {
            // Each output pixel (i, j) is traced back to its input pixel (x, y). For 37 x 23,
            // output (0, 0) comes from (0, 22), the bottom left, with Rotated90, from (36, 22)
            // with Rotated180 and from (36, 0), the top right, with Rotated270. The default
            // orientation keeps x = i and y = j.
            unsigned x = i, y = j;
            if (o == FrameOrientation::Rotated90) {
                x = j;
                y = h - 1 - i;
            } else if (o == FrameOrientation::Rotated180) {
                x = w - 1 - i;
                y = h - 1 - j;
            } else if (o == FrameOrientation::Rotated270) {
                x = w - 1 - j;
                y = i;
            }
            out[j * ow + i] = in[y * w + x];
        }
    return out;
}

// The image library's processor detection is done when a processor is made, not lazily by the
// first frame's call on whichever pipeline thread comes first.
TEST(SoftwareRotatorTest, ConstructionInitialisesTheImageLibrary)
{
    // The detection state is cleared first so that the constructor alone can account for the final
    // result.
    forgetImageLibraryDetection();
    ASSERT_FALSE(imageLibraryDetected());
    SoftwareRotator rotator(config(ImageProcessorRole::Rotate),
                            sourceOf(frameInfo(8, 4, 0, FrameOrientation::Rotated90)));
    EXPECT_TRUE(imageLibraryDetected());
}

TEST(SoftwareRotatorTest, TurnsEachOrientationUpright)
{
    struct Case {
        unsigned width, height, inputPadding, outputPadding;
    };
    for (FrameOrientation o : {FrameOrientation::Rotated90, FrameOrientation::Rotated180, FrameOrientation::Rotated270,
                               FrameOrientation::Default}) {
        for (const Case& c : {Case{37, 23, 0, 0}, Case{37, 23, 5, 3}, Case{1, 9, 0, 0}, Case{64, 48, 1, 0}}) {
            // The source description takes outputPadding and the frame below takes inputPadding,
            // so the 5 and 3 case has different row lengths on the two sides. A rotator that used
            // one row length for both would shear the picture.
            const FrameInfo source = frameInfo(c.width, c.height, c.outputPadding, o);
            SoftwareRotator rotator(config(ImageProcessorRole::Rotate), sourceOf(source));
            const std::vector<std::uint32_t> pixels = FramesTesting::randomPixels(c.width * c.height, c.width);
            IVideoFramePtr input = makeFrame(frameInfo(c.width, c.height, c.inputPadding, o), pixels);
            IVideoFramePtr out = rotator.run(VideoPoolCheckout(input, {}), 1, UpdateMode::Partial).getFrame();
            EXPECT_EQ(out->getOrientation(), FrameOrientation::Default);
            EXPECT_EQ(FramesTesting::pixelsOf(*out), upright(pixels, c.width, c.height, o))
                << static_cast<int>(o) << " " << c.width << "x" << c.height << " +" << c.inputPadding;
        }
    }
}

TEST(SoftwareRotatorTest, OutputSizeFollowsTheSourceAndOtherInputsAreRefused)
{
    SoftwareRotator rotator(config(ImageProcessorRole::Rotate),
                            sourceOf(frameInfo(1920, 1080, 0, FrameOrientation::Rotated90)));
    EXPECT_EQ(rotator.getFrameInfo().width(), 1080u);
    EXPECT_EQ(rotator.getFrameInfo().height(), 1920u);
    EXPECT_EQ(rotator.getFrameInfo().orientation(), FrameOrientation::Default);
    // A half turn keeps the sides, so the output goes from 1080 x 1920 to 40 x 20.
    rotator.updateConfiguration(sourceOf(frameInfo(40, 20, 0, FrameOrientation::Rotated180)));
    EXPECT_EQ(rotator.getFrameInfo().width(), 40u);

    // A sideways frame of the source's own size no longer fits the half-turn output.
    IVideoFramePtr input =
        makeFrame(frameInfo(40, 20, 0, FrameOrientation::Rotated90), FramesTesting::randomPixels(800, 1));
    try {
        rotator.run(VideoPoolCheckout(input, {}), 1, UpdateMode::Partial);
        FAIL() << "no refusal";
    } catch (const Utilities::Exception& e) {
        // The message gives the input's stored size, so both sizes read 40 x 20. Turned upright
        // the frame would be 20 x 40, which is what does not fit.
        EXPECT_STREQ(e.what(), "SoftwareRotator::perform - Input frame of 40 x 20 does not fit the output frame of "
                               "40 x 20");
    }
    EXPECT_THROW(rotator.run(VideoPoolCheckout(), 2, UpdateMode::Partial), Utilities::Exception);
    // A source whose second member is null is refused at construction, before there is a frame.
    EXPECT_THROW(SoftwareRotator(config(ImageProcessorRole::Rotate), IPSourceInfo{frameInfo(4, 4), nullptr}),
                 Utilities::Exception);
}

} // namespace
