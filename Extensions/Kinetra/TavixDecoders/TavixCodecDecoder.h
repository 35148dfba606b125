#pragma once

#include "TavixDecoderData.h"

#include "core/LegacyProtocol/ImageCodec.h"

#include <memory>

class FrameData;

namespace OrvCodec {
class IDecoder;
}

using ImageCodec = LegacyProtocol::ImageCodec;

// A worker's own per-codec decoder: writes one unit's pixels into a frame of 32-bit pixels at the
// unit's rectangle. The payload framing, the checks of every length against the bytes received,
// of the rectangle against the frame and of each image against the rectangle, and the codec
// cores are those of the legacy image-update adapters (video/decoder): RAW, Tavix2 (RERUZ),
// Tavix3 (ZaDore), JPEGLS1. A codec value outside these gets the Tavix3 adapter.
//
// One thread at a time; never throws for bad data: a refused or failed unit is logged at ERROR
// naming the field and its limit, and answered false.
class TavixCodecDecoder {
public:
    explicit TavixCodecDecoder(ImageCodec codec);
    ~TavixCodecDecoder();
    TavixCodecDecoder(const TavixCodecDecoder&) = delete;
    TavixCodecDecoder& operator=(const TavixCodecDecoder&) = delete;

    ImageCodec codec() const { return m_codec; }
    bool decode(TavixDecoderData& unit, FrameData& frame);

private:
    ImageCodec m_codec;
    std::unique_ptr<OrvCodec::IDecoder> m_adapter;
};
