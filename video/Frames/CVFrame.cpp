#include "CVFrame.h"

#include "CVHardwareDevice.h"
#include "VideoFrameAccessor.h"

#include "utilities/Exception.h"

#include <algorithm>
#include <cstring>

using namespace Platform::CoreVideo;

namespace {

// A mapping for reading takes a read-only lock, so ending it does not count as a change.
LockFlags lockFor(MapMode mode)
{
    return mode == MapMode::Read ? kLockReadOnly : kLockNone;
}

} // namespace

CVFrame::CVFrame(const FrameData& data, IHardwareDevicePtr device)
    : VideoFrame(data, MediaId::CVMedia, std::move(device))
{
    const PixelBufferAttributes attributes{true, true};
    const auto* cvDevice = dynamic_cast<const CVHardwareDevice*>(getAttachedHardwareDevice().get());
    if (cvDevice == nullptr)
        throw Utilities::Exception("CVFrame::CVFrame - Invalid hardware device type");
    const FrameInfo info = getFrameInfo();
    if (createPixelBuffer(info.bufferWidth(), info.bufferHeight(), cvDevice->getFormat(info), attributes,
                          m_pixelBuffer) != kStatusSuccess)
        throw Utilities::Exception("CVFrame::CVFrame - Failed to create the pixel buffer");
    {
        VideoFrameAccessor access(this, MapMode::Write, true);
        FrameData& pixels = access.writable();
        const unsigned long stride = pixels.bytesPerLine();
        std::memset(pixels.bits(), 0, stride * info.bufferHeight());
        if (data.bits() != nullptr) {
            const unsigned long rows = std::min(info.height(), info.bufferHeight());
            const unsigned long sourceStride = data.bytesPerLine();
            if (sourceStride == stride) {
                std::memcpy(pixels.bits(), data.bits(), stride * rows);
            } else {
                const unsigned long length = std::min(stride, sourceStride);
                for (unsigned long r = 0; r < rows; ++r)
                    std::memcpy(pixels.bits() + r * stride, data.bits() + r * sourceStride, length);
            }
        }
    }
    m_transferSession = Platform::VideoToolbox::createPixelTransferSession();
}

CVFrame::~CVFrame()
{
    // A mapping left open would keep the buffer locked for whoever else holds it.
    if (m_mapped) {
        try {
            unmap();
        } catch (...) {
            m_mapped = false;
        }
    }
    if (m_transferSession)
        m_transferSession->invalidate();
}

void CVFrame::mapBits(MutableFrameData& data, MapMode mode)
{
    if (!m_pixelBuffer)
        throw Utilities::Exception("CVFrame::mapBits - Internal buffer is invalid");
    const LockFlags flags = lockFor(mode);
    m_pixelBuffer->lockBaseAddress(flags);
    try {
        data.fillOutFrameInfo(m_pixelBuffer->baseAddress(), m_pixelBuffer->bytesPerRow());
    } catch (...) {
        m_pixelBuffer->unlockBaseAddress(flags);
        throw;
    }
    m_mapped = true;
}

void CVFrame::unmapBits(MapMode mode)
{
    if (!m_pixelBuffer)
        throw Utilities::Exception("CVFrame::unmapBits - Internal buffer is invalid");
    m_pixelBuffer->unlockBaseAddress(lockFor(mode));
    m_mapped = false;
}

bool CVFrame::convertFromBaseType(const PixelBufferRef& source)
{
    if (!m_pixelBuffer)
        throw Utilities::Exception("CVFrame::convertFromBaseType - Internal buffer is invalid");
    if (!m_transferSession)
        return false;
    return m_transferSession->transferImage(source, m_pixelBuffer) == Platform::VideoToolbox::kTransferSuccess;
}
