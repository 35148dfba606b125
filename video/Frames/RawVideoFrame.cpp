#include "RawVideoFrame.h"

#include "RawHardwareDevice.h"

#include "utilities/Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Copies rows of a plane: in one piece when the strides agree, else min(stride) bytes a row.
void copyPlane(std::uint8_t* to, std::uint64_t toStride, const unsigned char* from, std::uint64_t fromStride,
               std::uint64_t rows)
{
    if (from == nullptr || fromStride == 0 || toStride == 0)
        return;
    if (toStride == fromStride) {
        std::memcpy(to, from, toStride * rows);
        return;
    }
    const std::uint64_t length = std::min(toStride, fromStride);
    for (std::uint64_t r = 0; r < rows; ++r)
        std::memcpy(to + r * toStride, from + r * fromStride, length);
}

} // namespace

RawVideoFrame::RawVideoFrame(const FrameData& data, IHardwareDevicePtr device)
    : VideoFrame(data, MediaId::RawMedia, std::move(device))
{
    createBuffer(data);
}

RawVideoFrame::RawVideoFrame(const FrameData& data) : RawVideoFrame(data, std::make_shared<RawHardwareDevice>()) {}

RawVideoFrame::RawVideoFrame(std::vector<std::uint8_t> buffer, const FrameData& data)
    : VideoFrame(data, MediaId::RawMedia, std::make_shared<RawHardwareDevice>()), m_buffer(std::move(buffer)),
      m_stride(getFrameInfo().getBytesPerLine())
{
    // Mapping lays every plane out over the vector, so a short one would let readers run past it.
    const std::uint64_t needed = getFrameInfo().getImageSize();
    if (m_buffer.size() < needed) {
        throw Utilities::Exception("RawVideoFrame::RawVideoFrame - buffer of " + std::to_string(m_buffer.size()) +
                                   " bytes is smaller than the image size " + std::to_string(needed));
    }
}

void RawVideoFrame::createBuffer(const FrameData& data)
{
    const FrameInfo info = getFrameInfo();
    m_buffer.assign(info.getImageSize(), 0);
    m_stride = info.getBytesPerLine();
    if (data.bits() == nullptr)
        return;
    const std::uint64_t rows = std::min<std::uint64_t>(info.height(), info.bufferHeight());
    copyPlane(m_buffer.data(), m_stride, data.bits(), data.bytesPerLine(), rows);

    // The chroma of a 4:2:0 source lies in planes of their own; without them the picture would
    // come out green.
    MutableFrameData layout(info);
    layout.fillOutFrameInfo(m_buffer.data(), m_stride);
    const std::uint64_t chromaRows = info.getChannelHeight(PlanarChannels::U, rows);
    if (info.pixelLayout() == PixelLayout::NV12) {
        copyPlane(layout.uvPtr(), layout.uvStride(), data.uvPtr(), data.uvStride(), chromaRows);
    } else if (info.pixelLayout() == PixelLayout::YV12) {
        copyPlane(layout.uPtr(), layout.uStride(), data.uPtr(), data.uStride(), chromaRows);
        copyPlane(layout.vPtr(), layout.vStride(), data.vPtr(), data.vStride(), chromaRows);
    }
}

void RawVideoFrame::mapBits(MutableFrameData& data, MapMode)
{
    data.fillOutFrameInfo(m_buffer.data(), m_stride);
    m_mapped = true;
}

void RawVideoFrame::unmapBits(MapMode)
{
    m_mapped = false;
}
