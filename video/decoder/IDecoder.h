#pragma once

#include "video/decoder/Image.h"

#include <memory>

namespace OrvCodec {

// One codec's adapter: turns the compressed bytes of one update (input) into pixels of the
// rectangle it names in the surface (output). Used by one worker thread at a time; the caller
// owns both images. Never throws for bad input: it logs the reason at ERROR and returns false,
// and writes nothing outside the input's rectangle, whatever the bytes say.
class IDecoder {
public:
    virtual ~IDecoder() = default;
    // True when the update was decoded; after false the rectangle holds whatever the codec wrote
    // before it stopped, and the adapter takes the next update as a fresh one.
    virtual bool decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output) = 0;
    virtual void setQualityFactor() {}
    virtual int getQualityFactor() { return 0; }
};

} // namespace OrvCodec
