#pragma once

#include "mediaStream/receive/ConsumerFactoryBase.h"

namespace MediaStream {
namespace Testing {

// The product's consumer factory with the decoder this platform lacks: ffmpeg's H.264 decoder
// (TestH264Decoder), measured like every stage.
class DecodingConsumerFactory : public ConsumerFactoryBase {
public:
    Morvel::Task* createDecoder(const std::string& name, int index) override;
};

} // namespace Testing
} // namespace MediaStream
