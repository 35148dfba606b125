/*
 * Checks that the payload covers the rectangle DecodeTarget::locate finds in the output, then has
 * RowCopy::copy write its rows there.
 */
#include "video/decoder/RawDecoder.h"

#include "utilities/Log/LogStream.h"
#include "video/decoder/DecodeTarget.h"
#include "video/decoder/RowCopy.h"

namespace OrvCodec {

bool RawDecoder::decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output)
{
    const auto target = DecodeTarget::locate(*input, *output, "RawDecoder::decode");
    if (!target)
        return false;
    const size_t rowBytes = size_t{target->width} * 4;
    const size_t needed = rowBytes * target->height;
    // A longer payload passes and its tail is ignored; 128 x 2 pixels need 512 x 2 = 1024 bytes.
    if (input->dataLength < needed) {
        LOG_ERROR("RawDecoder::decode: payload of " << input->dataLength << " bytes is shorter than width "
                                                    << target->width << " x height " << target->height
                                                    << " x 4 = " << needed);
        return false;
    }
    // The whole surface, not the rectangle, picks the copy form: 1024 x 1024 x 4 = 4194304 bytes
    // just reaches kStreamingSurfaceBytes.
    const size_t surfaceBytes = size_t{output->pixelStride} * output->height * 4;
    RowCopy::copy(reinterpret_cast<uint8_t*>(target->first), target->stride * 4, input->data, rowBytes, rowBytes,
                  target->height, surfaceBytes);
    return true;
}

} // namespace OrvCodec
