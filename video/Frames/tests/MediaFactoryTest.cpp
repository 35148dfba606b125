/*
 * Checks that a media id leads to the right device and frame class, and that pictures survive the
 * way between raw and pixel buffer frames. Pixels written with setPixels are read back with
 * pixelsOf after a conversion, a copy or a partial copy, so the comparisons do not depend on how a
 * frame stores its rows. The partial copy joins three parts: the source's tracker supplies the
 * rectangles, the frames move the pixels, and a recording tracker on the target shows what was
 * marked. Refusals are compared by their exception text.
 */
#include "video/Frames/MediaFactory.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/CVHardwareDevice.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/testing/ExceptionMessage.h"
#include "video/Frames/testing/FramePixels.h"
#include "video/Frames/testing/GridReference.h"
#include "video/Frames/testing/RecordingChangeTracker.h"

#include "utilities/EnumParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using FramesTesting::messageOf;
using FramesTesting::pixelsOf;
using FramesTesting::setPixels;
using Rect = IChangeTracker::Rectangle;

class DeviceKinds : public ::testing::TestWithParam<MediaId> {};

TEST_P(DeviceKinds, MediaIdsWithoutADeviceKindAreRefused)
{
    EXPECT_EQ(messageOf([&] { MediaFactory::createHWDevice(GetParam()); }), "Invalid media id");
}

// Each case is named by the enum parser's text for its id, so a failure shows the enumerator.
// These names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Ids, DeviceKinds,
                         ::testing::Values(MediaId::D3D11Media, MediaId::D3D10Media, MediaId::D3D9Media,
                                           MediaId::CudaMedia, MediaId::PixmapMedia, MediaId::Unknown, MediaId::Any),
                         [](const auto& info) { return Cxx::getParser<MediaId>().toString(info.param); });

TEST(MediaFactoryTest, MakesDevicesAndFramesByMediaId)
{
    EXPECT_EQ(MediaFactory::createHWDevice(MediaId::RawMedia)->getDeviceId(), "RawHardwareDevice");
    EXPECT_EQ(MediaFactory::createHWDevice(MediaId::CVMedia)->getDeviceId(), "CVHardwareDevice");

    const MediaInfo cv(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia);
    const FrameData data = createFrameInfo(8, 4, cv);
    EXPECT_EQ(MediaFactory::createMedia(data)->name(), "CVFrame");
    // The media id argument chooses the device; a device of another kind is replaced.
    const IHardwareDevicePtr cvDevice = std::make_shared<CVHardwareDevice>();
    // Data and device both say CVMedia here, and the RawMedia argument still wins over the two of
    // them.
    const IVideoFramePtr raw = MediaFactory::createMedia(MediaId::RawMedia, data, cvDevice);
    EXPECT_EQ(raw->name(), "RawVideoFrame");
    EXPECT_EQ(raw->getAttachedHardwareDevice()->getMediaId(), MediaId::RawMedia);
    // Without an id argument the data's own media id decides: it says CVMedia, so the raw device
    // passed in does not lead to a raw frame.
    EXPECT_EQ(MediaFactory::createMedia(data, std::make_shared<RawHardwareDevice>())->name(), "CVFrame");
}

TEST(MediaFactoryTest, ConversionsAndCopiesCrossIntoPixelBufferFrames)
{
    IVideoFramePtr raw = FramesTesting::makePackedFrame(MediaId::RawMedia, 9, 5);
    // 45 pixels fill the 9 by 5 frame exactly. The odd width makes a row of 36 bytes, so a mix-up
    // of row length and stride would shift the later rows.
    const std::vector<std::uint32_t> picture = FramesTesting::randomPixels(45, 12);
    setPixels(*raw, picture);
    IVideoFramePtr cv = raw->convertFrame(MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia));
    EXPECT_EQ(cv->name(), "CVFrame");
    EXPECT_EQ(pixelsOf(*cv), picture);
    EXPECT_EQ(pixelsOf(*cv->copyFrame()), picture);
    // The message comes from CVHardwareDevice, which shows that a request for MediaId::Any is
    // answered by the frame's own kind of device.
    EXPECT_EQ(messageOf([&] { cv->convertFrame(MediaInfo(PixelLayout::RGBA, ComponentBits::Bits_8, MediaId::Any)); }),
              "CVHardwareDevice::getFormat - Pixel layout does not have a translated OS type");
}

// Only the tracked rectangles move, at their own place, between frames of other kinds, strides,
// buffer sizes and orientations; each is marked in the target's tracker.
TEST(MediaFactoryTest, CopyChangesToPaintsTheDirtyRectanglesOnly)
{
    const MediaInfo cvBgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia);
    IVideoFramePtr source = MediaFactory::createMedia(createFrameInfo(48, 40, cvBgra));
    const std::vector<std::uint32_t> picture = FramesTesting::randomPixels(48 * 40, 13);
    setPixels(*source, picture);
    auto tracker = std::make_shared<BlockmapChangeTracker>(48, 40, FrameOrientation::Default, Resolution16);
    tracker->addDirty(1, 1, 2, 2);
    tracker->addDirty(40, 30, 1, 1);
    source->setChangeTracker(tracker);

    // The 48 by 40 picture lies in a 64 by 48 buffer, so the target's rows are longer than the
    // picture is wide.
    MutableFrameData targetInfo =
        createFrameInfo(FrameInfo::Size{48, 40}, FrameInfo::Size{64, 48},
                        MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia));
    // The orientation has to be in the description before the frame is created from it.
    targetInfo.setOrientation(FrameOrientation::Rotated180);
    IVideoFramePtr target = MediaFactory::createMedia(targetInfo);
    auto marks = std::make_shared<FramesTesting::RecordingChangeTracker>();
    target->setChangeTracker(marks);
    source->copyChangesTo(target);

    // The expected rectangles are read back from the tracker instead of repeating the addDirty
    // arguments, so the test holds even where the tracker reports larger areas than were added.
    const std::vector<Rect> dirty = tracker->getDirtyAreas();
    // Comparing the vectors checks the order and the number of the marks as well as their places.
    EXPECT_EQ(marks->marks, dirty);
    const std::vector<std::uint32_t> pixels = pixelsOf(*target);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            const bool inside = std::any_of(dirty.begin(), dirty.end(), [&](const Rect& r) {
                // Right and bottom are exclusive: a rectangle from 0 to 16 covers columns 0 to 15.
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            // Pixel (40, 30) is entry 30 * 48 + 40 = 1480. The target was never painted, so the
            // zero outside the rectangles also relies on a new raw frame starting out cleared.
            ASSERT_EQ(pixels[y * 48 + x], inside ? picture[y * 48 + x] : 0u) << x << "," << y;
        }

    IVideoFramePtr nv12 = FramesTesting::makePackedFrame(MediaId::RawMedia, 48, 40, PixelLayout::NV12);
    IVideoFramePtr nv12Target = FramesTesting::makePackedFrame(MediaId::RawMedia, 48, 40, PixelLayout::NV12);
    // Both frames have the same kind, size and layout, so the NV12 layout is the one reason left
    // for the refusal.
    EXPECT_EQ(messageOf([&] { nv12->copyChangesTo(nv12Target); }), "Only supports BGRA and RGBA formats")
        << "the painter draws 32-bit frames only";
}

} // namespace
