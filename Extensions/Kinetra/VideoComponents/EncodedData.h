#pragma once

#include <cstdint>
#include <vector>

namespace Pipeline {

// One encoded chunk as the encoder hands it out: the codec's low id byte, the chunk header the
// encoder writes in front of it, and the span of the encoded bytes. The bytes are the encoder's:
// they are valid only during the dispatch that hands the record over; a copy copies the header
// and the two pointers, never the bytes.
struct EncodedData {
    std::uint8_t codecId = 0;
    std::vector<std::uint8_t> header;
    const std::uint8_t* dataBegin = nullptr;
    const std::uint8_t* dataEnd = nullptr;
    std::uint32_t dataSize = 0;
};

} // namespace Pipeline
