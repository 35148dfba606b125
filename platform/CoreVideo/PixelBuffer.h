#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

// Pixel buffers as the CoreVideo frames need them: a reference-counted image in process memory
// whose rows are padded past the pixels (so code that assumes a stride of width x 4 shows up at
// once) and whose base address is reachable only between a lock and its unlock.
//
// A buffer is held by PixelBufferRef (shared ownership); it lives until the last reference goes.
// Locking is counted and thread-safe; the pixels themselves are guarded by whoever locks them.
namespace Platform {
namespace CoreVideo {

// Four-character pixel format codes.
using PixelFormat = std::uint32_t;
// 'BGRA': one plane of B, G, R, A bytes.
constexpr PixelFormat kPixelFormat32BGRA = 0x42475241;
// '420v': a luma plane and one plane of interleaved Cb, Cr at half size each way, video range.
constexpr PixelFormat kPixelFormat420YpCbCr8BiPlanarVideoRange = 0x34323076;

// 0 is success; every other value names the failure.
enum Status : std::int32_t {
    kStatusSuccess = 0,
    kStatusInvalidArgument = 1,
    kStatusInvalidSize = 2,
    kStatusInvalidPixelFormat = 3,
    kStatusAllocationFailed = 4,
    // An unlock without a held lock of the same kind.
    kStatusNotLocked = 5,
};

// A lock's kind; an unlock names the kind of the lock it ends.
enum LockFlags : std::uint32_t {
    kLockNone = 0,
    // The holder only reads: ending the lock does not count as a change of the content.
    kLockReadOnly = 1,
};

// Asked for at creation and kept for the asker; memory in this process serves every consumer.
struct PixelBufferAttributes {
    bool openGLCompatible = false;
    bool metalCompatible = false;
};

// Widths and heights up to this many pixels.
constexpr std::size_t kMaxPixelBufferSide = 16384;

class PixelBuffer;
using PixelBufferRef = std::shared_ptr<PixelBuffer>;

// A new buffer of width x height pixels, every byte zero, rows padded to the next 64-byte
// boundary and always at least one byte past the pixels. On failure out is left empty:
// kStatusInvalidSize for a side of 0 or above kMaxPixelBufferSide, kStatusInvalidPixelFormat for
// a format other than the two above, kStatusAllocationFailed when memory runs out.
Status createPixelBuffer(std::size_t width, std::size_t height, PixelFormat format,
                         const PixelBufferAttributes& attributes, PixelBufferRef& out);

class PixelBuffer {
public:
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    std::size_t width() const { return m_width; }
    std::size_t height() const { return m_height; }
    PixelFormat pixelFormat() const { return m_format; }
    const PixelBufferAttributes& attributes() const { return m_attributes; }
    // 1 for BGRA, 2 for the bi-planar format.
    std::size_t planeCount() const { return m_planeCount; }

    // Locks may nest and overlap, read-only or not; each ends with an unlock of its own kind.
    Status lockBaseAddress(LockFlags flags);
    Status unlockBaseAddress(LockFlags flags);

    // The first plane; null and 0 while no lock is held.
    unsigned char* baseAddress() const { return baseAddressOfPlane(0); }
    std::size_t bytesPerRow() const { return bytesPerRowOfPlane(0); }
    unsigned char* baseAddressOfPlane(std::size_t plane) const;
    std::size_t bytesPerRowOfPlane(std::size_t plane) const;
    // In samples of the plane: the chroma plane of the bi-planar format is half size, rounded up.
    std::size_t widthOfPlane(std::size_t plane) const;
    std::size_t heightOfPlane(std::size_t plane) const;

    // Locks held now, of either kind.
    int lockCount() const;
    int readOnlyLockCount() const;
    // Counts the writable locks that have ended: a reader that saw the same seed before and after
    // knows nobody could have changed the pixels in between.
    std::uint64_t seed() const;

private:
    friend Status createPixelBuffer(std::size_t, std::size_t, PixelFormat, const PixelBufferAttributes&,
                                    PixelBufferRef&);
    PixelBuffer(std::size_t width, std::size_t height, PixelFormat format, const PixelBufferAttributes& attributes);

    struct Plane {
        std::size_t offset = 0;
        std::size_t bytesPerRow = 0;
        std::size_t width = 0;
        std::size_t height = 0;
    };

    std::size_t m_width;
    std::size_t m_height;
    PixelFormat m_format;
    PixelBufferAttributes m_attributes;
    std::size_t m_planeCount = 0;
    Plane m_planes[2];
    std::size_t m_size = 0;
    unsigned char* m_memory = nullptr;

    mutable std::mutex m_lock;
    int m_writableLocks = 0;
    int m_readOnlyLocks = 0;
    std::uint64_t m_seed = 0;
};

} // namespace CoreVideo
} // namespace Platform
