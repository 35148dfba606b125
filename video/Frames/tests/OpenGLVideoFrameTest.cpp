// OpenGL frames on a real context: what reaches the texture, what a mapping shows, and which
// transfers each map mode makes.
// glIsBuffer is exported by the OpenGL library but declared only with the extension prototypes.
#define GL_GLEXT_PROTOTYPES
#include "video/Frames/OpenGLVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/OpenGLHardwareDevice.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using FramesTesting::messageOf;

namespace {

const MediaInfo kBgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::OpenGLMedia);
// Unequal odd sides, so swapped dimensions would show. A tight row is 13 x 4 = 52 bytes, a
// multiple of 4, so a pack or unpack alignment of 4 adds no padding.
constexpr unsigned int kWidth = 13;
constexpr unsigned int kHeight = 7;

// Distinct bytes at every position of a width x height image laid out at the stride, with the
// padding of each row set to 0xEE.
std::vector<std::uint8_t> pattern(unsigned int width, unsigned int height, unsigned int stride, std::uint8_t seed)
{
    // The fill leaves 0xEE in whatever the loop skips, that is the bytes from width x 4 up to the
    // stride. The sum wraps at 256: seed 200, row 2, byte 10 gives 272, stored as 16.
    std::vector<std::uint8_t> pixels(std::size_t{stride} * height, 0xEE);
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width * 4; ++x)
            pixels[std::size_t{y} * stride + x] = static_cast<std::uint8_t>(seed + y * 31 + x);
    return pixels;
}

// Drops the row padding, giving the form that textureOf and mappedRows return. The stride must be
// at least width x 4 and pixels must hold full rows, or the iterators run past the data.
std::vector<std::uint8_t> tight(const std::vector<std::uint8_t>& pixels, unsigned int width, unsigned int height,
                                unsigned int stride)
{
    std::vector<std::uint8_t> rows;
    for (unsigned int y = 0; y < height; ++y)
        rows.insert(rows.end(), pixels.begin() + std::size_t{y} * stride,
                    pixels.begin() + std::size_t{y} * stride + width * 4);
    return rows;
}

class OpenGLFrameTest : public ::testing::Test {
protected:
    void SetUp() override { device = std::make_shared<OpenGLHardwareDevice>(nullptr); }

    std::shared_ptr<OpenGLVideoFrame> makeFrame(unsigned char* pixels = nullptr, unsigned int stride = kWidth * 4)
    {
        MutableFrameData data = createFrameInfo(pixels, kWidth, kHeight, stride, kBgra);
        return std::dynamic_pointer_cast<OpenGLVideoFrame>(device->createFrame(data));
    }

    // The texture's pixels as OpenGL holds them, tight rows.
    std::vector<std::uint8_t> textureOf(const OpenGLVideoFrame& frame)
    {
        // Reads the texture without mapping the frame, so a test can tell the texture from the
        // access buffer. Pack state other than the alignment is taken as it stands, so a changed
        // GL_PACK_SKIP_ROWS must be back at 0 first.
        OpenGLFunctions& f = *device->getFunctions();
        std::vector<std::uint8_t> pixels(std::size_t{frame.getWidth()} * frame.getHeight() * 4);
        f.bindContext();
        f.bindTexture(GL_TEXTURE_2D, frame.getTexture());
        f.pixelStorei(GL_PACK_ALIGNMENT, 4);
        f.getTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        f.bindTexture(GL_TEXTURE_2D, 0);
        f.releaseContext();
        return pixels;
    }

    // Overwrites the texture without telling the frame, so the access buffer keeps its earlier
    // bytes. That difference is what shows whether a mapping fetched the texture. The pixels must
    // be tight rows, with GL_UNPACK_ROW_LENGTH at 0.
    void setTexture(const OpenGLVideoFrame& frame, const std::vector<std::uint8_t>& pixels)
    {
        OpenGLFunctions& f = *device->getFunctions();
        f.bindContext();
        f.bindTexture(GL_TEXTURE_2D, frame.getTexture());
        f.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(frame.getWidth()),
                        static_cast<GLsizei>(frame.getHeight()), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        f.bindTexture(GL_TEXTURE_2D, 0);
        f.releaseContext();
    }

    // Pixel-store values belong to the context and outlast releaseContext, so a value set here
    // acts on the frame's later transfers until it is set back to 0.
    void setContextState(GLenum name, GLint value)
    {
        OpenGLFunctions& f = *device->getFunctions();
        f.bindContext();
        f.pixelStorei(name, value);
        f.releaseContext();
    }

    // The mapped rows, tight.
    static std::vector<std::uint8_t> mappedRows(const FrameData& data)
    {
        std::vector<std::uint8_t> rows;
        for (unsigned int y = 0; y < data.height(); ++y)
            rows.insert(rows.end(), data.bits() + std::size_t{y} * data.bytesPerLine(),
                        data.bits() + std::size_t{y} * data.bytesPerLine() + data.width() * 4);
        return rows;
    }

    std::shared_ptr<OpenGLHardwareDevice> device;
};

} // namespace

TEST_F(OpenGLFrameTest, FrameWithoutPixelsIsZero)
{
    auto frame = makeFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->name(), "OpenGLVideoFrame");
    EXPECT_EQ(frame->getMemoryType(), MemoryType::GpuMemory);
    EXPECT_FALSE(frame->isMapped());
    const std::vector<std::uint8_t> zero(std::size_t{kWidth} * kHeight * 4, 0);
    EXPECT_EQ(textureOf(*frame), zero);
    VideoFrameAccessor accessor(frame.get(), MapMode::Read, true);
    EXPECT_EQ(mappedRows(accessor.readable()), zero);
}

TEST_F(OpenGLFrameTest, PixelsAreTakenAtTheirStride)
{
    // Strides of 52, 64 and 55 bytes. 64 is 16 whole pixels, but 55 is not a multiple of 4, so no
    // row length counted in pixels can describe it.
    for (const unsigned int stride : {kWidth * 4, kWidth * 4 + 12, kWidth * 4 + 3}) {
        SCOPED_TRACE(stride);
        std::vector<std::uint8_t> pixels = pattern(kWidth, kHeight, stride, 5);
        auto frame = makeFrame(pixels.data(), stride);
        const std::vector<std::uint8_t> expected = tight(pixels, kWidth, kHeight, stride);
        EXPECT_EQ(textureOf(*frame), expected);
        VideoFrameAccessor accessor(frame.get(), MapMode::Read, true);
        EXPECT_EQ(accessor.readable().bytesPerLine(), kWidth * 4);
        EXPECT_EQ(mappedRows(accessor.readable()), expected);
    }
}

TEST_F(OpenGLFrameTest, WriteMapDoesNotReadBackAndUploadsOnUnmap)
{
    std::vector<std::uint8_t> first = pattern(kWidth, kHeight, kWidth * 4, 1);
    auto frame = makeFrame(first.data());
    // The texture changes behind the access buffer's back; a write mapping must not fetch it.
    setTexture(*frame, pattern(kWidth, kHeight, kWidth * 4, 90));
    frame->map(MapMode::Write);
    FrameData& data = frame->getWritableVideoData();
    // Seeing the construction pixels here, not the seed 90 picture now in the texture, shows that
    // no read-back took place. A writer that fills only part of a Write mapping would thus upload
    // old bytes for the rest.
    EXPECT_EQ(mappedRows(data), first);
    const std::vector<std::uint8_t> written = pattern(kWidth, kHeight, kWidth * 4, 200);
    std::memcpy(data.bits(), written.data(), written.size());
    frame->unmap();
    EXPECT_FALSE(device->getContext()->hasContext());
    EXPECT_EQ(textureOf(*frame), written);
}

TEST_F(OpenGLFrameTest, ReadMapReadsBackAndDoesNotUpload)
{
    std::vector<std::uint8_t> first = pattern(kWidth, kHeight, kWidth * 4, 1);
    auto frame = makeFrame(first.data());
    const std::vector<std::uint8_t> changed = pattern(kWidth, kHeight, kWidth * 4, 60);
    setTexture(*frame, changed);
    frame->map(MapMode::Read);
    const FrameData& data = frame->getReadableVideoData();
    EXPECT_EQ(mappedRows(data), changed);
    // The const_cast scribbles on the read mapping on purpose. If unmap uploaded in Read mode, the
    // 0x55 bytes would reach the texture and the last check would fail.
    std::memset(const_cast<unsigned char*>(data.bits()), 0x55, data.bytesPerLine() * kHeight);
    frame->unmap();
    EXPECT_EQ(textureOf(*frame), changed);
}

TEST_F(OpenGLFrameTest, StrideFollowsTheContextsRowLength)
{
    std::vector<std::uint8_t> first = pattern(kWidth, kHeight, kWidth * 4, 3);
    auto frame = makeFrame(first.data());
    // 18 pixels make a mapped stride of 72 bytes where the tight one is 52. The mapping must then
    // span 72 x 7 = 504 bytes, since the memcpy below writes whole rows with their padding.
    const GLint rowLength = kWidth + 5;
    setContextState(GL_UNPACK_ROW_LENGTH, rowLength);

    const unsigned int stride = rowLength * 4;
    std::vector<std::uint8_t> written = pattern(kWidth, kHeight, stride, 120);
    {
        VideoFrameAccessor accessor(frame.get(), MapMode::ReadWrite, true);
        FrameData& data = accessor.writable();
        EXPECT_EQ(data.bytesPerLine(), stride);
        EXPECT_EQ(mappedRows(data), first);
        std::memcpy(data.bits(), written.data(), written.size());
    }
    // The row length goes back to 0 only after the accessor's scope has ended, because the upload
    // on unmap has to read the buffer with the same 18-pixel rows it was mapped with.
    setContextState(GL_UNPACK_ROW_LENGTH, 0);
    EXPECT_EQ(textureOf(*frame), tight(written, kWidth, kHeight, stride));

    // One pixel too few: rows of 12 would overlap in the buffer. The refusal comes out of map,
    // which must leave the frame unmapped and the context released.
    setContextState(GL_UNPACK_ROW_LENGTH, kWidth - 1);
    EXPECT_EQ(messageOf([&] { frame->map(MapMode::Read); }),
              "OpenGLVideoFrame::mapBits - GL_UNPACK_ROW_LENGTH 12 is less than the width 13");
    EXPECT_FALSE(frame->isMapped());
    EXPECT_FALSE(device->getContext()->hasContext());
    setContextState(GL_UNPACK_ROW_LENGTH, 0);
}

TEST_F(OpenGLFrameTest, FailedReadBackIsAnErrorNotStalePixels)
{
    std::vector<std::uint8_t> first = pattern(kWidth, kHeight, kWidth * 4, 1);
    auto frame = makeFrame(first.data());
    // Skipping rows past the buffer's end makes the read-back write outside it, which OpenGL refuses.
    setContextState(GL_PACK_SKIP_ROWS, kHeight);
    // The error surfaces as an exception from map instead of a mapping that shows the old buffer
    // contents, and neither the mapping nor the context binding outlives it.
    EXPECT_EQ(messageOf([&] { frame->map(MapMode::Read); }), "OpenGLFunctions::getTexImage - 502");
    EXPECT_FALSE(frame->isMapped());
    EXPECT_FALSE(device->getContext()->hasContext());
    setContextState(GL_PACK_SKIP_ROWS, 0);
    VideoFrameAccessor accessor(frame.get(), MapMode::Read, true);
    EXPECT_EQ(mappedRows(accessor.readable()), first);
}

TEST_F(OpenGLFrameTest, FrameDestroyedWhileMappedLetsItsBufferGo)
{
    auto frame = makeFrame();
    const GLuint buffer = frame->getAccessTexture();
    const GLuint texture = frame->getTexture();
    frame->map(MapMode::ReadWrite);
    EXPECT_FALSE(device->getContext()->hasContext());
    frame.reset();
    EXPECT_FALSE(device->getContext()->hasContext());
    OpenGLFunctions& f = *device->getFunctions();
    // The glIs calls need a current context, and the frame's destruction has released it. The
    // glGetError check covers errors still pending from the destruction as well as from these
    // calls.
    f.bindContext();
    EXPECT_EQ(glIsBuffer(buffer), GL_FALSE);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    f.releaseContext();
}

TEST_F(OpenGLFrameTest, AccessBufferIsMadeOnDemandAndClearZeroesTheTexture)
{
    std::vector<std::uint8_t> first = pattern(kWidth, kHeight, kWidth * 4, 1);
    auto frame = makeFrame(first.data());
    const GLuint buffer = frame->getAccessTexture();
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ(frame->getAccessTexture(), buffer);
    frame->clearTexture();
    EXPECT_EQ(textureOf(*frame), std::vector<std::uint8_t>(first.size(), 0));
}

TEST_F(OpenGLFrameTest, FramesMoveBetweenThreadsWithTheirContext)
{
    std::vector<std::uint8_t> first = pattern(kWidth, kHeight, kWidth * 4, 9);
    auto frame = makeFrame(first.data());
    std::vector<std::uint8_t> seen;
    // An OpenGL context can be current on one thread at a time. The reader can map the frame only
    // because construction released the context on the test's thread.
    std::thread reader([&] {
        VideoFrameAccessor accessor(frame.get(), MapMode::Read, true);
        seen = mappedRows(accessor.readable());
    });
    reader.join();
    EXPECT_EQ(seen, first);
}

TEST_F(OpenGLFrameTest, ConstructionRefusals)
{
    MutableFrameData tenBit = createFrameInfo(4, 4, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_10));
    EXPECT_EQ(messageOf([&] { OpenGLVideoFrame frame(tenBit, device); }),
              "Invalid Component BitDepth, Only supports 8-bit.");
    MutableFrameData rgba = createFrameInfo(4, 4, MediaInfo(PixelLayout::RGBA, ComponentBits::Bits_8));
    EXPECT_EQ(messageOf([&] { OpenGLVideoFrame frame(rgba, device); }), "Invalid Pixel Layout, Only supports BGRA.");
    MutableFrameData bgra = createFrameInfo(4, 4, kBgra);
    EXPECT_EQ(messageOf([&] { OpenGLVideoFrame frame(bgra, std::make_shared<RawHardwareDevice>()); }),
              "Invalid hardware device supplied");
    std::vector<std::uint8_t> pixels(64);
    // 4 pixels need 16 bytes a row and 12 are given. The 64 bytes hold 4 full rows, so the stride
    // alone is at fault.
    MutableFrameData narrow = createFrameInfo(pixels.data(), 4, 4, 12, kBgra);
    EXPECT_EQ(messageOf([&] { OpenGLVideoFrame frame(narrow, device); }),
              "OpenGLVideoFrame::OpenGLVideoFrame - bytes per line 12 is less than width x 4 = 16");
    // The device refuses the format with its own message, before a frame's constructor can give
    // the layout message.
    EXPECT_EQ(messageOf([&] { device->createFrame(rgba); }),
              "OpenGLHardwareDevice::createFrame - Format is not supported");
    EXPECT_FALSE(device->getContext()->hasContext());
}

TEST_F(OpenGLFrameTest, DevicesAndFormats)
{
    struct Case {
        const char* name;
        MediaInfo media;
        bool supported;
    };
    const Case cases[] = {
        {"Bgra8", kBgra, true},
        {"Bgra8OtherMedia", {PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia}, true},
        {"AnyLayout", {PixelLayout::Any, ComponentBits::Bits_8}, true},
        {"AnyBits", {PixelLayout::BGRA, ComponentBits::Any}, true},
        {"Rgba8", {PixelLayout::RGBA, ComponentBits::Bits_8}, false},
        {"Bgra10", {PixelLayout::BGRA, ComponentBits::Bits_10}, false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value makes the test fail if supportsFormat returns without
        // writing the flag.
        bool flag = !c.supported;
        EXPECT_EQ(device->supportsFormat(c.media, &flag), c.supported) << c.name;
        EXPECT_EQ(flag, c.supported) << c.name;
    }

    EXPECT_EQ(device->getMediaId(), MediaId::OpenGLMedia);
    // A clone counts as the same device. A second device does not, even when it is built from this
    // one's context: it shares textures but has a context of its own.
    EXPECT_TRUE(device->isSameDevice(device->clone()));
    EXPECT_FALSE(device->isSameDevice(nullptr));
    EXPECT_FALSE(device->isSameDevice(std::make_shared<RawHardwareDevice>()));
    auto other = std::make_shared<OpenGLHardwareDevice>(nullptr);
    EXPECT_FALSE(device->isSameDevice(other));
    auto sharing = std::make_shared<OpenGLHardwareDevice>(device->getContext());
    EXPECT_FALSE(device->isSameDevice(sharing));
    EXPECT_NE(sharing->getContext(), device->getContext());

    IHardwareDevicePtr made = MediaFactory::createHWDevice(MediaId::OpenGLMedia);
    EXPECT_EQ(made->getDeviceId(), "OpenGLHardwareDevice");
    IVideoFramePtr frame = MediaFactory::createMedia(createFrameInfo(4, 4, kBgra));
    EXPECT_EQ(frame->getMediaId(), MediaId::OpenGLMedia);
}

TEST_F(OpenGLFrameTest, FramesOfSharingDevicesSeeEachOthersTextures)
{
    auto sharing = std::make_shared<OpenGLHardwareDevice>(device->getContext());
    std::vector<std::uint8_t> first = pattern(kWidth, kHeight, kWidth * 4, 11);
    auto frame = makeFrame(first.data());
    OpenGLFunctions& f = *sharing->getFunctions();
    f.bindContext();
    // Texture names are common to contexts that share objects, so the name made in the first
    // device's context is known in this one. glIsTexture asks the current context, hence the
    // binding through the sharing device.
    EXPECT_EQ(glIsTexture(frame->getTexture()), GL_TRUE);
    f.releaseContext();
}
