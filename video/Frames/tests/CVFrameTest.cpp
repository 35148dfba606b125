#include "video/Frames/CVFrame.h"
#include "video/Frames/CVHardwareDevice.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/testing/ExceptionMessage.h"
#include "video/Frames/testing/FramePixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using FramesTesting::messageOf;
using FramesTesting::pixelsOf;
using FramesTesting::setPixels;
using namespace Platform::CoreVideo;

const MediaInfo kBgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia);

std::shared_ptr<CVFrame> makeFrame(unsigned long width, unsigned long height)
{
    return std::static_pointer_cast<CVFrame>(CVHardwareDevice().createFrame(createFrameInfo(width, height, kBgra)));
}

struct FormatCase {
    const char* name;
    MediaInfo media;
    const char* text; // empty when the format is supported
};

const FormatCase kFormats[] = {
    {"Bgra", kBgra, ""},
    {"Rgba", MediaInfo(PixelLayout::RGBA, ComponentBits::Bits_8), "Pixel layout does not have a translated OS type"},
    {"Nv12", MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8), "Pixel layout does not have a translated OS type"},
    {"AnyLayout", MediaInfo(PixelLayout::Any, ComponentBits::Bits_8),
     "Pixel layout does not have a translated OS type"},
    {"TenBitBgra", MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_10), "Only supports 8-bit component media"},
    {"AnyBits", MediaInfo(PixelLayout::BGRA, ComponentBits::Any), "Only supports 8-bit component media"},
};

class CVFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CVFormats, OnlyEightBitBgraHasAPixelFormat)
{
    const FormatCase& c = GetParam();
    const CVHardwareDevice device;
    const bool supported = std::string(c.text).empty();
    bool flag = true;
    EXPECT_EQ(device.supportsFormat(c.media, &flag), supported);
    EXPECT_TRUE(flag) << "set when supported, left as it was when not";
    flag = false;
    device.supportsFormat(c.media, &flag);
    EXPECT_EQ(flag, supported);
    if (supported) {
        EXPECT_EQ(device.getFormat(c.media), 0x42475241u);
        return;
    }
    const std::string refusal = std::string("CVHardwareDevice::getFormat - ") + c.text;
    EXPECT_EQ(messageOf([&] { device.getFormat(c.media); }), refusal);
    FrameData data = createFrameInfo(4, 4, c.media);
    EXPECT_EQ(messageOf([&] { device.createFrame(data); }), refusal) << "the frame's construction refuses it";
}

INSTANTIATE_TEST_SUITE_P(Table, CVFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CVFrameTest, IdentifiesItselfAndItsDevice)
{
    auto frame = makeFrame(4, 4);
    const auto& device = frame->getAttachedHardwareDevice();
    EXPECT_EQ(frame->name(), "CVFrame");
    EXPECT_EQ(frame->getMediaId(), MediaId::CVMedia);
    EXPECT_EQ(frame->getMemoryType(), MemoryType::GpuMemory);
    EXPECT_EQ(device->getVideoFrameId(), "CVFrame");
    EXPECT_EQ(device->getDeviceId(), "CVHardwareDevice");
    EXPECT_EQ(device->getMediaId(), MediaId::CVMedia);
    EXPECT_TRUE(device->isSameDevice(std::make_shared<RawHardwareDevice>()));
    EXPECT_NE(makeFrame(4, 4)->getAttachedHardwareDevice(), device) << "every frame gets a device of its own";
    EXPECT_TRUE(frame->pixelBuffer()->attributes().openGLCompatible);
    EXPECT_TRUE(frame->pixelBuffer()->attributes().metalCompatible);
}

TEST(CVFrameTest, RefusesOtherDevicesAndBuffersItCannotMake)
{
    const FrameData data = createFrameInfo(4, 4, kBgra);
    EXPECT_EQ(messageOf([&] { CVFrame frame(data, std::make_shared<RawHardwareDevice>()); }),
              "CVFrame::CVFrame - Invalid hardware device type");
    EXPECT_EQ(messageOf([&] { CVFrame frame(data, nullptr); }),
              "VideoFrame::VideoFrame - Invalid hardware device supplied");
    EXPECT_EQ(messageOf([&] { makeFrame(kMaxPixelBufferSide + 1, 2); }),
              "CVFrame::CVFrame - Failed to create the pixel buffer");
}

// The mapped stride is the pixel buffer's padded row, and the whole buffer starts zero, padding
// and the rows below the visible height included.
TEST(CVFrameTest, MapsWithThePaddedStrideOverAZeroedBuffer)
{
    const FrameData data = createFrameInfo(FrameInfo::Size{33, 5}, FrameInfo::Size{35, 7}, kBgra);
    auto frame = std::static_pointer_cast<CVFrame>(CVHardwareDevice().createFrame(data));
    VideoFrameAccessor access(frame.get(), MapMode::Read, true);
    const FrameData& mapped = access.readable();
    EXPECT_GT(mapped.bytesPerLine(), 35u * 4);
    EXPECT_EQ(mapped.bytesPerLine(), frame->pixelBuffer()->bytesPerRow());
    EXPECT_EQ(mapped.bits(), frame->pixelBuffer()->baseAddress());
    const unsigned char* bytes = mapped.bits();
    EXPECT_TRUE(std::all_of(bytes, bytes + mapped.bytesPerLine() * 7, [](unsigned char b) { return b == 0; }));
}

TEST(CVFrameTest, CopiesTheDescriptionsPixelsRowByRowAtItsOwnStride)
{
    const unsigned long w = 6, h = 4;
    std::vector<unsigned char> source(w * 4 * h + 8 * h);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 7 + 1);
    // Source rows 8 bytes longer than the pixels: only each row's first pixels land in the frame.
    const unsigned int stride = w * 4 + 8;
    auto frame = std::static_pointer_cast<CVFrame>(
        CVHardwareDevice().createFrame(createFrameInfo(source.data(), w, h, stride, kBgra)));
    const std::vector<std::uint32_t> pixels = pixelsOf(*frame);
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x) {
            const unsigned char* p = source.data() + y * stride + 4 * x;
            ASSERT_EQ(pixels[y * w + x], p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        }
    // Equal strides copy in one piece: a copy of a pixel-buffer frame is one.
    IVideoFramePtr copy = frame->copyFrame();
    EXPECT_EQ(copy->getMediaId(), MediaId::CVMedia);
    EXPECT_EQ(pixelsOf(*copy), pixels);
}

struct LockCase {
    const char* name;
    MapMode mode;
    bool readOnly;
};

class CVFrameLocks : public ::testing::TestWithParam<LockCase> {};

// A read mapping takes the buffer's read-only lock and ends it with the same flag, so the buffer
// does not count it as a change; the other modes lock it writable.
TEST_P(CVFrameLocks, MappingLocksTheBufferWithTheModesFlag)
{
    const LockCase& c = GetParam();
    auto frame = makeFrame(8, 2);
    const PixelBufferRef buffer = frame->pixelBuffer();
    const std::uint64_t seed = buffer->seed();
    frame->map(c.mode);
    EXPECT_EQ(buffer->lockCount(), 1);
    EXPECT_EQ(buffer->readOnlyLockCount(), c.readOnly ? 1 : 0);
    frame->unmap();
    EXPECT_EQ(buffer->lockCount(), 0);
    EXPECT_EQ(buffer->seed(), c.readOnly ? seed : seed + 1);
    EXPECT_EQ(buffer->baseAddress(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, CVFrameLocks,
                         ::testing::Values(LockCase{"Read", MapMode::Read, true},
                                           LockCase{"Write", MapMode::Write, false},
                                           LockCase{"ReadWrite", MapMode::ReadWrite, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CVFrameTest, DestroyedWhileMappedUnlocksItsBufferFirst)
{
    auto frame = makeFrame(8, 2);
    const PixelBufferRef buffer = frame->pixelBuffer();
    frame->map(MapMode::Write);
    frame->getWritableVideoData().bits()[5] = 0xA5;
    frame.reset();
    EXPECT_EQ(buffer->lockCount(), 0);
    EXPECT_EQ(buffer->seed(), 2u) << "the construction's zeroing and the open mapping both ended";
    ASSERT_EQ(buffer->lockBaseAddress(kLockReadOnly), kStatusSuccess);
    EXPECT_EQ(buffer->baseAddress()[5], 0xA5);
    buffer->unlockBaseAddress(kLockReadOnly);

    auto reading = makeFrame(8, 2);
    const PixelBufferRef readBuffer = reading->pixelBuffer();
    reading->map(MapMode::Read);
    reading.reset();
    EXPECT_EQ(readBuffer->lockCount(), 0) << "unlocked with the read-only flag it was locked with";
}

TEST(CVFrameTest, TakesOverAnotherBuffersPictureThroughTheTransfer)
{
    // A decoder's output: 4:2:0 at another size, mid grey (Y 126, chroma neutral).
    PixelBufferRef decoded;
    ASSERT_EQ(createPixelBuffer(16, 12, kPixelFormat420YpCbCr8BiPlanarVideoRange, {}, decoded), kStatusSuccess);
    decoded->lockBaseAddress(kLockNone);
    std::fill(decoded->baseAddressOfPlane(0), decoded->baseAddressOfPlane(0) + decoded->bytesPerRowOfPlane(0) * 12,
              126);
    std::fill(decoded->baseAddressOfPlane(1), decoded->baseAddressOfPlane(1) + decoded->bytesPerRowOfPlane(1) * 6, 128);
    decoded->unlockBaseAddress(kLockNone);

    auto frame = makeFrame(8, 6);
    ASSERT_TRUE(frame->convertFromBaseType(decoded));
    for (std::uint32_t pixel : pixelsOf(*frame)) {
        // (126 - 16) x 255 / 219 = 128.
        ASSERT_NEAR(static_cast<int>(pixel & 0xFF), 128, 2);
        ASSERT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 128, 2);
        ASSERT_EQ(pixel >> 24, 255u);
    }
    EXPECT_FALSE(frame->convertFromBaseType(nullptr));
    EXPECT_FALSE(frame->convertFromBaseType(frame->pixelBuffer())) << "a buffer cannot be its own source";
}

} // namespace
