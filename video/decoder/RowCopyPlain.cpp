/*
 * Copies rows one at a time with memcpy; both strides are in bytes, and padding between target
 * rows stays untouched.
 */
#include "video/decoder/RowCopy.h"

#include <cstring>

namespace OrvCodec {

void copyRows(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
              std::size_t rowBytes, std::size_t rows)
{
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(target + row * targetStride, source + row * sourceStride, rowBytes);
}

} // namespace OrvCodec
