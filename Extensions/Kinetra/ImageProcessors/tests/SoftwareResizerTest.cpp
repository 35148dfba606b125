/*
 * Checks a bilinear resizer in two halves: the output size it derives from source, resolution,
 * aspect ratio and orientation, and the pixels it produces. The pixels are compared with a plain
 * floating-point scaler written here, which samples a synthetic picture at the positions the
 * resizer is expected to use. Further tests cover the image library's set-up during construction
 * and the inputs that must be refused.
 */
#include "Extensions/Kinetra/ImageProcessors/SoftwareResizer.h"
#include "Extensions/Kinetra/ImageProcessors/testing/ProcessorFrames.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ProcessorTesting;

namespace {

// Where destination pixel i samples the source: pixel centres onto pixel centres when reducing,
// end points onto end points when enlarging; clamped to the image.
double samplePosition(unsigned i, unsigned from, unsigned to)
{
    // Reducing 96 to 72 puts pixel 0 at 0.5 * 96 / 72 - 0.5 = 0.167. Enlarging 40 to 100 puts
    // pixel 99 at 99 * 39 / 99 = 39, the last source pixel. Equal sizes take the first formula and
    // give i itself, so the picture is copied.
    const double x = to <= from ? (i + 0.5) * from / to - 0.5 : (to > 1 ? double(i) * (from - 1) / (to - 1) : 0.0);
    return std::clamp(x, 0.0, double(from - 1));
}

std::vector<std::uint32_t> bilinear(const std::vector<std::uint32_t>& in, unsigned w, unsigned h, unsigned ow,
                                    unsigned oh)
{
    std::vector<std::uint32_t> out(ow * oh);
    for (unsigned j = 0; j < oh; ++j) {
        const double y = samplePosition(j, h, oh);
        // On the last row y0 + 1 would lie outside the picture. There y1 falls back to y0, and fy
        // is 0 anyway.
        const unsigned y0 = unsigned(y), y1 = std::min(y0 + 1, h - 1);
        const double fy = y - y0;
        for (unsigned i = 0; i < ow; ++i) {
            const double x = samplePosition(i, w, ow);
            const unsigned x0 = unsigned(x), x1 = std::min(x0 + 1, w - 1);
            const double fx = x - x0;
            std::uint32_t pixel = 0;
            for (int k = 0; k < 4; ++k) {
                const auto c = [&](unsigned px, unsigned py) { return double((in[py * w + px] >> (8 * k)) & 0xFF); };
                const double top = c(x0, y0) * (1 - fx) + c(x1, y0) * fx;
                const double bottom = c(x0, y1) * (1 - fx) + c(x1, y1) * fx;
                // Rounding happens once, after both axes are blended. The blend of values from 0
                // to 255 stays in that range, so no channel spills into the next one's bits.
                pixel |= std::uint32_t(std::lround(top * (1 - fy) + bottom * fy)) << (8 * k);
            }
            out[j * ow + i] = pixel;
        }
    }
    return out;
}

// A picture with edges and gradients in each channel, so interpolation is visible.
std::vector<std::uint32_t> picture(unsigned w, unsigned h)
{
    std::vector<std::uint32_t> pixels(w * h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // Blue rises from left to right and green from top to bottom, each from 0 to 255. The
            // lower bound of 1 keeps a one pixel wide or high picture from dividing by zero.
            const std::uint32_t b = (x * 255) / std::max(1u, w - 1), g = (y * 255) / std::max(1u, h - 1);
            // Red alternates between 20 and 230 in cells of 5 x 3 pixels, which gives hard edges.
            // Alpha is a ramp that wraps: x = 37 on row 0 gives 259, stored as 3.
            const std::uint32_t r = ((x / 5 + y / 3) % 2) ? 230 : 20, a = (x * 7 + y * 13) & 0xFF;
            pixels[y * w + x] = b | g << 8 | r << 16 | a << 24;
        }
    return pixels;
}

// Channels are compared one by one, because a difference of whole pixel values would weigh the
// high channels more. The list b must be at least as long as a.
int largestChannelError(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k)
            worst = std::max(worst, std::abs(int((a[i] >> (8 * k)) & 0xFF) - int((b[i] >> (8 * k)) & 0xFF)));
    return worst;
}

TEST(SoftwareResizerTest, OutputSizeFromResolutionRatioAndOrientation)
{
    struct Case {
        unsigned width, height;
        FrameOrientation orientation;
        StreamResolution resolution;
        StreamAspectRatio ratio;
        unsigned outWidth, outHeight;
    };
    using R = StreamResolution;
    using A = StreamAspectRatio;
    const FrameOrientation up = FrameOrientation::Default;
    for (const Case& c : {Case{2560, 1440, up, R::SR_1080p, A::SA_Source, 1920, 1080},
                          Case{1366, 768, up, R::SR_720p, A::SA_Source, 1280, 719},
                          Case{1280, 1024, up, R::SR_720p, A::SA_Source, 1280, 1024},
                          Case{1000, 700, up, R::SR_Source, A::SA_Source, 1000, 700},
                          Case{1280, 800, up, R::SR_720p, A::SA_4x3, 1280, 960},
                          Case{2560, 1440, FrameOrientation::Rotated90, R::SR_1080p, A::SA_Source, 1080, 1920}}) {
        // The resolution sets the width and the ratio gives the height, rounded down: 1366 x 768
        // at 720p is 1280 * 768 / 1366 = 719.6, so 719. A height above the nominal one is kept, as
        // 1280 x 1024 shows, and 4:3 replaces the source's ratio with 1280 * 3 / 4 = 960. A
        // quarter turn swaps the sides.
        SoftwareResizer resizer(config(ImageProcessorRole::Resize, c.resolution, c.ratio),
                                sourceOf(frameInfo(c.width, c.height, 0, c.orientation)));
        EXPECT_EQ(resizer.getFrameInfo().width(), c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(resizer.getFrameInfo().height(), c.outHeight) << c.width << "x" << c.height;
        EXPECT_EQ(resizer.getFrameInfo().orientation(), FrameOrientation::Default);
    }
    EXPECT_THROW(SoftwareResizer(config(ImageProcessorRole::Resize, R::SR_Custom), sourceOf(frameInfo(64, 64))),
                 Utilities::Exception);
    // A source with no height has no ratio to keep.
    EXPECT_THROW(SoftwareResizer(config(ImageProcessorRole::Resize, R::SR_720p), sourceOf(frameInfo(64, 0))),
                 Utilities::Exception);
}

TEST(SoftwareResizerTest, ScalesLikeABilinearReference)
{
    struct Case {
        unsigned width, height, padding, outWidth, outHeight;
    };
    // Reductions, an enlargement, unequal axes, odd sizes and padded input rows; the source
    // frame's size sets the output only, the input's own size is what is scaled.
    for (const Case& c : {Case{96, 54, 0, 72, 40}, Case{97, 55, 9, 61, 33}, Case{40, 30, 3, 100, 71},
                          Case{50, 50, 0, 50, 50}, Case{64, 32, 1, 31, 48}}) {
        ImageProcessorConfig settings = config(ImageProcessorRole::Resize);
        // The resizer is told of a source in the wanted output size, and the frame it then gets
        // has another size.
        SoftwareResizer resizer(settings, sourceOf(frameInfo(c.outWidth, c.outHeight)));
        const std::vector<std::uint32_t> pixels = picture(c.width, c.height);
        IVideoFramePtr input = makeFrame(frameInfo(c.width, c.height, c.padding), pixels);
        IVideoFramePtr out = resizer.run(VideoPoolCheckout(input, {}), 1, UpdateMode::Partial).getFrame();
        ASSERT_EQ(out->getWidth(), c.outWidth);
        const std::vector<std::uint32_t> expected = bilinear(pixels, c.width, c.height, c.outWidth, c.outHeight);
        // Up to 3 of 255 levels per channel are allowed, as the resizer need not round exactly as
        // the floating-point reference does.
        EXPECT_LE(largestChannelError(FramesTesting::pixelsOf(*out), expected), 3)
            << c.width << "x" << c.height << " -> " << c.outWidth << "x" << c.outHeight;
    }
}

// The image library's processor detection is done when a processor is made, not lazily by the
// first frame's call on whichever pipeline thread comes first.
TEST(SoftwareResizerTest, ConstructionInitialisesTheImageLibrary)
{
    // Detection outlasts a single processor, so an earlier test may have triggered it already.
    // Without the reset and the check after it, the last expectation could hold even if the
    // constructor did nothing.
    forgetImageLibraryDetection();
    ASSERT_FALSE(imageLibraryDetected());
    SoftwareResizer resizer(config(ImageProcessorRole::Resize), sourceOf(frameInfo(8, 8)));
    EXPECT_TRUE(imageLibraryDetected());
}

TEST(SoftwareResizerTest, RefusesFramesItCannotRead)
{
    SoftwareResizer resizer(config(ImageProcessorRole::Resize), sourceOf(frameInfo(8, 8)));
    // A checkout without a frame must raise the exception rather than be passed over.
    EXPECT_THROW(resizer.run(VideoPoolCheckout(), 1, UpdateMode::Partial), Utilities::Exception);
    // The frame has the size of the configured source, so its pixel layout is what gets it
    // refused.
    IVideoFramePtr nv12 = MediaFactory::createMedia(
        FrameData(createFrameInfo(8, 8, MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia))));
    EXPECT_THROW(resizer.run(VideoPoolCheckout(nv12, {}), 2, UpdateMode::Partial), Utilities::Exception);
}

} // namespace
