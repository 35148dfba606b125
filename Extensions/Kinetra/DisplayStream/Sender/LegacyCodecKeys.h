#pragma once

#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "core/LegacyProtocol/ImageCodec.h"

#include <cstdint>
#include <map>

// The four legacy image codecs as the component framework names them: the description each
// DisplayStream pipeline is built with, its full registry key and the one-byte id an encoded piece
// carries (the key's low byte). The keys are computed, not looked up, so they hold whether or not
// the registry knows the codec. Pure functions; any thread.
class LegacyCodecKeys {
public:
    // {name, 0, 8 bits, the first sampling, lossless exactly for RAW and JPEGLS1}.
    static CodecInformation description(LegacyProtocol::ImageCodec codec);
    static std::uint64_t key(LegacyProtocol::ImageCodec codec);
    // Every legacy codec by its key.
    static std::map<LegacyProtocol::ImageCodec, std::uint64_t> keys();
    // The piece id of every legacy codec. Throws Utilities::Exception naming both codecs when two
    // of them share a low byte: a piece's codec could then not be told apart.
    static std::map<std::uint8_t, LegacyProtocol::ImageCodec> pieceIds();
};
