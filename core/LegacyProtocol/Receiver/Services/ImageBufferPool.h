#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

// Buffers for image pieces on their way from Ice's dispatch to the frame thread. A steady stream
// of pieces reuses the same few buffers, so a frame allocates (and faults in) no fresh memory:
// freeing a large piece on the frame thread let the allocator hand its pages back, and the next
// piece paid for them again.
//
// Keeps at most maxBuffers buffers of at most maxBytes capacity in all; a buffer beyond either is
// freed. Thread-safe (one short lock per call, never held while bytes are copied).
class ImageBufferPool {
public:
    struct Limits {
        std::size_t maxBuffers = 32;
        std::size_t maxBytes = 8u * 1024u * 1024u;
    };

    ImageBufferPool();
    explicit ImageBufferPool(Limits limits);

    // A buffer holding a copy of [begin, end): the smallest kept buffer large enough, else the
    // largest kept one grown to fit, else a new one.
    std::vector<unsigned char> copy(const unsigned char* begin, const unsigned char* end);
    // Keeps the buffer for a later copy when the limits allow; frees it otherwise.
    void recycle(std::vector<unsigned char>&& buffer);

    std::size_t keptBuffers() const;
    std::size_t keptBytes() const;

private:
    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::vector<std::vector<unsigned char>> m_kept;
    std::size_t m_keptBytes = 0;
};
