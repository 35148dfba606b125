#pragma once

#include <cstdint>
#include <vector>

namespace MediaStream {

// One NAL unit of an Annex B buffer: its type (header AND 0x1F), its reference bits (header AND
// 0x60, left in place) and the offset of its 4-byte start code.
struct NalData {
    std::int32_t type;
    std::int32_t referenceBits;
    std::int32_t offset;
};

// Finds the NAL units of an encoded frame and tells key frames from P frames. Stateless. Only
// 4-byte start codes count: the sender writes one before every unit that starts a frame.
class H264NalParser {
public:
    std::vector<NalData> parseNals(const unsigned char* data, int length) const;
    // With 3, true for 00 00 01; otherwise true for 00 00 00 01. Reads only those bytes.
    bool isStartOfNal(const unsigned char* data, int startCodeLength) const;
    std::vector<int> getTypes(const std::vector<NalData>& nals) const;
    // A frame with an IDR slice, or exactly [SPS, PPS, non-IDR slice] (the sender's recovery point).
    bool isIDRFrame(const std::vector<NalData>& nals) const;
    bool isPFrame(const std::vector<NalData>& nals) const { return !isIDRFrame(nals); }
    // isPFrame(parseNals(data, length)) in the same single scan, without making the list.
    bool isPFrame(const unsigned char* data, int length) const;
};

} // namespace MediaStream
