/*
 * Draws installed overlays through the renderer of a GLTestView and compares single pixels of the
 * grabbed picture with colours blended here by hand. solidSurface() supplies the picture below,
 * over() stacks the layers from bottom to top, and near() absorbs rounding. Call order matters: a
 * surface goes to the renderer and one grab is taken before the overlays get their contents,
 * because they have no size until then.
 */
#include "Properties/IPropertyAdapter.h"
#include "receiver/display/ColorizerOverlay.h"
#include "receiver/display/SetupModeOverlay.h"
#include "receiver/display/WarningOverlay.h"
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "utilities/Rendering/testing/GLTestView.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>

using namespace Receiver;
using namespace Utilities::Rendering;
using Utilities::Rendering::Testing::GLTestView;

namespace {

// Gives the same text for whatever name is asked, drops writes and has no property objects to hand
// out.
class OneSetting : public Utilities::IPropertyAdapter {
public:
    explicit OneSetting(std::string value) : m_value(std::move(value)) {}
    std::string getInternalProperty(const std::string&) const override { return m_value; }
    void setInternalProperty(const std::string&, const std::string&, Utilities::IProperty::Source) override {}
    std::shared_ptr<Utilities::IProperty> getProperty(const std::string&) const override { return nullptr; }

private:
    std::string m_value;
};

// Fills a BGRA frame with one 0xAARRGGBB colour. The integer's bytes are copied as they lie in
// memory, so on a little-endian machine 0xff204060 is stored as 60 40 20 ff, which is the B, G, R,
// A order.
IRenderResourcePtr solidSurface(unsigned int width, unsigned int height, unsigned int color)
{
    auto frame = MediaFactory::createMedia(
        MediaId::RawMedia, createFrameInfo(width, height, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8)),
        nullptr);
    frame->map(MapMode::ReadWrite);
    FrameData& data = frame->getWritableVideoData();
    // Rows are stepped by bytesPerLine, not width * 4, so padded rows are filled correctly too.
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
            std::memcpy(data.bits() + y * data.bytesPerLine() + x * 4, &color, 4);
    return std::make_shared<VideoFrameResource>(frame);
}

// Channels run from 0 to 255 but stay doubles, so stacking several layers adds no rounding to the
// expected colour.
struct Rgb {
    double r, g, b;
};

// Source-over with the source's alpha, as the renderer blends.
Rgb over(const Rgb& below, unsigned int source)
{
    const double a = (source >> 24) / 255.0;
    return Rgb{below.r * (1 - a) + ((source >> 16) & 0xff) * a, below.g * (1 - a) + ((source >> 8) & 0xff) * a,
               below.b * (1 - a) + (source & 0xff) * a};
}

// Three steps per channel cover the 8-bit rounding of each blended layer. Alpha is not compared.
bool near(QRgb got, const Rgb& expected)
{
    return std::fabs(qRed(got) - expected.r) <= 3 && std::fabs(qGreen(got) - expected.g) <= 3 &&
           std::fabs(qBlue(got) - expected.b) <= 3;
}

} // namespace

// The colorizer's boxes lie under the setup-mode wash, and the warning's tint over both, whatever
// order the overlays were installed and activated in.
TEST(OverlayRendering, ActiveOverlaysAreDrawnInIdOrder)
{
    GLTestView view(64, 48);
    auto warning = std::make_shared<WarningOverlay>("", std::make_shared<OneSetting>("0x80b40000"));
    auto setup = std::make_shared<SetupModeOverlay>();
    auto colorizer = std::make_shared<ColorizerOverlay>();
    auto& overlays = view.renderer->getOverlaySystem();
    overlays.installOverlay("Warning", warning);
    overlays.installOverlay("SetupMode", setup);
    overlays.installOverlay("Colorizer", colorizer);
    // Neither this order nor that of installing matches the expected drawing order of Colorizer,
    // SetupMode, Warning.
    for (const char* id : {"Warning", "Colorizer", "SetupMode"})
        overlays.activateOverlay(id);

    const unsigned int primary = 0xff204060u;
    IRenderResourcePtr surface = solidSurface(64, 48, primary);
    view.renderer->updateWithSurface(surface, false, false);
    view.grab(); // the first picture initialises the overlays with its size
    // 0.5 * 255 = 127.5 is cut to 0x7f, and 200 is 0xc8, hence the wash 0x7f00c800 below.
    setup->setColor(0.5f, 0, 200, 0);
    // The box spans 8 to 23 on both axes, so (12, 12) lies inside it, clear of the border, and
    // (40, 40) outside.
    colorizer->addModify(8, 8, 16, 16);
    colorizer->reportChangesComplete();
    const QImage image = view.grab();

    const Rgb base{0x20, 0x40, 0x60};
    const unsigned int wash = 0x7f00c800u, tint = 0x80b40000u, box = 0x7fff0000u;
    // Plain comes to about (98, 66, 24), while the reversed order gives about (53, 116, 24), far
    // beyond the tolerance of 3.
    const Rgb plain = over(over(base, wash), tint);
    const Rgb boxed = over(over(over(base, box), wash), tint);
    EXPECT_TRUE(near(image.pixel(40, 40), plain)) << std::hex << image.pixel(40, 40);
    EXPECT_TRUE(near(image.pixel(12, 12), boxed)) << std::hex << image.pixel(12, 12);
    // The other order would give a visibly different colour, so the check above decides.
    const Rgb reversed = over(over(base, tint), wash);
    EXPECT_FALSE(near(image.pixel(40, 40), reversed));

    overlays.deactivateOverlay("Warning");
    EXPECT_TRUE(near(view.grab().pixel(40, 40), over(base, wash)));
}

TEST(OverlayRendering, OverlaysWaitForTheFirstPicture)
{
    GLTestView view(32, 32);
    auto setup = std::make_shared<SetupModeOverlay>();
    view.renderer->getOverlaySystem().installOverlay("SetupMode", setup);
    view.renderer->getOverlaySystem().activateOverlay("SetupMode");
    // No surface was handed over, so the active overlay adds nothing and the picture stays opaque
    // black.
    EXPECT_EQ(view.grab().pixel(16, 16), 0xff000000u);
}
