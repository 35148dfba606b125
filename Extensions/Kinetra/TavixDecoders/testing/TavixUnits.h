#pragma once

// Units for the built-in decoder in the producer's side-data forms, made with our encoders (and
// CharLS for JPEG-LS) through the legacy decoders' test set, and a reader of a decoded frame.

#include "Extensions/Kinetra/TavixDecoders/TavixDecoders.h"
#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/decoder/JpegLsDecoder.h"
#include "video/decoder/NcDecoder.h"
#include "video/decoder/RawDecoder.h"
#include "video/decoder/ReruzDecoder.h"
#include "video/decoder/testing/EncodedUpdates.h"

#include <memory>
#include <stdexcept>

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

// The picture the legacy adapters make of the units' payloads, one after another, on a zeroed
// image of the size. Throws std::runtime_error for a payload the adapters refuse.
inline std::vector<std::uint32_t> referenceDecode(ImageCodec codec, const std::vector<DecoderData>& units,
                                                  std::uint32_t width, std::uint32_t height)
{
    std::unique_ptr<OrvCodec::IDecoder> adapter;
    switch (codec) {
    case ImageCodec::RAW:
        adapter = std::make_unique<OrvCodec::RawDecoder>();
        break;
    case ImageCodec::Tavix2:
        adapter = std::make_unique<OrvCodec::ReruzDecoder>();
        break;
    case ImageCodec::Tavix3:
        adapter = std::make_unique<OrvCodec::NcDecoder>();
        break;
    case ImageCodec::JPEGLS1:
        adapter = std::make_unique<OrvCodec::JpegLsDecoder>();
        break;
    }
    std::vector<std::uint32_t> out(std::size_t(width) * height, 0);
    for (const DecoderData& unit : units) {
        DecoderData copy = unit;
        const TavixDecoderData data = TavixDecoders::readUnit(copy);
        auto input = std::make_shared<Imagery::Image>();
        input->data = const_cast<unsigned char*>(data.data.data());
        input->dataLength = data.data.size();
        input->x = data.left;
        input->y = data.top;
        input->width = data.right - data.left;
        input->height = data.bottom - data.top;
        auto output = std::make_shared<Imagery::Image>();
        output->data = reinterpret_cast<unsigned char*>(out.data());
        output->width = width;
        output->height = height;
        output->pixelStride = width;
        if (!adapter->decode(input, output))
            throw std::runtime_error("the legacy adapter refused a unit of the reference decode");
    }
    return out;
}

} // namespace TavixTesting
