/*
 * Exercises each overlay class without a renderer. A surface factory of a chosen size goes to
 * initialize(), and the surfaces the overlay then offers are read back through pixel() and their
 * attributes. The colorizer and the virtual cursor also need setActive(true) before they accept
 * changes, while the image, warning and setup overlays offer surfaces once initialised. Missing
 * pictures, early calls and inactive overlays are expected to leave the surface list empty or
 * unchanged, not to raise an error.
 */
#include "Properties/IPropertyAdapter.h"
#include "receiver/display/ColorizerOverlay.h"
#include "receiver/display/ConnectingOverlay.h"
#include "receiver/display/SetupModeOverlay.h"
#include "receiver/display/VirtualCursorOverlay.h"
#include "receiver/display/WarningOverlay.h"
#include "utilities/Rendering/Surfaces/SurfaceFactory.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cstring>

using namespace Receiver;
using namespace Utilities::Rendering;

namespace {

// The size plays the part of the view: tints and washes fill it, while a picture keeps its own
// size whatever is given here.
ISurfaceFactoryPtr factoryOf(unsigned int width, unsigned int height)
{
    return std::make_shared<SurfaceFactory>(
        std::make_shared<VideoFrameResourceCreationParams>(RawSurface, width, height, nullptr));
}

// Reads one pixel as 0xAARRGGBB, given little-endian BGRA bytes. Nothing checks x and y, so
// callers must stay inside the surface; the row step comes from the surface because rows may be
// padded.
unsigned int pixel(const IRenderResourcePtr& surface, int x, int y)
{
    unsigned int value = 0;
    std::memcpy(&value, surface->getBits() + y * surface->getBytesPerLine() + x * 4, 4);
    return value;
}

// Answers one setting.
class OneSetting : public Utilities::IPropertyAdapter {
public:
    explicit OneSetting(std::string value) : m_value(std::move(value)) {}
    std::string getInternalProperty(const std::string& name) const override
    {
        // Throwing on any other name ties the overlay to this key. A colour that differs from the
        // default, such as 0x12345678, can then only have come through it.
        if (name != "ConnectionWarningColor")
            throw Utilities::Exception("unknown property " + name);
        return m_value;
    }
    void setInternalProperty(const std::string&, const std::string&, Utilities::IProperty::Source) override {}
    std::shared_ptr<Utilities::IProperty> getProperty(const std::string&) const override { return nullptr; }

private:
    std::string m_value;
};

// A picture of our own, written at test time in the given format.
QString writeImage(const QTemporaryDir& dir, const char* name, QImage::Format format, int width, int height)
{
    // Painted in ARGB32 first and converted on saving, since setPixel on a palette image would
    // take an index instead of a colour. Pixel (1, 2) becomes (40, 120, 200). Width must stay
    // within 7 and height within 5, or x * 40 and y * 60 pass 255.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 60, 200, 255));
    const QString path = dir.filePath(name);
    // An ASSERT cannot be used in a function that returns a value, so a failed save is recorded
    // and the path is returned all the same.
    EXPECT_TRUE(image.convertToFormat(format).save(path, "PNG"));
    return path;
}

} // namespace

TEST(ColorizerOverlay, ShowsTheBoxesOfOneUpdateTogetherAndWipesThemAfter)
{
    ColorizerOverlay overlay;
    auto factory = factoryOf(64, 48);
    overlay.initialize(factory);
    overlay.addModify(1, 1, 4, 4);
    EXPECT_TRUE(overlay.getSurfaces().empty()) << "inactive: changes are dropped";
    overlay.setActive(true);
    // A box of 5 from 10 ends at 14, so (10, 10) is border with alpha 0xe5 and (12, 12) is filling
    // with alpha 0x7f. Modified areas are red, copied ones green. The copy's far corner is 20 + 5
    // - 1 = 24, which shows that the border lies within the box.
    overlay.addModify(10, 10, 5, 5);
    overlay.addCopy(20, 20, 5, 5);
    EXPECT_TRUE(overlay.getSurfaces().empty()) << "nothing shown before the update completes";
    overlay.reportChangesComplete();
    ASSERT_EQ(overlay.getSurfaces().size(), 1u);
    const auto surface = overlay.getSurfaces()[0];
    EXPECT_EQ(surface->getAttributes().blended, 1);
    EXPECT_EQ(surface->getAttributes().scaling, ScaledWithView);
    EXPECT_EQ(pixel(surface, 12, 12), 0x7fff0000u);
    EXPECT_EQ(pixel(surface, 10, 10), 0xe5ff0000u);
    EXPECT_EQ(pixel(surface, 22, 22), 0x7f00ff00u);
    EXPECT_EQ(pixel(surface, 24, 24), 0xe500ff00u);
    EXPECT_EQ(pixel(surface, 30, 30), 0u);
    // The first change after a completed update clears the old boxes. The surface fetched earlier
    // is read again, so the clearing has to happen in place and not in a new surface.
    overlay.addModify(40, 30, 2, 2);
    EXPECT_EQ(pixel(surface, 12, 12), 0u);
    EXPECT_EQ(pixel(surface, 22, 22), 0u);
    EXPECT_EQ(pixel(surface, 40, 30), 0xe5ff0000u);
}

// Being active is not enough: without a factory there is no surface to draw on, and both calls
// must pass without effect.
TEST(ColorizerOverlay, DropsChangesBeforeTheRendererInitialisesIt)
{
    ColorizerOverlay overlay;
    overlay.setActive(true);
    overlay.addModify(0, 0, 1, 1);
    overlay.reportChangesComplete();
    EXPECT_TRUE(overlay.getSurfaces().empty());
}

TEST(ImageOverlays, AnyPngFormatIsShownAsItsPixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_Indexed8,
                                  QImage::Format_Grayscale8, QImage::Format_RGB16}) {
        const QString path = writeImage(dir, "establishingConnection.png", format, 5, 3);
        // The reference is read back from the file rather than taken from the painted image,
        // because saving as greyscale or 16-bit loses colour. What counts is that the overlay
        // shows what the file holds.
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ConnectingOverlay overlay(path);
        auto factory = factoryOf(100, 80);
        overlay.initialize(factory);
        ASSERT_EQ(overlay.getSurfaces().size(), 1u) << format;
        const auto surface = overlay.getSurfaces()[0];
        const SurfaceAttributes a = surface->getAttributes();
        EXPECT_EQ(a.width, 5u);
        EXPECT_EQ(a.height, 3u);
        EXPECT_EQ(a.scaling, NativeSize);
        EXPECT_EQ(a.placement, CenterInView);
        EXPECT_EQ(a.blended, 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(pixel(surface, x, y), expected.pixel(x, y)) << format << " at " << x << "," << y;
    }
}

// A picture that cannot be loaded costs only the picture: initialize() returns normally and the
// list stays empty.
TEST(ImageOverlays, AMissingFileShowsNothing)
{
    ConnectingOverlay overlay("/nonexistent/establishingConnection.png");
    auto factory = factoryOf(10, 10);
    overlay.initialize(factory);
    EXPECT_TRUE(overlay.getSurfaces().empty());
}

TEST(WarningOverlay, TintBelowTheImageInTheSettingsColour)
{
    QTemporaryDir dir;
    const QString path = writeImage(dir, "connectionWarning.png", QImage::Format_RGB888, 4, 4);
    WarningOverlay overlay(path, std::make_shared<OneSetting>("0x80b40000"));
    EXPECT_EQ(overlay.color(), 0x80b40000u);
    auto factory = factoryOf(32, 16);
    overlay.initialize(factory);
    auto surfaces = overlay.getSurfaces();
    // Position in the list carries meaning: the tint is entry 0 and the image entry 1.
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(surfaces[0]->getAttributes().scaling, FillView);
    EXPECT_EQ(surfaces[0]->getAttributes().blended, 1);
    // (31, 15) is the last pixel of a 32 by 16 surface, so the tint must reach the far corner.
    EXPECT_EQ(pixel(surfaces[0], 31, 15), 0x80b40000u);
    EXPECT_EQ(surfaces[1]->getAttributes().width, 4u);
    // With both surfaces present a new colour shows at once.
    overlay.setColor(0x40001020u);
    // The list is fetched again because the local one is a copy and would still hold the earlier
    // surface if setColor() had replaced it.
    surfaces = overlay.getSurfaces();
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(pixel(surfaces[0], 0, 0), 0x40001020u);
}

TEST(WarningOverlay, WithoutItsImageANewColourWaitsForTheNextInitialisation)
{
    // Plain decimal is accepted as well as hex: 2164523008 is 0x81040000. It is larger than a
    // signed 32-bit integer can hold, and it differs from the default colour, so a fallback would
    // be noticed.
    WarningOverlay overlay("/nonexistent/connectionWarning.png", std::make_shared<OneSetting>("2164523008"));
    EXPECT_EQ(overlay.color(), 0x81040000u);
    auto factory = factoryOf(8, 8);
    overlay.initialize(factory);
    ASSERT_EQ(overlay.getSurfaces().size(), 1u);
    // With the tint as the only surface the colour is just stored; the picture changes when
    // initialize() runs again.
    overlay.setColor(0xff00ff00u);
    EXPECT_EQ(pixel(overlay.getSurfaces()[0], 0, 0), 0x81040000u);
    overlay.initialize(factory);
    EXPECT_EQ(pixel(overlay.getSurfaces()[0], 0, 0), 0xff00ff00u);
}

TEST(WarningOverlay, AnUnreadableColourFallsBackToTheDefault)
{
    struct Row {
        const char* text;
        unsigned int color;
    };
    // A negative number is taken as the same 32 bits unsigned: -2135687168 + 4294967296 =
    // 2159280128, which is 0x80b40000. The last row uses a colour unlike the default, so code that
    // always fell back would fail there.
    for (const Row& row : {Row{"0x80b40000", 0x80b40000u}, Row{"-2135687168", 0x80b40000u},
                           Row{"not a colour", 0x80b40000u}, Row{"0x12345678", 0x12345678u}}) {
        WarningOverlay overlay("", std::make_shared<OneSetting>(row.text));
        EXPECT_EQ(overlay.color(), row.color) << row.text;
    }
}

TEST(SetupModeOverlay, WashesTheViewInItsColour)
{
    SetupModeOverlay overlay;
    // 0.25 * 255 = 63.75 is cut to 63, or 0x3f, and 10, 20, 30 are 0a, 14, 1e, giving 0x3f0a141e
    // once the surface exists.
    overlay.setColor(0.25f, 10, 20, 30);
    EXPECT_TRUE(overlay.getSurfaces().empty()) << "before initialisation the colour is only stored";
    auto factory = factoryOf(16, 8);
    overlay.initialize(factory);
    ASSERT_EQ(overlay.getSurfaces().size(), 1u);
    EXPECT_EQ(overlay.getSurfaces()[0]->getAttributes().scaling, FillView);
    EXPECT_EQ(pixel(overlay.getSurfaces()[0], 15, 7), 0x3f0a141eu);
    // After initialisation a new colour shows at once, without another initialize().
    overlay.setColor(1.0f, 1, 2, 3);
    EXPECT_EQ(pixel(overlay.getSurfaces()[0], 0, 0), 0xff010203u);

    SetupModeOverlay defaults;
    defaults.initialize(factory);
    EXPECT_EQ(pixel(defaults.getSurfaces()[0], 0, 0), 0x80808080u);
}

TEST(VirtualCursorOverlay, CopiesTheCursorAtItsPointOnlyWhileActive)
{
    auto cursor = MediaFactory::createMedia(
        MediaId::RawMedia, createFrameInfo(3, 2, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8)), nullptr);
    cursor->map(MapMode::ReadWrite);
    // Covers both rows including any padding. With all bytes equal, the order of the channels does
    // not matter.
    std::memset(cursor->getWritableVideoData().bits(), 0xab, cursor->getWritableVideoData().bytesPerLine() * 2);
    VirtualCursorOverlay overlay;
    auto factory = factoryOf(100, 100);
    overlay.initialize(factory);
    // An update while inactive is dropped, not kept for later, which is why the same call is
    // repeated after activation.
    overlay.updateCursor({5, 6}, cursor);
    EXPECT_TRUE(overlay.getSurfaces().empty());
    overlay.setActive(true);
    overlay.updateCursor({5, 6}, cursor);
    ASSERT_EQ(overlay.getSurfaces().size(), 1u);
    const auto surface = overlay.getSurfaces()[0];
    const SurfaceAttributes a = surface->getAttributes();
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(a.y, 6);
    EXPECT_EQ(a.width, 3u);
    EXPECT_EQ(a.scaling, NativeAtScaledPosition);
    EXPECT_EQ(a.blended, 1);
    EXPECT_FALSE(a.cpuAccess);
    // The surface must hold a frame of its own, so that it does not share the caller's cursor
    // frame.
    EXPECT_NE(surface->getFrame(), cursor);
    overlay.setActive(false);
    overlay.updateCursor({50, 60}, cursor);
    EXPECT_EQ(overlay.getSurfaces()[0], surface) << "inactive: the previous surface stays";
}

// The pictures drawn at build time for the program's resource folder.
TEST(ImageOverlays, TheProgramsOwnPicturesLoad)
{
    // The folder macro has to expand to a string literal, as it is joined to the file name at
    // compile time. The sizes checked below, 160 wide and 84 high, belong to these pictures and
    // must follow if they are redrawn.
    ConnectingOverlay connecting(TELVANE_RESOURCES_DIR "/establishingConnection.png");
    WarningOverlay warning(TELVANE_RESOURCES_DIR "/connectionWarning.png", std::make_shared<OneSetting>("0x80b40000"));
    auto factory = factoryOf(640, 480);
    connecting.initialize(factory);
    warning.initialize(factory);
    ASSERT_EQ(connecting.getSurfaces().size(), 1u);
    EXPECT_EQ(connecting.getSurfaces()[0]->getAttributes().width, 160u);
    ASSERT_EQ(warning.getSurfaces().size(), 2u);
    EXPECT_EQ(warning.getSurfaces()[1]->getAttributes().height, 84u);
}
