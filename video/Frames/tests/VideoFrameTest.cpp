/*
 * Tests raw video frames through construction, mapping, scoped access, pixel copying, format
 * checks, pooling, device choice and the copying of changed areas. messageOf turns a call into the
 * text of its exception, or "(no exception)" if nothing is thrown, so tests compare exact messages
 * and, through them, which check comes first. Pixel tests fill a source with counting, so that a
 * byte's value tells where it came from, and compare buffers afterwards. Each test builds its own
 * frames; only the constant formats below are shared.
 */
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/NullChangeTracker.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/RawVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/Frames/VideoPoolResourceRing.h"
#include "video/Frames/testing/AllocationCounter.h"
#include "video/Frames/testing/ExceptionMessage.h"
#include "video/Frames/testing/GridReference.h"
#include "video/Frames/testing/ScriptedVideoFrame.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using FramesTesting::ScriptedVideoFrame;
using Rect = IChangeTracker::Rectangle;

const MediaInfo kBgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);
const MediaInfo kNv12(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia);
const MediaInfo kYv12(PixelLayout::YV12, ComponentBits::Bits_8, MediaId::RawMedia);

using FramesTesting::messageOf;

// Byte i holds i + 1, so a wrong offset shows as a wrong value and a byte that was never copied,
// still 0, cannot match. The count wraps to 0 at index 255, so this holds for shorter buffers
// only.
std::vector<std::uint8_t> counting(size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

// The cast is unchecked, so the frame must really be a RawVideoFrame. The result is a copy, which
// later writes to the frame do not change.
std::vector<std::uint8_t> bufferOf(const IVideoFramePtr& frame)
{
    return std::static_pointer_cast<RawVideoFrame>(frame)->getBuffer();
}

struct ConstructCase {
    const char* name;
    bool device;
    FrameInfo::Size size;
    FrameInfo::Size buffer;
    const char* text;
};

class FrameConstruction : public ::testing::TestWithParam<ConstructCase> {};

// Cases carry more than one bad value to pin the order: NoDevice also has a 0 x 0 size yet must
// report the device, and ZeroWidth also has a 0 x 0 buffer yet must report the size.
TEST_P(FrameConstruction, ChecksDeviceThenSizeThenBuffer)
{
    const ConstructCase& c = GetParam();
    const MutableFrameData data = createFrameInfo(c.size, c.buffer, kBgra);
    IHardwareDevicePtr device = c.device ? std::make_shared<RawHardwareDevice>() : nullptr;
    EXPECT_EQ(messageOf([&] { RawVideoFrame frame(data, device); }), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameConstruction,
    ::testing::Values(
        ConstructCase{"NoDevice", false, {0, 0}, {0, 0}, "VideoFrame::VideoFrame - Invalid hardware device supplied"},
        ConstructCase{"ZeroWidth", true, {0, 4}, {0, 0}, "VideoFrame::VideoFrame - Invalid size dimensions"},
        ConstructCase{"ZeroBufferHeight", true, {4, 4}, {4, 0}, "VideoFrame::VideoFrame - Invalid buffer dimensions"},
        ConstructCase{"Fine", true, {4, 4}, {4, 4}, "(no exception)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoFrameTest, MappingProtocol)
{
    RawVideoFrame frame(createFrameInfo(4, 2, kBgra));
    EXPECT_EQ(frame.getMediaInfo(), kBgra);
    EXPECT_EQ(messageOf([&] { frame.unmap(); }), "VideoFrame::unmap - VideoFrame is not mapped");
    EXPECT_EQ(messageOf([&] { frame.getWritableVideoData(); }), "VideoFrame is not mapped");
    EXPECT_EQ(messageOf([&] { frame.getReadableVideoData(); }),
              "VideoFrame::getReadableVideoData - VideoFrame is not mapped");

    frame.map(MapMode::Read);
    EXPECT_EQ(messageOf([&] { frame.map(MapMode::Read); }), "VideoFrame::map - VideoFrame is already mapped");
    // A Read mapping hands out the frame's own storage, not a copy, and refuses write access.
    EXPECT_EQ(frame.getReadableVideoData().bits(), frame.getBuffer().data());
    EXPECT_THROW(frame.getWritableVideoData(), Utilities::Exception);
    frame.unmap();
    EXPECT_EQ(frame.getFrameInfo().pixelLayout(), PixelLayout::BGRA);

    frame.map(MapMode::Write);
    // A Write mapping can be read as well. Four BGRA pixels of 4 bytes make the 16 bytes a line.
    EXPECT_EQ(frame.getReadableVideoData().bytesPerLine(), 16u);
    frame.getWritableVideoData().bits()[0] = 9;
    frame.unmap();
    EXPECT_EQ(frame.getBuffer()[0], 9) << "unmapping keeps the pixels";
    frame.map(MapMode::ReadWrite);
    frame.unmap();
    EXPECT_THROW(frame.getWritableVideoData(), Utilities::Exception);
}

TEST(VideoFrameTest, NewFramesReportTheWholeFrameAndKeepTimestamps)
{
    RawVideoFrame frame(createFrameInfo(64, 48, kNv12));
    ASSERT_TRUE(frame.changeTracker());
    EXPECT_TRUE(frame.changeTracker()->hasChanges());
    EXPECT_EQ(frame.changeTracker()->getDirtyAreas(), (std::vector<Rect>{{0, 0, 64, 48}}));

    // An unknown name yields the default time point, not an exception; adding a name twice keeps
    // the later value.
    EXPECT_EQ(frame.getTimestamp("decoded"), IVideoFrame::TimePoint{});
    const auto early = std::chrono::steady_clock::now();
    frame.addTimestamp("decoded", early);
    frame.addTimestamp("decoded", early + std::chrono::seconds(1));
    EXPECT_EQ(frame.getTimestamp("decoded"), early + std::chrono::seconds(1));
}

TEST(VideoFrameAccessorTest, MapsOnlyWhatIsNotMappedAndUnlocksOnEveryPath)
{
    ScriptedVideoFrame frame(createFrameInfo(4, 4, kBgra));
    EXPECT_EQ(messageOf([] { VideoFrameAccessor(nullptr, MapMode::Read, true); }),
              "VideoFrameAccessor::VideoFrameAccessor - Invalid frame supplied");

    // The frame is mapped by hand first, so the accessor takes only the lock: it does not remap
    // for its Write request, and leaving the scope releases the lock but keeps the mapping.
    frame.map(MapMode::Read);
    {
        VideoFrameAccessor access(&frame, MapMode::Write, true);
        EXPECT_EQ(frame.lockDepth, 1);
        EXPECT_THROW(access.writable(), Utilities::Exception) << "the frame keeps its Read mapping";
        EXPECT_NO_THROW(access.readable());
    }
    EXPECT_TRUE(frame.isMapped());
    EXPECT_EQ(frame.lockDepth, 0);
    frame.unmap();

    frame.failMap = true;
    // When a constructor throws, the object's own destructor does not run, so the lock has to be
    // given back on the way out of the constructor.
    EXPECT_THROW(VideoFrameAccessor(&frame, MapMode::Read, true), Utilities::Exception);
    EXPECT_EQ(frame.lockDepth, 0) << "a failed map gives the lock back";

    frame.failMap = false;
    frame.failUnmap = true;
    {
        // Locks nest while the mapping is shared: outer maps ReadWrite, and inner finds the frame
        // mapped, so it can write although it asked for Read. inner is destroyed first and leaves
        // the mapping to outer, whose unmap then fails on purpose.
        VideoFrameAccessor outer(&frame, MapMode::ReadWrite, true);
        VideoFrameAccessor inner(&frame, MapMode::Read, true);
        EXPECT_EQ(frame.lockDepth, 2);
        EXPECT_NO_THROW(inner.writable());
    }
    EXPECT_EQ(frame.lockDepth, 0) << "a failed unmap is logged and the lock still released";
    EXPECT_FALSE(frame.isMapped());
}

TEST(RawVideoFrameTest, BuffersStartZeroAndCopyTheFirstPlaneByStride)
{
    // 5 x 3 pixels at 12 bits are 22.5 bytes; the expected size is that rounded down.
    RawVideoFrame empty(createFrameInfo(5, 3, kNv12));
    EXPECT_EQ(empty.getBuffer(), std::vector<std::uint8_t>(22, 0));

    std::vector<std::uint8_t> wide = counting(3 * 24);
    // Source rows are 24 bytes apart, but four BGRA pixels need 16, so the frame packs them: its
    // row 1 starts at byte 16 and takes source bytes 24 to 39.
    RawVideoFrame narrowed(createFrameInfo(wide.data(), 4, 3, 24, kBgra));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(std::vector<std::uint8_t>(narrowed.getBuffer().begin() + 16 * row,
                                            narrowed.getBuffer().begin() + 16 * (row + 1)),
                  std::vector<std::uint8_t>(wide.begin() + 24 * row, wide.begin() + 24 * row + 16));

    std::vector<std::uint8_t> tight = counting(3 * 8);
    // Here the source stride of 8 is shorter than the 16-byte row, so only 8 bytes a row may be
    // read. Row 1 still starts at byte 16, with tight[8].
    RawVideoFrame padded(createFrameInfo(tight.data(), 4, 3, 8, kBgra));
    EXPECT_EQ(padded.getBuffer()[8], 0) << "the tail of each row stays zero";
    EXPECT_EQ(padded.getBuffer()[16], tight[8]);

    std::vector<std::uint8_t> visible = counting(2 * 16);
    // The picture has 2 rows in a 4-row buffer, and visible holds just those 32 bytes. Copying the
    // full buffer height would read past its end.
    MutableFrameData tall = createFrameInfo(FrameInfo::Size{4, 2}, FrameInfo::Size{4, 4}, kBgra);
    tall.setBits(visible.data());
    tall.setByteStride(16);
    RawVideoFrame partial(tall);
    EXPECT_EQ(std::vector<std::uint8_t>(partial.getBuffer().begin(), partial.getBuffer().begin() + 32), visible);
    EXPECT_EQ(std::vector<std::uint8_t>(partial.getBuffer().begin() + 32, partial.getBuffer().end()),
              std::vector<std::uint8_t>(32, 0));
}

TEST(RawVideoFrameTest, FramesMadeFromPlanarPixelsGetTheirChroma)
{
    for (const MediaInfo& media : {kNv12, kYv12}) {
        RawVideoFrame source(createFrameInfo(6, 4, media));
        source.getBuffer() = counting(source.getBuffer().size());
        IVideoFramePtr copy = source.copyFrame();
        const auto& copied = bufferOf(copy);
        const auto& original = source.getBuffer();
        // Luma and every chroma sample of the picture come across.
        const size_t used = media.pixelLayout() == PixelLayout::NV12 ? 36 : 24 + 2 * 6;
        // Both formats need 36 bytes for 6 x 4: 24 luma, then 12 interleaved chroma bytes for NV12
        // or two 3 x 2 planes for YV12. Bytes beyond that are not compared.
        EXPECT_EQ(std::vector<std::uint8_t>(copied.begin(), copied.begin() + static_cast<long>(used)),
                  std::vector<std::uint8_t>(original.begin(), original.begin() + static_cast<long>(used)))
            << Cxx::getParser<PixelLayout>().toString(media.pixelLayout());
    }
}

TEST(RawVideoFrameTest, FramesMadeFromPlanarPixelBuffersGetTheirChroma)
{
    // A YV12 picture of 4 x 2 at stride 6 (a padded row): Y 12 bytes, then U and V of 3 x 1.
    std::vector<std::uint8_t> pixels = counting(12 + 3 + 3);
    RawVideoFrame frame(createFrameInfo(pixels.data(), 4, 2, 6, kYv12));
    VideoFrameAccessor access(&frame, MapMode::Read, true);
    const FrameData& d = access.readable();
    // The first chroma plane follows the 2 x 6 luma bytes, at 12, and is read through uPtr; the
    // second follows 3 bytes later, at 15, through vPtr.
    EXPECT_EQ(d.uPtr()[0], pixels[12]);
    EXPECT_EQ(d.uPtr()[1], pixels[13]);
    EXPECT_EQ(d.vPtr()[0], pixels[15]);
    EXPECT_EQ(d.vPtr()[1], pixels[16]);
    // The frame drops the row padding: row 1, column 3 is byte 7 in the frame but byte 9 in the
    // source.
    EXPECT_EQ(d.yPtr()[4 + 3], pixels[6 + 3]);
}

TEST(RawVideoFrameTest, AdoptedBuffersAreCheckedAgainstTheLayout)
{
    const MutableFrameData data = createFrameInfo(8, 4, kNv12);
    // 8 x 4 NV12 takes 32 luma and 16 chroma bytes, so 47 is one short.
    EXPECT_EQ(messageOf([&] { RawVideoFrame(std::vector<std::uint8_t>(47), data); }),
              "RawVideoFrame::RawVideoFrame - buffer of 47 bytes is smaller than the image size 48");
    std::vector<std::uint8_t> bytes = counting(48);
    // Taken before the move, after which bytes no longer owns the storage. A moved vector hands
    // over its allocation, so an equal address shows that no pixels were copied.
    const std::uint8_t* storage = bytes.data();
    RawVideoFrame adopted(std::move(bytes), data);
    EXPECT_EQ(adopted.getBuffer().data(), storage) << "moved in, not copied";
    VideoFrameAccessor access(&adopted, MapMode::Read, true);
    EXPECT_EQ(access.readable().uvPtr(), storage + 32);
}

struct FormatCase {
    const char* name;
    MediaInfo media;
    bool supported;
};

class RawDeviceFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RawDeviceFormats, EightBitBgraRgbaNv12Yv12Only)
{
    RawHardwareDevice device;
    // Starts as the opposite of the expected answer, so the test fails if supportsFormat leaves
    // the flag untouched.
    bool flag = !GetParam().supported;
    EXPECT_EQ(device.supportsFormat(GetParam().media, &flag), GetParam().supported);
    EXPECT_EQ(flag, GetParam().supported);
    MutableFrameData data = createFrameInfo(4, 4, GetParam().media);
    EXPECT_EQ(messageOf([&] { device.createFrame(data); }),
              GetParam().supported ? "(no exception)" : "RawHardwareDevice::createFrame - Format is not supported");
}

// The media id does not count: RGBA marked CVMedia is accepted. Any is no wildcard here, neither
// as layout nor as depth.
INSTANTIATE_TEST_SUITE_P(
    Formats, RawDeviceFormats,
    ::testing::Values(FormatCase{"Nv12", {PixelLayout::NV12, ComponentBits::Bits_8}, true},
                      FormatCase{"RgbaOtherMedia", {PixelLayout::RGBA, ComponentBits::Bits_8, MediaId::CVMedia}, true},
                      FormatCase{"Yuy2", {PixelLayout::YUY2, ComponentBits::Bits_8}, false},
                      FormatCase{"ByteArray", {PixelLayout::ByteArray, ComponentBits::Bits_8}, false},
                      FormatCase{"TenBit", {PixelLayout::BGRA, ComponentBits::Bits_10}, false},
                      FormatCase{"AnyLayout", {PixelLayout::Any, ComponentBits::Bits_8}, false},
                      FormatCase{"AnyBits", {PixelLayout::BGRA, ComponentBits::Any}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands for a device of another media kind.
class OtherDevice : public RawHardwareDevice {
public:
    MediaId getMediaId() const override { return MediaId::OpenGLMedia; }
};

TEST(VideoPoolCheckoutTest, CheckoutsAndReturnsAllocateNothing)
{
    const FrameInfo info =
        createFrameInfo(8, 8, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia));
    auto ring = std::make_shared<VideoPoolResourceRing>();
    ring->checkin(std::make_shared<RawVideoFrame>(info));
    ring->checkin(std::make_shared<RawVideoFrame>(info));
    FramesTesting::AllocationScope allocations;
    for (int i = 0; i < 1000; ++i) {
        // lent and second use up both frames, while copy shares lent's loan instead of taking a
        // third. The wait is 0 ms, so a frame not returned at the end of one round makes the next
        // round fail.
        VideoPoolCheckout lent = ring->checkout(std::chrono::milliseconds(0));
        VideoPoolCheckout copy = lent;
        VideoPoolCheckout second = ring->checkout(std::chrono::milliseconds(0));
        ASSERT_TRUE(lent && second);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(ring->freeFrames(), 2u);
}

TEST(MediaFactoryTest, DevicesByMediaId)
{
    EXPECT_EQ(messageOf([] { MediaFactory::createHWDevice(MediaId::PixmapMedia); }), "Invalid media id");
    const IHardwareDevicePtr other = std::make_shared<OtherDevice>();
    // other reports OpenGLMedia, which does not match the RawMedia asked for. The frame must carry
    // a different device object that still counts as the same device.
    IVideoFramePtr frame = MediaFactory::createMedia(MediaId::RawMedia, createFrameInfo(4, 4, kBgra), other);
    EXPECT_EQ(frame->getMediaId(), MediaId::RawMedia);
    EXPECT_NE(frame->getAttachedHardwareDevice(), other);
    EXPECT_TRUE(frame->getAttachedHardwareDevice()->isSameDevice(other));

    RawHardwareDevice device;
    // device lives on the stack with no shared pointer owning it; the two frames hold separate
    // device objects.
    IVideoFramePtr a = device.createFrame(createFrameInfo(4, 4, kBgra));
    IVideoFramePtr b = device.createFrame(createFrameInfo(4, 4, kBgra));
    EXPECT_NE(a->getAttachedHardwareDevice(), b->getAttachedHardwareDevice());
}

TEST(VideoFrameCopyTest, CopiesAndConversionsMakeFramesOfTheRightKind)
{
    auto source = std::make_shared<RawVideoFrame>(createFrameInfo(8, 4, kBgra));
    source->getBuffer() = counting(source->getBuffer().size());
    IVideoFramePtr copy = source->copyFrame();
    EXPECT_EQ(copy->getFrameInfo(), source->getFrameInfo());
    EXPECT_EQ(bufferOf(copy), source->getBuffer());

    // Converting a frame into itself must not throw. The explicit IVideoFramePtr selects the
    // overload that fills an existing frame, not the one that takes a MediaInfo and returns a new
    // frame.
    source->convertFrame(IVideoFramePtr(source));
    EXPECT_EQ(messageOf([&] { source->convertFrame(IVideoFramePtr()); }),
              "VideoFrame::convertFrame - Invalid output frame supplied");
    EXPECT_EQ(messageOf([&] { source->convertFromFrame(IVideoFramePtr()); }),
              "VideoFrame::convertFromFrame - Invalid input frame supplied");

    IVideoFramePtr rgba = source->convertFrame(MediaInfo(PixelLayout::RGBA, ComponentBits::Bits_8, MediaId::Any));
    EXPECT_EQ(rgba->getMediaId(), MediaId::RawMedia);
    EXPECT_EQ(rgba->getSize(), source->getSize());
    // Red is byte 0 in RGBA and byte 2 in BGRA; with the counting fill both are 3.
    EXPECT_EQ(bufferOf(rgba)[0], source->getBuffer()[2]);

    // The failing conversion is YUY2 to BGRA: tenBit is built from kBgra and so has 8 bits a
    // component.
    auto tenBit = std::make_shared<RawVideoFrame>(createFrameInfo(8, 4, kBgra));
    auto yuy2 = std::make_shared<RawVideoFrame>(
        std::vector<std::uint8_t>(64), createFrameInfo(8, 4, MediaInfo(PixelLayout::YUY2, ComponentBits::Bits_8)));
    EXPECT_EQ(messageOf([&] { yuy2->convertFrame(IVideoFramePtr(tenBit)); }),
              "VideoFrame::convertData - Failed to convert into frame");
}

TEST(VideoFrameCopyTest, CopyChangesToMovesOnlyTheTrackedAreas)
{
    auto source = std::make_shared<RawVideoFrame>(createFrameInfo(64, 32, kBgra));
    source->getBuffer() = std::vector<std::uint8_t>(source->getBuffer().size(), 7);
    // The target holds the same 64 x 32 picture in an 80 x 40 buffer, so its rows are 320 bytes
    // apart, and it has another media id. Neither difference may stop the copy.
    auto target = std::make_shared<RawVideoFrame>(
        createFrameInfo(FrameInfo::Size{64, 32}, FrameInfo::Size{80, 40},
                        MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia)));
    auto targetTracker = std::make_shared<BlockmapChangeTracker>(64, 32, FrameOrientation::Default, Resolution16);
    target->setChangeTracker(targetTracker);

    auto tracker = std::make_shared<BlockmapChangeTracker>(64, 32, FrameOrientation::Default, Resolution16);
    // One dirty pixel marks its whole 16 x 16 block, so columns 16 to 31 of rows 16 to 31 are
    // copied.
    tracker->addDirty(16, 16, 1, 1);
    source->setChangeTracker(tracker);
    source->copyChangesTo(target);
    const auto& out = target->getBuffer();
    const size_t line = 80 * 4;
    EXPECT_EQ(out[16 * line + 16 * 4], 7);
    EXPECT_EQ(out[16 * line + 32 * 4], 0) << "outside the dirty block";
    EXPECT_EQ(out[15 * line + 16 * 4], 0);
    // The rectangle holds edges, not sizes: left 16, top 16, then right and bottom 32, both
    // exclusive. The copy marks the area in the target's tracker too.
    EXPECT_EQ(targetTracker->getDirtyAreas(), (std::vector<Rect>{{16, 16, 32, 32}}));

    source->setChangeTracker(std::make_shared<NullChangeTracker>(64, 32));
    source->copyChangesTo(target);
    // Last byte of the last visible pixel, row 31, column 63: 31 * 320 + 255 = 10175.
    EXPECT_EQ(out[31 * line + 63 * 4 + 3], 7) << "the default tracker copies everything";

    EXPECT_EQ(messageOf([&] { source->copyChangesTo(IVideoFramePtr()); }),
              "VideoFrame::copyChangesTo - Invalid surface supplied");
    auto smaller = std::make_shared<RawVideoFrame>(createFrameInfo(63, 32, kBgra));
    EXPECT_EQ(messageOf([&] { source->copyChangesTo(smaller); }), "Frame Attributes do not match");
}

} // namespace
