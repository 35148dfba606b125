/*
 * Adds sizes and orientation to the media description: comparisons look at the visible size, while
 * the byte counts are worked out from the allocated buffer size.
 */
#include "FrameInfo.h"

FrameInfo::FrameInfo(const MediaInfo& media) : MediaInfo(media) {}

FrameInfo& FrameInfo::operator=(const MediaInfo& media)
{
    MediaInfo::operator=(media);
    return *this;
}

bool FrameInfo::operator==(const MediaInfo& other) const
{
    // The argument's static type picks the overload, so a FrameInfo passed as a MediaInfo
    // reference is compared without size or orientation.
    return MediaInfo::operator==(other);
}

bool FrameInfo::operator!=(const MediaInfo& other) const
{
    // The qualified name calls this class's comparison directly, without virtual dispatch.
    return !FrameInfo::operator==(other);
}

bool FrameInfo::operator==(const FrameInfo& other) const
{
    return MediaInfo::operator==(other) && m_size == other.m_size && m_orientation == other.m_orientation;
}

bool FrameInfo::operator!=(const FrameInfo& other) const
{
    return !(*this == other);
}

void FrameInfo::setSize(const Size& size, const Size& bufferSize)
{
    m_size = size;
    m_bufferSize = bufferSize;
}

unsigned long FrameInfo::getBytesPerLine() const
{
    // Padding columns count here, since rows are laid out at the buffer width.
    return MediaInfo::getBytesPerLine(bufferWidth());
}

unsigned long FrameInfo::getImageSize() const
{
    return MediaInfo::getImageSize(bufferWidth(), bufferHeight());
}

unsigned long FrameInfo::getBufferSize() const
{
    return getImageSize();
}

bool primaryAttributesMatch(const FrameInfo& a, const FrameInfo& b)
{
    return a.width() == b.width() && a.height() == b.height() && a.componentBits() == b.componentBits() &&
           a.pixelLayout() == b.pixelLayout();
}
