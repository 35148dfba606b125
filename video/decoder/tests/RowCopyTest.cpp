// The streaming row copy against its scalar reference: every row width around the 16- and 64-byte
// steps, at every 4-byte offset of the target and odd offsets of the source, with the bytes
// between and after the rows left as they were.
#include "video/decoder/RowCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using OrvCodec::RowCopy::copyScalar;
using OrvCodec::RowCopy::copyStreaming;

struct Shape {
    std::size_t rowBytes, rows, targetOffset, sourceOffset;
};

TEST(RowCopy, StreamingEqualsScalarForEveryWidthAndAlignment)
{
    std::vector<Shape> shapes;
    for (std::size_t rowBytes : {0, 4, 12, 16, 20, 48, 60, 64, 68, 124, 128, 132, 512, 516, 1020})
        for (std::size_t targetOffset : {0, 4, 8, 12, 60})
            for (std::size_t sourceOffset : {0, 1, 4, 7})
                shapes.push_back({rowBytes, 5, targetOffset, sourceOffset});
    for (const Shape& shape : shapes) {
        const std::size_t targetStride = shape.rowBytes + 36, sourceStride = shape.rowBytes + 3;
        std::vector<std::uint8_t> source(shape.sourceOffset + sourceStride * shape.rows);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = std::uint8_t(i * 131 + 7);
        // 64-byte aligned storage, so the offsets set the target's alignment.
        std::vector<std::uint64_t> a(targetStride * shape.rows / 8 + 24, 0x5A5A5A5A5A5A5A5Aull), b = a;
        auto* scalar = reinterpret_cast<std::uint8_t*>(a.data());
        auto* streamed = reinterpret_cast<std::uint8_t*>(b.data());
        scalar += (64 - reinterpret_cast<std::uintptr_t>(scalar) % 64) % 64 + shape.targetOffset;
        streamed += (64 - reinterpret_cast<std::uintptr_t>(streamed) % 64) % 64 + shape.targetOffset;
        copyScalar(scalar, targetStride, source.data() + shape.sourceOffset, sourceStride, shape.rowBytes, shape.rows);
        copyStreaming(streamed, targetStride, source.data() + shape.sourceOffset, sourceStride, shape.rowBytes,
                      shape.rows);
        const std::size_t span = targetStride * shape.rows;
        ASSERT_EQ(std::vector<std::uint8_t>(scalar, scalar + span),
                  std::vector<std::uint8_t>(streamed, streamed + span))
            << "row " << shape.rowBytes << " bytes, target +" << shape.targetOffset << ", source +"
            << shape.sourceOffset;
        for (std::size_t row = 0; row < shape.rows; ++row) {
            ASSERT_EQ(scalar[row * targetStride + shape.rowBytes], 0x5A) << "past row " << row;
            if (shape.rowBytes != 0)
                ASSERT_EQ(scalar[row * targetStride + shape.rowBytes - 1],
                          source[shape.sourceOffset + row * sourceStride + shape.rowBytes - 1]);
        }
    }
}

// The chooser streams only into surfaces too large to stay cached; either way the pixels land.
TEST(RowCopy, EitherFormByTheSurfaceSizeCopiesTheRows)
{
    for (std::size_t surfaceBytes : {std::size_t(1) << 20, OrvCodec::RowCopy::kStreamingSurfaceBytes}) {
        std::vector<std::uint32_t> source(128 * 4), target(256 * 4, 0);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = std::uint32_t(i + 1);
        OrvCodec::RowCopy::copy(reinterpret_cast<std::uint8_t*>(target.data() + 64), 256 * 4,
                                reinterpret_cast<const std::uint8_t*>(source.data()), 128 * 4, 128 * 4, 4,
                                surfaceBytes);
        for (std::size_t row = 0; row < 4; ++row)
            for (std::size_t x = 0; x < 128; ++x)
                ASSERT_EQ(target[row * 256 + 64 + x], source[row * 128 + x]) << surfaceBytes;
        EXPECT_EQ(target[63], 0u);
        EXPECT_EQ(target[192], 0u);
    }
}

} // namespace
