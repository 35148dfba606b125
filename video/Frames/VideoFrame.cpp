#include "VideoFrame.h"

#include "IHardwareDevice.h"
#include "MediaFactory.h"
#include "NullChangeTracker.h"
#include "FrameOrderLock.h"
#include "VideoFrameAccessor.h"
#include "VideoFrameConversionSystem.h"

#include "utilities/Exception.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies one rectangle of every plane between two mapped frames of the same layout and size.
// 4:2:0 chroma is copied for the chroma samples the rectangle's even-aligned cover touches.
void copyArea(const FrameData& from, FrameData& to, const IChangeTracker::Rectangle& area)
{
    const int width = static_cast<int>(std::min(from.width(), to.width()));
    const int height = static_cast<int>(std::min(from.height(), to.height()));
    const int left = std::max(area.left, 0), top = std::max(area.top, 0);
    const int right = std::min(area.right, width), bottom = std::min(area.bottom, height);
    if (left >= right || top >= bottom)
        return;
    auto rows = [](const unsigned char* src, unsigned long srcStride, unsigned char* dst, unsigned long dstStride,
                   long x, long y, long bytes, long count) {
        for (long r = 0; r < count; ++r)
            std::memcpy(dst + (y + r) * dstStride + x, src + (y + r) * srcStride + x, static_cast<size_t>(bytes));
    };
    const long bpp = from.pixelLayout() == PixelLayout::NV12 || from.pixelLayout() == PixelLayout::YV12
                         ? 1
                         : from.getBytesPerLine(1);
    rows(from.yPtr(), from.yStride(), to.yPtr(), to.yStride(), left * bpp, top, (right - left) * bpp, bottom - top);
    const long cx0 = left / 2, cy0 = top / 2;
    const long cx1 = std::min<long>((right + 1) / 2, width / 2), cy1 = std::min<long>((bottom + 1) / 2, height / 2);
    if (cx1 <= cx0 || cy1 <= cy0)
        return;
    if (from.pixelLayout() == PixelLayout::NV12) {
        rows(from.uvPtr(), from.uvStride(), to.uvPtr(), to.uvStride(), 2 * cx0, cy0, 2 * (cx1 - cx0), cy1 - cy0);
    } else if (from.pixelLayout() == PixelLayout::YV12) {
        rows(from.uPtr(), from.uStride(), to.uPtr(), to.uStride(), cx0, cy0, cx1 - cx0, cy1 - cy0);
        rows(from.vPtr(), from.vStride(), to.vPtr(), to.vStride(), cx0, cy0, cx1 - cx0, cy1 - cy0);
    }
}

} // namespace

VideoFrame::VideoFrame(const FrameData& data, MediaId mediaId, IHardwareDevicePtr device)
    : m_frameData(static_cast<const FrameInfo&>(data))
    , m_device(std::move(device))
{
    if (!m_device)
        throw Utilities::Exception("VideoFrame::VideoFrame - Invalid hardware device supplied");
    if (data.width() == 0 || data.height() == 0)
        throw Utilities::Exception("VideoFrame::VideoFrame - Invalid size dimensions");
    if (data.bufferWidth() == 0 || data.bufferHeight() == 0)
        throw Utilities::Exception("VideoFrame::VideoFrame - Invalid buffer dimensions");
    m_frameData.setMediaId(mediaId);
    m_changeTracker = std::make_shared<NullChangeTracker>(static_cast<int>(data.width()), static_cast<int>(data.height()));
}

FrameData& VideoFrame::getWritableVideoData()
{
    if (!isMapped())
        throw Utilities::Exception("VideoFrame is not mapped");
    if (m_mapMode == MapMode::Read)
        throw Utilities::Exception("VideoFrame::getWritableVideoData - VideoFrame is mapped for reading only");
    return m_frameData;
}

const FrameData& VideoFrame::getReadableVideoData() const
{
    if (!isMapped())
        throw Utilities::Exception("VideoFrame::getReadableVideoData - VideoFrame is not mapped");
    return m_frameData;
}

void VideoFrame::map(MapMode mode)
{
    if (isMapped())
        throw Utilities::Exception("VideoFrame::map - VideoFrame is already mapped");
    mapBits(m_frameData, mode);
    m_mapMode = mode;
}

void VideoFrame::unmap()
{
    if (!isMapped())
        throw Utilities::Exception("VideoFrame::unmap - VideoFrame is not mapped");
    unmapBits(m_mapMode);
    m_frameData.clearData();
}

void VideoFrame::addTimestamp(std::string name, TimePoint time)
{
    m_timestamps[std::move(name)] = time;
}

IVideoFrame::TimePoint VideoFrame::getTimestamp(const std::string& name) const
{
    const auto found = m_timestamps.find(name);
    return found == m_timestamps.end() ? TimePoint{} : found->second;
}

IVideoFramePtr VideoFrame::createFrame(const FrameData& data)
{
    return MediaFactory::createMedia(data.mediaId(), data, m_device);
}

IVideoFramePtr VideoFrame::createCopy()
{
    VideoFrameAccessor access(this, MapMode::Read, true);
    return createFrame(access.readable());
}

void VideoFrame::convertData(IVideoFramePtr target)
{
    if (!VideoFrameConversion::System::convertFrame(this, target.get()))
        throw Utilities::Exception("VideoFrame::convertData - Failed to convert into frame");
}

void VideoFrame::convertFromData(IVideoFramePtr source)
{
    if (!VideoFrameConversion::System::convertFrame(source.get(), this))
        throw Utilities::Exception("VideoFrame::convertFromData - Failed to convert into frame");
}

void VideoFrame::convertFrame(IVideoFramePtr target)
{
    if (!target)
        throw Utilities::Exception("VideoFrame::convertFrame - Invalid output frame supplied");
    if (target.get() == this)
        return;
    convertData(target);
    if (target->changeTracker())
        target->changeTracker()->copyChanges(m_changeTracker);
}

void VideoFrame::convertFromFrame(IVideoFramePtr source)
{
    if (!source)
        throw Utilities::Exception("VideoFrame::convertFromFrame - Invalid input frame supplied");
    if (source.get() == this)
        return;
    convertFromData(source);
    if (m_changeTracker)
        m_changeTracker->copyChanges(source->changeTracker());
}

IVideoFramePtr VideoFrame::convertFrame(const MediaInfo& media)
{
    FrameData description(static_cast<const FrameInfo&>(m_frameData));
    description = media;
    if (media.mediaId() == MediaId::Unknown || media.mediaId() == MediaId::Any)
        description.setMediaId(m_frameData.mediaId());
    IVideoFramePtr frame = createFrame(description);
    convertFrame(frame);
    return frame;
}

IVideoFramePtr VideoFrame::copyFrame()
{
    IVideoFramePtr copy = createCopy();
    if (copy->changeTracker())
        copy->changeTracker()->copyChanges(m_changeTracker);
    return copy;
}

void VideoFrame::copyChangesTo(const IVideoFramePtr& target)
{
    if (!target)
        throw Utilities::Exception("VideoFrame::copyChangesTo - Invalid surface supplied");
    if (!primaryAttributesMatch(target->getFrameInfo(), m_frameData))
        throw Utilities::Exception("Frame Attributes do not match");
    if (target.get() == this || !m_changeTracker)
        return;
    const FrameOrderLock order(this, target.get());
    VideoFrameAccessor source(this, MapMode::Read, true);
    VideoFrameAccessor destination(target.get(), MapMode::ReadWrite, true);
    const FrameData& from = source.readable();
    FrameData& to = destination.writable();
    for (const IChangeTracker::Rectangle& area : m_changeTracker->getDirtyAreas()) {
        copyArea(from, to, area);
        if (target->changeTracker())
            target->changeTracker()->addDirty(area.left, area.top, area.right - area.left, area.bottom - area.top);
    }
}
