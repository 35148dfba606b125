#include "video/decoder/RawDecoder.h"

#include "utilities/Log/LogStream.h"
#include "video/decoder/DecodeTarget.h"

#include <cstring>

namespace OrvCodec {

bool RawDecoder::decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output)
{
    const auto target = DecodeTarget::locate(*input, *output, "RawDecoder::decode");
    if (!target)
        return false;
    const size_t rowBytes = size_t{target->width} * 4;
    const size_t needed = rowBytes * target->height;
    if (input->dataLength < needed) {
        LOG_ERROR("RawDecoder::decode: payload of " << input->dataLength << " bytes is shorter than width "
                                                    << target->width << " x height " << target->height
                                                    << " x 4 = " << needed);
        return false;
    }
    for (uint32_t row = 0; row < target->height; ++row)
        std::memcpy(target->first + row * target->stride, input->data + row * rowBytes, rowBytes);
    return true;
}

} // namespace OrvCodec
