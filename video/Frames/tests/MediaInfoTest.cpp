/*
 * Checks the arithmetic of a media description, the plane pointers and strides derived from a base
 * address, the rules of equality and the enum texts. Most checks are tables: a row of a case
 * struct feeds one parameterised test, and its name field becomes the test's suffix. The size
 * checks need no memory, while the fill checks use real buffers and compare addresses. Failures
 * are compared as text through messageOf, which yields "(no exception)" when the call returns
 * normally.
 */
#include "video/Frames/MediaInfo.h"
#include "video/Frames/FrameData.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/EnumParser.h"
#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using FramesTesting::messageOf;

// One layout with the sizes it must give. The expected values are written out or built from plain
// products, so they do not come from the code under test.
struct SizeCase {
    const char* name;
    PixelLayout layout;
    ComponentBits bits;
    unsigned long width;
    unsigned long height;
    int channels;
    int planes;
    int bitsPerPixel;
    int bytesPerPixel;
    // For the planar layouts this is the luma row alone: NV12 at width 1920 gives 1920, although
    // bytesPerPixel is 3.
    unsigned long bytesPerLine;
    // Bytes of the whole picture, chroma planes included.
    unsigned long imageSize;
};

class MediaInfoSizes : public ::testing::TestWithParam<SizeCase> {};

// The queries without arguments depend on layout and bits alone. Width enters with the line size,
// and height with the image size.
TEST_P(MediaInfoSizes, ArithmeticFollowsTheLayoutTable)
{
    const SizeCase& c = GetParam();
    const MediaInfo info(c.layout, c.bits, MediaId::RawMedia);
    EXPECT_EQ(info.getNumChannels(), c.channels);
    EXPECT_EQ(info.getNumPlanes(), c.planes);
    EXPECT_EQ(info.getBitsPerPixel(), c.bitsPerPixel);
    EXPECT_EQ(info.getBytesPerPixel(), c.bytesPerPixel);
    EXPECT_EQ(info.getBytesPerLine(c.width), c.bytesPerLine);
    EXPECT_EQ(info.getImageSize(c.width, c.height), c.imageSize);
}

// Depths above 8 bits take two bytes a channel: Bgra10 is 4 * 16 = 64 bits, so 100 pixels need 800
// bytes, and ByteArray12 gives 10 * 2 * 3 = 60. Integer division drops the remainder:
// Nv12OddHeight is 5 * 5 * 3 / 2 = 37. YV12 is reckoned at twice its luma, not one and a half
// times as NV12 is. YUY2 reports 4 bytes a pixel, yet a row of 3 pixels takes 6 bytes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MediaInfoSizes,
    ::testing::Values(
        SizeCase{"Bgra8", PixelLayout::BGRA, ComponentBits::Bits_8, 1920, 1080, 4, 1, 32, 4, 7680, 7680ul * 1080},
        SizeCase{"Rgba8", PixelLayout::RGBA, ComponentBits::Bits_8, 3, 2, 4, 1, 32, 4, 12, 24},
        SizeCase{"Bgra10", PixelLayout::BGRA, ComponentBits::Bits_10, 100, 1, 4, 1, 64, 8, 800, 800},
        SizeCase{"Nv12", PixelLayout::NV12, ComponentBits::Bits_8, 1920, 1080, 3, 2, 24, 3, 1920,
                 1920ul * 1080 * 3 / 2},
        SizeCase{"Nv12OddHeight", PixelLayout::NV12, ComponentBits::Bits_8, 5, 5, 3, 2, 24, 3, 5, 37},
        SizeCase{"Yv12TwiceTheLuma", PixelLayout::YV12, ComponentBits::Bits_8, 1920, 1080, 3, 3, 24, 3, 1920,
                 1920ul * 1080 * 2},
        SizeCase{"Yuy2OddWidthTruncates", PixelLayout::YUY2, ComponentBits::Bits_8, 3, 2, 4, 1, 32, 4, 6, 12},
        SizeCase{"Ayuv16", PixelLayout::AYUV, ComponentBits::Bits_16, 2, 2, 4, 1, 64, 8, 16, 32},
        SizeCase{"ByteArray12", PixelLayout::ByteArray, ComponentBits::Bits_12, 10, 3, 1, 1, 16, 2, 20, 60}),
    [](const auto& info) { return std::string(info.param.name); });

// One plane of a layout: the stride and height of the whole buffer go in, and those of the plane
// come out.
struct PlaneCase {
    const char* name;
    PixelLayout layout;
    PlanarChannels plane;
    unsigned long stride;
    unsigned long height;
    unsigned long channelStride;
    unsigned long channelHeight;
};

class MediaInfoPlanes : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(MediaInfoPlanes, StrideHeightAndSizeOfEachPlane)
{
    const PlaneCase& c = GetParam();
    // The plane arithmetic does not look at the component bits.
    const MediaInfo info(c.layout, ComponentBits::Unknown);
    EXPECT_EQ(info.getChannelStride(c.plane, c.stride), c.channelStride);
    EXPECT_EQ(info.getChannelHeight(c.plane, c.height), c.channelHeight);
    // The plane's size must be the product of the two expected columns, for Yv12V 32 * 4 = 128
    // bytes. This description does carry 8-bit components, unlike the one above.
    EXPECT_EQ(MediaInfo(c.layout, ComponentBits::Bits_8).getChannelSize(c.plane, c.stride, c.height),
              c.channelStride * c.channelHeight);
}

// Halves are rounded down: Yv12V turns stride 65 into 32 and height 9 into 4. NV12 chroma keeps
// the full stride of 64, because U and V share a row, and halves the height from 5 to 2. BGRA
// returns its input even when asked for U, and a byte array counts as one row whatever the height.
INSTANTIATE_TEST_SUITE_P(Layouts, MediaInfoPlanes,
                         ::testing::Values(PlaneCase{"BgraU", PixelLayout::BGRA, PlanarChannels::U, 400, 7, 400, 7},
                                           PlaneCase{"Nv12Y", PixelLayout::NV12, PlanarChannels::Y, 64, 5, 64, 5},
                                           PlaneCase{"Nv12U", PixelLayout::NV12, PlanarChannels::U, 64, 5, 64, 2},
                                           PlaneCase{"Yv12V", PixelLayout::YV12, PlanarChannels::V, 65, 9, 32, 4},
                                           PlaneCase{"ByteArrayY", PixelLayout::ByteArray, PlanarChannels::Y, 100, 50,
                                                     100, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected plane positions in bytes from the base address, together with the chroma strides. A
// stride of 0 stands for a plane the layout does not have.
struct OffsetCase {
    const char* name;
    PixelLayout layout;
    unsigned int bufferHeight;
    unsigned long stride;
    long uOffset; // -1: left as it was
    long vOffset;
    long uvOffset;
    unsigned long uStride;
    unsigned long uvStride;
};

class FillOutFrameInfo : public ::testing::TestWithParam<OffsetCase> {};

// The picture is 2 rows high in every case while the buffer height varies, so the offsets show
// that planes are placed by the buffer. With Nv12BufferHeight5 chroma starts at 8 * 5 = 40, not at
// 8 * 2 = 16.
TEST_P(FillOutFrameInfo, PlanesStartWhereTheLayoutPutsThem)
{
    const OffsetCase& c = GetParam();
    MutableFrameData data =
        createFrameInfo(FrameInfo::Size{16, 2}, FrameInfo::Size{static_cast<unsigned int>(c.stride), c.bufferHeight},
                        MediaInfo(c.layout, ComponentBits::Bits_8));
    // Shared by the cases and large enough for the furthest plane: V of Yv12FullHd starts at 1920
    // * 1080 + 960 * 540 = 2592000, and the buffer has 4147200 bytes.
    static std::vector<unsigned char> buffer(1920 * 1080 * 2);
    unsigned char* base = buffer.data();
    data.fillOutFrameInfo(base, c.stride);
    // Null is mapped to -1 first, since subtracting the base from a null pointer has no defined
    // result.
    auto offset = [&](const unsigned char* p) { return p == nullptr ? -1L : static_cast<long>(p - base); };
    EXPECT_EQ(data.bits(), base);
    EXPECT_EQ(data.bytesPerLine(), c.stride);
    EXPECT_EQ(offset(data.uPtr()), c.uOffset);
    EXPECT_EQ(offset(data.vPtr()), c.vOffset);
    EXPECT_EQ(offset(data.uvPtr()), c.uvOffset);
    EXPECT_EQ(data.uStride(), c.uStride);
    EXPECT_EQ(data.uvStride(), c.uvStride);
}

// In NV12 the U and V pointers go into the interleaved plane one byte apart, 40 and 41 in the
// small case, and uStride stays 0 because uvStride describes that plane. YV12 is the other way
// round: separate planes with a stride of 960, and no uv pointer.
INSTANTIATE_TEST_SUITE_P(Layouts, FillOutFrameInfo,
                         ::testing::Values(OffsetCase{"Yv12FullHd", PixelLayout::YV12, 1080, 1920, 1920L * 1080,
                                                      1920L * 1080 + 960 * 540, -1, 960, 0},
                                           OffsetCase{"Nv12FullHd", PixelLayout::NV12, 1080, 1920, 1920L * 1080,
                                                      1920L * 1080 + 1, 1920L * 1080, 0, 1920},
                                           OffsetCase{"Nv12BufferHeight5", PixelLayout::NV12, 5, 8, 40, 41, 40, 0, 8},
                                           OffsetCase{"BgraOnePlane", PixelLayout::BGRA, 4, 64, -1, -1, -1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two descriptions and whether they count as matching.
struct MatchCase {
    const char* name;
    MediaInfo a;
    MediaInfo b;
    bool matches;
};

class OptionallyEqual : public ::testing::TestWithParam<MatchCase> {};

TEST_P(OptionallyEqual, AnyMatchesEverythingUnknownOnlyItself)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(c.a.optionallyEqual(c.b), c.matches);
    // Asked from both sides, because the answer must not depend on which description holds the
    // Any.
    EXPECT_EQ(c.b.optionallyEqual(c.a), c.matches);
}

// Layout, bits and media id must each match, by equal values or by an Any on one side.
// OneFieldDiffers shows that an Any in the bits does not make up for two different media ids.
// Unknown is an ordinary value here: it fails against BGRA but is matched by Any.
INSTANTIATE_TEST_SUITE_P(Cases, OptionallyEqual,
                         ::testing::Values(MatchCase{"AnyMedia",
                                                     {PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any},
                                                     {PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::OpenGLMedia},
                                                     true},
                                           MatchCase{"UnknownLayout",
                                                     {PixelLayout::Unknown, ComponentBits::Bits_8, MediaId::RawMedia},
                                                     {PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia},
                                                     false},
                                           MatchCase{"UnknownAgainstAny",
                                                     {PixelLayout::Unknown, ComponentBits::Bits_8, MediaId::RawMedia},
                                                     {PixelLayout::Any, ComponentBits::Bits_8, MediaId::RawMedia},
                                                     true},
                                           MatchCase{"AnyBits",
                                                     {PixelLayout::BGRA, ComponentBits::Any, MediaId::RawMedia},
                                                     {PixelLayout::BGRA, ComponentBits::Bits_10, MediaId::RawMedia},
                                                     true},
                                           MatchCase{"OneFieldDiffers",
                                                     {PixelLayout::BGRA, ComponentBits::Any, MediaId::RawMedia},
                                                     {PixelLayout::BGRA, ComponentBits::Bits_10, MediaId::CVMedia},
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A call and the complete text its exception must carry. The call is stored and runs when the test
// does, not when the table is built.
struct ThrowCase {
    const char* name;
    std::function<void()> call;
    const char* text;
};

class MediaExceptions : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(MediaExceptions, TextStandsAlone)
{
    EXPECT_EQ(messageOf(GetParam().call), GetParam().text);
}

// At namespace scope, so that the lambdas in the table can use these two without capturing them.
const MediaInfo anyLayout(PixelLayout::Any, ComponentBits::Bits_8);
const MediaInfo unknownBits(PixelLayout::BGRA, ComponentBits::Unknown);

INSTANTIATE_TEST_SUITE_P(
    Texts, MediaExceptions,
    ::testing::Values(
        ThrowCase{"ChannelsOfAny", [] { anyLayout.getNumChannels(); }, "Unknown pixel format"},
        ThrowCase{"PlanesOfAny", [] { anyLayout.getNumPlanes(); }, "Unknown pixel format"},
        ThrowCase{"StrideOfUnknownLayout",
                  [] { MediaInfo(PixelLayout::Unknown, ComponentBits::Bits_8).getChannelStride(PlanarChannels::Y, 4); },
                  "Unknown pixel format"},
        ThrowCase{
            "OutOfRangeLayout",
            [] {
                // The value 42 is forced in by a cast, and it must end in the same error as
                // Unknown instead of passing as some layout.
                MediaInfo(static_cast<PixelLayout>(42), ComponentBits::Bits_8).getChannelHeight(PlanarChannels::Y, 4);
            },
            "Unknown pixel format"},
        ThrowCase{"LineOfUnknownBits", [] { unknownBits.getBytesPerLine(4); }, "Unknown pixel format"},
        ThrowCase{"BitsOfAny", [] { MediaInfo::getBitsPerChannel(ComponentBits::Any); }, "Unknown pixel format"},
        ThrowCase{"FillNull",
                  [] {
                      MutableFrameData d{FrameInfo(MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8))};
                      // The stride is valid, so the null pointer alone causes the refusal.
                      d.fillOutFrameInfo(nullptr, 4);
                  },
                  "Can't fill out with frame info with a nullptr"},
        ThrowCase{"FillZeroStride",
                  [] {
                      unsigned char b[4];
                      MutableFrameData d{FrameInfo(MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8))};
                      // Here the pointer is valid and the stride is the fault, which has a text of
                      // its own.
                      d.fillOutFrameInfo(b, 0);
                  },
                  "Can't fill out with frame info without a byte stride"},
        ThrowCase{"FillYuy2Fine",
                  [] {
                      unsigned char b[4];
                      MutableFrameData d{FrameInfo(MediaInfo(PixelLayout::YUY2, ComponentBits::Bits_8))};
                      // YUY2 keeps its samples in one plane, so the fill has no chroma planes to
                      // place and must return normally.
                      d.fillOutFrameInfo(b, 4);
                  },
                  "(no exception)"},
        ThrowCase{"FillAny",
                  [] {
                      unsigned char b[4];
                      MutableFrameData d{FrameInfo(MediaInfo(PixelLayout::Any, ComponentBits::Bits_8))};
                      // Pointer and stride are fine, but Any does not tell where planes would lie,
                      // so the fill is refused.
                      d.fillOutFrameInfo(b, 4);
                  },
                  "Unknown pixel format"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused fill must not leave half of its results behind: the description keeps the pointers and
// stride of the last successful fill.
TEST(MediaInfoTest, FailedFillLeavesThePointersAsTheyWere)
{
    unsigned char buffer[64];
    MutableFrameData data = createFrameInfo(4, 4, MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8));
    data.fillOutFrameInfo(buffer, 4);
    const MutableFrameData before = data;
    // The pointer differs from that of the first fill, so storing it before the stride is checked
    // would show in bits() below.
    EXPECT_THROW(data.fillOutFrameInfo(buffer + 8, 0), Utilities::Exception);
    EXPECT_EQ(data.bits(), before.bits());
    EXPECT_EQ(data.uvPtr(), before.uvPtr());
    EXPECT_EQ(data.bytesPerLine(), 4u);
}

TEST(MediaInfoTest, EqualityComparesWhatTheDescriptionMeans)
{
    const MediaInfo bgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);
    FrameInfo a(bgra), b(bgra);
    // The picture size comes first and the buffer size second. Both frames show 100 by 50 pixels,
    // in buffers of 128 by 64 and 100 by 50.
    a.setSize({100, 50}, {128, 64});
    b.setSize({100, 50}, {100, 50});
    EXPECT_TRUE(a == b) << "buffer size does not count";
    b.setOrientation(FrameOrientation::Rotated90);
    EXPECT_FALSE(a == b);
    // Orientation counts for equality but is not a primary attribute.
    EXPECT_TRUE(primaryAttributesMatch(a, b));
    FrameInfo c(MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::OpenGLMedia));
    c.setSize({100, 50}, {100, 50});
    EXPECT_FALSE(a == c);
    // The media id is not a primary attribute either: RawMedia and OpenGLMedia match here although
    // the frames are unequal.
    EXPECT_TRUE(primaryAttributesMatch(a, c));
    // The cast picks the comparison with a plain MediaInfo. The orientation of b, which made the
    // full comparison fail, then plays no part.
    EXPECT_TRUE(a == static_cast<const MediaInfo&>(b)) << "media part only";
    c.setSize({100, 51}, {100, 51});
    // One row more is enough: the picture size belongs to the primary attributes.
    EXPECT_FALSE(primaryAttributesMatch(a, c));
}

TEST(MediaInfoTest, CopiesAndAssignmentsKeepThePlanes)
{
    unsigned char buffer[64];
    MutableFrameData data = createFrameInfo(4, 4, MediaInfo(PixelLayout::YV12, ComponentBits::Bits_8));
    data.fillOutFrameInfo(buffer, 4);
    const MutableFrameData copy(data);
    // Luma takes 4 * 4 = 16 bytes and U takes 2 * 2 = 4, so V starts at byte 20.
    EXPECT_EQ(copy.vPtr(), buffer + 16 + 4);
    EXPECT_EQ(copy.vStride(), 2u);
    FrameData assigned(copy);
    FrameInfo other(MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8));
    // Assigning a FrameInfo replaces the description alone. The plane pointers stay, so the frame
    // now says NV12 while its V pointer still lies where YV12 put it.
    assigned = other;
    EXPECT_EQ(assigned.pixelLayout(), PixelLayout::NV12);
    EXPECT_EQ(assigned.vPtr(), buffer + 20);
    // Clearing resets the pointers and the strides together, so no stride is left without its
    // plane.
    data.clearData();
    EXPECT_EQ(data.bits(), nullptr);
    EXPECT_EQ(data.uStride(), 0u);
}

// This overload takes the pixels, width, height and stride, and fills in the planes at once, so no
// separate call to fillOutFrameInfo is needed.
TEST(MediaInfoTest, CreateFrameInfoFromPixelsLaysOutPlanarChroma)
{
    unsigned char pixels[32];
    const MutableFrameData data =
        createFrameInfo(pixels, 2, 2, 8, MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia));
    EXPECT_EQ(data.bits(), pixels);
    EXPECT_EQ(data.bytesPerLine(), 8u);
    // Two rows of 8 bytes lie before the chroma: the stride counts, not the width of 2.
    EXPECT_EQ(data.uvPtr(), pixels + 16);
    const MutableFrameData packed =
        createFrameInfo(pixels, 2, 2, 8, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia));
    EXPECT_EQ(packed.uPtr(), nullptr);
    // The buffer width is in pixels and follows the width passed in, not the stride of 8 bytes.
    EXPECT_EQ(data.bufferWidth(), 2u);
    EXPECT_EQ(data.orientation(), FrameOrientation::Default);
}

// The texts match the enumerators' spelling in both directions, so renaming an enumerator changes
// what is printed and what is parsed.
TEST(MediaInfoTest, EnumTextsAreTheDeclarations)
{
    EXPECT_EQ(Cxx::getParser<PixelLayout>().toString(PixelLayout::YV12), "YV12");
    EXPECT_EQ(Cxx::getParser<MediaId>().fromString("CVMedia"), MediaId::CVMedia);
    // Pins the number behind Any as well: an enumerator inserted before it would shift the value
    // and fail here.
    EXPECT_EQ(static_cast<int>(Cxx::getParser<ComponentBits>().fromString("Any")), 5);
    EXPECT_EQ(Cxx::getParser<FrameOrientation>().toString(FrameOrientation::Rotated270), "Rotated270");
}

} // namespace
