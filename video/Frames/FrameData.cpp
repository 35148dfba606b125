/*
 * Assigns descriptions to mapped frame data without touching its pointers, and answers plane
 * queries from the mapped strides and the visible height.
 */
#include "FrameData.h"

FrameData::FrameData(const FrameInfo& info) : FrameInfo(info) {}

FrameData::FrameData(const MediaInfo& media) : FrameInfo(media) {}

FrameData& FrameData::operator=(const FrameInfo& info)
{
    FrameInfo::operator=(info);
    return *this;
}

FrameData& FrameData::operator=(const MediaInfo& media)
{
    // Only the media part changes; sizes, orientation and bind flag stay as well.
    MediaInfo::operator=(media);
    return *this;
}

unsigned long FrameData::getChannelStride(PlanarChannels plane) const
{
    switch (plane) {
    case PlanarChannels::U:
        return m_uStride;
    case PlanarChannels::V:
        return m_vStride;
    default:
        return m_bytesPerLine;
    }
}

unsigned long FrameData::getChannelHeight(PlanarChannels plane) const
{
    return MediaInfo::getChannelHeight(plane, height());
}

unsigned long FrameData::getChannelSize(PlanarChannels plane) const
{
    // The first plane's stride is passed whichever plane is asked for, and it is 0 without mapped
    // pixels.
    return MediaInfo::getChannelSize(plane, bytesPerLine(), height());
}
