/*
 * Exercises surfaces on frames made without a device and compares pixels read straight from mapped
 * memory. The helpers build a surface with a frame and read or write one pixel as a 32-bit value.
 * The tests cover the type tables, construction, exceptions, clipping, blending, mapping, change
 * tracking and copying. Several of them loop over rows of cases and print the row's name on
 * failure. Pixel literals read as 0xAARRGGBB, which matches the bytes in memory on a little-endian
 * machine.
 */
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "utilities/Bitmap/Bitmap.h"
#include "utilities/Exception.h"
#include "utilities/Rendering/Surfaces/SurfaceFactory.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace Utilities::Rendering;

namespace {

std::shared_ptr<VideoFrameResource> makeSurface(unsigned int width, unsigned int height)
{
    auto surface = std::make_shared<VideoFrameResource>(
        std::make_shared<VideoFrameResourceCreationParams>(RawSurface, width, height, nullptr));
    // The constructor only stores the parameters; setting the surface's own attributes back is
    // what creates and maps the frame.
    surface->setAttributes(surface->getAttributes());
    return surface;
}

unsigned int pixel(IRenderResource& surface, int x, int y)
{
    unsigned int value = 0;
    // The row start plus four bytes a pixel: (3, 2) with 32 bytes a row lies at 2 * 32 + 3 * 4 =
    // 76. The frame must be mapped, and the coordinates are not checked.
    std::memcpy(&value, surface.getBits() + y * surface.getBytesPerLine() + x * 4, 4);
    return value;
}

// Bypasses the painter, so neither clipping nor blending applies; the caller keeps x and y inside
// the surface.
void setPixel(IRenderResource& surface, int x, int y, unsigned int value)
{
    std::memcpy(surface.getBits() + y * surface.getBytesPerLine() + x * 4, &value, 4);
}

// Each pixel gets its own value so that a misplaced copy shows.
void numberPixels(IRenderResource& surface)
{
    const SurfaceAttributes a = surface.getAttributes();
    // Column in the low byte, row in the next, alpha opaque: (3, 2) becomes 0xff000203. Values are
    // unique only while the width stays within 256, which holds for the sizes used here.
    for (unsigned int y = 0; y < a.height; ++y)
        for (unsigned int x = 0; x < a.width; ++x)
            setPixel(surface, static_cast<int>(x), static_cast<int>(y), 0xff000000u | (y << 8) | x);
}

} // namespace

TEST(SurfaceTypeTables, CreationKindAndReportedKind)
{
    struct Row {
        SurfaceType type;
        MediaId created;
    };
    for (const Row& row : std::vector<Row>{{RawSurface, MediaId::RawMedia},
                                           {PixmapSurface, MediaId::PixmapMedia},
                                           {OpenGLSurface, MediaId::OpenGLMedia},
                                           {D3D9Surface, MediaId::D3D9Media},
                                           {D3D10Surface, MediaId::D3D10Media},
                                           {D3D11Surface, MediaId::D3D11Media}}) {
        EXPECT_EQ(mediaIdForSurfaceType(row.type), row.created) << row.type;
        // Every kind a surface is made of reports its own type back when wrapped.
        EXPECT_EQ(surfaceTypeForMediaId(row.created), row.type) << row.type;
    }
    // No surface type creates this kind, so only the reporting direction can be checked.
    EXPECT_EQ(surfaceTypeForMediaId(MediaId::CVMedia), RawSurface);
    // This kind has no entry in the table, so the lookup with at() throws.
    EXPECT_THROW(surfaceTypeForMediaId(MediaId::CudaMedia), std::out_of_range);
}

TEST(VideoFrameResource, RawParametersMakeSystemMemoryFramesOfTheAttributesSize)
{
    // 33 pixels need 132 bytes, and the frame may pad its rows beyond that, so the stride is
    // compared with the real row length and not with the width.
    auto surface = makeSurface(33, 17);
    ASSERT_TRUE(surface->getFrame());
    EXPECT_EQ(surface->getFrame()->getMediaId(), MediaId::RawMedia);
    EXPECT_EQ(surface->getFrame()->getWidth(), 33u);
    EXPECT_EQ(surface->getFrame()->getHeight(), 17u);
    // Mapped because cpuAccess is true by default.
    EXPECT_TRUE(surface->getFrame()->isMapped());
    EXPECT_EQ(surface->getPixelStride(), surface->getBytesPerLine() / 4);
    EXPECT_FALSE(surface->recreateNeeded());
}

TEST(VideoFrameResource, WrappingAPixelBufferFrameReportsARawSurface)
{
    auto frame = MediaFactory::createMedia(
        MediaId::CVMedia, createFrameInfo(8, 4, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8)), nullptr);
    VideoFrameResource surface(frame);
    const SurfaceAttributes a = surface.getAttributes();
    EXPECT_EQ(a.type, RawSurface);
    EXPECT_EQ(a.width, 8u);
    EXPECT_EQ(a.height, 4u);
    // This is the attribute's default, not something read from the frame.
    EXPECT_TRUE(a.cpuAccess);
    // The surface shares the very frame it was given and makes no copy.
    EXPECT_EQ(surface.getFrame(), frame);
}

TEST(VideoFrameResource, WrongParametersAreRefused)
{
    struct Other : SurfaceCreateParams {};
    // A null pointer and an object of another kind both have to fail the constructor's cast.
    for (const auto& params :
         {std::shared_ptr<SurfaceCreateParams>(), std::shared_ptr<SurfaceCreateParams>(std::make_shared<Other>())}) {
        try {
            VideoFrameResource surface(params);
            FAIL() << "accepted";
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), "Incorrect video parameters supplied");
        }
    }
}

TEST(VideoFrameResource, EveryPixelOperationNeedsAFrame)
{
    struct Row {
        const char* name;
        std::function<void(VideoFrameResource&)> call;
    };
    // The source in the copyFromSurface row has a frame, so the exception can only concern the
    // surface under test.
    const std::vector<Row> rows = {
        {"fill", [](VideoFrameResource& s) { s.fill(Color{}); }},
        {"copyRect", [](VideoFrameResource& s) { s.copyRect(0, 0, 1, 1, 0, 0); }},
        {"notifyOfUpdate", [](VideoFrameResource& s) { s.notifyOfUpdate(0, 0, 1, 1); }},
        // The missing frame is reported before the missing source.
        {"update", [](VideoFrameResource& s) { s.update(0, 0, 1, 1, RawBitmapData{}, COPY); }},
        {"fillRect", [](VideoFrameResource& s) { s.fillRect(ColorRect{}); }},
        {"drawRect", [](VideoFrameResource& s) { s.drawRect(ColorRect{}); }},
        {"copyFromSurface", [](VideoFrameResource& s) { s.copyFromSurface(0, 0, 1, 1, makeSurface(1, 1)); }},
        {"getBits", [](VideoFrameResource& s) { s.getBits(); }},
        {"getBytesPerLine", [](VideoFrameResource& s) { s.getBytesPerLine(); }},
        {"getPixelStride", [](VideoFrameResource& s) { s.getPixelStride(); }},
        {"getAsBitmap", [](VideoFrameResource& s) { s.getAsBitmap(0, 0, 1, 1); }},
    };
    for (const Row& row : rows) {
        // setAttributes is deliberately not called, which leaves the surface without a frame.
        VideoFrameResource surface(std::make_shared<VideoFrameResourceCreationParams>(RawSurface, 4, 4, nullptr));
        EXPECT_FALSE(surface.getFrame());
        try {
            row.call(surface);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << row.name << " did not throw";
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), "No valid frame created") << row.name;
        }
    }
}

TEST(VideoFrameResource, BadSourcesAreRefused)
{
    auto surface = makeSurface(4, 4);
    try {
        // Size, depth and stride are valid, leaving the null bits as the only reason to throw.
        surface->update(0, 0, 1, 1, RawBitmapData{1, 1, 32, 1, nullptr}, COPY);
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Source data is invalid");
    }
    auto frameless = std::make_shared<VideoFrameResource>(
        std::make_shared<VideoFrameResourceCreationParams>(RawSurface, 4, 4, nullptr));
    // A null surface and one without a frame both yield a null source frame and so the same
    // message.
    for (const IRenderResourcePtr& other : {IRenderResourcePtr(), IRenderResourcePtr(frameless)}) {
        try {
            surface->copyFromSurface(0, 0, 1, 1, other);
            FAIL();
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), "Other frame is not initialized");
        }
    }
}

TEST(VideoFrameResource, UpdateIsClippedToTheSurface)
{
    struct Row {
        const char* name;
        int x, y;
        unsigned int width, height;
        int writtenColumns, writtenRows;
    };
    // The surface is 8 by 6, so "past both" at (7, 5) keeps 8 - 7 = 1 column and 6 - 5 = 1 row. A
    // start outside writes nothing at all: at x = -1 the column that would still fall inside is
    // dropped too.
    const std::vector<Row> rows = {
        {"inside", 1, 1, 2, 2, 2, 2},
        {"past the right edge", 6, 0, 4, 2, 2, 2},
        {"past the bottom edge", 0, 5, 2, 4, 2, 1},
        {"past both", 7, 5, 4, 4, 1, 1},
        {"outside", 8, 0, 2, 2, 0, 0},
        {"left of the surface", -1, 0, 2, 2, 0, 0},
    };
    // A source exactly as large as the update asks for, so an over-read would show under ASan.
    for (const Row& row : rows) {
        auto surface = makeSurface(8, 6);
        // A background unlike the source value makes the count below see updated pixels only.
        surface->fill(Color{0, 0, 0, 0});
        std::vector<unsigned int> source(row.width * row.height, 0xff123456u);
        surface->update(row.x, row.y, row.width, row.height,
                        RawBitmapData{static_cast<int>(row.width), static_cast<int>(row.height), 32,
                                      static_cast<int>(row.width),
                                      reinterpret_cast<const unsigned char*>(source.data())},
                        COPY);
        int written = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                written += pixel(*surface, x, y) == 0xff123456u;
        EXPECT_EQ(written, row.writtenColumns * row.writtenRows) << row.name;
        // The count would not notice a block of the right size in the wrong place, so the last
        // written pixel is checked as well. For "past the right edge" that is (6 + 2 - 1, 0 + 2 -
        // 1) = (7, 1).
        if (row.writtenColumns > 0) {
            EXPECT_EQ(pixel(*surface, row.x + row.writtenColumns - 1, row.y + row.writtenRows - 1), 0xff123456u)
                << row.name;
        }
    }
}

TEST(VideoFrameResource, AlphaBlendUpdateKeepsTheDestinationAlpha)
{
    struct Row {
        const char* name;
        unsigned int source, expected;
    };
    // The transparent source is white yet leaves the destination alone, so colours are not
    // premultiplied. In "half", green goes from 0x20 towards 0x10 by 16 * 128 / 255 = 8, giving
    // 0x18, and blue is equal on both sides and stays 0x30.
    for (const Row& row : std::vector<Row>{{"transparent", 0x00ffffffu, 0x40102030u},
                                           {"opaque", 0xffa0b0c0u, 0x40a0b0c0u},
                                           // 0x10 + (0xff - 0x10) * 0x80 / 255 = 0x87, toward zero.
                                           {"half", 0x80ff1030u, 0x40871830u}}) {
        auto surface = makeSurface(2, 2);
        // Color lists alpha last, but packing puts it on top: 0x40102030.
        surface->fill(Color{0x10, 0x20, 0x30, 0x40});
        surface->update(0, 0, 1, 1, RawBitmapData{1, 1, 32, 1, reinterpret_cast<const unsigned char*>(&row.source)},
                        ALPHA_BLEND);
        EXPECT_EQ(pixel(*surface, 0, 0), row.expected) << row.name;
        // The update covers one pixel, so the opposite corner must keep the fill.
        EXPECT_EQ(pixel(*surface, 1, 1), 0x40102030u) << row.name;
    }
}

TEST(VideoFrameResource, UnmappedSurfaceIgnoresDrawing)
{
    auto surface = makeSurface(4, 4);
    surface->fill(Color{1, 2, 3, 4});
    surface->unmap();
    EXPECT_NO_THROW(surface->fill(Color{9, 9, 9, 9}));
    EXPECT_NO_THROW(surface->fillRect(ColorRect{0, 0, 2, 2, Color{9, 9, 9, 9}}));
    // Pixels can only be compared while mapped, so the frame is mapped again directly; ReadWrite
    // is asked for because the old contents are read.
    surface->getFrame()->map(MapMode::ReadWrite);
    EXPECT_EQ(pixel(*surface, 0, 0), 0x04010203u);
}

TEST(VideoFrameResource, OverlappingCopyMovesPixelsAndMarksOnlyTheDestination)
{
    auto surface = makeSurface(32, 32);
    numberPixels(*surface);
    // Drops whatever the setup recorded, so the extents below come from copyRect alone.
    surface->getFrame()->changeTracker()->clear();
    // Source and destination overlap, with the destination further right and down; a plain forward
    // copy would overwrite source pixels before reading them.
    surface->copyRect(2, 1, 20, 20, 0, 0);
    // Expected values are computed from the source coordinates, because the copy has overwritten
    // part of the source itself.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pixel(*surface, x + 2, y + 1),
                      0xff000000u | (static_cast<unsigned int>(y) << 8) | static_cast<unsigned int>(x))
                << x << "," << y;
    const auto extents = surface->getFrame()->changeTracker()->getChangedExtents();
    // The tracker works in blocks of 16, so the destination's blocks and no others.
    EXPECT_EQ(extents.left, 0);
    EXPECT_EQ(extents.top, 0);
    // Columns 2 to 21 touch blocks 0 and 1, so the extent ends at 2 * 16 = 32; rows 1 to 20 do the
    // same.
    EXPECT_EQ(extents.right, 32);
    EXPECT_EQ(extents.bottom, 32);
    surface->getFrame()->changeTracker()->clear();
    surface->copyRect(20, 20, 4, 4, 0, 0);
    const auto small = surface->getFrame()->changeTracker()->getChangedExtents();
    // The source lies in the block at (0, 0), so a left edge of 16 shows that it was not marked.
    EXPECT_EQ(small.left, 16);
    EXPECT_EQ(small.top, 16);
}

TEST(VideoFrameResource, SameSizeKeepsPixelsNewSizeDropsThem)
{
    auto surface = makeSurface(4, 4);
    surface->fill(Color{1, 2, 3, 255});
    // Holding the old frame keeps its address in use, so the later inequality cannot fail through
    // a reused address.
    const IVideoFramePtr before = surface->getFrame();
    SurfaceAttributes a = surface->getAttributes();
    // Not part of the size, so the frame must survive.
    a.blended = 1;
    surface->setAttributes(a);
    EXPECT_EQ(surface->getFrame(), before);
    EXPECT_EQ(pixel(*surface, 3, 3), 0xff010203u);
    a.width = 6;
    surface->setAttributes(a);
    EXPECT_NE(surface->getFrame(), before);
    EXPECT_EQ(surface->getFrame()->getWidth(), 6u);
}

TEST(VideoFrameResource, CopyIsDeepAndEqual)
{
    auto surface = makeSurface(5, 3);
    numberPixels(*surface);
    SurfaceAttributes a = surface->getAttributes();
    a.blended = 1;
    a.scaling = FillView;
    a.x = 7;
    a.placement = CenterInView;
    // The size is unchanged, so the numbered pixels stay for the copy.
    surface->setAttributes(a);
    auto copy = surface->copy();
    ASSERT_TRUE(copy->getFrame());
    EXPECT_NE(copy->getFrame(), surface->getFrame());
    const SurfaceAttributes c = copy->getAttributes();
    EXPECT_EQ(c.blended, 1);
    EXPECT_EQ(c.scaling, FillView);
    EXPECT_EQ(c.x, 7);
    EXPECT_EQ(c.placement, CenterInView);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pixel(*copy, x, y), pixel(*surface, x, y));
    // The original's pixel there is 0xff000000, so it would read as zero only if both surfaces
    // shared memory.
    setPixel(*copy, 0, 0, 0);
    EXPECT_NE(pixel(*surface, 0, 0), 0u);
}

TEST(VideoFrameResource, CopyFromSurfaceAndBitmapTakeTheRectangle)
{
    auto source = makeSurface(8, 8);
    numberPixels(*source);
    auto target = makeSurface(8, 8);
    target->fill(Color{});
    // Covers columns 2 to 4 and rows 3 to 4. The checks take its first and last pixels, then the
    // neighbours just right and left of it, which keep the zero fill.
    target->copyFromSurface(2, 3, 3, 2, source);
    EXPECT_EQ(pixel(*target, 2, 3), pixel(*source, 2, 3));
    EXPECT_EQ(pixel(*target, 4, 4), pixel(*source, 4, 4));
    EXPECT_EQ(pixel(*target, 5, 4), 0u);
    EXPECT_EQ(pixel(*target, 1, 3), 0u);

    auto bitmap = source->getAsBitmap(2, 3, 3, 2);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->getWidth(), 3);
    EXPECT_EQ(bitmap->getBitsPerPixel(), 32);
    unsigned int first = 0;
    // The rectangle lands at the bitmap's own origin, so its first four bytes are the source pixel
    // (2, 3).
    std::memcpy(&first, bitmap->getBitmapBits()->getBits(), 4);
    EXPECT_EQ(first, pixel(*source, 2, 3));
}

TEST(SurfaceFactory, MakesFramelessSurfacesWithItsDefaults)
{
    SurfaceFactory factory(std::make_shared<VideoFrameResourceCreationParams>(RawSurface, 64, 32, nullptr));
    const SurfaceAttributes a = factory.getDefaultAttributes();
    EXPECT_EQ(a.width, 64u);
    EXPECT_EQ(a.height, 32u);
    EXPECT_EQ(a.blended, 0);
    EXPECT_EQ(a.scaling, ScaledWithView);
    EXPECT_TRUE(a.cpuAccess);
    auto surface = factory.createDataSurface();
    EXPECT_FALSE(surface->getFrame());
    // The new surface already carries the factory's size, so setting its attributes back is enough
    // to get a 64-wide frame.
    surface->setAttributes(surface->getAttributes());
    EXPECT_EQ(surface->getFrame()->getWidth(), 64u);
}
