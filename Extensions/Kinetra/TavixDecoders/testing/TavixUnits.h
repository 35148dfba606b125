#pragma once

// Units for the built-in decoder in the producer's side-data forms, made with our encoders (and
// CharLS for JPEG-LS) through the legacy decoders' test set, and a reader of a decoded frame.

#include "Extensions/Kinetra/TavixDecoders/TavixDecoders.h"
#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/decoder/testing/EncodedUpdates.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace TavixTesting {

inline bool isLossless(ImageCodec codec)
{
    return codec == ImageCodec::RAW || codec == ImageCodec::JPEGLS1;
}

inline DecoderConfig config(ImageCodec codec, std::uint32_t width, std::uint32_t height)
{
    DecoderConfig config;
    config.codec.name = Cxx::getParser<ImageCodec>().toString(codec);
    config.codec.lossless = isLossless(codec);
    config.size = {width, height};
    config.outputFormats = {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)};
    return config;
}

// A 20-byte rectangle record.
inline std::vector<std::uint8_t> rectangleRecord(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    std::vector<std::uint8_t> record(20, 0);
    const std::int32_t values[4] = {x, y, w, h};
    std::memcpy(record.data() + 4, values, sizeof values);
    return record;
}

// The 32-byte record of the unit that ends a frame.
inline std::vector<std::uint8_t> endRecord(std::int64_t time = 7)
{
    std::vector<std::uint8_t> record(32, 0);
    record[0] = 1;
    std::memcpy(record.data() + 24, &time, sizeof time);
    return record;
}

inline DecoderData unit(std::uint8_t codec, std::vector<std::uint8_t> side, std::vector<std::uint8_t> data)
{
    DecoderData out;
    out.codec = codec;
    out.sideData = std::move(side);
    out.data = std::move(data);
    return out;
}

inline DecoderData endUnit()
{
    return unit(0, endRecord(), {});
}

inline std::uint8_t codecByte(ImageCodec codec)
{
    CodecInformation info;
    info.name = Cxx::getParser<ImageCodec>().toString(codec);
    info.lossless = isLossless(codec);
    return static_cast<std::uint8_t>(codecKey(info) & 0xFF);
}

// A coded unit of the rectangle (x, y, w, h) of the picture.
inline DecoderData codedUnit(ImageCodec codec, const LegacyDecoderTesting::Picture& picture, std::uint32_t x,
                             std::uint32_t y, std::uint32_t w, std::uint32_t h)
{
    return unit(codecByte(codec), rectangleRecord(int(x), int(y), int(w), int(h)),
                LegacyDecoderTesting::encodeUpdate(codec, picture, x, y, w, h));
}

// The six little-endian 16-bit values of a move unit (12 bytes, or `size` when given).
inline DecoderData moveUnit(std::int16_t dx, std::int16_t dy, std::int16_t w, std::int16_t h, std::int16_t sx,
                            std::int16_t sy, std::size_t size = TavixDecoders::kMoveRecordSize)
{
    std::vector<std::uint8_t> payload(12);
    const std::int16_t values[6] = {dx, dy, w, h, sx, sy};
    std::memcpy(payload.data(), values, sizeof values);
    payload.resize(size);
    return unit(TavixDecoders::moveCodecId(), rectangleRecord(dx, dy, w, h), std::move(payload));
}

// The frame's pixels, rows of its width.
inline std::vector<std::uint32_t> pixels(const IVideoFramePtr& frame)
{
    VideoFrameAccessor access(frame.get(), MapMode::Read, true);
    const FrameData& data = access.readable();
    std::vector<std::uint32_t> out(std::size_t(data.width()) * data.height());
    for (unsigned row = 0; row < data.height(); ++row)
        std::memcpy(out.data() + std::size_t(row) * data.width(), data.bits() + row * data.bytesPerLine(),
                    std::size_t(data.width()) * 4);
    return out;
}

} // namespace TavixTesting
