#pragma once

#include "MediaInfo.h"

#include "utilities/Geometry/Geometry.h"

// A MediaInfo plus the visible size, the allocated buffer size (which may exceed the visible
// one), the orientation in which the pixels are stored and the bind flag. A plain value.
class FrameInfo : public MediaInfo {
public:
    using Size = Utilities::Geometry::SizeT<unsigned int>;

    FrameInfo(const MediaInfo& media = MediaInfo());
    FrameInfo& operator=(const MediaInfo& media);
    FrameInfo(const FrameInfo&) = default;
    FrameInfo& operator=(const FrameInfo&) = default;

    // Media part only.
    bool operator==(const MediaInfo& other) const override;
    bool operator!=(const MediaInfo& other) const override;
    // Media part, visible size and orientation; buffer size and bind flag do not count.
    bool operator==(const FrameInfo& other) const;
    bool operator!=(const FrameInfo& other) const;

    unsigned int width() const { return m_size.width; }
    unsigned int height() const { return m_size.height; }
    Size getSize() const { return m_size; }
    unsigned int bufferWidth() const { return m_bufferSize.width; }
    unsigned int bufferHeight() const { return m_bufferSize.height; }
    Size bufferSize() const { return m_bufferSize; }
    FrameOrientation orientation() const { return m_orientation; }
    BindFlag bindFlag() const { return m_bindFlag; }

    void setSize(const Size& size, const Size& bufferSize);
    void setOrientation(FrameOrientation orientation) { m_orientation = orientation; }
    void setBindFlag(BindFlag flag) { m_bindFlag = flag; }

    using MediaInfo::getBytesPerLine;
    using MediaInfo::getImageSize;
    // Of the buffer width (and height).
    unsigned long getBytesPerLine() const;
    unsigned long getImageSize() const;
    unsigned long getBufferSize() const;

private:
    BindFlag m_bindFlag = BindFlag::None;
    Size m_size;
    Size m_bufferSize;
    FrameOrientation m_orientation = FrameOrientation::Default;
};

// Same visible size, component bits and layout; media id, orientation, buffer size and bind flag
// are ignored.
bool primaryAttributesMatch(const FrameInfo& a, const FrameInfo& b);
