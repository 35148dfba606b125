/*
 * Decodes one ZaDore update into its surface rectangle: it locates the target, splits the payload
 * into main, dct and skip parts, and passes these to the ZaDoreDecoder. That decoder object is
 * created once and serves every update this adapter takes.
 */
#include "video/decoder/NcDecoder.h"

#include "utilities/Log/LogStream.h"
#include "video/ZaDore/ZaDoreDecoder.h"
#include "video/ZaDore/ZaDorePayload.h"
#include "video/decoder/DecodeTarget.h"

#include <climits>

namespace OrvCodec {

NcDecoder::NcDecoder() : m_decoder(std::make_unique<ZaDoreDecoder>()) {}

NcDecoder::~NcDecoder() = default;

bool NcDecoder::decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output)
{
    const auto target = DecodeTarget::locate(*input, *output, "NcDecoder::decode");
    if (!target)
        return false;
    if (target->empty())
        return true;
    // The decoder takes its stride as an int, so a larger value is refused before the cast below
    // could change it.
    if (target->stride > INT_MAX) {
        LOG_ERROR("NcDecoder::decode: surface pixelStride " << target->stride << " exceeds " << INT_MAX);
        return false;
    }
    ZaDorePayload payload;
    // Parsing comes first because the part pointers and lengths passed on below are taken from the
    // payload.
    if (!payload.parse(input->data, input->dataLength)) {
        LOG_ERROR("NcDecoder::decode: the header's part lengths exceed the " << input->dataLength << " bytes received");
        return false;
    }
    // The rectangle is the image's bound: a payload that claims more is refused by the decoder.
    const int result =
        m_decoder->decode(target->first, static_cast<int>(target->stride), static_cast<int>(target->width),
                          static_cast<int>(target->height), payload.main_part, payload.main_length, payload.dct_part,
                          payload.dct_length, payload.skip_part, payload.skip_length);
    // Only 1 counts as success; any other result fails the update.
    if (result != 1) {
        LOG_ERROR("NcDecoder::decode: Could not perform NC decoding");
        return false;
    }
    return true;
}

} // namespace OrvCodec
