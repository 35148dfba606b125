#pragma once

#include "H264Metadata.h"

#include <cstdint>

// One NAL unit found by H264Parser. The payload points into the parsed buffer (at the NAL header
// byte) and is valid only while that buffer exists unchanged. A plain value, any thread.
class H264NalUnit {
public:
    H264NalUnit(H264NalTypes type, const std::uint8_t* payload);

    H264NalTypes type() const { return m_type; }
    const std::uint8_t* payload() const { return m_payload; }
    std::uint32_t payloadLength() const { return m_payloadLength; }
    void setPayloadLength(std::uint32_t length) { m_payloadLength = length; }
    h264_metadata& metadata() { return m_metadata; }
    const h264_metadata& metadata() const { return m_metadata; }

    // The cropped picture size in pixels from the SPS part; at least 1 for every unit the parser
    // yields, as it refuses an SPS whose crop covers the picture.
    std::uint32_t frameWidth() const;
    std::uint32_t frameHeight() const;
    // The cropped size an SPS declares, signed: zero or below when its crop covers the picture.
    static std::int64_t croppedWidth(const H264SpsFields& sps);
    static std::int64_t croppedHeight(const H264SpsFields& sps);
    // The size of the picture a decoder makes for an SPS: its whole macroblocks, crop or not.
    static std::uint32_t codedWidth(const H264SpsFields& sps);
    static std::uint32_t codedHeight(const H264SpsFields& sps);
    // What an SPS costs a decoder in pixels: the picture it shows, and whatever its crop hides
    // beyond that picture's rounding up to whole macroblocks. For an encoder's usual crop (the
    // rounding alone) that is the shown picture; a crop that shows a sliver of a large picture
    // costs the large picture.
    static std::uint64_t decodedPixels(const H264SpsFields& sps);
    // slice_type modulo 5; throws std::runtime_error "Unknown slice type in nal" outside 0..9.
    H264SliceType sliceType() const;

private:
    H264NalTypes m_type;
    h264_metadata m_metadata;
    const std::uint8_t* m_payload;
    std::uint32_t m_payloadLength = 0;
};
