#pragma once

#include "MediaTypes.h"

// What a frame is made of: the memory that holds it, the depth of one channel and the pixel
// layout, with the size and stride arithmetic of each layout. A plain value; no locks.
//
// The arithmetic throws Utilities::Exception "Unknown pixel format" for a layout or component
// depth without sizes (Unknown, Any, or out of range); the text stands alone.
class MediaInfo {
public:
    MediaInfo(PixelLayout layout = PixelLayout::Unknown, ComponentBits bits = ComponentBits::Unknown,
              MediaId mediaId = MediaId::Unknown);
    virtual ~MediaInfo() = default;
    MediaInfo(const MediaInfo&) = default;
    MediaInfo& operator=(const MediaInfo&) = default;

    virtual bool operator==(const MediaInfo& other) const;
    virtual bool operator!=(const MediaInfo& other) const;

    // Each field matches when equal or when either side holds that field's Any.
    bool optionallyEqual(const MediaInfo& other) const;

    MediaId mediaId() const { return m_mediaId; }
    ComponentBits componentBits() const { return m_componentBits; }
    PixelLayout pixelLayout() const { return m_pixelLayout; }
    void setMediaId(MediaId id) { m_mediaId = id; }
    void setComponentBits(ComponentBits bits) { m_componentBits = bits; }
    void setPixelLayout(PixelLayout layout) { m_pixelLayout = layout; }

    // Storage bits of one channel: 10- and 12-bit samples are kept in 16 bits.
    static int getBitsPerChannel(ComponentBits bits);
    int getBitsPerChannel() const;
    int getBytesPerChannel() const;
    int getNumChannels() const;
    int getNumPlanes() const;
    // These count channels, not storage: NV12 at 8 bits gives 24 bits and 3 bytes.
    int getBitsPerPixel() const;
    int getBytesPerPixel() const;

    // Bytes of one line of the first plane for a width.
    unsigned long getBytesPerLine(unsigned long width) const;
    // Bytes of a whole image of all planes.
    unsigned long getImageSize(unsigned long width, unsigned long height) const;
    // Stride of a plane from the first plane's stride; every plane but Y counts as chroma.
    unsigned long getChannelStride(PlanarChannels plane, unsigned long stride) const;
    unsigned long getChannelHeight(PlanarChannels plane, unsigned long height) const;
    unsigned long getChannelSize(PlanarChannels plane, unsigned long stride, unsigned long height) const;

private:
    // Field order is shared with the video extension's copy of these types.
    MediaId m_mediaId;
    ComponentBits m_componentBits;
    PixelLayout m_pixelLayout;
};
