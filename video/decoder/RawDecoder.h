#pragma once

#include "video/decoder/IDecoder.h"

namespace OrvCodec {

// Uncompressed updates: `height` rows of `width` 32-bit pixels, tightly packed, no header.
class RawDecoder : public IDecoder {
public:
    bool decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output) override;
};

} // namespace OrvCodec
