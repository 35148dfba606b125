#include "VideoFrame.h"

#include "FrameOrderLock.h"
#include "IHardwareDevice.h"
#include "MediaFactory.h"
#include "NullChangeTracker.h"
#include "Painter.h"
#include "VideoFrameAccessor.h"
#include "VideoFrameConversionSystem.h"

#include "utilities/Exception.h"

VideoFrame::VideoFrame(const FrameData& data, MediaId mediaId, IHardwareDevicePtr device)
    : m_frameData(static_cast<const FrameInfo&>(data)), m_device(std::move(device))
{
    if (!m_device)
        throw Utilities::Exception("VideoFrame::VideoFrame - Invalid hardware device supplied");
    if (data.width() == 0 || data.height() == 0)
        throw Utilities::Exception("VideoFrame::VideoFrame - Invalid size dimensions");
    if (data.bufferWidth() == 0 || data.bufferHeight() == 0)
        throw Utilities::Exception("VideoFrame::VideoFrame - Invalid buffer dimensions");
    m_frameData.setMediaId(mediaId);
    m_changeTracker =
        std::make_shared<NullChangeTracker>(static_cast<int>(data.width()), static_cast<int>(data.height()));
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
    Painter painter(target.get());
    // Both frames are locked in one order for every pair, so copies in opposite directions on two
    // threads cannot deadlock, and mapped once for all the rectangles: the target with its
    // content, because only the changed rectangles are written.
    const FrameOrderLock order(this, target.get());
    VideoFrameAccessor source(this, MapMode::Read, false);
    VideoFrameAccessor destination(target.get(), MapMode::ReadWrite, false);
    for (const IChangeTracker::Rectangle& area : m_changeTracker->getDirtyAreas())
        painter.drawFrame(this, PaintOperation::Copy, area, Utilities::Geometry::Point{area.left, area.top});
}
