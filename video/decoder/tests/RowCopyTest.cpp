#include "video/decoder/RowCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

struct RowCopyCase {
    const char* name;
    std::size_t rowBytes;
    std::size_t rows;
    // Where the first row starts in the target, to meet every alignment.
    std::size_t targetOffset;
};

void PrintTo(const RowCopyCase& rowCase, std::ostream* out)
{
    *out << rowCase.name;
}

class RowCopyTest : public ::testing::TestWithParam<RowCopyCase> {};

// Every row lands at its place, and nothing before, between or after the rows is touched.
TEST_P(RowCopyTest, CopiesEveryRowAndNothingElse)
{
    const RowCopyCase& param = GetParam();
    const std::size_t sourceStride = param.rowBytes + 3;
    const std::size_t targetStride = param.rowBytes + 37;
    std::vector<std::uint8_t> source(sourceStride * param.rows);
    std::iota(source.begin(), source.end(), std::uint8_t{1});
    std::vector<std::uint8_t> target(param.targetOffset + targetStride * param.rows + 64, 0xEE);
    std::vector<std::uint8_t> expected = target;
    for (std::size_t row = 0; row < param.rows; ++row)
        std::copy_n(source.begin() + long(row * sourceStride), param.rowBytes,
                    expected.begin() + long(param.targetOffset + row * targetStride));

    OrvCodec::copyRows(target.data() + param.targetOffset, targetStride, source.data(), sourceStride, param.rowBytes,
                       param.rows);
    EXPECT_EQ(target, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RowCopyTest,
    ::testing::Values(RowCopyCase{"smallUpdate", 64, 4, 0}, RowCopyCase{"tileAligned", 512, 128, 0},
                      RowCopyCase{"tileOffByOne", 512, 128, 1}, RowCopyCase{"tileOffBy15", 512, 128, 15},
                      RowCopyCase{"oddRowLength", 1037, 40, 5}, RowCopyCase{"rowsShorterThanABlock", 12, 4000, 3},
                      RowCopyCase{"oneLongRow", OrvCodec::kStreamingBytes + 7, 1, 9}, RowCopyCase{"noRows", 512, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
