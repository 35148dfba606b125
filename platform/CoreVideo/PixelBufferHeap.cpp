#include "PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Platform {
namespace CoreVideo {
namespace {

constexpr std::size_t kRowAlignment = 64;

// The next 64-byte boundary strictly past the row's bytes.
std::size_t paddedRow(std::size_t bytes)
{
    return (bytes / kRowAlignment + 1) * kRowAlignment;
}

} // namespace

Status createPixelBuffer(std::size_t width, std::size_t height, PixelFormat format,
                         const PixelBufferAttributes& attributes, PixelBufferRef& out)
{
    out.reset();
    if (width == 0 || height == 0 || width > kMaxPixelBufferSide || height > kMaxPixelBufferSide)
        return kStatusInvalidSize;
    if (format != kPixelFormat32BGRA && format != kPixelFormat420YpCbCr8BiPlanarVideoRange)
        return kStatusInvalidPixelFormat;
    PixelBufferRef buffer;
    try {
        buffer.reset(new PixelBuffer(width, height, format, attributes));
    } catch (const std::bad_alloc&) {
        return kStatusAllocationFailed;
    }
    // The sides are bounded above, so the size cannot wrap.
    buffer->m_memory = static_cast<unsigned char*>(std::aligned_alloc(kRowAlignment, buffer->m_size));
    if (buffer->m_memory == nullptr)
        return kStatusAllocationFailed;
    std::memset(buffer->m_memory, 0, buffer->m_size);
    out = std::move(buffer);
    return kStatusSuccess;
}

PixelBuffer::PixelBuffer(std::size_t width, std::size_t height, PixelFormat format,
                         const PixelBufferAttributes& attributes)
    : m_width(width), m_height(height), m_format(format), m_attributes(attributes)
{
    if (format == kPixelFormat32BGRA) {
        m_planeCount = 1;
        m_planes[0] = Plane{0, paddedRow(width * 4), width, height};
    } else {
        m_planeCount = 2;
        m_planes[0] = Plane{0, paddedRow(width), width, height};
        const std::size_t chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        m_planes[1] = Plane{m_planes[0].bytesPerRow * height, paddedRow(chromaWidth * 2), chromaWidth, chromaHeight};
    }
    const Plane& last = m_planes[m_planeCount - 1];
    m_size = last.offset + last.bytesPerRow * last.height;
}

PixelBuffer::~PixelBuffer()
{
    std::free(m_memory);
}

Status PixelBuffer::lockBaseAddress(LockFlags flags)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if ((flags & kLockReadOnly) != 0)
        ++m_readOnlyLocks;
    else
        ++m_writableLocks;
    return kStatusSuccess;
}

Status PixelBuffer::unlockBaseAddress(LockFlags flags)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if ((flags & kLockReadOnly) != 0) {
        if (m_readOnlyLocks == 0)
            return kStatusNotLocked;
        --m_readOnlyLocks;
        return kStatusSuccess;
    }
    if (m_writableLocks == 0)
        return kStatusNotLocked;
    --m_writableLocks;
    ++m_seed;
    return kStatusSuccess;
}

unsigned char* PixelBuffer::baseAddressOfPlane(std::size_t plane) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (plane >= m_planeCount || m_writableLocks + m_readOnlyLocks == 0)
        return nullptr;
    return m_memory + m_planes[plane].offset;
}

std::size_t PixelBuffer::bytesPerRowOfPlane(std::size_t plane) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (plane >= m_planeCount || m_writableLocks + m_readOnlyLocks == 0)
        return 0;
    return m_planes[plane].bytesPerRow;
}

std::size_t PixelBuffer::widthOfPlane(std::size_t plane) const
{
    return plane < m_planeCount ? m_planes[plane].width : 0;
}

std::size_t PixelBuffer::heightOfPlane(std::size_t plane) const
{
    return plane < m_planeCount ? m_planes[plane].height : 0;
}

int PixelBuffer::lockCount() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_writableLocks + m_readOnlyLocks;
}

int PixelBuffer::readOnlyLockCount() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_readOnlyLocks;
}

std::uint64_t PixelBuffer::seed() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_seed;
}

} // namespace CoreVideo
} // namespace Platform
