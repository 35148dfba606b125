// The piece buffers: bytes copied exactly whatever buffer is reused, the fitting buffer chosen,
// and nothing kept beyond the limits.

#include "core/LegacyProtocol/Receiver/Services/ImageBufferPool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Buffer = std::vector<unsigned char>;

Buffer pattern(std::size_t size, unsigned char seed)
{
    Buffer bytes(size);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

Buffer withCapacity(std::size_t capacity)
{
    Buffer buffer;
    buffer.reserve(capacity);
    return buffer;
}

Buffer copyOf(ImageBufferPool& pool, const Buffer& bytes)
{
    return pool.copy(bytes.data(), bytes.data() + bytes.size());
}

TEST(ImageBufferPoolTest, AReusedBufferHoldsExactlyTheNewBytes)
{
    // A larger piece, then smaller and larger ones through the same buffers: a stale tail or a
    // short copy shows here.
    ImageBufferPool pool;
    for (const std::size_t size : {70000u, 16u, 0u, 4096u, 1u, 300000u, 5u}) {
        const Buffer sent = pattern(size, static_cast<unsigned char>(size));
        Buffer copy = copyOf(pool, sent);
        EXPECT_EQ(copy, sent) << size << " bytes";
        pool.recycle(std::move(copy));
    }
}

TEST(ImageBufferPoolTest, ARecycledBufferCarriesTheNextPieceWithoutAllocating)
{
    ImageBufferPool pool;
    Buffer first = copyOf(pool, pattern(65536, 1));
    const unsigned char* storage = first.data();
    pool.recycle(std::move(first));
    const Buffer second = copyOf(pool, pattern(60000, 2));
    EXPECT_EQ(second.data(), storage);
    EXPECT_EQ(pool.keptBuffers(), 0u);
    EXPECT_EQ(pool.keptBytes(), 0u);
}

TEST(ImageBufferPoolTest, TheSmallestFittingBufferIsTakenElseTheLargestGrows)
{
    struct Case {
        const char* name;
        std::size_t piece;
        std::size_t expectedCapacity; // 0: larger than every kept buffer, grown to the piece
    };
    const Case cases[] = {
        {"FitsTheMiddleOne", 500, 1000},
        {"FitsTheSmallestExactly", 100, 100},
        {"FitsOnlyTheLargest", 5000, 10000},
        {"FitsNone", 20000, 0},
    };
    for (const Case& c : cases) {
        ImageBufferPool pool;
        for (const std::size_t capacity : {1000u, 10000u, 100u}) {
            pool.recycle(withCapacity(capacity));
        }
        const Buffer sent = pattern(c.piece, 9);
        const Buffer copy = copyOf(pool, sent);
        EXPECT_EQ(copy, sent) << c.name;
        if (c.expectedCapacity != 0) {
            EXPECT_EQ(copy.capacity(), c.expectedCapacity) << c.name;
            EXPECT_EQ(pool.keptBytes(), 11100u - c.expectedCapacity) << c.name;
        } else {
            // The largest was taken to grow, so the small ones stay for small pieces.
            EXPECT_EQ(pool.keptBytes(), 1100u) << c.name;
        }
        EXPECT_EQ(pool.keptBuffers(), 2u) << c.name;
    }
}

TEST(ImageBufferPoolTest, NothingIsKeptBeyondTheLimits)
{
    struct Case {
        const char* name;
        ImageBufferPool::Limits limits;
        std::vector<std::size_t> recycled;
        std::size_t keptBuffers;
        std::size_t keptBytes;
    };
    const Case cases[] = {
        {"CountLimit", {2, 1 << 20}, {100, 200, 300}, 2, 300},
        {"ByteLimit", {8, 1000}, {600, 500, 400}, 2, 1000},
        {"OneBufferAboveTheByteLimit", {8, 1000}, {1001}, 0, 0},
        {"EmptyBuffersAreNotKept", {8, 1000}, {0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        ImageBufferPool pool(c.limits);
        for (const std::size_t capacity : c.recycled) {
            pool.recycle(withCapacity(capacity));
        }
        EXPECT_EQ(pool.keptBuffers(), c.keptBuffers) << c.name;
        EXPECT_EQ(pool.keptBytes(), c.keptBytes) << c.name;
    }
}

} // namespace
