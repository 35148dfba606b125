/*
 * Converts and scales a picture by handing the planes of both buffers to libswscale. transferImage
 * refuses unusable input first, then obtains a scaler, and locks the buffers only for the scaling
 * itself. The scaler is kept in the session between transfers and reused while sizes and formats
 * stay the same; invalidate and the destructor release it.
 */
#include "PixelTransferSession.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <new>

namespace Platform {
namespace VideoToolbox {
namespace {

using CoreVideo::PixelBuffer;

AVPixelFormat scalerFormat(CoreVideo::PixelFormat format)
{
    switch (format) {
    case CoreVideo::kPixelFormat32BGRA:
        return AV_PIX_FMT_BGRA;
    case CoreVideo::kPixelFormat420YpCbCr8BiPlanarVideoRange:
        return AV_PIX_FMT_NV12;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// Holds one lock of a buffer for a scope.
class BufferLock {
public:
    // Keeps a reference, so the buffer must outlive the lock. Unlocking passes the same flags as
    // locking, and copying is ruled out because each copy would unlock once more.
    BufferLock(PixelBuffer& buffer, CoreVideo::LockFlags flags) : m_buffer(buffer), m_flags(flags)
    {
        m_buffer.lockBaseAddress(m_flags);
    }
    ~BufferLock() { m_buffer.unlockBaseAddress(m_flags); }
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;

private:
    PixelBuffer& m_buffer;
    CoreVideo::LockFlags m_flags;
};

// Entries past the buffer's plane count stay null with stride 0.
struct Planes {
    unsigned char* data[4] = {};
    int stride[4] = {};
};

Planes planesOf(const PixelBuffer& buffer)
{
    Planes planes;
    for (std::size_t p = 0; p < buffer.planeCount(); ++p) {
        planes.data[p] = buffer.baseAddressOfPlane(p);
        planes.stride[p] = static_cast<int>(buffer.bytesPerRowOfPlane(p));
    }
    return planes;
}

} // namespace

PixelTransferSessionRef createPixelTransferSession()
{
    // The constructor makes no scaler; that happens in the first transfer, where a failure shows
    // as kTransferFailed.
    try {
        return std::make_unique<PixelTransferSession>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PixelTransferSession::PixelTransferSession() = default;

PixelTransferSession::~PixelTransferSession()
{
    sws_freeContext(m_scaler);
}

void PixelTransferSession::invalidate()
{
    m_invalidated = true;
    sws_freeContext(m_scaler);
    // Without this the destructor would free the same scaler again.
    m_scaler = nullptr;
}

TransferStatus PixelTransferSession::transferImage(const CoreVideo::PixelBufferRef& source,
                                                   const CoreVideo::PixelBufferRef& destination)
{
    // Tested first, so an ended session gives this status even for null buffers.
    if (m_invalidated)
        return kTransferInvalidated;
    if (!source || !destination || source == destination)
        return kTransferInvalidBuffer;
    const AVPixelFormat from = scalerFormat(source->pixelFormat());
    const AVPixelFormat to = scalerFormat(destination->pixelFormat());
    if (from == AV_PIX_FMT_NONE || to == AV_PIX_FMT_NONE)
        return kTransferUnsupportedFormat;
    // Buffer sides are bounded well inside int.
    const int sourceWidth = static_cast<int>(source->width()), sourceHeight = static_cast<int>(source->height());
    const int width = static_cast<int>(destination->width()), height = static_cast<int>(destination->height());
    // Returns the old scaler when the parameters match, otherwise frees it and makes a new one. On
    // failure the old one is gone too, so the result must replace the member even when null.
    m_scaler = sws_getCachedContext(m_scaler, sourceWidth, sourceHeight, from, width, height, to,
                                    SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (m_scaler == nullptr)
        return kTransferFailed;
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    // Video range on the 4:2:0 side; the RGB side has no range. Unsupported details (RGB to RGB)
    // are refused by the scaler and leave its defaults, which are the same.
    sws_setColorspaceDetails(m_scaler, bt601, 0, bt601, 0, 0, 1 << 16, 1 << 16);

    // Taken after the last refusal, so a refused transfer never locks the destination. Both locks
    // end on return, the destination's first.
    const BufferLock reading(*source, CoreVideo::kLockReadOnly);
    const BufferLock writing(*destination, CoreVideo::kLockNone);
    const Planes in = planesOf(*source);
    const Planes out = planesOf(*destination);
    // The source goes in as one slice from row 0, and the result is the number of rows written: 8
    // rows scaled to 16 must give 16.
    const int rows = sws_scale(m_scaler, in.data, in.stride, 0, sourceHeight, out.data, out.stride);
    return rows == height ? kTransferSuccess : kTransferFailed;
}

} // namespace VideoToolbox
} // namespace Platform
