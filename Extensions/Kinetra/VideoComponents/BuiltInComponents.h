#pragma once

#include "VideoComponentsFwd.h"

#include <functional>
#include <memory>
#include <vector>

// The components the library brings itself, per kind in the order that gives them their ids.
// Each entry makes a new description.
struct BuiltInComponents {
    std::vector<std::function<std::shared_ptr<DecoderMetaData>()>> decoders;
    std::vector<std::function<std::shared_ptr<EncoderMetaData>()>> encoders;
    std::vector<std::function<std::shared_ptr<ImageProcessorMetaData>()>> imageProcessors;

    // The library's own set: decoders "TavixDecoders" then "FFMPEGDecoder"; encoder
    // "TavixEncoders"; image processors "Software Resizer", "Software Rotator", "Software
    // Differencer", "Software Redundilator". A description enters here together with its source.
    static BuiltInComponents standard();
};
