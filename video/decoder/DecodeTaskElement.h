#pragma once

#include "core/LegacyProtocol/ImageCodec.h"
#include "video/decoder/Image.h"

#include <memory>

namespace OrvCodec {

// One queued decode job. A job without input is a wake-up element, which stops a worker.
struct DecodeTaskElement {
    LegacyProtocol::ImageCodec codec = LegacyProtocol::RAW;
    std::shared_ptr<Imagery::Image> input;
    std::shared_ptr<Imagery::Image> output;
};

} // namespace OrvCodec
