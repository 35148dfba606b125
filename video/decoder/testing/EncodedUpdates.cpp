#include "video/decoder/testing/EncodedUpdates.h"

#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "video/ZaDore/ZaDorePayload.h"

#include <charls/charls.h>

#include <cstring>
#include <stdexcept>

namespace LegacyDecoderTesting {

namespace {

std::vector<uint32_t> cut(const Picture& source, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    std::vector<uint32_t> part(size_t(w) * h);
    for (uint32_t row = 0; row < h; ++row)
        std::memcpy(part.data() + size_t(row) * w, source.pixels.data() + size_t(y + row) * source.width + x,
                    size_t(w) * 4);
    return part;
}

std::vector<uint8_t> rawUpdate(const std::vector<uint32_t>& part)
{
    std::vector<uint8_t> out(part.size() * 4);
    std::memcpy(out.data(), part.data(), out.size());
    return out;
}

std::vector<uint8_t> reruzUpdate(std::vector<uint32_t>& part, uint32_t w, uint32_t h)
{
    std::vector<const uint32_t*> rows(h);
    for (uint32_t row = 0; row < h; ++row)
        rows[row] = part.data() + size_t(row) * w;
    RERUZ_Encoder encoder;
    encoder.set_compression_quality(70);
    std::vector<uint8_t> out(RERUZ_Encoder::max_stream_size(w, h));
    size_t length = 0;
    if (encoder.encode_image(w, h, length, out.data(), out.size(), rows.data()) != 0)
        throw std::runtime_error("RERUZ encoding failed");
    out.resize(length);
    return out;
}

std::vector<uint8_t> zadoreUpdate(std::vector<uint32_t>& part, uint32_t w, uint32_t h)
{
    const size_t capacity = ZaDoreEncoder::max_stream_size(w, h);
    std::vector<uint8_t> mode(capacity), coefficients(capacity), skip(capacity);
    int modeLength = int(capacity), coefficientLength = int(capacity), skipLength = int(capacity);
    ZaDoreEncoder encoder;
    // One buffer as source and reference: every block is coded.
    if (encoder.encode(part.data(), int(w), part.data(), int(w), w, h, mode.data(), modeLength, coefficients.data(),
                       coefficientLength, skip.data(), skipLength) != 0)
        throw std::runtime_error("ZaDore encoding failed");
    return ZaDorePayload::pack(mode.data(), size_t(modeLength), coefficients.data(), size_t(coefficientLength),
                               skip.data(), size_t(skipLength));
}

std::vector<uint8_t> jpegLsUpdate(const std::vector<uint32_t>& part, uint32_t w, uint32_t h)
{
    // The pixel words' bytes in memory order are the four components of each pixel.
    charls::jpegls_encoder encoder;
    encoder.frame_info({w, h, 8, 4}).interleave_mode(charls::interleave_mode::line);
    std::vector<uint8_t> stream(encoder.estimated_destination_size());
    encoder.destination(stream);
    stream.resize(encoder.encode(part.data(), part.size() * 4));
    return jpegLsPayload(stream);
}

} // namespace

Picture desktopPicture(uint32_t width, uint32_t height, uint32_t seed)
{
    const Testing::Image image = Testing::desktopImage(width, height, seed);
    Picture picture(width, height);
    picture.pixels = image.pixels;
    return picture;
}

std::vector<uint8_t> encodeUpdate(LegacyProtocol::ImageCodec codec, const Picture& source, uint32_t x, uint32_t y,
                                  uint32_t w, uint32_t h)
{
    std::vector<uint32_t> part = cut(source, x, y, w, h);
    switch (codec) {
    case LegacyProtocol::RAW:
        return rawUpdate(part);
    case LegacyProtocol::Tavix2:
        return reruzUpdate(part, w, h);
    case LegacyProtocol::Tavix3:
        return zadoreUpdate(part, w, h);
    case LegacyProtocol::JPEGLS1:
        return jpegLsUpdate(part, w, h);
    }
    throw std::invalid_argument("no encoder for this codec");
}

std::vector<uint8_t> jpegLsPayload(const std::vector<uint8_t>& stream, uint32_t magic)
{
    std::vector<uint8_t> out(8 + stream.size());
    const uint32_t length = static_cast<uint32_t>(stream.size());
    std::memcpy(out.data(), &magic, 4);
    std::memcpy(out.data() + 4, &length, 4);
    std::memcpy(out.data() + 8, stream.data(), stream.size());
    return out;
}

} // namespace LegacyDecoderTesting
