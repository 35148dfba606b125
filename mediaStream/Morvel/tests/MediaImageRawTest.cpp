/*
 * Checks how raw images turn a size and a format into row steps and buffer sizes, how formats are
 * written as text and read back, and how pixels are sampled, copied and viewed through an IPL
 * header. Images are built from format() and put into Held, which ends their usage even when a
 * check throws. The constructor may store a stricter alignment than was requested, so offsets must
 * follow the stored row step and not the request. Refusals are thrown as std::string, which is why
 * the cases catch that type and compare texts.
 */
#include "mediaStream/Morvel/Media_Image_Raw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Leaves the bit depth at its default, which the text form shows as BDDEF, and fixes the interlace
// mode, so cases vary only the remaining four parts.
MirFormat format(const char* meaning, MirType type, MirLayout layout, MirAlignment alignment)
{
    return MirFormat(meaning, type, layout, alignment, MirInterlace::PROGRE);
}

// Ends the image's usage at scope exit.
struct Held {
    // Takes over the usage that a new image starts with. Do not copy a Held: each instance ends
    // one usage, so two of them on one image would end it twice.
    explicit Held(Media_Image_Raw* i) : image(i) {}
    // Also runs while an expected refusal unwinds the stack. The image must not be null:
    // endMediaUsage throws for null, and an exception leaving a destructor terminates the process.
    ~Held() { Morvel::endMediaUsage(image); }
    Media_Image_Raw* operator->() const { return image; }
    Media_Image_Raw* image;
};

struct SizeCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters that
    // GoogleTest accepts in names, without spaces or dashes.
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    MirFormat requested;
    // The alignment the image reports after construction. It is stricter than the requested one
    // when the row length already meets a stricter one, as with 24 bytes per row, where ALIGN1
    // becomes ALIGN8.
    MirAlignment stored;
    std::uint32_t bytesPerLine;
    // The bytes of all planes together, including the padding at the end of rows.
    std::uint64_t imageBytes;
};

class ImageSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(ImageSizes, AlignmentLinesAndImageBytes)
{
    const SizeCase& c = GetParam();
    Held image(new Media_Image_Raw(c.width, c.height, c.requested));
    EXPECT_EQ(image->getFormat().alignment, c.stored);
    EXPECT_EQ(image->getRowStepSize(), c.bytesPerLine);
    EXPECT_EQ(image->getBufferSize(0), c.imageBytes);
    // Gets the stored format, not the requested one, so the static calculation and the allocated
    // buffer rest on the same alignment and must agree.
    EXPECT_EQ(Media_Image_Raw::getNumBytesForImage(c.width, c.height, image->getFormat()), c.imageBytes);
}

// Rows are rounded up to the alignment, then multiplied by rows and planes. For rgbPlanar, 5
// pixels of 2 bytes make 10, padded to 12, times 3 rows and 3 planes is 108. For yuv422Planar, a
// luma row of 6 is padded to 8 and each of two chroma rows of 3 to 4, so 16 bytes times 2 rows is
// 32. For monoBits, 12 bits need 2 whole bytes. Nine bytes per row, as in rgbThreePixels, meet
// neither 4 nor 8, so ALIGN1 stays.
INSTANTIATE_TEST_SUITE_P(
    MediaImageRaw, ImageSizes,
    testing::Values(
        SizeCase{"bgraOnePixel", 1, 1, format("BGRA", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1),
                 MirAlignment::ALIGN4, 4, 4},
        SizeCase{"rgbThreePixels", 3, 2, format("RGB", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1),
                 MirAlignment::ALIGN1, 9, 18},
        SizeCase{"rgbEightPixels", 8, 1, format("RGB", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1),
                 MirAlignment::ALIGN8, 24, 24},
        SizeCase{"yuv420Planar", 640, 480, format("YUV420", MirType::UINT8, MirLayout::PLANAR, MirAlignment::ALIGN1),
                 MirAlignment::ALIGN8, 640, 460800},
        SizeCase{"yuv422Planar", 6, 2, format("YUV422", MirType::UINT8, MirLayout::PLANAR, MirAlignment::ALIGN4),
                 MirAlignment::ALIGN4, 8, (8 + 2 * 4) * 2},
        SizeCase{"yuv410Planar", 8, 4, format("YUV410", MirType::UINT8, MirLayout::PLANAR, MirAlignment::ALIGN1),
                 MirAlignment::ALIGN8, 8, 8 * 4 + 8 * 4 / 2},
        SizeCase{"rgbPlanar", 5, 3, format("RGB", MirType::UINT16, MirLayout::PLANAR, MirAlignment::ALIGN4),
                 MirAlignment::ALIGN4, 12, 12 * 3 * 3},
        SizeCase{"monoBits", 12, 1, format("MONO", MirType::UINT1, MirLayout::PIXEL, MirAlignment::ALIGN1),
                 MirAlignment::ALIGN1, 2, 2}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(MediaImageRaw, FormatTextsRoundTrip)
{
    const MirFormat bgra = format("BGRA", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN4);
    EXPECT_EQ(Media_Image_Raw::format2string(bgra), "BGRA|UINT8|PIXEL|ALIGN4|PROGRE|BDDEF");
    EXPECT_EQ(Media_Image_Raw::string2format("BGRA|UINT8|PIXEL|ALIGN4|PROGRE|BDDEF"), bgra);
    const MirFormat empty = Media_Image_Raw::string2format("");
    EXPECT_STREQ(empty.meaning, "");
    EXPECT_EQ(empty.type, MirType::UNDEFINED);
    EXPECT_EQ(empty.layout, MirLayout::UNDEFINED);
    EXPECT_EQ(empty.alignment, MirAlignment::UNDEFINED);
    EXPECT_EQ(empty.interlace, MirInterlace::UNDEFINED);
    EXPECT_EQ(empty.bitDepth, MirBitDepth::BDDEF);
    // Undefined parts are left out together with their separators, while the bit depth is still
    // written because its default is a value of its own.
    EXPECT_EQ(Media_Image_Raw::format2string(empty), "|BDDEF");
    // A short unknown word is skipped, a later word of the same kind replaces an earlier one, so
    // UINT16 wins over UINT8, and what follows the line break does not replace the meaning.
    const MirFormat later = Media_Image_Raw::string2format("RGB|junk|UINT8|UINT16|PLANAR\nBGR");
    EXPECT_STREQ(later.meaning, "RGB");
    EXPECT_EQ(later.type, MirType::UINT16);
    EXPECT_EQ(later.layout, MirLayout::PLANAR);
    // Unknown words are tolerated only up to some length: the four letters above pass, these 32
    // characters are refused.
    EXPECT_THROW(Media_Image_Raw::string2format("RGB|" + std::string(32, 'x')), std::string);
}

TEST(MediaImageRaw, BitDepthsForUnsignedTypesOnly)
{
    MirFormat f = format("MONO", MirType::UINT16, MirLayout::PIXEL, MirAlignment::ALIGN1);
    f.setBitDepth(10);
    EXPECT_EQ(f.bitDepth, MirBitDepth::BD10);
    EXPECT_EQ(Media_Image_Raw::getNumBitsForBitDepth(f), 10u);
    // Zero is not a depth but a return to the default, which counts as the full width of the type:
    // 16 bits here, after 10 with the explicit depth.
    f.setBitDepth(0);
    EXPECT_EQ(f.bitDepth, MirBitDepth::BDDEF);
    EXPECT_EQ(Media_Image_Raw::getNumBitsForBitDepth(f), 16u);
    EXPECT_THROW(f.setBitDepth(7), std::string);
    // The type is changed directly in the struct, so it can only be checked when setBitDepth is
    // called. Ten was accepted for UINT16 above, which leaves the type as the reason for the
    // refusal.
    f.type = MirType::FLOAT32;
    try {
        f.setBitDepth(10);
        // FAIL() records the failure and returns from the test; it does not throw, so the handler
        // below cannot hide it.
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Cannot set bit depth to 10 due to wrong type");
    }
}

TEST(MediaImageRaw, BilinearSampling)
{
    Held mono(new Media_Image_Raw(2, 2, format("MONO", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1)));
    const std::uint32_t step = mono->getRowStepSize();
    unsigned char* p = mono->getData();
    p[0] = 0;
    p[1] = 100;
    // The second row is reached through the row step, so the test still holds if rows are padded.
    p[step] = 100;
    p[step + 1] = 200;
    unsigned char value = 0;
    // Halfway between all four pixels each weighs a quarter: (0 + 100 + 100 + 200) / 4 = 100.
    mono->getImageValInterp(0.5, 0.5, &value);
    EXPECT_EQ(value, 100);
    // This is the last pixel, with no neighbour to the right or below. Its own value must come
    // back, without an error and without mixing in bytes beyond the image.
    mono->getImageValInterp(1, 1, &value);
    EXPECT_EQ(value, 200);
    // The result goes into a single unsigned char, and a format with 16-bit samples is refused.
    Held wide(new Media_Image_Raw(2, 1, format("MONO", MirType::UINT16, MirLayout::PIXEL, MirAlignment::ALIGN1)));
    EXPECT_THROW(wide->getImageValInterp(0, 0, &value), std::string);
}

TEST(MediaImageRaw, RegionCopiesStayInsideBothImages)
{
    const MirFormat bgra = format("BGRA", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1);
    Held source(new Media_Image_Raw(4, 3, bgra));
    Held target(new Media_Image_Raw(5, 5, bgra));
    // The buffer has 4 * 3 * 4 = 48 bytes, so each byte gets a different value and a copy from a
    // wrong offset shows up.
    for (std::uint32_t i = 0; i < source->getBufferSize(0); ++i)
        source->getData()[i] = static_cast<unsigned char>(i);
    std::memset(target->getData(), 0, target->getBufferSize(0));
    // The arguments are source x and y, target x and y, then width and height. Source columns 1 to
    // 2 of rows 1 to 2 land in target columns 2 to 3 of rows 3 to 4, the last rows of the target.
    Media_Image_Raw::copyRegion(*source.image, *target.image, 1, 1, 2, 3, 2, 2);
    const std::uint32_t s = source->getRowStepSize(), t = target->getRowStepSize();
    // Source and target have different row steps, 16 and 20, so each side is addressed with its
    // own. Eight bytes are two BGRA pixels.
    EXPECT_EQ(std::memcmp(target->getData() + 3 * t + 2 * 4, source->getData() + s + 4, 8), 0);
    EXPECT_EQ(std::memcmp(target->getData() + 4 * t + 2 * 4, source->getData() + 2 * s + 4, 8), 0);
    EXPECT_EQ(target->getData()[3 * t + 1 * 4], 0);
    try {
        // Five columns fit the target but not the source, which is 4 wide. The next call is the
        // reverse: the source has the 2 columns, but target column 4 plus 2 exceeds 5.
        Media_Image_Raw::copyRegion(*source.image, *target.image, 0, 0, 0, 0, 5, 1);
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Media_Image_Raw::copyRegion: region extends beyond src bounds");
    }
    EXPECT_THROW(Media_Image_Raw::copyRegion(*source.image, *target.image, 0, 0, 4, 0, 2, 1), std::string);
    Held rgb(new Media_Image_Raw(4, 3, format("RGB", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1)));
    // The region fits both images here; the differing formats are what is refused, since no
    // conversion takes place.
    EXPECT_THROW(Media_Image_Raw::copyRegion(*source.image, *rgb.image, 0, 0, 0, 0, 1, 1), std::string);
}

TEST(MediaImageRaw, PlanarYuv420CopiesCopyTheChromaPlanesAtHalfSize)
{
    const MirFormat yuv = format("YUV420", MirType::UINT8, MirLayout::PLANAR, MirAlignment::ALIGN1);
    Held source(new Media_Image_Raw(8, 4, yuv));
    Held target(new Media_Image_Raw(8, 4, yuv));
    // Values start at 1 so that no image byte equals the zeros the target is cleared to.
    for (std::uint32_t i = 0; i < source->getBufferSize(0); ++i)
        source->getData()[i] = static_cast<unsigned char>(i + 1);
    std::memset(target->getData(), 0, target->getBufferSize(0));
    // The region starts at the even column 2 and is 6 wide and 4 high, so it halves exactly to
    // chroma column 1, 3 wide and 2 high.
    Media_Image_Raw::copyRegion(*source.image, *target.image, 2, 0, 2, 0, 6, 4);
    // Luma 8 x 4, then U and V of 4 x 2 each; the buffer's aligned rest is not image data.
    const unsigned char* s = source->getData();
    const unsigned char* t = target->getData();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(t[row * 8 + 1], 0);
        EXPECT_EQ(std::memcmp(t + row * 8 + 2, s + row * 8 + 2, 6), 0);
    }
    for (int plane = 0; plane < 2; ++plane) {
        for (int row = 0; row < 2; ++row) {
            // Skips the 32 luma bytes, then 8 per chroma plane and 4 per chroma row; the second
            // row of V starts at 32 + 8 + 4 = 44.
            const int at = 32 + plane * 8 + row * 4;
            EXPECT_EQ(t[at], 0);
            EXPECT_EQ(std::memcmp(t + at + 1, s + at + 1, 3), 0) << plane << " " << row;
        }
    }
    // The copy is a media with its own usage, so it needs its own Held.
    Held copy(source->copy());
    EXPECT_EQ(std::memcmp(copy->getData(), source->getData(), source->getBufferSize(0)), 0);
    EXPECT_EQ(copy->getFormat(), source->getFormat());
}

TEST(MediaImageRaw, IplHeaderViewsThePixels)
{
    Held image(new Media_Image_Raw(3, 2, format("BGRA", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1)));
    IplImageHeader header;
    image->convertToIPL(header);
    EXPECT_EQ(header.nSize, 144);
    EXPECT_EQ(header.nChannels, 4);
    EXPECT_EQ(header.alphaChannel, 4);
    EXPECT_EQ(header.depth, 8);
    // The letters are read by count, so the comparison does not depend on a terminating zero in
    // the header's fields.
    EXPECT_EQ(std::string(header.colorModel, 3), "RGB");
    EXPECT_EQ(std::string(header.channelSeq, 4), "BGRA");
    // The image was requested with ALIGN1, but 3 pixels of 4 bytes make 12 bytes per row, which
    // raises the stored alignment to 4. Without that the header would be refused, as below.
    EXPECT_EQ(header.align, 4);
    EXPECT_EQ(header.widthStep, 12);
    EXPECT_EQ(header.imageSize, 24);
    // The header points into the image's own buffer, so it may be used only while the image's
    // usage lasts.
    EXPECT_EQ(header.imageData, reinterpret_cast<char*>(image->getData()));
    // Nine bytes per row keep the alignment at 1. A width of 8 would give 24 bytes, be stored as
    // ALIGN8 and miss this refusal.
    Held rgb(new Media_Image_Raw(3, 1, format("RGB", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1)));
    try {
        rgb->convertToIPL(header);
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Media_Image_Raw::convertToIPL: 1-byte alignment not supported by IPL.");
    }
}

// The texts a caller reads of a refused image, format text or header view.
TEST(MediaImageRaw, RefusalsSayWhatWasRefused)
{
    const MirFormat unknown = format("NOPE", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN4);
    const struct {
        const char* name;
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {"meaning", [&] { new Media_Image_Raw(4, 4, unknown); }, "Media_Image_Raw: Invalid meaning specification."},
        {"token", [] { Media_Image_Raw::string2format("RGB|" + std::string(32, 'x')); },
         "Mir::string2Format: Bad format specification: \"RGB|" + std::string(32, 'x') + "\"."},
        {"model",
         [] {
             // The expected text names ALIGN8 although ALIGN4 is requested: 8 pixels of 2 bytes
             // make 16 bytes per row, and the message shows the stored format.
             Held image(
                 new Media_Image_Raw(8, 2, format("UYVY", MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN4)));
             IplImageHeader header;
             image->convertToIPL(header);
         },
         "Media_Image_Raw::convertToIPL: MIR specifications not supported by IPL: "
         "UYVY|UINT8|PIXEL|ALIGN8|PROGRE|BDDEF."},
        {"depth",
         [] {
             Held image(
                 new Media_Image_Raw(8, 2, format("RGB", MirType::SINT32, MirLayout::PIXEL, MirAlignment::ALIGN4)));
             IplImageHeader header;
             image->convertToIPL(header);
         },
         "Media_Image_Raw::convertToIPL: MIR specifications not supported by IPL."},
    };
    for (const auto& c : cases) {
        // Starts empty for each case, so a call that does not throw fails the comparison, because
        // no expected text is empty.
        std::string thrown;
        try {
            c.call();
        } catch (const std::string& text) {
            thrown = text;
        }
        EXPECT_EQ(thrown, c.text) << c.name;
    }
}

} // namespace
