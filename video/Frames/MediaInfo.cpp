/*
 * Computes channel counts, strides and sizes of an image from its pixel layout and component
 * depth. getBytesPerLine gives the first plane's line, and getImageSize and the channel methods
 * derive their figures from a line or stride. Layouts are checked by requireSizedLayout or by a
 * switch default, so an unsupported one ends in throwUnknownFormat instead of a made-up number.
 */
#include "MediaInfo.h"

#include "utilities/Exception.h"

namespace {

[[noreturn]] void throwUnknownFormat()
{
    throw Utilities::Exception("Unknown pixel format");
}

bool isChroma(PlanarChannels plane)
{
    return plane != PlanarChannels::Y;
}

// Layouts with sizes are BGRA .. ByteArray; everything above has none.
void requireSizedLayout(PixelLayout layout)
{
    // The signed test catches values cast from a negative integer, which the upper bound alone
    // would let through.
    if (static_cast<std::int32_t>(layout) < 0 || layout > PixelLayout::ByteArray)
        throwUnknownFormat();
}

} // namespace

MediaInfo::MediaInfo(PixelLayout layout, ComponentBits bits, MediaId mediaId)
    : m_mediaId(mediaId), m_componentBits(bits), m_pixelLayout(layout)
{
}

bool MediaInfo::operator==(const MediaInfo& other) const
{
    return m_mediaId == other.m_mediaId && m_pixelLayout == other.m_pixelLayout &&
           m_componentBits == other.m_componentBits;
}

bool MediaInfo::operator!=(const MediaInfo& other) const
{
    // Goes through the virtual operator==, so a derived class that overrides that one also decides
    // this result.
    return !(*this == other);
}

bool MediaInfo::optionallyEqual(const MediaInfo& other) const
{
    // Not transitive: Bits_8 and Bits_10 both match Any, yet not each other, so this can't stand
    // in for equality in a lookup.
    auto matches = [](auto a, auto b, auto any) { return a == b || a == any || b == any; };
    return matches(m_mediaId, other.m_mediaId, MediaId::Any) &&
           matches(m_componentBits, other.m_componentBits, ComponentBits::Any) &&
           matches(m_pixelLayout, other.m_pixelLayout, PixelLayout::Any);
}

int MediaInfo::getBitsPerChannel(ComponentBits bits)
{
    switch (bits) {
    case ComponentBits::Bits_8:
        return 8;
    case ComponentBits::Bits_10:
    case ComponentBits::Bits_12:
    case ComponentBits::Bits_16:
        return 16;
    default:
        throwUnknownFormat();
    }
}

int MediaInfo::getBitsPerChannel() const
{
    return getBitsPerChannel(m_componentBits);
}

int MediaInfo::getBytesPerChannel() const
{
    return (getBitsPerChannel() + 7) / 8;
}

int MediaInfo::getNumChannels() const
{
    switch (m_pixelLayout) {
    case PixelLayout::BGRA:
    case PixelLayout::RGBA:
    case PixelLayout::YUY2:
    case PixelLayout::AYUV:
        return 4;
    case PixelLayout::NV12:
    case PixelLayout::YV12:
        return 3;
    case PixelLayout::ByteArray:
        return 1;
    default:
        throwUnknownFormat();
    }
}

int MediaInfo::getNumPlanes() const
{
    switch (m_pixelLayout) {
    case PixelLayout::NV12:
        return 2;
    case PixelLayout::YV12:
        return 3;
    default:
        // Unknown and Any land here too, so the layout is checked before one plane is reported.
        requireSizedLayout(m_pixelLayout);
        return 1;
    }
}

int MediaInfo::getBitsPerPixel() const
{
    return getBitsPerChannel() * getNumChannels();
}

int MediaInfo::getBytesPerPixel() const
{
    return getBytesPerChannel() * getNumChannels();
}

unsigned long MediaInfo::getBytesPerLine(unsigned long width) const
{
    requireSizedLayout(m_pixelLayout);
    const unsigned long b = static_cast<unsigned long>(getBytesPerChannel());
    switch (m_pixelLayout) {
    case PixelLayout::BGRA:
    case PixelLayout::RGBA:
    case PixelLayout::AYUV:
        return width * 4 * b;
    case PixelLayout::YUY2:
        // Two pixels share four channels: 640 pixels at 8 bits take 640 * 4 * 1 / 2 = 1280 bytes.
        return width * 4 * b / 2;
    default:
        return width * b;
    }
}

unsigned long MediaInfo::getImageSize(unsigned long width, unsigned long height) const
{
    const unsigned long line = getBytesPerLine(width);
    switch (m_pixelLayout) {
    case PixelLayout::NV12:
        // 640 x 480 at 8 bits gives 307200 bytes of luma plus half as much chroma, 460800.
        // Multiplying before dividing keeps the rounding to one final step.
        return height * line * 3 / 2;
    case PixelLayout::YV12:
        // Twice the first plane, although the three planes need only one and a half times.
        return height * line * 2;
    default:
        return height * line;
    }
}

unsigned long MediaInfo::getChannelStride(PlanarChannels plane, unsigned long stride) const
{
    requireSizedLayout(m_pixelLayout);
    // NV12 keeps the full stride, because a chroma row holds U and V interleaved at half the width
    // each.
    if (m_pixelLayout == PixelLayout::YV12 && isChroma(plane))
        return stride / 2;
    return stride;
}

unsigned long MediaInfo::getChannelHeight(PlanarChannels plane, unsigned long height) const
{
    requireSizedLayout(m_pixelLayout);
    switch (m_pixelLayout) {
    case PixelLayout::NV12:
    case PixelLayout::YV12:
        return isChroma(plane) ? height / 2 : height;
    case PixelLayout::ByteArray:
        // A byte array counts as one row, so getChannelSize gives its stride alone, whatever the
        // height.
        return 1;
    default:
        return height;
    }
}

unsigned long MediaInfo::getChannelSize(PlanarChannels plane, unsigned long stride, unsigned long height) const
{
    return getChannelHeight(plane, height) * getChannelStride(plane, stride);
}
