/*
 * Builds frame descriptions and points their plane pointers into one contiguous buffer. The
 * createFrameInfo overloads lead to the one that sets size and media; the overload with pixels
 * then calls fillOutFrameInfo for planar layouts. That method reads the buffer height, so the size
 * has to be set before it.
 */
#include "MutableFrameData.h"

#include "utilities/Exception.h"

void MutableFrameData::clearData()
{
    m_bits = m_uPtr = m_vPtr = m_uvPtr = nullptr;
    m_bytesPerLine = m_uStride = m_vStride = m_uvStride = 0;
}

void MutableFrameData::fillOutFrameInfo(unsigned char* buffer, unsigned long stride)
{
    if (buffer == nullptr)
        throw Utilities::Exception("Can't fill out with frame info with a nullptr");
    if (stride == 0)
        throw Utilities::Exception("Can't fill out with frame info without a byte stride");
    if (static_cast<std::int32_t>(pixelLayout()) < 0 || pixelLayout() > PixelLayout::ByteArray)
        throw Utilities::Exception("Unknown pixel format");

    m_bits = buffer;
    m_bytesPerLine = stride;
    const unsigned long rows = bufferHeight();
    switch (pixelLayout()) {
    // With 8-bit samples, stride 640 and 480 rows, the interleaved plane starts at byte 307200 and
    // V one byte after U.
    case PixelLayout::NV12:
        m_uvPtr = buffer + MediaInfo::getChannelSize(PlanarChannels::Y, stride, rows);
        m_uPtr = m_uvPtr;
        m_vPtr = m_uPtr + 1;
        m_uvStride = MediaInfo::getChannelStride(PlanarChannels::U, stride);
        break;
    case PixelLayout::YV12:
        m_uPtr = buffer + stride * rows;
        // With stride 640 and 480 rows, U starts at byte 307200 and V at 307200 + 320 * 240 =
        // 384000.
        m_vPtr = m_uPtr + (stride / 2) * (rows / 2);
        m_uStride = m_vStride = stride / 2;
        break;
    // Other layouts leave the chroma fields as they were; clearData resets them when a description
    // is reused.
    default:
        break;
    }
}

MutableFrameData createFrameInfo(FrameInfo::Size size, FrameInfo::Size bufferSize, const MediaInfo& media)
{
    MutableFrameData data{FrameInfo(media)};
    data.setSize(size, bufferSize);
    return data;
}

MutableFrameData createFrameInfo(unsigned long width, unsigned long height, const MediaInfo& media)
{
    const FrameInfo::Size size{static_cast<unsigned int>(width), static_cast<unsigned int>(height)};
    return createFrameInfo(size, size, media);
}

MutableFrameData createFrameInfo(unsigned char* pixels, unsigned long width, unsigned long height, unsigned int stride,
                                 const MediaInfo& media)
{
    MutableFrameData data = createFrameInfo(width, height, media);
    data.setBits(pixels);
    data.setByteStride(stride);
    // Pixels of a planar layout come with their chroma behind the first plane; without these
    // pointers a frame made from them would lose its colour.
    if (pixels != nullptr && stride != 0 &&
        (media.pixelLayout() == PixelLayout::NV12 || media.pixelLayout() == PixelLayout::YV12))
        data.fillOutFrameInfo(pixels, stride);
    return data;
}
